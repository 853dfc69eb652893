// Group PO: working-tank filling levels. No group reads, validates or writes it;
// the geometry reader of group PM hides its sheet.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "2. Геометрия рабочей емкости (O)";

} // namespace

const GroupSpec& POGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PO", {});
        g.Rows("P", kSheet, {
            IntEdit("POH", "Верхний уровень заполнения [100-2500], мм:").Clicks(),
            IntEdit("POL", "Нижний уровень заполнения [100-2500], мм:").Clicks(),
        });
        g.FileAt(25);
        return g;
    }();
    return spec;
}

} // namespace conf
