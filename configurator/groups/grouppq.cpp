// Group PQ: the regulator's outlet valve (PQ1: PQQ PQY PQE PQL) and inlet valve
// with the storage tank's pressure switches (PQ2: PQP PQZ PQT PQV).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Подключ.регулятора (Q)";
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
constexpr const char* kList2 = "запрещен|разрешен";
constexpr const char* kList3 = "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15";

} // namespace

const GroupSpec& PQGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("PQ", {"PQ1", "PQ2"});
        g.Rows("P", kSheet, "Выпускной клапан регулятора : ", {
            ComboList("PQQ", "Номер выхода :", kList1).Box(),
            ComboList("PQY", "Номер индикатора :", kList1).Box(),
            ComboList("PQE", "Разрешение выхода :", kList2).Box(),
            ComboList("PQL", "Разрешение индикатора :", kList2).Box(),
        });
        g.Rows("P", kSheet, "Впускной клапан регулятора : ", {
            ComboList("PQP", "Номер выхода :", kList1).Box(),
            ComboList("PQZ", "Номер индикатора :", kList1).Box(),
        });
        g.Rows("P", kSheet, "ЭКМ МАКС давления ёмкости хранения:", {
            ComboList("PQT", "Номер входа :", kList3).Box(),
        });
        g.Rows("P", kSheet, "ЭКМ МИН давления ёмкости хранения:", {
            ComboList("PQV", "Номер входа :", kList3).Box(),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
