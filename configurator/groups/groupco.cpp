// Group CO: odorization parameters (odorant density, inlet sulphur and outlet odorant
// concentration).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "2. Пар-ры одорирования";

} // namespace

const GroupSpec& COGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("CO", {"CO"});
        g.Rows("C", kSheet, {
            RealEdit("COD", 2, "Плотность одоранта [500-1200], г/дм3:").Col(0),
            RealEdit("COI", 1, "Входная концентрация серы [0-50], мг/м3:").Col(0),
            RealEdit("COC", 1, "Выходная концентрация одоранта [1-99999], мг/м3:").Col(0),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
