// Group MF: flow-meter lines 1 to 6, one instance each (MF1 to MF6).
#include "groupmf.h"

#include <climits>

#include "session.h"
#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

// Describes the six flow-meter polling lines: six sheets of four input items, and one GroupDef per
// line that makeDef builds from the fields A, P, T and I. MFGroupSpec builds the whole spec once,
// in a function-local static. It pushes the defs in line order so that the header can find line
// index + 1 by the id "MF" plus that number. Reading, checking and writing then go through the
// shared ReadGroup, ValidateGroup and WriteGroup with the chosen def.
constexpr const char* kSheet1 = "2. Пар-ры опроса расходомеров/Линия 1";
constexpr const char* kSheet2 = "2. Пар-ры опроса расходомеров/Линия 2";
constexpr const char* kSheet3 = "2. Пар-ры опроса расходомеров/Линия 3";
constexpr const char* kSheet4 = "2. Пар-ры опроса расходомеров/Линия 4";
constexpr const char* kSheet5 = "2. Пар-ры опроса расходомеров/Линия 5";
constexpr const char* kSheet6 = "2. Пар-ры опроса расходомеров/Линия 6";
constexpr const char* kList1 = "1|2|3|4";
constexpr const char* kList2 = "Не задан|MIRALEN BigEndial|MIRALEN LittleEndian|СМ-318 v3.0|СМ-318 v2.5";

// Line n (1 to 6): read with "MFn.APTI", written as three backslashes, "MF",
// n and the fields (no point).
GroupDef makeDef(int n)
{
    const std::string line = std::to_string(n);
    GroupDef s = NewGroupDef("MF", "APTI");
    s.id = "MF" + line;
    s.readCommand = "MF" + line + ".APTI";
    s.writePrefix = std::string(WritePrefix) + "MF" + line;
    s.readFailText = QStringLiteral("Не удалось прочитать параметры опроса вычислителя расхода газа %1 !").arg(n);
    s.writeFailText = WithNumber("Не удалось записать параметры опроса вычислителя расхода газа", n);
    s.ending = WriteEnding::ReturnReadBack;
    // Params follow the read command's field order A P T I. A and P get the ranges shown in their
    // labels, and address 0 lies inside A's range; its label marks it as "do not poll".
    s.params = {
        Ranged(NumberedParam("MF", "A", n, "Не удалось распознать адрес вычислителя газа ", "Ошибка при вводе адреса вычислителя газа",
                             "Не удалось записать адрес вычислителя газа", "Не удалось изменить адрес вычислителя газа"),
               0, 253, QStringLiteral("Адрес вычислителя газа %1 должен быть в диапазоне [0-253] !").arg(n)),
        Ranged(NumberedParam("MF", "P", n, "Не удалось распознать длину преамбулы вычислителя газа ",
                             "Ошибка при вводе длины преамбулы вычислителя газа",
                             "Не удалось записать длину преамбулы вычислителя газа",
                             "Не удалось изменить длину преамбулы вычислителя газа"),
               2, 20, QStringLiteral("Длина преамбулы вычислителя газа %1 должна быть в диапазоне [2-20] !").arg(n)),
        RangedAsInput(NumberedParam("MF", "T", n, "Не удалось распознать тип расходомера вычислителя газа ",
                                    "Ошибка при вводе типа расходомера для вычислителя",
                                    "Не удалось записать тип расходомера вычислителя газа",
                                    "Не удалось изменить тип расходомера вычислителя газа"),
                      0, INT_MAX),
        RangedAsInput(NumberedParam("MF", "I", n, "Не удалось распознать номер нитки вычислителя газа ",
                                    "Ошибка при вводе номера нитки вычислителя газа",
                                    "Не удалось записать номер нитки вычислителя газа",
                                    "Не удалось изменить номер нитки вычислителя газа"),
                      0, INT_MAX),
    };
    return s;
}

} // namespace

const GroupSpec& MFGroupSpec()
{
    // Built once on first call; later calls return the same static spec.
    static const GroupSpec spec = [] {
        GroupSpec g("MF", {"MF1", "MF2", "MF3", "MF4", "MF5", "MF6"});
        g.Rows("M", kSheet1, {
            IntEdit("MFA1", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP1", "Длина преамбулы [2-20] :"),
            ComboList("MFT1", "Тип расходомера :", "Не задан|MIRALEN BigEndian|MIRALEN LittleEndian|СМ-318 v3.0|СМ-318 v2.5"),
            ComboList("MFI1", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet2, {
            IntEdit("MFA2", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP2", "Длина преамбулы [2-20] :"),
            ComboList("MFT2", "Тип расходомера :", kList2),
            ComboList("MFI2", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet3, {
            IntEdit("MFA3", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP3", "Длина преамбулы [2-20] :"),
            ComboList("MFT3", "Тип расходомера :", kList2),
            ComboList("MFI3", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet4, {
            IntEdit("MFA4", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP4", "Длина преамбулы [2-20] :"),
            ComboList("MFT4", "Тип расходомера :", kList2),
            ComboList("MFI4", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet5, {
            IntEdit("MFA5", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP5", "Длина преамбулы [2-20] :"),
            ComboList("MFT5", "Тип расходомера :", kList2),
            ComboList("MFI5", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet6, {
            IntEdit("MFA6", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP6", "Длина преамбулы [2-20] :"),
            ComboList("MFT6", "Тип расходомера :", kList2),
            ComboList("MFI6", "Номер нитки :", kList1, 1),
        });
        // Defs go in after the rows, in line order MF1 to MF6, which is the order the header's
        // index relies on.
        for (int n = 1; n <= 6; ++n)
            g.defs.push_back(makeDef(n));
        g.FileAt(3);
        return g;
    }();
    return spec;
}

} // namespace conf
