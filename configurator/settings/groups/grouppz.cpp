// Group PZ: other electrical connections; PZZ, PZT and PZV are registered without
// a control and never loaded.
#include "grouppz.h"

#include <climits>

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

// All of the group's rows go on this one sheet.
constexpr const char* kSheet = "6. Прочие подключения (Z)";
// Eight entries for the output and indicator numbers PZH, PZL and PZY.
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
// Sixteen entries for the sensor and control inputs PZA, PZU and PZE.
constexpr const char* kList2 = "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15";

// An output or indicator number: its list ends at 7, so only a value below
// the list's first entry is refused (with the input-error text, the focus
// left where it is).
GroupParam channel(GroupParam p, int lo)
{
    // INT_MAX leaves the upper side open. For PZH, with lo 0, a value of -1 is refused, while 7,
    // the last entry in the list, passes.
    p = RangedAsInput(std::move(p), lo, INT_MAX);
    p.belowIsInputError = true;
    return p;
}

GroupDef makeDef()
{
    // The read fields map to the params in order, skipping T and V: H for PZH, A for PZA, U for
    // PZU, L for PZL, Y for PZY, E for PZE and Q for PZQ.
    GroupDef s = NewGroupDef("PZ", "HAULTVYEQ");
    s.readFailText = QStringLiteral("Не удалось прочитать параметры прочих электрических подключений!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры прочих электрических подключений!");
    s.ending = WriteEnding::TrueAfterReadBack;
    // T and V are named by the read command but neither loaded nor written.
    s.params = {
        channel(LoadedParam("PZH", "", "Ошибка при вводе номера выхода подогревателя",
                            "Не удалось записать номер выхода подогревателя!",
                            "Не удалось изменить номер выхода подогревателя!"),
                0),
        InputNumber(LoadedParam("PZA", "", "Ошибка при вводе номера входа датчика напряжения аккумулятора",
                          "Не удалось записать номер входа датчика напряжения аккумулятора!",
                          "Не удалось изменить номер входа датчика напряжения аккумулятора!"),
              "Номер входа датчика напряжения аккумулятора не должен превышать "),
        InputNumber(LoadedParam("PZU", "", "Ошибка при вводе номера входа датчика напряжения сети 220В!",
                          "Не удалось записать номер входа датчика напряжения сети 220В!",
                          "Не удалось изменить номер входа датчика напряжения сети 220В!"),
              "Номера входа датчика напряжения сети 220В не должен превышать "),
        channel(LoadedParam("PZL", "", "Ошибка при вводе номера выхода насоса уровнемера!",
                            "Не удалось записать номер выхода насоса уровнемера!",
                            "Не удалось изменить номер выхода насоса уровнемера!"),
                0),
        channel(LoadedParam("PZY", "", "Ошибка при вводе номера индикатора насоса уровнемера!",
                            "Не удалось записать номер индикатора насоса уровнемера!",
                            "Не удалось изменить номер индикатора насоса уровнемера!"),
                0),
        InputNumber(LoadedParam("PZE", "", "Ошибка при вводе номера входа внешнего управления одорированием!",
                          "Не удалось записать номер входа внешнего управления одорированием!",
                          "Не удалось изменить номер входа внешнего управления одорированием!"),
              "Номер входа внешнего управления одорированием не должен превышать "),
        channel(LoadedParam("PZQ", "", "Ошибка при вводе номера выхода сигнала \"В работе\"!",
                            "Не удалось записать номер выхода сигнала \"В работе\"!",
                            "Не удалось изменить номер выхода сигнала \"В работе\"!"),
                -1),
    };
    return s;
}

} // namespace

const GroupSpec& PZGroupSpec()
{
    // The spec is built once, on the first call; later calls return the same spec.
    static const GroupSpec spec = [] {
        // makeDef sets no id, and the one part listed here is "PZ", the name that PZGroupDef looks
        // up.
        GroupSpec g("PZ", {"PZ"});
        g.Rows("P", kSheet, {
            ComboList("PZH", "    Номер выхода подогревателя:", kList1).Box().Clicks(),
            ComboList("PZA", "   Номер входа датчика напряж.аккум-ра :", kList2).Box().Clicks(),
            ComboList("PZU", "   Номер входа датчика напряж.сети 220В:", kList2).Box().Clicks(),
            ComboList("PZL", "   Номер выхода насоса уровнемера:", kList1).Box().Clicks(),
            ComboList("PZY", "    Номер индикатора насоса уровнемера:", kList1).Box().Clicks(),
            ComboList("PZE", "   Номер входа внешнего управления одорированием:", kList2).Box().Clicks(),
            ComboList("PZQ", "   Номер выхода сигнала \"В Работе\":", "Отключен|0|1|2|3|4|5|6|7", -1).Box().Clicks(),
            ComboWithoutControl("PZZ"),
            ComboWithoutControl("PZT"),
            ComboWithoutControl("PZV"),
        });
        g.defs.push_back(makeDef());
        // The file keeps only the seven items that have controls, in the order of their rows.
        g.FileAt(28, {"PZH", "PZA", "PZU", "PZL", "PZY", "PZE", "PZQ"});
        return g;
    }();
    return spec;
}

} // namespace conf
