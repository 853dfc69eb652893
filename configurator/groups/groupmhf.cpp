// Group MHF: common PLI polling parameters (every item may be left out).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "6. Пар-ры опроса HART/2.Пар-ры опроса по PLI";
constexpr const char* kList = "Выключен|Включен";

} // namespace

const GroupSpec& MHFGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MHF", {"MHF"});
        g.Rows("M", kSheet, {
            ComboList("MHFR", "    Количество повторных запросов [0-10]:", "0|1|2|3|4|5|6|7|8|9|10").Box(),
            IntEdit("MHFI", "    Интервал между запросами [0-300000], мс:").Box(),
            IntEdit("MHFD", "    Максимальная задержка ответа [0-5000], мс:").Box(),
            IntEdit("MHFG", "    Интервал между байтами ответа [0-5000], мс:").Box(),
            RadioList("MHFA", "     Монитор линии :", kList).Box(),
            RadioList("MHFN", "     Нестандартный режим запроса  :", kList).Box(),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
