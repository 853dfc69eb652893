// Group PE: make-up of the refilling unit. No group reads, validates or writes it;
// the read workflow hides its sheet.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "4. Состав и подключение блока заправки (E,R)";

} // namespace

const GroupSpec& PEGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PE", {});
        g.Rows("P", kSheet, {
            CheckItem("PEA", "Насос 1 установлен"),
            CheckItem("PEB", "Насос 2 установлен"),
            CheckItem("PEC", "Запорный клапан установлен"),
        });
        g.FileAt(29);
        return g;
    }();
    return spec;
}

} // namespace conf
