// Group PD: outputs of the dosing unit; the first button disconnects an actuator
// (value -1).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "3. Подключ.дозатора (D)";
constexpr const char* kList = "Отключен|Выход 0|Выход 1|Выход 2|Выход 3|Выход 4|Выход 5|Выход 6|Выход 7";

} // namespace

const GroupSpec& PDGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PD", {"PD"});
        g.Rows("P", kSheet, {
            RadioList("PDD", "Выход насоса дозир-ния:", kList, -1),
            RadioList("PDF", "Выход насоса наполн.:", kList, -1),
            RadioList("PDG", "Выход запорн.клап. дозир-ния:", kList, -1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
