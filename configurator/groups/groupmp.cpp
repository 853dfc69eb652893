// Group MP: storage-tank pressure regulator, read and written in two command
// parts (MP1: MPU MPD MPP MPS MPQ; MP2: MPR MPH MPL MPT MPJ MPV).
// Not built yet: its rows and items only. Until it has roles its controls
// stay disabled and the workflows skip its ids (see grouptable.h).
#include "grouptable.h"

namespace conf {

namespace {

constexpr const char* kSheet = "6. Па-ры регулят.давл.емк.хран";

} // namespace

const GroupSpec& MPGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MP", {"MP1", "MP2"});
        g.Rows("C", kSheet, {
            IntEdit("MPU", "Заданное P подземн.емкости [0-10000], кПа:").Box().Col(0),
            RealEdit("MPD", 1, "Зона нечувствительности P подземн. емкости [0-99.9], кПа:").Box().Col(0),
            IntEdit("MPP", "Длительность импульса впуска [10-60000], мс:").Box().Col(0),
            IntEdit("MPS", "Время стабилизации впуска [10-60000], мс:").Box().Col(0),
            IntEdit("MPQ", "Длительность импульса выпуска [10-60000], мс:").Box().ChangedOnly().Col(0),
            IntEdit("MPR", "Время стабилизации выпуска [10-60000], мс:").Box().ChangedOnly().Col(1),
            IntEdit("MPH", "Аварийное давление МАКС [0-100000], кПа :").Box().Col(1),
            IntEdit("MPL", "Аварийное давление МИН [0-100000], кПа :").Box().Col(1),
            IntEdit("MPT", "Задержка ЭКМ МАКС давления емкости хранения[0-60000], мс:").Box().Col(1),
            IntEdit("MPV", "Задержка ЭКМ МИН давления емкости хранения[0-60000], мс:").Box().Col(1),
            IntEdit("MPJ", "Длина серии в Ручном Управлении [1-200] :").Box().Col(1),
        });
        return g;
    }();
    return spec;
}

} // namespace conf
