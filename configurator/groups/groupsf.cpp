// Group SF: filling of the measuring tube, read and written in two command parts
// (SF1, SF2).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "Настр.наполн.мерной трубки";

} // namespace

const GroupSpec& SFGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SF", {"SF1", "SF2"});
        g.Rows("S", kSheet, {
            IntEdit("SFP", "Длительность импульса [2-10000], мс:").Col(0),
            IntEdit("SFA", "Длительность паузы [2-600000], мс:").Col(0),
            IntEdit("SFS", "Время стабилизации уровня [100-90000], мс:").Col(0),
            IntEdit("SFT", "Максимальная длительность [10-1200], с:").Col(0),
            IntEdit("SFU", "Максимальное количество импульсов [1-2000]:").Col(1),
            IntEdit("SFB", "Мощность залпа [1-25]:").Box().Col(1),
            IntEdit("SFD", "Коэффициент декомпрессии [0-25]:").Box().Col(1),
            IntEdit("SFJ", "Длина серии в Ручном Управлении [1-200]:").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
