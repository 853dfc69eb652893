// Group MH: the HART sensors M, T, R, L and P, one instance each (MH1 to MH5).
#include "groupmh.h"

#include "session.h"
#include "groupparams.h"
#include "grouptable.h"

namespace conf {

namespace {

// Describes the five HART sensors polled by the controller: one sheet of four items per sensor,
// and one GroupDef per sensor that makeDef builds from the sensor's letter and name. Ids run MH1
// to MH5 by index, while commands and parameter names use the letter. Index 1 reads with
// "MHT.TSPI", and its fields are MHTT, MHTS, MHTP and MHTI. MHGroupSpec builds the spec once and
// pushes the defs in index order, which the header's lookup by "MH" plus index + 1 depends on.
constexpr const char* kSheet1 = "6. Пар-ры опроса HART/3.Датч.мерн.трубки";
constexpr const char* kSheet2 = "6. Пар-ры опроса HART/4.Датчик температуры";
constexpr const char* kSheet3 = "6. Пар-ры опроса HART/5.Датчик ур-ня раб.емкости";
constexpr const char* kSheet4 = "6. Пар-ры опроса HART/6.Датчик ур-ня емкости хранения";
constexpr const char* kSheet5 = "6. Пар-ры опроса HART/7.Датчик давления емкости хранен.";

// The sensors by index: letter and name (genitive, after "HART-датчика").
constexpr const char kLetters[] = "MTRLP";
// kLetters and kNames must stay in the same order and hold five entries each. makeDef indexes both
// with one index, so it accepts only 0 to 4.
const char* const kNames[] = {"мерной трубки", "температуры", "уровня рабочей емкости", "уровня емкости хранения",
                              "давления емкости хранения"};

// Sensor `index`: every text names it in place of "%s".
GroupDef makeDef(int index)
{
    const QString sensor = QString::fromUtf8(kNames[index]);
    // Turns a UTF-8 literal into a QString and puts the sensor's name in place of each "%s". Index
    // 2, for example, yields "уровня рабочей емкости".
    const auto t = [&sensor](const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("%s"), sensor); };
    const std::string c(1, kLetters[index]);
    // Builds one parameter named "MH" + letter + field. A null parseText leaves the parse text
    // unset, as for the polling rate T; the other three texts are always filled.
    const auto item = [&](const char* field, const char* parseText, const char* inputText, const char* missingText,
                          const char* differsText) {
        GroupParam p;
        p.name = "MH" + c + field;
        if (parseText)
            p.parseText = t(parseText);
        p.inputText = t(inputText);
        p.writeMissingText = t(missingText);
        p.writeDiffersText = t(differsText);
        return p;
    };

    GroupDef s = NewGroupDef("MH", "TSPI");
    // The id uses the 1-based index, while the read command and write prefix use the letter. Index
    // 4, for example, gives id MH5 and read command "MHP.TSPI".
    s.id = "MH" + std::to_string(index + 1);
    s.readCommand = "MH" + c + ".TSPI";
    s.writePrefix = std::string(WritePrefix) + "MH" + c;
    s.readFailText = t("Не удалось прочитать параметры опроса HART-датчика %s !");
    s.writeFailText = t("Не удалось записать параметры опроса HART-датчика %s !");
    s.ending = WriteEnding::ReturnReadBack;
    // The start pause is built apart from the list so that its writeMissingQuote can be set before
    // it goes in.
    GroupParam start = Ranged(item("S", "Не удалось распознать пусковую паузу связи HART-датчика %s !",
                                   "Ошибка при вводе пусковой паузы связи HART-датчика %s !",
                                   "Не удалось записать пусковую паузу связи HART-датчика %s !",
                                   "Не удалось изменить пусковую паузу HART-датчика %s !"),
                              1000, 120000,
                              t("Пусковая пауза связи HART-датчика %s должна быть в диапазоне [1000-120000] мс!"));
    // A refused start pause: the controller says why in a line of its own.
    start.writeMissingQuote = QStringLiteral("Пусковая ");
    // Params follow the read command's field order T S P I, with the same ranges as the sheet
    // labels.
    s.params = {
        Ranged(item("T", nullptr, "Ошибка при вводе темпа опроса HART-датчика %s !",
                    "Не удалось записать темп опроса HART-датчика %s !", "Не удалось изменить темп опроса HART-датчика %s !"),
               0, 300000, t("Темп опроса HART-датчика %s должен быть в диапазоне [0-300000] мс!")),
        start,
        Ranged(item("P", "Не удалось распознать длину преамбулы для HART-датчика %s !",
                    "Ошибка при вводе длины преамбулы HART-датчика %s !",
                    "Не удалось записать длину преамбулы HART-датчика %s !",
                    "Не удалось изменить длину преамбулы HART-датчика %s !"),
               2, 25, t("Длина преамбулы HART-датчика %s должна быть в диапазоне [2-25]!")),
        Ranged(item("I", "Не удалось распознать интервал достоверности данных для HART-датчика %s !",
                    "Ошибка при вводе интервала достоверности данных HART-датчика %s !",
                    "Не удалось записать интервал достоверности данных HART-датчика %s !",
                    "Не удалось изменить интервал достоверности данных HART-датчика %s !"),
               1000, 120000, t("Интервал достоверности данных HART-датчика %s должен быть в диапазоне [1000-120000] мс !")),
    };
    return s;
}

} // namespace

const GroupSpec& MHGroupSpec()
{
    // Built once on first call. Sheets 1 to 5 take the letters M, T, R, L, P in kLetters order, so
    // each sheet's items match makeDef's names for that index.
    static const GroupSpec spec = [] {
        GroupSpec g("MH", {"MH1", "MH2", "MH3", "MH4", "MH5"});
        g.Rows("M", kSheet1, {
            IntEdit("MHMT", "    Темп опроса [0-300000], мс:").Box().Clicks(),
            IntEdit("MHMS", "Пусковая пауза связи [1000-120000], мс:").Clicks(),
            IntEdit("MHMP", "Длина преамбулы [2-25], байт:").Clicks(),
            IntEdit("MHMI", "Интервал достоверности данных [1000-120000],мс:").Clicks(),
        });
        g.Rows("M", kSheet2, {
            IntEdit("MHTT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHTS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHTP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHTI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet3, {
            IntEdit("MHRT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHRS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHRP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHRI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet4, {
            IntEdit("MHLT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHLS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHLP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHLI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        g.Rows("M", kSheet5, {
            IntEdit("MHPT", "    Темп опроса [0-300000], мс:").Box(),
            IntEdit("MHPS", "Пусковая пауза связи [1000-120000], мс:"),
            IntEdit("MHPP", "Длина преамбулы [2-25], байт:"),
            IntEdit("MHPI", "Интервал достоверности данных [1000-120000],мс:"),
        });
        // Defs go in by index 0 to 4, giving MH1 to MH5 in that order.
        for (int index = 0; index < 5; ++index)
            g.defs.push_back(makeDef(index));
        g.FileAt(4);
        return g;
    }();
    return spec;
}

} // namespace conf
