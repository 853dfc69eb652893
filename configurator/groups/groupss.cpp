// Group SS: alarm levels of the level meter.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры уровнемера";

} // namespace

const GroupSpec& SSGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SS", {"SS"});
        g.Rows("C", kSheet, "Уровень сигнализации уровнемера :", {
            IntEdit("SSH", "    Верхний уровень сигнализации [10-2500], мм:").Box().Col(0),
            IntEdit("SSL", "     Нижний уровень сигнализации [5-2495], мм:").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
