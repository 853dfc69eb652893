// Group MD: dropper. No group reads, validates or writes it; the read workflow
// hides its sheet.
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "8. Пар-ры капельницы";

} // namespace

const GroupSpec& MDGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MD", {});
        g.Rows("M", kSheet, {
            RadioList("MDE", "    Ручное управление:", "Запрещено|Разрешено").Box(),
            IntEdit("MDA", "    Длительность импульса включения [10-500], мс:").Box().Clicks(),
            IntEdit("MDB", "    Длительность импульса выключения [10-500], мс:").Box().Clicks(),
            IntEdit("MDC", "    Задержка контроля включения [100-5000], мс:").Box().Clicks(),
            IntEdit("MDD", "    Задержка контроля выключения [100-5000], мс:").Box().Clicks(),
        });
        g.FileAt(32);
        return g;
    }();
    return spec;
}

} // namespace conf
