// Group SF: filling of the measuring tube, read and written in two command
// parts (SF1: SFP SFA SFS SFT; SF2: SFU SFB SFJ SFD), each a family of its own.

#include "groupparams.h"
#include "grouptable.h"

#include <string>

namespace conf {

namespace {

constexpr const char* kSheet = "Настр.наполн.мерной трубки";

// The texts of one item: its words in the parse, input and value-error texts
// (own forms each), and in the write texts.
struct SfTexts {
    const char* name;
    const char* parse;      // "Не удалось распознать " + ... + point
    const char* input;      // "Ошибка при вводе " + ... + point
    const char* value;      // "Значение " + ... + point + " должно быть в диапазоне " + range + ending
    const char* range;
    const char* ending;
    const char* written;    // "Не удалось записать/изменить " + ... + point
    double lo, hi;
};

const std::string kPoint = " в пункте \"Настройки узла наполнения мерной трубки\"";

GroupParam sfParam(const SfTexts& t)
{
    const std::string parse = std::string("Не удалось распознать ") + t.parse + kPoint + "!";
    const std::string input = std::string("Ошибка при вводе ") + t.input + kPoint + "!";
    const std::string missing = std::string("Не удалось записать ") + t.written + kPoint + "!";
    const std::string differs = std::string("Не удалось изменить ") + t.written + kPoint + "!";
    const std::string value = std::string("Значение ") + t.value + kPoint + " должно быть в диапазоне " + t.range
        + t.ending;
    return Ranged(LoadedParam(t.name, parse.c_str(), input.c_str(), missing.c_str(), differs.c_str()), t.lo, t.hi,
                  value.c_str());
}

// Part-1 value-error texts end in " мс!", part-2 texts in " !". The check of
// SFS goes to 900000, as its value-error text says.
const SfTexts kPart1[] = {
    {"SFP", "длительность импульса", "длительности импульса", "длительности импульса", "[2-10000]", " мс!",
     "длительность импульса", 2, 10000},
    {"SFA", "длительность паузы", "длительности паузы", "длительности паузы", "[2-600000]", " мс!",
     "длительность паузы", 2, 600000},
    {"SFS", "время стабилизации уровня", "времени стабилизации уровня", "времени стабилизации уровня",
     "[100-900000]", " мс!", "время стабилизации уровня", 100, 900000},
    {"SFT", "время максимальную длительность", "максимальной длительности", "максимальной длительности",
     "[10-1200]", " мс!", "максимальную длительность", 10, 1200},
};

const SfTexts kPart2[] = {
    {"SFU", "максимальное количество импульсов", "максимального количества импульсов",
     "максимального количества импульсов", "[1-2000]", " !", "максимальное количество импульсов", 1, 2000},
    {"SFB", "мощность залпа", "мощности залпа", "мощности залпа", "[1-25]", " !", "мощность залпа", 1, 25},
    {"SFJ", "Длину серии наполнения в РУ", "длины серии наполнения в РУ", "длины серии наполнения в РУ", "[1-200]",
     " !", "длину серии наполнения в РУ", 1, 200},
    {"SFD", "Коэффициент декомпрессии", "коэффициента декомпрессии", "коэффициента декомпрессии", "[0-25]", " !",
     "коэффициент декомпрессии", 0, 25},
};

template <std::size_t N>
GroupDef makeDef(int part, const char* fields, const SfTexts (&items)[N], const char* writeFail)
{
    GroupDef s = NewGroupDef("SF", fields);
    s.id = "SF" + std::to_string(part);
    s.readFailText = QStringLiteral("Не удалось прочитать параметры настройки узла наполнения мерной трубки!");
    s.writeFailText = QString::fromUtf8(writeFail);
    s.ending = WriteEnding::TrueAfterReadBack;
    for (const SfTexts& t : items)
        s.params.push_back(sfParam(t));
    return s;
}

} // namespace

const GroupSpec& SFGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("SF", {"SF1", "SF2"});
        // The caption of SFS names the bound the check uses (900000).
        g.Rows("S", kSheet, {
            IntEdit("SFP", "Длительность импульса [2-10000], мс:").Clicks().Col(0),
            IntEdit("SFA", "Длительность паузы [2-600000], мс:").Clicks().Col(0),
            IntEdit("SFS", "Время стабилизации уровня [100-900000], мс:").Clicks().Col(0),
            IntEdit("SFT", "Максимальная длительность [10-1200], с:").Clicks().Col(0),
            IntEdit("SFU", "Максимальное количество импульсов [1-2000]:").Clicks().Col(1),
            IntEdit("SFB", "Мощность залпа [1-25]:").Box().Clicks().Col(1),
            IntEdit("SFD", "Коэффициент декомпрессии [0-25]:").Box().Clicks().Col(1),
            IntEdit("SFJ", "Длина серии в Ручном Управлении [1-200]:").Box().Clicks().Col(1),
        });
        g.defs.push_back(makeDef(1, "PAST", kPart1, "Не удалось записать параметры узла наполнения мерной трубки!"));
        g.defs.push_back(
            makeDef(2, "UBJD", kPart2, "Не удалось записать параметры настройки узла наполнения мерной трубки!"));
        g.FileAt(8);
        return g;
    }();
    return spec;
}

} // namespace conf
