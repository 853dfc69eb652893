// Group MF: flow-meter lines 1 to 6, one instance each (MF1 to MF6).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet1 = "2. Пар-ры опроса расходомеров/Линия 1";
constexpr const char* kSheet2 = "2. Пар-ры опроса расходомеров/Линия 2";
constexpr const char* kSheet3 = "2. Пар-ры опроса расходомеров/Линия 3";
constexpr const char* kSheet4 = "2. Пар-ры опроса расходомеров/Линия 4";
constexpr const char* kSheet5 = "2. Пар-ры опроса расходомеров/Линия 5";
constexpr const char* kSheet6 = "2. Пар-ры опроса расходомеров/Линия 6";
// Run-number choices. Every line's MFI combo gets this list together with the same trailing 1.
constexpr const char* kList1 = "1|2|3|4";
constexpr const char* kList2 = "Не задан|MIRALEN BigEndial|MIRALEN LittleEndian|СМ-318 v3.0|СМ-318 v2.5";

} // namespace

const GroupSpec& MFGroupSpec()
{
    static const GroupSpec spec = [] {
        // Six instance ids, one per line, in the same order as the six Rows blocks below. Block n
        // uses kSheetn and items whose ids end in n.
        GroupSpec g("MF", {"MF1", "MF2", "MF3", "MF4", "MF5", "MF6"});
        // Unlike the group MC blocks, each block passes a shared caption before its items. Every
        // line has the same four items: polling address, preamble length, meter type and run
        // number. A change to one line's item has to be repeated in all six blocks.
        g.Rows("M", kSheet1, "Параметры опроса линий расхода : ", {
            IntEdit("MFA1", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP1", "Длина преамбулы [2-20] :"),
            ComboList("MFT1", "Тип расходомера :", "Не задан|MIRALEN BigEndian|MIRALEN LittleEndian|СМ-318 v3.0|СМ-318 v2.5"),
            ComboList("MFI1", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet2, "Параметры опроса линий расхода : ", {
            IntEdit("MFA2", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP2", "Длина преамбулы [2-20] :"),
            ComboList("MFT2", "Тип расходомера :", kList2),
            ComboList("MFI2", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet3, "Параметры опроса линий расхода : ", {
            IntEdit("MFA3", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP3", "Длина преамбулы [2-20] :"),
            ComboList("MFT3", "Тип расходомера :", kList2),
            ComboList("MFI3", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet4, "Параметры опроса линий расхода : ", {
            IntEdit("MFA4", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP4", "Длина преамбулы [2-20] :"),
            ComboList("MFT4", "Тип расходомера :", kList2),
            ComboList("MFI4", "Номер нитки :", kList1, 1),
        });
        g.Rows("M", kSheet5, "Параметры опроса линий расхода : ", {
            IntEdit("MFA5", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP5", "Длина преамбулы [2-20] :"),
            ComboList("MFT5", "Тип расходомера :", kList2),
            ComboList("MFI5", "Номер нитки :", kList1, 1),
        });
        // Adding a seventh line would take a new sheet constant, a seventh id in the constructor
        // above and another block like this one.
        g.Rows("M", kSheet6, "Параметры опроса линий расхода : ", {
            IntEdit("MFA6", "Адрес опроса [0-253], 0 - не опрашивать :"),
            IntEdit("MFP6", "Длина преамбулы [2-20] :"),
            ComboList("MFT6", "Тип расходомера :", kList2),
            ComboList("MFI6", "Номер нитки :", kList1, 1),
        });
        // The spec carries no range checks, so limits such as [0-253] for the address and [2-20]
        // for the preamble appear only in the labels.
        return g;
    }();
    return spec;
}

} // namespace conf
