// Group ML: level-meter parameters (pulses, standby and operative modes).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры уровнемера";

} // namespace

const GroupSpec& MLGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("ML", {"ML"});
        g.Rows("C", kSheet, "Параметры уровнемера :", {
            IntEdit("MLP", "    Длит-ть импульса [100-5000], мс:").Box().Col(0),
            IntEdit("MLI", "    Пауза между импульсами [100-5000], мс:").Box().Col(0),
            IntEdit("MLC", "    Дежурный режим: Интервал [0-1440], мин :").Box().Col(0),
            IntEdit("MLD", "    Дежурный режим: Серия [1-10000] :").Box().Col(0),
            IntEdit("MLE", "    Дежурный режим: Стабилизация [0-60], сек:").Box().Col(1),
            IntEdit("MLF", "    Оперативный режим: Интервал [0-3600], сек:").Box().Col(1),
            IntEdit("MLG", "    Оперативный режим: Серия [1-10000] :").Box().Col(1),
            IntEdit("MLH", "    Оперативный режим: Длительность [0-600], мин :").Box().Col(1),
            IntEdit("MLJ", "    Длина серии в Ручном Управлении  [1-200] :").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
