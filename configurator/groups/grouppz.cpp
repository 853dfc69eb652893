// Group PZ: other electrical connections; PZZ, PZT and PZV are registered without
// a control and never loaded.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "6. Прочие подключения (Z)";
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
constexpr const char* kList2 = "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15";

} // namespace

const GroupSpec& PZGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PZ", {"PZ"});
        g.Rows("P", kSheet, {
            ComboList("PZH", "    Номер выхода подогревателя:", kList1).Box(),
            ComboList("PZA", "   Номер входа датчика напряж.аккум-ра :", kList2).Box(),
            ComboList("PZU", "   Номер входа датчика напряж.сети 220В:", kList2).Box(),
            ComboList("PZL", "   Номер выхода насоса уровнемера:", kList1).Box(),
            ComboList("PZY", "    Номер индикатора насоса уровнемера:", kList1).Box(),
            ComboList("PZE", "   Номер входа внешнего управления одорированием:", kList2).Box(),
            ComboList("PZQ", "   Номер выхода сигнала \"В Работе\":", "Отключен|0|1|2|3|4|5|6|7", -1).Box(),
            ComboWithoutControl("PZZ"),
            ComboWithoutControl("PZT"),
            ComboWithoutControl("PZV"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
