/*
 * Checks that no output, input or indicator number is assigned to two signals. Each check walks
 * its static table in order and skips rows whose gate parameters are not all 1. For each remaining
 * row it records which signal first took each number. A second taker focuses its own control,
 * shows the formatted conflict on the error label and ends the check with false. Values outside 0
 * to channels-1 are ignored.
 */
#include "conflict.h"

#include <array>
#include <string>
#include <vector>

#include "groupengine.h"
#include "messagegates.h"
#include "session.h"

namespace conf {

namespace {

struct Row {
    const char* name;
    std::vector<const char*> gates;   // every gate must hold exactly 1
    QString signal;
};

QString format(const char* head, int number, const QString& newSignal, const QString& firstSignal)
{
    return QString::fromUtf8(head) + QString::number(number) + QStringLiteral(" назначен на выходные сигналы \"")
           + firstSignal + QStringLiteral("\" и \"") + newSignal + QStringLiteral("\" одновременно!");
}

using Formatter = QString (*)(int, const QString&, const QString&);

bool check(Session& s, const std::vector<Row>& rows, int channels, Formatter fmt)
{
    // One slot per number, and 16 covers the widest check. An empty slot means the number is still
    // free, which relies on every row's signal text being non-empty.
    std::array<QString, 16> holders;
    for (const Row& r : rows) {
        bool open = true;
        for (const char* gate : r.gates) {
            // CheckedIntValue gives -1 for a missing or non-integer gate, after its access error,
            // and that closes the row.
            if (CheckedIntValue(s, gate) != 1) {
                open = false;
                break;
            }
        }
        if (!open)
            continue;
        const std::int32_t v = CheckedIntValue(s, r.name);
        if (v < 0 || v >= channels)   // no value (the least integer) and -1 included
            continue;
        QString& holder = holders[size_t(v)];
        // Example: PDD=3, then PZQ=3. Slot 3 already holds PDD's text, so PZQ's control is focused
        // and the message names output 3, with PDD's signal first and PZQ's second.
        if (!holder.isEmpty()) {
            FocusParamControl(s, r.name);
            ShowWriteError(s, fmt(int(v), r.signal, holder));
            return false;
        }
        holder = r.signal;
    }
    return true;
}

} // namespace

QString FormatOutputConflict(int number, const QString& newSignal, const QString& firstSignal)
{
    return format("Выход номер ", number, newSignal, firstSignal);
}

QString FormatInputConflict(int number, const QString& newSignal, const QString& firstSignal)
{
    return format("Вход номер ", number, newSignal, firstSignal);
}

QString FormatIndicatorConflict(int number, const QString& newSignal, const QString& firstSignal)
{
    return format("Индикатор номер ", number, newSignal, firstSignal);
}

bool CheckOutputAssignments(Session& s)
{
    // Rows are checked in table order, so the later row of a clashing pair is the one reported.
    // PQQ takes part only when both MXP and PQE are 1.
    static const std::vector<Row> rows = {
        {"PDD", {}, QStringLiteral("Номер выхода насоса дозирования")},
        {"PDG", {}, QStringLiteral("Номер выхода запорного клапана дозирования")},
        {"PQQ", {"MXP", "PQE"}, QStringLiteral("Выход выпускного клапана регулятора")},
        {"PQP", {"MXP"}, QStringLiteral("Выход впускного клапана регулятора")},
        {"PZH", {"MXH"}, QStringLiteral("Выход подогревателя")},
        {"PZL", {"MXL"}, QStringLiteral("Выход насоса уровнемера")},
        {"PZQ", {}, QStringLiteral("Выход сигнала \"В работе\"")},
    };
    // Outputs are numbered 0 to 7; a value of 8 or more is left out of the check.
    return check(s, rows, 8, FormatOutputConflict);
}

bool CheckInputAssignments(Session& s)
{
    static const std::vector<Row> rows = {
        {"PZU", {}, QStringLiteral("Номер входа датчика напряжения сети 220В")},
        {"PZA", {}, QStringLiteral("Номер входа датчика напряжения аккумулятора")},
        {"PZE", {}, QStringLiteral("Номер входа внешнего управления одорированием")},
        {"PQT", {"MXT"}, QStringLiteral("Номер входа ЭКМ МАКС давления емкости хранения")},
        {"PQV", {"MXV"}, QStringLiteral("Номер входа ЭКМ МИН давления емкости хранения")},
    };
    return check(s, rows, 16, FormatInputConflict);
}

bool CheckIndicatorAssignments(Session& s)
{
    static const std::vector<Row> rows = {
        {"PZY", {}, QStringLiteral("Номер индикатора насоса уровнемера")},
        {"PQZ", {"MXP"}, QStringLiteral("Номер индикатора впускного клапана регулятора")},
        {"PQY", {"MXP", "PQL"}, QStringLiteral("Номер индикатора выпускного клапана регулятора")},
    };
    return check(s, rows, 8, FormatIndicatorConflict);
}

} // namespace conf
