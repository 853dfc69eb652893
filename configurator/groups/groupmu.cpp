// Group MU: polling of the flow computers, common parameters.
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "2. Пар-ры опроса расходомеров";

} // namespace

const GroupSpec& MUGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MU", {"MU"});
        g.Rows("M", kSheet, "Общие параметры опроса расходомеров :", {
            IntEdit("MUS", "Скорость обмена, бод:"),
            IntEdit("MUR", "Кол-во повторных запросов [0-10]:"),
            IntEdit("MUI", "Интнервал опроса, мс [0-300000]:"),
            IntEdit("MUD", "Макс. задержка ответа, мс [0-15000]:"),
            IntEdit("MUG", "Интервал между байтами ответа, мс [0-2000]:"),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
