// Group SR: working levels of the refilling unit (on the working-tank sheet). No
// group reads, validates or writes it.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "2. Геометрия рабочей емкости (O)";

} // namespace

const GroupSpec& SRGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SR", {});
        g.Rows("P", kSheet, "Рабочие уровни блока заправки :", {
            IntEdit("SRH", "Уровень отключения [10-2500], мм:"),
            IntEdit("SRL", "Уровень включения [5-2495], мм:"),
        });
        g.FileAt(15);
        return g;
    }();
    return spec;
}

} // namespace conf
