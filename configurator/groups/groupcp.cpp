// Group CP: parameters of the semi-automatic mode (hourly flow, update period).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "3. Пар-ры режима \"Полуавтомат\"";

} // namespace

const GroupSpec& CPGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("CP", {"CP"});
        g.Rows("C", kSheet, {
            RealEdit("CPF", 0, "Часовой расход [1-300000], м3/ч:").Col(0),
            IntEdit("CPI", "Период обновления [500-600000], мс:").Col(0),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
