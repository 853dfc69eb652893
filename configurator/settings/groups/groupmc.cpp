// Group MC: pulse flow meters 1 to 4, one instance each (MC1 to MC4), two write
// commands per meter.
#include "groupmc.h"

#include <QLocale>

#include <charconv>
#include <cmath>

#include "allparams.h"
#include "session.h"
#include "groupparams.h"
#include "grouptable.h"
#include "items.h"
#include "parsers.h"

namespace conf {

namespace {

// Builds the static description of the four pulse flow meters: four sheets of six input items
// each, and one GroupDef per meter that makeDef builds from the same six fields E, P, X, S, N and
// Z. The portion P is the only parameter with hooks. Its lower bound follows the item's current
// decimals through MCPortionLowerBound. After a device read, its decimals follow the controller's
// reply. A value sitting exactly on the bound is rewritten in the outgoing command by
// MCPortionAtBoundText. The header finds a meter's def by "MC" plus index + 1, so the ids must
// stay MC1 to MC4.
constexpr const char* kSheet1 = "4. Пар-ры импульсн.расходомер./Расходомер 1";
constexpr const char* kSheet2 = "4. Пар-ры импульсн.расходомер./Расходомер 2";
constexpr const char* kSheet3 = "4. Пар-ры импульсн.расходомер./Расходомер 3";
constexpr const char* kSheet4 = "4. Пар-ры импульсн.расходомер./Расходомер 4";
constexpr const char* kList1 = "0|1|2|3|4|5|6|7";
constexpr const char* kList2 = "Запрещен|Разрешен";

// Takes the portion item's decimals from the session's parameters and turns them into the bound.
// Without such an item it uses 6 decimals, which clamps to 0.0001. An item with 2 decimals gives
// 0.01.
double portionBoundOf(Session& s, const std::string& name)
{
    const ItemFloat* f = s.Params().Get<ItemFloat>(name);
    return MCPortionLowerBound(f ? f->decimals : 6);
}

// The bound in its shortest decimal form, with the system's decimal separator.
QString boundText(double m)
{
    // Six significant digits in 'g' form drop trailing zeros, so 1.0 prints as "1" and 0.01 as
    // "0.01". The point is then swapped for the locale's separator, giving "0,01" where that is a
    // comma.
    QString t = QString::number(m, 'g', 6);
    return t.replace(u'.', QLocale().decimalPoint());
}

GroupParam portion(int n)
{
    GroupParam p = NumberedParam("MC", "P", n, "Не удалось распознать значение порции импульсного расходомера ",
                              "Ошибка при вводе значения порции импульсного расходомера",
                              "Не удалось записать значение порции импульсного расходомера",
                              "Не удалось изменить значение порции импульсного расходомера");
    // The name is copied out so that the lambdas below capture a string of their own rather than
    // anything inside p, which is returned by value.
    const std::string name = p.name;
    p.hasRange = true;
    p.loFn = [name](Session& s) { return portionBoundOf(s, name); };
    p.hi = 3000;
    // The message shows the lower end it is handed, formatted by boundText; with lo 0.01 it reads
    // [0.01-3000].
    p.rangeTextFn = [n](double lo, double) {
        return QStringLiteral("Значение порции импульсного расходомера %1 должно быть в диапазоне [%2-3000] м3/импульс!")
            .arg(n)
            .arg(boundText(lo));
    };
    // From the controller the portion comes with its own number of decimals:
    // it is shown, saved and checked with them (a file keeps them).
    p.afterLoad = [](BaseElementItem& item, bool fromDevice) {
        auto* f = dynamic_cast<ItemFloat*>(&item);
        // A file read, or a reply that gave no decimals (a negative ReplyDecimals), leaves the
        // item's decimals as they are.
        if (!f || !fromDevice || f->ReplyDecimals() < 0)
            return;
        f->SetDecimals(f->ReplyDecimals());
        f->ShowValue();
    };
    // A portion equal to its bound goes out a hair above it (the protocol
    // keeps the value as written without it).
    p.afterCheck = [name](BaseElementItem& item, std::string& command, std::size_t before) {
        auto* f = dynamic_cast<ItemFloat*>(&item);
        // Acts only when this parameter appended text after `before` and its value equals the
        // bound for its current decimals exactly. Any other value keeps the text already written.
        if (!f || f->IsEmpty() || command.size() <= before || f->value != portionBoundOf(item.session(), name))
            return;
        // Cuts the command back to the end of the reply key, dropping the value just formatted,
        // then appends the nudged value. With 4 decimals shown and 5 write digits, 0.0001 goes out
        // as 0.000101.
        command.resize(before + f->ReplyKey().size());
        command += MCPortionAtBoundText(f->value, f->WriteDigits());
    };
    return p;
}

// Meter n (1 to 4).
GroupDef makeDef(int n)
{
    const std::string meter = std::to_string(n);
    GroupDef s = NewGroupDef("MC", "EPXSNZ");
    s.id = "MC" + meter;
    s.readCommand = "MC" + meter + ".EPXSNZ";
    // Writes address the meter through "MC.C=n" after the common prefix, not through "MCn" as the
    // read command does.
    s.writePrefix = std::string(WritePrefix) + "MC.C=" + meter;
    s.writeMarker = "\r\nMC";
    s.readFailText = QStringLiteral("Не удалось прочитать параметры импульсных расходомеров %1 !").arg(n);
    s.writeFailText = WithNumber("Не удалось записать параметры импульсных расходомеров", n);
    s.ending = WriteEnding::ReturnReadBack;
    GroupParam e = NumberedParam("MC", "E", n, "Не удалось распознать разрешение использования счетного входа импульсного расходомера ",
                              nullptr, "Не удалось записать разрешение использования канала импульсного расходомера",
                              "Не удалось изменить разрешение использования канала импульсного расходомера");
    // E and Z carry their own missingOnWrite rules; the other four keep whatever NumberedParam
    // gives them. The nullptr arguments leave Z without parse and write-missing texts, and E
    // without an input text.
    e.missingOnWrite = AcceptMissingIfLoadedFromFile;
    GroupParam z = NumberedParam("MC", "Z", n, nullptr,
                              "Ошибка при вводе пропуска импульса при отсечке для счетного входа импульсного расходомера",
                              nullptr,
                              "Не удалось изменить значение пропуска импульса при отсечке для счетного входа импульсного расходомера");
    z.missingOnWrite = AcceptMissingAlways;
    // Params follow the read command's field order E P X S N Z. X and S get the ranges shown in
    // their labels, while N has no range of its own.
    s.params = {
        e,
        portion(n),
        Ranged(NumberedParam("MC", "X", n, "Не удалось распознать значение минимального расхода (отсечки) импульсного расходомера ",
                          "Ошибка при вводе значения минимального расхода (отсечки) импульсного расходомера",
                          "Не удалось записать значение минимального расхода (отсечки) импульсного расходомера",
                          "Не удалось изменить значение минимального расхода (отсечки) импульсного расходомера"),
               0.01, 1000,
               QStringLiteral("Значение минимального расхода (отсечки) импульсного расходомера %1 должно быть в диапазоне "
                              "[0.01-1000.00] м3/час!")
                   .arg(n)),
        Ranged(NumberedParam("MC", "S", n, "Не удалось распознать длину строба антидребезга импульсного расходомера ",
                          "Ошибка при вводе длины строба антидребезга импульсного расходомера",
                          "Не удалось записать длину строба антидребезга импульсного расходомера",
                          "Не удалось изменить длину строба антидребезга импульсного расходомера"),
               20, 500000,
               QStringLiteral("Длина строба антидребезга импульсного расходомера %1 должна быть в диапазоне [20-500000] мкс!")
                   .arg(n)),
        NumberedParam("MC", "N", n, "Не удалось распознать номер счетного входа импульсного расходомера ",
                   "Ошибка при вводе номера счетного входа импульсного расходомера",
                   "Не удалось записать номера счетного входа импульсного расходомера",
                   "Не удалось изменить номера счетного входа импульсного расходомера"),
        z,
    };
    const std::string E = "MCE" + meter, P = "MCP" + meter, X = "MCX" + meter;
    const std::string S = "MCS" + meter, N = "MCN" + meter, Z = "MCZ" + meter;
    // Each meter is written in two commands. The first lists E, P, X in both of its lists. The
    // second gives S, N, Z in its first list and N, Z, S in its second, so the two lists need not
    // share an order.
    s.commands = {WriteCommand{{E, P, X}, {E, P, X}}, WriteCommand{{S, N, Z}, {N, Z, S}}};
    return s;
}

} // namespace

const GroupSpec& MCGroupSpec()
{
    // Built once, on the first call, by a lambda that initialises a function-local static; later
    // calls return the same object.
    static const GroupSpec spec = [] {
        GroupSpec g("MC", {"MC1", "MC2", "MC3", "MC4"});
        g.Rows("M", kSheet1, {
            CheckItem("MCE1", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP1", 6, "Порция [0.0001-3000], м3/имп:").Clicks(),
            RealEdit("MCX1", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час").Clicks(),
            IntEdit("MCS1", "Строб антидребезга [20-500000], мкс").Clicks(),
            ComboList("MCN1", "Номер счетного входа [0-7] :", kList1).NoFocusControl(),
            RadioList("MCZ1", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet2, {
            CheckItem("MCE2", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP2", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX2", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS2", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN2", "Номер счетного входа [0-7] :", kList1).NoFocusControl(),
            RadioList("MCZ2", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet3, {
            CheckItem("MCE3", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP3", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX3", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS3", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN3", "Номер счетного входа [0-7] :", kList1).NoFocusControl(),
            RadioList("MCZ3", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        g.Rows("M", kSheet4, {
            CheckItem("MCE4", "Разрешено использовать канал").ChangedOnly(),
            RealEdit("MCP4", 6, "Порция [0.0001-3000], м3/имп:"),
            RealEdit("MCX4", 2, "Мин.расход (отсечка) [0.01-1000.00], м3/час"),
            IntEdit("MCS4", "Строб антидребезга [20-500000], мкс"),
            ComboList("MCN4", "Номер счетного входа [0-7] :", kList1).NoFocusControl(),
            RadioList("MCZ4", "Пропуск импульса при отсечке :", kList2).Box().ChangedOnly(),
        });
        for (int n = 1; n <= 4; ++n)
            g.defs.push_back(makeDef(n));
        g.FileAt(5);
        return g;
    }();
    return spec;
}

double MCPortionLowerBound(int decimals)
{
    // Exact decimal bounds: 0.1 multiplied d times would land just above them.
    static const double bounds[] = {1.0, 0.1, 0.01, 0.001, 0.0001};
    // Decimals are clamped to 0 to 4 before indexing: -1 gives 1.0, 2 gives 0.01, and 6 gives
    // 0.0001.
    return bounds[decimals <= 0 ? 0 : decimals >= 4 ? 4 : decimals];
}

namespace {

// Whether a portion's text lies above the bound both as a double and as the
// 32-bit float a controller keeps it in.
bool aboveBound(const std::string& text, double bound)
{
    // Both parses must consume the whole text, so "0.0001x" fails, as does a text out of range for
    // either type. The float test rejects a text that differs from the bound only below float
    // precision, since both then round to the same float and the strict comparison fails.
    double asDouble = 0.0;
    float asFloat = 0.0f;
    const char* end = text.data() + text.size();
    const auto d = std::from_chars(text.data(), end, asDouble);
    const auto f = std::from_chars(text.data(), end, asFloat);
    return d.ec == std::errc() && f.ec == std::errc() && d.ptr == end && f.ptr == end && asDouble > bound
           && asFloat > static_cast<float>(bound);
}

std::string fixedText(double v, int digits)
{
    // Formats with to_chars in fixed form with `digits` decimals, so fixedText(0.0001, 5) gives
    // "0.00010". If the text does not fit the buffer, the result is an empty string.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

} // namespace

std::string MCPortionAtBoundText(double bound, int writeDigits)
{
    // First try: the bound in write digits with "1" appended. For bound 0.01 and 3 write digits
    // this gives "0.010" + "1" = "0.0101".
    const std::string text = fixedText(bound, writeDigits) + '1';
    if (aboveBound(text, bound))
        return text;
    // Too fine for a 32-bit float: the "1" one place coarser each time.
    std::string coarser = text;
    // Each pass adds one unit in the k-th decimal and prints k decimals. Bound 0.0001 with 7 write
    // digits tries "0.0001001", then "0.000101", and so on, returning the first text that passes.
    for (int k = writeDigits; k >= 1; --k) {
        coarser = fixedText(bound + std::pow(10.0, -k), k);
        if (aboveBound(coarser, bound))
            return coarser;
    }
    // If no pass succeeds, the last text tried (k = 1, the bound plus 0.1) is returned. With
    // writeDigits below 1 the loop does not run, and the first text comes back unchanged.
    return coarser;
}

} // namespace conf
