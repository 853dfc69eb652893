// Group SI: dosing unit, read with one command (SI) and written with two (SI1,
// SI2).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "Настр.узла дозатора";

} // namespace

const GroupSpec& SIGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SI", {"SI", "SI1", "SI2"});
        g.Rows("S", kSheet, {
            IntEdit("SID", "Начальная доза [1-7500], мг:").Col(0),
            IntEdit("SIP", "Длительность импульса  [2-10000], мc:").Col(0),
            IntEdit("SIA", "Длительность паузы [2-600000], мс:").Col(0),
            IntEdit("SIS", "    Время стабилизации уровня [100-90000], мс:").Box().Col(0),
            RealEdit("SIL", 1, "    Лаг инерционности ресивера [-1.2 - 1.2] :").Box().Col(0),
            IntEdit("SIT", "    Длительность паузы тоссера  [20-1000], мc:").Box().Col(0),
            IntEdit("SIZ", "Длительность паузы зонда  [100-600000], мc:").Box().Col(0),
            IntEdit("SIB", "Мощность залпа  [1-25] :").Box().Col(1),
            IntEdit("SIH", "Опережение импульса запорного клапана [0-3000], мc:").Box().Col(1),
            IntEdit("SIE", "Запаздывание импульса запорного клапана [0-3000], мc:").Box().Col(1),
            RealEdit("SIR", 1, "    Шаг серии [0 - 10] :").Box().Col(1),
            IntEdit("SIM", "    Макс.кол-во импульсов в серии [1 - 100] :").Box().Col(1),
            IntEdit("SII", "    Начальное кол-во импульсов в серии [0 - 100] :").Box().Col(1),
            IntEdit("SIJ", "    Кол-во импульсов в серии в Ручном Управлении [1 - 200] :").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
