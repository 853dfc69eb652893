// Group PD: outputs of the dosing unit; the first button disconnects an actuator
// (value -1).
#include "grouppd.h"

#include <optional>
#include <vector>

#include "cp1251.h"
#include "grouptable.h"
#include "items.h"
#include "parsers.h"

namespace conf {

namespace {

constexpr const char* kSheet = "3. Подключ.дозатора (D)";
// The list has nine buttons. With the -1 passed to each RadioList, the first one, Отключен, stands
// for -1, a disconnected output.
constexpr const char* kList = "Отключен|Выход 0|Выход 1|Выход 2|Выход 3|Выход 4|Выход 5|Выход 6|Выход 7";

// Whether the controller's reply (after its echoed line) holds the line.
bool replyHas(const char* annotation, const ParseSource& src)
{
    // The annotation is written in UTF-8 here and converted to CP1251 before the search, so it is
    // matched in the encoding the reply is compared in.
    return ReplyContains(toCp1251(QString::fromUtf8(annotation)).toStdString(), src);
}

// The annotation lines that stand in for a field: in a read reply (the value
// is then -1), in a write reply after -1 was written, and in a write reply
// whatever was written.
struct Annotations {
    const char* read;
    // Any one of these lines counts only when -1 was the value sent.
    std::vector<const char*> writtenOff;
    // This is null when the field has no such line. When set, it is checked before the sent value.
    const char* writtenAny;
};

GroupParam withAnnotations(GroupParam p, const Annotations& a)
{
    // The lambdas copy `a` because the braced Annotations in makeDef is a temporary; the copied
    // pointers point to string literals and stay valid. A read reply holding the read line gives
    // -1, and without it nullopt supplies no value in the field's place.
    p.missingOnRead = [a](const ParseSource& src) -> std::optional<std::int32_t> {
        if (replyHas(a.read, src))
            return -1;
        return std::nullopt;
    };
    // Worked cases: PDF written as 3, with a reply holding "#Наполнение: Переключено с выхода",
    // gives true. PDD written as 3 gives false, since it has no writtenAny line and 3 is not -1.
    // PDD written as -1, with "#Дозатор: Отключен" in the reply, gives true.
    p.missingOnWrite = [a](const BaseElementItem& item, const SentValue& sent) {
        // The reply is taken from the item's session when the check runs, not when the lambda was
        // made.
        const ParseSource reply = ReplySource(item.session());
        if (a.writtenAny && replyHas(a.writtenAny, reply))
            return true;
        if (sent.intValue != -1)
            return false;
        for (const char* line : a.writtenOff) {
            if (replyHas(line, reply))
                return true;
        }
        return false;
    };
    return p;
}

GroupDef makeDef()
{
    // The field letters D, F and G pair with PDD, PDF and PDG, which are listed in that order.
    GroupDef s = NewGroupDef("PD", "DFG");
    s.readFailText = QStringLiteral("Не удалось прочитать параметры электрического подключения дозатора!");
    s.writeFailText = QStringLiteral("Не удалось записать параметры подключения дозаторов!");
    s.ending = WriteEnding::TrueAfterReadBack;
    s.params = {
        withAnnotations(
            LoadedParam("PDD", "Не удалось распознать номер выхода насоса дозирования!",
                        "Ошибка при вводе номера выхода насоса дозирования в пункте \"ГЕНМОНТАЖ - Подключение дозатора\"!",
                        "Не удалось записать номер выхода насоса дозирования!",
                        "Не удалось изменить номер выхода насоса дозирования!"),
            {"#Дозатор: Выход отключен", {"#Дозатор: Отключен", "#Дозатор: Дискретный выход отключен"}, nullptr}),
        withAnnotations(
            LoadedParam("PDF", "Не удалось распознать номер выхода насоса наполнения!",
                        "Ошибка при вводе номера выхода насоса наполнения в пункте \"ГЕНМОНТАЖ - Выход насоса наполнения\"!",
                        "Не удалось записать номер выхода насоса наполнения!",
                        "Не удалось изменить номер выхода насоса наполнения!"),
            {"#Наполнение: Выход отключен", {"#Наполнение: Отключено", "#Наполнение: Выход отключен"},
             "#Наполнение: Переключено с выхода"}),
        withAnnotations(
            LoadedParam("PDG", "Не удалось распознать номер выхода запорного клапана дозирования!",
                        "Ошибка при вводе номера выхода запорного клапана дозирования в пункте \"ГЕНМОНТАЖ - Выход запорного клапана дозирования\"!",
                        "Не удалось записать номер выхода запорного клапана дозатора!",
                        "Не удалось изменить номер выхода запорного клапана дозатора!"),
            {"#Запорный клапан дозатора: Дискретный выход отключен",
             {"#Запорный клапан дозатора: Отключен", "#Запорный клапан дозатора: Дискретный выход отключен"}, nullptr}),
    };
    return s;
}

} // namespace

const GroupSpec& PDGroupSpec()
{
    // The spec is built once, on the first call, and returned to every later caller.
    static const GroupSpec spec = [] {
        GroupSpec g("PD", {"PD"});
        g.Rows("P", kSheet, {
            RadioList("PDD", "Выход насоса дозир-ния:", kList, -1),
            RadioList("PDF", "Выход насоса наполн.:", kList, -1),
            RadioList("PDG", "Выход запорн.клап. дозир-ния:", kList, -1),
        });
        g.defs.push_back(makeDef());
        g.FileAt(26);
        return g;
    }();
    return spec;
}

} // namespace conf
