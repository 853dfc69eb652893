/*
 * Describes controller group C as one GroupDef table: a read command, the reply and write markers,
 * the write prefix, the failure texts and nine parameters with their own messages. makeDef builds
 * the table once, on the first call to CGroupDef, and keeps it as a function-local static. The
 * read, validate, write and register wrappers all pass that one instance to the generic engine
 * functions, so this file adds no logic beyond the table.
 */
#include "groupc.h"

#include "groupengine.h"

namespace {

// Builds an enabled parameter with load left at the GroupParam default. Each text is converted
// from UTF-8 into a QString, so the Cyrillic literals must stay UTF-8 in the source. Passing ""
// gives an empty text, as CB, CI, CR and CL do for the parse text.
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

// The parameter gets only its id and LoadOp::Disable; its message texts keep their default values.
GroupParam disabled(const char* name)
{
    GroupParam p;
    p.name = name;
    p.load = LoadOp::Disable;
    return p;
}

GroupDef makeDef()
{
    GroupDef s;
    s.id = "C";
    // The letters after "C." are B, S, A, D, I, Z, X, R, L. These are the second letters of the
    // nine ids in params, in the same order, so adding, removing or reordering a parameter means
    // editing this string to match.
    s.readCommand = "C.BSADIZXRL";
    s.marker = "\r\n\r\nC";
    s.partialOk = false;
    s.writePrefix = "\\\\\\C.";
    s.writeMarker = "\r\n\r\nC";
    s.readFailText = QStringLiteral("Не удалось прочитать информацию о параметрах управления комплексом!");
    s.writeFailText = QStringLiteral("Не удалось записать информацию о параметрах управления комплексом!");
    s.ending = WriteEnding::ReturnReadBack;
    s.params = {
        param("CB", "",
              "Ошибка при вводе Параметра сирены \"Настройка/Работа\"!",
              "Не удалось записать параметр сирены \"Настройка/Работа\"!",
              "Не удалось поменять параметр \"Сирена Настройка/Работа\"!"),
        param("CS", "Не удалось распознать параметр одоризации \"Настройка/Работа\"!",
              "Ошибка при вводе параметра одоризации \"Настройка/Работа\"!",
              "Не удалось записать параметр \"Одоризация Настройка/Работа\"!",
              "Не удалось поменять параметр \"Одоризация Настройка/Работа\"!"),
        param("CA", "Не удалось распознать параметр одоризации \"Полуавтомат\"!",
              "Ошибка при вводе параметра одоризации \"Полуавтомат\"!",
              "Не удалось записать параметр \"Одоризация Полуавтомат\"!",
              "Не удалось поменять параметр \"Одоризация Полуавтомат\"!"),
        disabled("CD"),
        param("CI", "",
              "Ошибка при вводе параметра \"ОДОРИЗАЦИЯ: Холостой ход\" в пункте \"Управление комплексом\"!",
              "Не удалось записать параметр \"ОДОРИЗАЦИЯ: Холостой ход\" в пункте \"Управление комплексом\"!",
              "Не удалось поменять параметр \"ОДОРИЗАЦИЯ: Холостой ход\" в пункте \"Управление комплексом\"!"),
        disabled("CZ"),
        param("CX", "Не удалось распознать параметр подогревателя \"Режим настройки\"!",
              "Ошибка при вводе параметра подогревателя \"Режим настройки\"!",
              "Не удалось записать параметр \"Подогреватель: Режим настройка\"!",
              "Не удалось поменять параметр \"Подогреватель: Режим настройка\"!"),
        param("CR", "",
              "Ошибка при вводе параметра регулятора давления \"Режим настройки\"!",
              "Не удалось записать параметр \"Регулятор давления: Режим настройка\"!",
              "Не удалось поменять параметр \"Регулятор давления: Режим настройка\"!"),
        param("CL", "",
              "Ошибка при вводе параметра уровнемера \"Режим настройки\"!",
              "Не удалось записать параметр \"Уровнемер: Режим настройка\"!",
              "Не удалось поменять параметр \"Уровнемер: Режим настройка\"!"),
    };
    return s;
}

} // namespace

const GroupDef& CGroupDef()
{
    // The static is built on the first call and reused afterwards. C++ initialises it only once,
    // even when several threads call at the same time.
    static const GroupDef def = makeDef();
    return def;
}

bool ReadCGroup(TReadPortForm* form, bool fromDevice, const std::string& text)
{
    return ReadGroup(CGroupDef(), form, fromDevice, text);
}

bool ReadCGroupOnce(TReadPortForm* form, bool fromDevice, const std::string& text)
{
    return ReadGroupOnce(CGroupDef(), form, fromDevice, text);
}

bool ValidateCGroup()
{
    return ValidateGroup(CGroupDef());
}

bool WriteCGroup(TReadPortForm* form)
{
    return WriteGroup(CGroupDef(), form);
}

void RegisterCGroup()
{
    RegisterDefFamily(CGroupDef());
}
