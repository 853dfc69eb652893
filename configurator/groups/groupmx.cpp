/*
 * Builds the MX group's definition and feeds it to the generic group engine for reading, one-shot
 * reading, validation, writing and registration. makeDef fills one GroupDef with the read command,
 * the reply and write markers, the write prefix, the failure texts, the write ending and seven
 * parameters, two of them hidden. MXGroupDef creates that definition once, and each entry point
 * hands the same reference to the engine, so all of them share one description.
 */
#include "groupmx.h"

#include "groupengine.h"

namespace {

// Builds a visible parameter from UTF-8 literals: the texts for a failed parse, a bad input, a
// parameter missing from the write and a value that differs after the write. The other fields keep
// their GroupParam defaults.
GroupParam param(const char* name, const char* parse, const char* input, const char* missing, const char* differs)
{
    GroupParam p;
    p.name = name;
    p.parseText = QString::fromUtf8(parse);
    p.inputText = QString::fromUtf8(input);
    p.writeMissingText = QString::fromUtf8(missing);
    p.writeDiffersText = QString::fromUtf8(differs);
    return p;
}

// Only the name and LoadOp::Hide are set, and no texts, so a hidden parameter carries none of the
// messages.
GroupParam hidden(const char* name)
{
    GroupParam p;
    p.name = name;
    p.load = LoadOp::Hide;
    return p;
}

GroupDef makeDef()
{
    GroupDef s;
    s.id = "MX";
    // The letters after the dot, H R L P T V D, follow the same order as the parameter suffixes in
    // s.params below.
    s.readCommand = "MX.HRLPTVD";
    s.marker = "\r\n\r\nMX";
    s.partialOk = false;
    // In C++ this literal holds three backslashes followed by "MX.", so the write prefix is six
    // characters long.
    s.writePrefix = "\\\\\\MX.";
    s.writeMarker = "\r\n\r\nMX";
    s.readFailText = QStringLiteral("Не удалось прочитать информацию о разрешенных функциях!");
    s.writeFailText = QStringLiteral("Не удалось записать информацию о разрешении функций одоризации!");
    s.ending = WriteEnding::TrueAfterReadBack;
    // Seven entries, MXH MXR MXL MXP MXT MXV MXD, with the hidden MXR and MXD kept in the same
    // places their letters have in readCommand.
    s.params = {
        param("MXH", "Не удалось распознать информацию \"Работа подогревателя запрещена/разрешена\"!",
              "Ошибка при вводе параметра \"Работа подогревателя запрещена/разрешена\"!",
              "Не удалось переслать информацию о разрешении функций одоризации!",
              "Не удалось поменять параметр \"Работа подогревателя запрещена/разрешена\"!"),
        hidden("MXR"),
        param("MXL", "Не удалось распознать информацию \"Работа уровнемера запрещена/разрешена\"!",
              "Ошибка при вводе параметра \"Работа уровнемера запрещена/разрешена\"!",
              "Не удалось распознать информацию \"Работа уровнемера запрещена/разрешена\"!",
              "Не удалось поменять параметр \"Работа уровнемера запрещена/разрешена\"!"),
        param("MXP", "Не удалось распознать информацию \"Работа регулятора запрещена/разрешена\"!",
              "Ошибка при вводе параметра \"Работа регулятора запрещена/разрешена\"!",
              "Не удалось распознать параметр \"Работа регулятора запрещена/разрешена\"!",
              "Не удалось поменять параметр \"Работа регулятора запрещена/разрешена\"!"),
        param("MXT", "Не удалось распознать информацию \"Разрешить ЭКМ МАКС давления емкости хранения\"!",
              "Ошибка при вводе параметра \"Разрешить ЭКМ МАКС давления емкости хранения\"!",
              "Не удалось распознать параметр \"Разрешить ЭКМ МАКС давления емкости хранения\"!",
              "Не удалось поменять параметр \"Разрешить ЭКМ МАКС давления емкости хранения\"!"),
        param("MXV", "Не удалось распознать информацию \"Разрешить ЭКМ МИН давления емкости хранения\"!",
              "Ошибка при вводе параметра \"Разрешить ЭКМ МИН давления емкости хранения\"!",
              "Не удалось распознать параметр \"Разрешить ЭКМ МИН давления емкости хранения\"!",
              "Не удалось поменять параметр \"Разрешить ЭКМ МИН давления емкости хранения\"!"),
        hidden("MXD"),
    };
    return s;
}

} // namespace

const GroupDef& MXGroupDef()
{
    // The static is initialized on the first call, and C++ makes that thread-safe, so each wrapper
    // below works on the same definition.
    static const GroupDef def = makeDef();
    return def;
}

bool ReadMXGroup(TReadPortForm* form, bool fromDevice, const std::string& text)
{
    return ReadGroup(MXGroupDef(), form, fromDevice, text);
}

// Differs from ReadMXGroup only in which engine function it calls.
bool ReadMXGroupOnce(TReadPortForm* form, bool fromDevice, const std::string& text)
{
    return ReadGroupOnce(MXGroupDef(), form, fromDevice, text);
}

bool ValidateMXGroup()
{
    return ValidateGroup(MXGroupDef());
}

bool WriteMXGroup(TReadPortForm* form)
{
    return WriteGroup(MXGroupDef(), form);
}

void RegisterMXGroup()
{
    RegisterDefFamily(MXGroupDef());
}
