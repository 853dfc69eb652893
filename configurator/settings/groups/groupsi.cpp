/*
 * Builds the spec of group SI, the dosing unit's fourteen settings laid out on one sheet in two
 * columns. One table holds each item's message words, range text and bounds, and siParam turns a
 * table entry into a checked param with its parse, input, value, write and change texts. The read
 * definition SI loads all fourteen items in table order. The write definitions SI1 and SI2 have no
 * read command, take their items by name through item(), and name SI as their read-back; between
 * them they hold every item exactly once, six in SI1 and eight in SI2.
 */
#include "groupsi.h"

#include "groupparams.h"
#include "grouptable.h"

#include <string>

namespace conf {

namespace {

constexpr const char* kSheet = "Настр.узла дозатора";
// This is appended to every text an item builds, right after the item's words.
const std::string kPoint = " в пункте \"Настройки узла дозатора\"";

// Each entry holds one item's texts: parse keeps its own word form, words feeds both the input and
// value texts, and written feeds both write texts.
struct SiTexts {
    const char* name;
    const char* parse;      // "Не удалось распознать " + ... + point + "!"
    const char* words;      // input and value texts
    bool quoted;            // the words stand in double quotes
    const char* range;      // "[1-7500]"
    const char* ending;     // " мг!"
    const char* written;    // write texts
    const char* changed;    // change text's words where they differ (SIJ), else null
    // Quotes the write words (and changed) the same way quoted quotes words; SIR is quoted here
    // but not in its input text.
    bool writtenQuoted;
    double lo, hi;
    bool ownBox;            // entry errors in an error box of their own
};

// In the endings " мc!" the second letter is the Latin c. The check of SIL
// goes to 1.20001 either way, while its text shows 1.2.
const SiTexts kItems[] = {
    {"SID", "начальную дозу", "начальной дозы", false, "[1-7500]", " мг!", "начальную дозу", nullptr, false, 1, 7500,
     false},
    {"SIP", "длительность импульса", "длительности импульса", false, "[2-10000]", " мc!", "Длительность импульса",
     nullptr, false, 2, 10000, false},
    {"SIA", "длительность паузы", "длительности паузы", false, "[2-600000]", " мc!", "Длительность паузы", nullptr,
     false, 2, 600000, false},
    {"SIS", "время стабилизации уровня", "времени стабилизации уровня", false, "[100-90000]", " мc!",
     "Время стабилизации уровня", nullptr, false, 100, 90000, false},
    {"SIL", "лаг ресивера", "лага инерционности ресивера", false, "[ -1.2 - 1.2]", " !", "Лаг инерционности ресивера",
     nullptr, false, -1.20001, 1.20001, false},
    {"SIT", "длительность паузы тоссера", "длительности паузы тоссера", false, "[20-1000]", " мc!",
     "Длительность паузы тоссера", nullptr, false, 20, 1000, true},
    {"SIZ", "длительность паузы зонда", "длительности паузы зонда", false, "[100-600000]", " мc!",
     "Длительность паузы зонда", nullptr, false, 100, 600000, true},
    {"SIB", "мощность залпа", "мощности залпа", false, "[1-25]", " !", "Мощность залпа", nullptr, false, 1, 25, true},
    {"SIH", "опережение импульса запорного клапана", "опережения импульса запорного клапана", false, "[0-3000]",
     " мc!", "Опережение импульса запорного клапана", nullptr, false, 0, 3000, true},
    {"SIE", "запаздывание импульса запорного клапана", "запаздывания импульса запорного клапана", false, "[0-3000]",
     " мc!", "Запаздывание импульса запорного клапана", nullptr, false, 0, 3000, true},
    {"SIR", "\"Шаг серии тоссера\"", "шага серии тоссера", false, "[0.0-10]", "!", "Шаг серии тоссера", nullptr, true,
     0, 10, false},
    {"SIM", "\"Макс.кол-во импульсов в серии тоссера\"", "Макс.кол-во импульсов в серии тоссера", true, "[1-100]", "!",
     "Макс.кол-во импульсов в серии тоссера", nullptr, true, 1, 100, false},
    {"SII", "\"Начальное кол-во импульсов в серии тоссера\"", "Начальное кол-во импульсов в серии тоссера", true,
     "[0-100]", "!", "Начальное кол-во импульсов в серии тоссера", nullptr, true, 0, 100, false},
    {"SIJ", "\"Кол-во импульсов в серии в РУ\"", "Кол-во импульсов в серии в РУ", true, "[1-200]", "!",
     "Кол-во импульсов в серии в РУ", "Колл-во импульсов в серии в РУ", true, 1, 200, false},
};

// For example, maybeQuoted("шага серии тоссера", true) returns the words with a double quote on
// each side; with false the words come back unchanged.
std::string maybeQuoted(const char* words, bool quoted)
{
    return quoted ? "\"" + std::string(words) + "\"" : std::string(words);
}

const SiTexts& item(const char* name)
{
    // A linear search by name over the fourteen items. An unknown name reaches qFatal, which ends
    // the program the first time SIGroupSpec is built.
    for (const SiTexts& t : kItems) {
        if (std::string(t.name) == name)
            return t;
    }
    qFatal("SI has no item %s", name);
}

GroupParam siParam(const SiTexts& t)
{
    const std::string words = maybeQuoted(t.words, t.quoted);
    // The parse words are used as given; for SIR, SIM, SII and SIJ they already carry their own
    // quotes.
    const std::string parse = std::string("Не удалось распознать ") + t.parse + kPoint + "!";
    const std::string input = "Ошибка при вводе " + words + kPoint + "!";
    // For SID, the words "начальной дозы", the range "[1-7500]" and the ending " мг!" form the
    // message shown when a value falls outside 1–7500.
    const std::string value = "Значение " + words + kPoint + " должно быть в диапазоне " + t.range + t.ending;
    const std::string missing = "Не удалось записать " + maybeQuoted(t.written, t.writtenQuoted) + kPoint + "!";
    // Only SIJ has its own change words; every other item reuses written.
    const std::string differs = "Не удалось изменить " + maybeQuoted(t.changed ? t.changed : t.written, t.writtenQuoted)
        + kPoint + "!";
    // The check uses lo and hi, not the range text, so SIL's bounds of ±1.20001 let ±1.2 through.
    GroupParam p = Ranged(LoadedParam(t.name, parse.c_str(), input.c_str(), missing.c_str(), differs.c_str()), t.lo,
                          t.hi, value.c_str());
    p.ownErrorBox = t.ownBox;
    return p;
}

// The read of the whole group: its reader and the read-back of both writers.
// SIL and SIR keep their one decimal whatever the reply shows.
GroupDef readDef()
{
    // The field letters follow the table order, D for SID through J for SIJ, so they map onto all
    // fourteen params.
    GroupDef s = NewGroupDef("SI", "DPASLTZBHERMIJ");
    s.writePrefix.clear();   // written by SI1 and SI2
    s.readFailText = QStringLiteral("Не удалось прочитать параметры настройки узла дозатора!");
    for (const SiTexts& t : kItems)
        s.params.push_back(siParam(t));
    return s;
}

// A write part: its items in the order it validates and verifies them.
GroupDef writeDef(int part, std::initializer_list<const char*> names)
{
    GroupDef s = NewGroupDef("SI", "");
    s.id = "SI" + std::to_string(part);
    s.readCommand.clear();   // read by SI
    // Names the read definition listed as SI among the spec's parts.
    s.readBackId = "SI";
    s.writeFailText = QStringLiteral("Не удалось записать параметры настройки узла дозатора!");
    s.ending = WriteEnding::TrueAfterReadBack;
    for (const char* n : names)
        s.params.push_back(siParam(item(n)));
    return s;
}

} // namespace

const GroupSpec& SIGroupSpec()
{
    static const GroupSpec spec = [] {
        // The parts are the read SI and the writes SI1 and SI2, pushed below in the same order.
        GroupSpec g("SI", {"SI", "SI1", "SI2"});
        g.Rows("S", kSheet, {
            IntEdit("SID", "Начальная доза [1-7500], мг:").Clicks().Col(0),
            IntEdit("SIP", "Длительность импульса  [2-10000], мc:").Clicks().Col(0),
            IntEdit("SIA", "Длительность паузы [2-600000], мс:").Clicks().Col(0),
            IntEdit("SIS", "    Время стабилизации уровня [100-90000], мс:").Box().Clicks().Col(0),
            RealEdit("SIL", 1, "    Лаг инерционности ресивера [-1.2 - 1.2] :").Box().Clicks().Col(0),
            IntEdit("SIT", "    Длительность паузы тоссера  [20-1000], мc:").Box().Clicks().Col(0),
            IntEdit("SIZ", "Длительность паузы зонда  [100-600000], мc:").Box().Clicks().Col(0),
            IntEdit("SIB", "Мощность залпа  [1-25] :").Box().Clicks().Col(1),
            IntEdit("SIH", "Опережение импульса запорного клапана [0-3000], мc:").Box().Clicks().Col(1),
            IntEdit("SIE", "Запаздывание импульса запорного клапана [0-3000], мc:").Box().Clicks().Col(1),
            RealEdit("SIR", 1, "    Шаг серии [0 - 10] :").Box().Clicks().Col(1),
            IntEdit("SIM", "    Макс.кол-во импульсов в серии [1 - 100] :").Box().Clicks().Col(1),
            IntEdit("SII", "    Начальное кол-во импульсов в серии [0 - 100] :").Box().Clicks().Col(1),
            IntEdit("SIJ", "    Кол-во импульсов в серии в Ручном Управлении [1 - 200] :").Box().Clicks().Col(1),
        });
        g.defs.push_back(readDef());
        // SI1 takes the first six items, in table order.
        g.defs.push_back(writeDef(1, {"SID", "SIP", "SIA", "SIS", "SIL", "SIT"}));
        // SI2 takes the remaining eight, checking the four series items SIR through SIJ before
        // SIZ, SIB, SIH and SIE.
        g.defs.push_back(writeDef(2, {"SIR", "SIM", "SII", "SIJ", "SIZ", "SIB", "SIH", "SIE"}));
        g.FileAt(9);
        return g;
    }();
    return spec;
}

} // namespace conf
