// Group MM: exchange with the station's automatic control system.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры обмена с САУ";

} // namespace

const GroupSpec& MMGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MM", {"MM"});
        g.Rows("M", kSheet, {
            IntEdit("MMA", "Moвbus-адрес опроса [1-247] :"),
            IntEdit("MMS", "Скорость обмена, бод:"),
            IntEdit("MMD", "Задержка ответа, мс [0-100]:"),
            RadioList("MMC", "Режим оповещения :", "САУ|Оператор"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
