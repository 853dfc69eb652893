// Group CH: heater parameters (switch-off and switch-on temperatures).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "4. Пар-ры подогревателя";

} // namespace

const GroupSpec& CHGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("CH", {"CH"});
        g.Rows("C", kSheet, {
            RealEdit("CHH", 0, "Температура отключения [0-60], C:").Col(0),
            RealEdit("CHL", 0, "Температура включения [0-50], C:").Col(0),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
