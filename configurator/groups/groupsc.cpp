// Group SC: control and calibration parameters, read with one command (SC) and
// written with two (SC1, SC2).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "Пар-ры контроля";

} // namespace

const GroupSpec& SCGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SC", {"SC", "SC1", "SC2"});
        g.Rows("S", kSheet, {
            IntEdit("SCD", "Порог детектора протока [1-10000]:").Box().Col(0),
            IntEdit("SCV", " Начальный объем детектора протока [1-10000], м3").Box().Col(0),
            IntEdit("SCM", " Допустимая протечка [0-100000], мг/час").Box().Col(0),
            IntEdit("SCX", " Выбег компенсации протечки [-100000 - 100000], мг/час").Box().Col(0),
            IntEdit("SCL", "Минимальная доза [0-7500], мг:").Box().Col(1),
            IntEdit("SCI", "Мах. интервал без контроля дозы [0-86400], мин:").Box().Col(1),
            IntEdit("SCK", "Максимальное количество доз без контроля [1-10000] :").Box().Col(1),
            IntEdit("SCO", "Допустимое отклонение часовых данных, (0-не проверяется) [0-50], %").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
