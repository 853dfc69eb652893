// Group ML: level-meter parameters (pulses, standby and operative modes). A
// controller without a level meter answers with the partial marker; the
// parameters are then left without values.

#include "groupparams.h"
#include "grouptable.h"

#include <string>

namespace conf {

namespace {

constexpr const char* kSheet = "5. Пар-ры уровнемера";
const std::string kWhere = " в параметрах измерителя уровня";

struct MlTexts {
    const char* name;
    const char* input;     // "Ошибка при вводе " + ... + where + "!"
    const char* value;     // ... + where + " ... в диапазоне ..." (whole sentence, where inserted after the words)
    const char* valueTail; // after where
    const char* written;   // "Не удалось записать " + ... + where + "!"
    const char* changed;   // "Не удалось изменить " + ... + where + "!"
    double lo, hi;
};

// Every parameter has an enable box: a missing field only clears it, so the
// reader has no parse-failure texts.
const MlTexts kItems[] = {
    {"MLP", "длительности импульса", "Длительность импульса", " должна быть в диапазоне [100-5000] мс!",
     "длительность импульса", "длительность импульса", 100, 5000},
    {"MLI", "паузы между импульсами", "Пауза между импульсами", " должна быть в диапазоне [100-5000] мс!",
     "паузу между импульсами", "паузу между импульсами", 100, 5000},
    {"MLC", "интервала для дежурного режима", "Интервал для дежурного режима",
     " должен быть в диапазоне [0-1440] мин!", "интервал для дежурного режима", "интервал для дежурного режима", 0,
     1440},
    {"MLD", "серии для дежурного режима", "Серия для дежурного режима", " должна быть в диапазоне [1-10000]!",
     "серию для дежурного режима", "серию для дежурного режима", 1, 10000},
    {"MLJ", "длины серии для РУ", "Длина серии для РУ", " должна быть в диапазоне [1-200]!", "длину серии для РУ",
     "длину серии для РУ", 1, 200},
    {"MLE", "времени стабилизации для дежурного режима", "Время стабилизации для дежурного режима",
     " должно быть в диапазоне [0-60] сек!", "время стабилизации для дежурного режима",
     "время стабилизации для дежурного режима", 0, 60},
    {"MLF", "интервала для оперативного режима", "Интервал для оперативного режима",
     " должно быть в диапазоне [0-3600] сек!", "значение интервала для оперативного режима",
     "значение интервала для оперативного режима", 0, 3600},
    {"MLG", "серии для оперативного режима", "Серия для оперативного режима",
     " должна быть в диапазоне [1-10000] !", "значение серии для оперативного режима",
     "значение серии для оперативного режима", 1, 10000},
    {"MLH", "длительности для оперативного режима", "Длительность для оперативного режима",
     " должна быть в диапазоне [0-600] мин!", nullptr, "значение длительности для оперативного режима", 0, 600},
};

GroupParam mlParam(const MlTexts& t)
{
    const std::string input = std::string("Ошибка при вводе ") + t.input + kWhere + "!";
    const std::string value = std::string(t.value) + kWhere + t.valueTail;
    // MLH's write-failure text names the item by its place in the controller's
    // menu and quotes the controller's own error line when the reply has one.
    const std::string missing = t.written
        ? std::string("Не удалось записать ") + t.written + kWhere + "!"
        : std::string("Не удалось записать значение \"Параметры измерителя уровня - Оперативный режим - "
                      "Длительность\"!");
    const std::string differs = std::string("Не удалось изменить ") + t.changed + kWhere + "!";
    GroupParam p = Ranged(LoadedParam(t.name, "", input.c_str(), missing.c_str(), differs.c_str()), t.lo, t.hi,
                          value.c_str());
    if (!t.written)
        p.writeMissingQuote = QStringLiteral("Стабилизация дол");
    return p;
}

GroupDef makeDef()
{
    GroupDef s = NewGroupDef("ML", "PICDJEFGH");
    s.partialOk = true;   // "\r\n\r\nM": a controller without a level meter
    s.readFailText = QStringLiteral("Не удалось прочитать параметры измерителя уровня!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры измерителя уровня!");
    s.ending = WriteEnding::TrueAfterReadBack;
    for (const MlTexts& t : kItems)
        s.params.push_back(mlParam(t));
    return s;
}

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
        g.defs.push_back(makeDef());
        g.FileAt(18, {"MLP", "MLI", "MLC", "MLD", "MLJ", "MLE", "MLF", "MLG", "MLH"});
        return g;
    }();
    return spec;
}

} // namespace conf
