// Group PQ: the regulator's outlet valve (PQ1: PQQ PQY PQE PQL) and inlet valve
// with the storage tank's pressure switches (PQ2: PQP PQZ PQT PQV).
#include "grouppq.h"

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

// All four row blocks of the group go on this one sheet, each under its own caption.
constexpr const char* kSheet = "5. Подключ.регулятора (Q)";
// Eight entries, one for each value of the 0–7 range that PQQ, PQY, PQP and PQZ are checked
// against.
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
// Two entries, since PQE and PQL are checked against the range 0–1.
constexpr const char* kList2 = "запрещен|разрешен";
// Sixteen entries for the switch inputs PQT and PQV; their checks get no fixed range here and go
// through InputNumber instead.
constexpr const char* kList3 = "0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15";

// Each macro is joined by string-literal concatenation onto the end of a message, so every text
// names the item it belongs to; all four are undefined again once both definitions are built.
#define PQ_OUTLET " в пункте \"Выпускной клапан регулятора\"!"
#define PQ_INLET " в пункте \"Впускной клапан регулятора\"!"
#define PQ_MAX " в пункте \"Датчик МАКС давления ёмкости хранения\"!"
#define PQ_MIN " в пункте \"Датчик МИН давления ёмкости хранения\"!"

// Both commands share the read marker, which may come without its last
// letter ("\r\n\r\nP" and another letter); such a reply still carries the
// fields.
GroupDef pqDef(const char* id, const char* fields)
{
    GroupDef s = NewGroupDef("PQ", fields);
    // Both parts share the prefix PQ, and the id tells them apart; the spec's part list and the
    // header's Def lookups use these same ids.
    s.id = id;
    s.partialOk = true;
    s.partialClearsParams = false;
    s.readFailText = QStringLiteral("Не удалось прочитать параметры электрических подключений регулятора!");
    s.ending = WriteEnding::TrueAfterReadBack;
    return s;
}

// Outlet valve.
GroupDef makeOutletDef()
{
    // The field letters follow the params below in order: Q, Y, E and L stand for PQQ, PQY, PQE
    // and PQL.
    GroupDef s = pqDef("PQ1", "QYEL");
    s.writeFailText = QStringLiteral("Не удалось записать параметры электрических подключений регулятора!");
    // A range of 0–7 matches the eight entries of kList1, and a range of 0–1 matches the two
    // entries of kList2.
    s.params = {
        RangedAsInput(LoadedParam("PQQ", "", "Ошибка при вводе \"Номер выхода\"" PQ_OUTLET,
                                  "Не удалось записать Номер выхода" PQ_OUTLET, "Не удалось изменить Номер выхода" PQ_OUTLET),
                      0, 7),
        RangedAsInput(LoadedParam("PQY", "", "Ошибка при вводе \"Номер индикатора\"" PQ_OUTLET,
                                  "Не удалось записать Номер индикатора" PQ_OUTLET,
                                  "Не удалось изменить Номер индикатора" PQ_OUTLET),
                      0, 7),
        RangedAsInput(LoadedParam("PQE", "", "Ошибка при вводе \"Разрешение выхода\"" PQ_OUTLET,
                                  "Не удалось записать Разрешение выхода" PQ_OUTLET,
                                  "Не удалось изменить Разрешение выхода" PQ_OUTLET),
                      0, 1),
        RangedAsInput(LoadedParam("PQL", "", "Ошибка при вводе \"Разрешение индикатора\"" PQ_OUTLET,
                                  "Не удалось записать Разрешение индикатора" PQ_OUTLET,
                                  "Не удалось изменить Разрешение индикатора" PQ_OUTLET),
                      0, 1),
    };
    return s;
}

// Inlet valve and the storage tank's pressure switches.
GroupDef makeInletDef()
{
    // The letters P, Z, T and V stand, in order, for PQP, PQZ, PQT and PQV.
    GroupDef s = pqDef("PQ2", "PZTV");
    s.writeFailText = QStringLiteral("Не удалось записать параметры подключения впускного клапана регулятора!");
    // PQP and PQZ get the same 0–7 range as the outlet pair, while PQT and PQV go through
    // InputNumber with a text that stops just before the limit it names.
    s.params = {
        RangedAsInput(LoadedParam("PQP", "", "Ошибка при вводе \"Номер выхода\"" PQ_INLET,
                                  "Не удалось записать Номер выхода" PQ_INLET, "Не удалось изменить Номер выхода" PQ_INLET),
                      0, 7),
        RangedAsInput(LoadedParam("PQZ", "", "Ошибка при вводе \"Номер индикатора\"" PQ_INLET,
                                  "Не удалось записать Номер индикатора" PQ_INLET,
                                  "Не удалось изменить Номер индикатора" PQ_INLET),
                      0, 7),
        InputNumber(LoadedParam("PQT", "", "Ошибка при вводе \"Номер входа\"" PQ_MAX, "Не удалось записать Номер входа" PQ_MAX,
                          "Не удалось изменить Номер входа" PQ_MAX),
              "Номер входа в пункте \"Датчик МАКС давления ёмкости хранения\" не должен превышать "),
        InputNumber(LoadedParam("PQV", "", "Ошибка при вводе \"Номер входа в пункте\" \"Датчик МИН давления ёмкости хранения\"!",
                          "Не удалось записать Номер входа" PQ_MIN, "Не удалось изменить Номер входа" PQ_MIN),
              "Номер входа в пункте \"Датчик МИН давления ёмкости хранения\" не должен превышать "),
    };
    return s;
}

#undef PQ_OUTLET
#undef PQ_INLET
#undef PQ_MAX
#undef PQ_MIN

} // namespace

const GroupSpec& PQGroupSpec()
{
    // The lambda runs once, on the first call, and every later call returns the same spec.
    static const GroupSpec spec = [] {
        // The part ids listed here are the ids of the two definitions pushed below, in the same
        // order.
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
            ComboList("PQV", "Номер входа :", kList3).Box().LabelNamed("PQVLabel1"),
        });
        g.defs.push_back(makeOutletDef());
        g.defs.push_back(makeInletDef());
        // The file keeps the inlet and switch items ahead of the outlet's output and indicator,
        // with the two permissions last, which differs from the order of both the rows and the
        // command fields.
        g.FileAt(7, {"PQP", "PQQ", "PQT", "PQV", "PQY", "PQZ", "PQE", "PQL"});
        return g;
    }();
    return spec;
}

} // namespace conf
