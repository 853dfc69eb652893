// Group MM: the exchange with the station's automatic control system (Modbus
// address, speed, reply delay, notification mode).

#include <climits>

#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры обмена с САУ";

// Builds the single MM command: the field letters A, S, D and C pair with MMA, MMS, MMD and MMC,
// which are listed below in that order.
GroupDef makeDef()
{
    GroupDef s = NewGroupDef("MM", "ASDC");
    s.readFailText = QStringLiteral("Не удалось прочитать параметры обмена с САУ!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры обмена с САУ ГРС!");
    s.ending = WriteEnding::TrueAfterReadBack;
    // Each parameter gets four texts (parse, input, write, change) and an inclusive range. The
    // INT_MAX upper bound of MMS means its check rejects only negative speeds. The 0 to 1 range of
    // MMC covers the two buttons of its radio list.
    s.params = {
        Ranged(LoadedParam("MMA", "Не удалось распознать Modbus-адрес обмена с САУ ГРС!",
                           "Ошибка при вводе Modbus-адреса обмена с САУ ГРС!",
                           "Не удалось записать Modbus-адрес обмена с САУ ГРС!",
                           "Не удалось изменить Modbus-адрес обмена с САУ ГРС!"),
               1, 247, "Modbus-адрес обмена с САУ ГРС должен быть в диапазоне [1-247]!"),
        Ranged(LoadedParam("MMS", "Не удалось распознать скорость обмена с САУ ГРС!",
                           "Ошибка при вводе скорости обмена с САУ ГРС!",
                           "Не удалось записать скорость обмена с САУ ГРС!",
                           "Не удалось изменить скорость обмена с САУ ГРС!"),
               0, INT_MAX, "Скорость обмена с САУ ГРС не должна быть отрицательной!"),
        Ranged(LoadedParam("MMD", "Не удалось распознать задержку ответа обмена с САУ ГРС!",
                           "Ошибка при вводе задержки ответа обмена с САУ ГРС!",
                           "Не удалось записать задержку ответа обмена с САУ ГРС!",
                           "Не удалось изменить задержку ответа обмена с САУ ГРС!"),
               0, 100, "Задержка ответа обмена с САУ ГРС должна быть в диапазоне [0-100] мс!"),
        Ranged(LoadedParam("MMC", "Не удалось распознать режим оповещения для обмена с САУ ГРС!",
                           "Ошибка при вводе режима оповещения для САУ ГРС!",
                           "Не удалось записать режим оповещения для САУ ГРС!",
                           "Не удалось изменить режим оповещения для САУ ГРС!"),
               0, 1, "Ошибка при выборе режима оповещения для САУ ГРС!"),
    };
    return s;
}

} // namespace

const GroupSpec& MMGroupSpec()
{
    // The immediately invoked lambda builds the spec once, on the first call. C++ runs a local
    // static's initialisation only once even with concurrent callers, so every later call returns
    // the same object.
    static const GroupSpec spec = [] {
        GroupSpec g("MM", {"MM"});
        g.Rows("M", kSheet, {
            IntEdit("MMA", "Moвbus-адрес опроса [1-247] :").Clicks(),
            IntEdit("MMS", "Скорость обмена, бод:").Clicks(),
            IntEdit("MMD", "Задержка ответа, мс [0-100]:").Clicks(),
            RadioList("MMC", "Режим оповещения :", "САУ|Оператор"),
        });
        g.defs.push_back(makeDef());
        // Places the group at 20 in the configuration file. Unlike the groups that pass a field
        // list, it gives no field order here.
        g.FileAt(20);
        return g;
    }();
    return spec;
}

} // namespace conf
