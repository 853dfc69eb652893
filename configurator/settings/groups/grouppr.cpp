// Group PR: outputs of the refilling unit (on the make-up sheet). No group reads,
// validates or writes it.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "4. Состав и подключение блока заправки (E,R)";
constexpr const char* kList = "Выход 0|Выход 1|Выход 2|Выход 3|Выход 4|Выход 5|Выход 6|Выход 7";

} // namespace

const GroupSpec& PRGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PR", {});
        g.Rows("P", kSheet, {
            RadioList("PRA", "Выход насоса 1:", kList),
            RadioList("PRB", "Выход насоса 2:", kList),
            RadioList("PRC", "Выход запорного клапана:", kList),
            RadioList("PRD", "Выход насоса откачки газа:", kList),
        });
        g.FileAt(27);
        return g;
    }();
    return spec;
}

} // namespace conf
