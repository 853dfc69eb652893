// Group MHC: common HART-BELL polling parameters.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "6. Пар-ры опроса HART/1. Пар-ры опроса по HART-BELL";
constexpr const char* kList = "Выключен|Включен";

} // namespace

const GroupSpec& MHCGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MHC", {"MHC"});
        g.Rows("M", kSheet, {
            ComboList("MHCR", "Количество повторных запросов [0-10]:", "0|1|2|3|4|5|6|7|8|9|10"),
            IntEdit("MHCI", "Интервал между запросами [0-300000], мс:"),
            IntEdit("MHCD", "Максимальная задержка ответа [0-5000], мс:"),
            IntEdit("MHCG", "Интервал между байтами ответа [0-5000], мс:"),
            RadioList("MHCA", "Монитор линии :", kList),
            RadioList("MHCN", "Нестандартный режим запроса  :", kList),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
