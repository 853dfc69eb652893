// Group SC: control and calibration parameters, read with one command (SC) and
// written with two (SC1: SCD SCV SCM SCX SCL; SC2: SCI SCK SCO). Both writers
// read the whole group back.

#include "groupparams.h"
#include "grouptable.h"

#include <string>

namespace conf {

namespace {

constexpr const char* kSheet = "Пар-ры контроля";
const std::string kPoint = " в пункте \"Параметры контроля и калибровки\"";

struct ScTexts {
    const char* name;
    const char* input;      // "Ошибка при вводе " + ... + point + "!"
    const char* value;      // "Значение " + ... + point + " должно быть в диапазоне " + ...
    const char* range;      // range and ending
    const char* written;    // "Не удалось записать/изменить " + ... + point + "!"
    double lo, hi;
};

const ScTexts kItems[] = {
    {"SCD", "порога детектора протока", "порога детектора протока", "[1-10000] !", "порог детектора протока", 1,
     10000},
    {"SCV", "начального объема детектора протока", "начального объема детектора протока", "[1-10000] м3 !",
     "начальный объем детектора протока", 1, 10000},
    {"SCM", "допустимой протечки", "допустимой протечки", "[0-100000] мг/час !", "допустимую протечку", 0, 100000},
    {"SCX", "выбега компенсации протечки", "выбега компенсации протечки", "[-100000 - 100000] мг/час !",
     "выбег компенсации протечки", -100000, 100000},
    {"SCL", "минимальной дозы", "минимальной дозы", "[0-7500] мг !", "минимальную дозу", 0, 7500},
    {"SCI", "Мах. интервала без контроля дозы", "Мах. интервала без контроля дозы", "[0-86400] мин !",
     "Мах. интервал без контроля дозы", 0, 86400},
    // A count of doses: its range has no unit, as its caption.
    {"SCK", "максимального количества доз без контроля", "максимального количества доз без контроля",
     "[1-10000] !", "максимальное количество доз без контроля", 1, 10000},
    {"SCO", "допустимого отклонения часовых данных", "допустимого отклонения часовых данных", "[0-50] % !",
     "Допустимое отклонение часовых данных", 0, 50},
};

GroupParam scParam(const ScTexts& t)
{
    const std::string input = std::string("Ошибка при вводе ") + t.input + kPoint + "!";
    const std::string missing = std::string("Не удалось записать ") + t.written + kPoint + "!";
    const std::string differs = std::string("Не удалось изменить ") + t.written + kPoint + "!";
    const std::string value = std::string("Значение ") + t.value + kPoint + " должно быть в диапазоне " + t.range;
    // Every item has an enable box: a missing field only clears it (no
    // parse-failure text).
    return Ranged(LoadedParam(t.name, "", input.c_str(), missing.c_str(), differs.c_str()), t.lo, t.hi,
                  value.c_str());
}

// The read of the whole group: its reader and the read-back of both writers.
GroupDef readDef()
{
    GroupDef s = NewGroupDef("SC", "DVMXLIKO");
    s.writePrefix.clear();   // written by SC1 and SC2
    s.readFailText = QStringLiteral("Не удалось прочитать параметры контроля и калибровки!");
    for (const ScTexts& t : kItems)
        s.params.push_back(scParam(t));
    return s;
}

// Write part `part`: items [from, to) of the table.
GroupDef writeDef(int part, std::size_t from, std::size_t to)
{
    GroupDef s = NewGroupDef("SC", "");
    s.id = "SC" + std::to_string(part);
    s.readCommand.clear();   // read by SC
    s.readBackId = "SC";
    s.writeFailText = QStringLiteral("Не удалось записать параметры контроля и калибровки!");
    s.ending = WriteEnding::TrueAfterReadBack;
    for (std::size_t i = from; i < to; ++i)
        s.params.push_back(scParam(kItems[i]));
    return s;
}

} // namespace

const GroupSpec& SCGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SC", {"SC", "SC1", "SC2"});
        g.Rows("S", kSheet, {
            IntEdit("SCD", "Порог детектора протока [1-10000]:").Box().Clicks().Col(0),
            IntEdit("SCV", " Начальный объем детектора протока [1-10000], м3").Box().Clicks().Col(0),
            IntEdit("SCM", " Допустимая протечка [0-100000], мг/час").Box().Clicks().Col(0),
            IntEdit("SCX", " Выбег компенсации протечки [-100000 - 100000], мг/час").Box().Clicks().Col(0),
            IntEdit("SCL", "Минимальная доза [0-7500], мг:").Box().Clicks().Col(1),
            IntEdit("SCI", "Мах. интервал без контроля дозы [0-86400], мин:").Box().Clicks().Col(1),
            IntEdit("SCK", "Максимальное количество доз без контроля [1-10000] :").Box().Clicks().Col(1),
            IntEdit("SCO", "Допустимое отклонение часовых данных, (0-не проверяется) [0-50], %").Box().Clicks().Col(1),
        });
        g.defs.push_back(readDef());
        g.defs.push_back(writeDef(1, 0, 5));
        g.defs.push_back(writeDef(2, 5, 8));
        g.FileAt(10);
        return g;
    }();
    return spec;
}

} // namespace conf
