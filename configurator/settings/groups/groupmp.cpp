#include "groupmp.h"

#include "groupparams.h"
#include "grouptable.h"
#include "session.h"
#include "items.h"

#include <string>

namespace conf {

namespace {

constexpr const char* kSheet = "6. Па-ры регулят.давл.емк.хран";
const std::string kWhere = " в параметрах регулятора давления емкости хранения";

struct MpTexts {
    const char* name;
    const char* input;     // "Ошибка при вводе " + ... + where + "!"
    const char* value;     // "Значение " + ... + where + " должно быть в диапазоне " + range
    const char* range;
    const char* written;   // "Не удалось записать " + ... + where + "!"; null: the long text below
    const char* changed;   // "Не удалось изменить " + ... + where + "!"
    double lo, hi;
    const char* quoteKey;  // the controller's error line quoted in the write-failure text
    const char* longText;
};

const MpTexts kPart1[] = {
    {"MPU", "Заданного P подземн.емкости", "Заданного P подземн.емкости", "[0-10000] кПа!", "Заданное P подземн.емкости",
     "Заданное P подземн.емкости", 0, 10000, nullptr, nullptr},
    {"MPD", "Зоны нечувствительности P подземн. емкости", "Зоны нечувствительности P подземн. емкости",
     "[0-99.9] кПа!", nullptr, "Зону нечувствительности P подземн. емкости", 0.0, 99.9, "Закрытие клапана",
     "Не удалось записать параметр \"Управление комплексом - Парметры регулятора давления емкости хранения - "
     "Зона нечувствительности P подземн. емкости\"!"},
    {"MPP", "длительности импульса впуска", "длительности импульса впуска", "[10-60000] мс!",
     "длительность импульса впуска", "длительность импульса впуска", 10, 60000, nullptr, nullptr},
    {"MPS", "времени стабилизации впуска", "времени стабилизации впуска", "[10-60000] мс!",
     "время стабилизации впуска", "время стабилизации впуска", 10, 60000, nullptr, nullptr},
    {"MPQ", "длительности импульса выпуска", "длительности импульса выпуска", "[10-60000] мс!",
     "длительность импульса выпуска", "длительность импульса выпуска", 10, 60000, nullptr, nullptr},
};

const MpTexts kPart2[] = {
    {"MPR", "времени стабилизации выпуска", "времени стабилизации выпуска", "[10-60000] мс!",
     "время стабилизации выпуска", "время стабилизации выпуска", 10, 60000, nullptr, nullptr},
    {"MPH", "аварийного давление МАКС", "аварийного давление МАКС", "[0-100000] кПа!", nullptr,
     "аварийное давление МАКС", 0, 100000, "Аварийное давление",
     "Не удалось записать параметр \"Управление комплексом - Парметры регулятора давления емкости хранения - "
     "Аварийное давление МАКС\"!"},
    {"MPL", "аварийного давление МИН", "аварийного давление МИН", "[0-100000] кПа!", "аварийное давление МИН",
     "аварийное давление МИН", 0, 100000, nullptr, nullptr},
    {"MPT", "задержки ЭКМ МАКС давления емкости хранения", "задержки ЭКМ МАКС давления", "[0-60000] мс!",
     "задержку ЭКМ МАКС давления емкости хранения", "задержку ЭКМ МАКС давления емкости хранения", 0, 60000, nullptr,
     nullptr},
    // The change-failure text of MPJ is its write-failure text.
    {"MPJ", "длины серии в РУ", "длины серии в РУ", "[1-200]!", "длину серии в РУ", nullptr, 1, 200, nullptr,
     nullptr},
    {"MPV", "задержки ЭКМ МИН давления емкости хранения", "задержки ЭКМ МИН давления", "[0-60000] мс!",
     "задержку ЭКМ МИН давления емкости хранения", "задержку ЭКМ МИН давления емкости хранения", 0, 60000, nullptr,
     nullptr},
};

GroupParam mpParam(const MpTexts& t)
{
    const std::string input = std::string("Ошибка при вводе ") + t.input + kWhere + "!";
    const std::string value = std::string("Значение ") + t.value + kWhere + " должно быть в диапазоне " + t.range;
    const std::string missing = t.written ? std::string("Не удалось записать ") + t.written + kWhere + "!"
                                          : std::string(t.longText);
    const std::string differs = t.changed ? std::string("Не удалось изменить ") + t.changed + kWhere + "!" : missing;
    // Every parameter has an enable box: a missing field only clears it, so
    // the readers have no parse-failure texts.
    GroupParam p = Ranged(LoadedParam(t.name, "", input.c_str(), missing.c_str(), differs.c_str()), t.lo, t.hi,
                          value.c_str());
    if (t.quoteKey)
        p.writeMissingQuote = QString::fromUtf8(t.quoteKey);
    return p;
}

// A controller or file value of 0 for MPQ means the outlet pulse is not set:
// the edit stays empty with its box unticked (MPR has no such rule). The 0
// is kept all the same: a configuration file carries it, and a write of the
// file's settings sends it back (it is not range-checked).
void zeroOutletPulseNotSet(BaseElementItem& item, bool /*fromDevice*/)
{
    auto* i = dynamic_cast<ItemInt*>(&item);
    if (i && i->value == 0)
        i->ShowAsNotSet();
}

template <std::size_t N>
GroupDef makeDef(int part, const char* fields, const MpTexts (&items)[N])
{
    GroupDef s = NewGroupDef("MP", fields);
    s.id = "MP" + std::to_string(part);
    s.partialOk = true;   // "\r\n\r\nM": a controller without a regulator
    // The write request has no point after the group letters.
    s.writePrefix = std::string(WritePrefix) + "MP";
    s.readFailText = QStringLiteral("Не удалось прочитать параметры регулятора давления емкости хранения!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры регулятора давления емкости хранения!");
    s.ending = WriteEnding::TrueAfterReadBack;
    for (const MpTexts& t : items)
        s.params.push_back(mpParam(t));
    if (part == 1) {
        for (GroupParam& p : s.params) {
            if (p.name == "MPQ")
                p.afterLoad = zeroOutletPulseNotSet;
        }
    } else {
        // The second command (MP2) tells of a failed read on every pass.
        s.readFailDirect = true;
    }
    return s;
}

} // namespace

const GroupSpec& MPGroupSpec()
{
    static const GroupSpec spec = [] {
        GroupSpec g("MP", {"MP1", "MP2"});
        g.Rows("C", kSheet, {
            IntEdit("MPU", "Заданное P подземн.емкости [0-10000], кПа:").Box().Clicks().Col(0),
            RealEdit("MPD", 1, "Зона нечувствительности P подземн. емкости [0-99.9], кПа:").Box().Clicks().Col(0),
            IntEdit("MPP", "Длительность импульса впуска [10-60000], мс:").Box().Clicks().Col(0),
            IntEdit("MPS", "Время стабилизации впуска [10-60000], мс:").Box().Clicks().Col(0),
            IntEdit("MPQ", "Длительность импульса выпуска [10-60000], мс:").Box().ChangedOnly().Clicks().Col(0),
            IntEdit("MPR", "Время стабилизации выпуска [10-60000], мс:").Box().ChangedOnly().Clicks().Col(1),
            IntEdit("MPH", "Аварийное давление МАКС [0-100000], кПа :").Box().Clicks().Col(1),
            IntEdit("MPL", "Аварийное давление МИН [0-100000], кПа :").Box().Clicks().Col(1),
            IntEdit("MPT", "Задержка ЭКМ МАКС давления емкости хранения[0-60000], мс:").Box().Clicks().Col(1),
            IntEdit("MPV", "Задержка ЭКМ МИН давления емкости хранения[0-60000], мс:").Box().Clicks().Col(1),
            IntEdit("MPJ", "Длина серии в Ручном Управлении [1-200] :").Box().Clicks().Col(1),
        });
        g.defs.push_back(makeDef(1, "UDPSQ", kPart1));
        g.defs.push_back(makeDef(2, "RHLTJV", kPart2));
        g.FileAt(17, {"MPU", "MPD", "MPP", "MPS", "MPQ", "MPR", "MPH", "MPL", "MPT", "MPJ", "MPV"});
        return g;
    }();
    return spec;
}

} // namespace conf
