// Group MS: passive flow input.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "3. Пар-ры пассивн.ввода расхода";

} // namespace

const GroupSpec& MSGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MS", {"MS"});
        g.Rows("M", kSheet, {
            IntEdit("MST", "Тайм-аут обновления данных [30-600], с:"),
            ComboList("MSC", "Номер входа [1-6] :", "1|2|3|4|5|6", 1),
            RadioList("MSE", "Разрешение входа :", "Запрещен|Разрешен"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
