/*
 * Turns masses between the operator's typed text, the stored value and the text written into the
 * controller's tag-archive end entry. parseNumber reads typed text. massEntryText normalizes it to
 * at least the format's decimals through withMassDecimals. endEntry builds the end entry, and
 * fitMass shrinks the mass to the room left beside the odorant mass, measured as the length of its
 * toCp1251 form. wholeNumberText and massShownText give the display text of stored values.
 */
#include "ldnumbers.h"

#include "cp1251.h"
#include "ldlinkoptions.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ld {

std::optional<double> parseNumber(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    // A text that reads as an infinity or NaN is refused too, so callers only ever get finite
    // values.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString wholeNumberText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return QStringLiteral("NAN");
    char buf[400];
    std::to_chars_result r;
    const float f = float(d);
    // When the double equals its float rounding, the float is printed, giving its shortest text: a
    // stored 0.1f prints "0.1" rather than "0.10000000149011612".
    if (double(f) == d)
        r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(d, 'g', 17);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

int massDecimals(double value)
{
    // As the format chooses them, by the value in single precision.
    const double v = double(float(value));
    // The first step whose bound exceeds the value wins: 0.5 stops at bound 1 with 3 decimals, and
    // 50 passes every step and takes otherwise, 1.
    for (const FloatStep& step : MassFormat().steps)
        if (v < step.below)
            return std::max(step.decimals, 0);
    return std::max(MassFormat().otherwise, 0);
}

namespace {

int decimalsOf(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Counts the characters after the first '.': "12.340" gives 3, and text without a point gives
    // 0.
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// The value with `decimals` decimals, rounded; zero without a sign.
QString fixed(double v, int decimals)
{
    QString t = QString::number(v, 'f', decimals);
    // Strips the sign only when nothing but '-', '.' and '0' is left, e.g. -0.004 at 2 decimals.
    if (t.startsWith(QLatin1Char('-')) && QString(t).remove(QLatin1Char('-')).remove(QLatin1Char('.')).remove(QLatin1Char('0')).isEmpty())
        t.remove(0, 1);                           // "-0.00": rounded to zero
    return t;
}

// At least the decimals of the format of masses.
QString withMassDecimals(const QString& text, double v)
{
    const int d = massDecimals(v);
    // Text with enough decimals is kept as typed; otherwise the value is rounded to the format's
    // count, so "0.5" becomes "0.500".
    return decimalsOf(text) < d ? fixed(v, d) : text;
}

// Room is counted in encoded characters, not QString code units.
int entryLength(const QString& text) { return int(toCp1251(text).size()); }

// The mass's text in at most `room` characters: as given, else rounded to
// fewer decimals, else in the format of masses; none when only a cut would
// fit a number. Text that is no number (value none) is cut.
std::optional<QString> fitMass(const QString& text, std::optional<double> value, int room)
{
    if (entryLength(text) <= room)
        return text;
    if (value) {
        // Starts one decimal below the typed count, so each try drops one: "12.3456" in room 5
        // tries "12.346" (6), then fits as "12.35".
        for (int d = decimalsOf(text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'))) - 1; d >= 0; --d) {
            const QString t = fixed(*value, d);
            if (entryLength(t) <= room)
                return t;
        }
        const QString part = FloatToText(float(*value), MassFormat());
        if (entryLength(part) <= room)
            return part;
        // A number is never cut, because a cut number would read as another mass.
        return std::nullopt;
    }
    QString t = text;
    while (!t.isEmpty() && entryLength(t) > room)
        t.chop(t.size() >= 2 && t.back().isLowSurrogate() ? 2 : 1);
    return t;
}

} // namespace

std::optional<QString> massEntryText(const QString& typed)
{
    const std::optional<double> v = parseNumber(typed);
    if (!v)
        return std::nullopt;
    QString t = typed.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(\\.?)(\\d*)$"));
    const QRegularExpressionMatch m = plain.match(t);
    // Exponent forms such as "1e3" fail the pattern and are written from the value: "1000", then
    // "1000.0".
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return withMassDecimals(wholeNumberText(*v), *v);
    const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    // ".5" gains a leading "0" and a '+' sign is dropped; "5." loses its point and then becomes
    // "5.00".
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    const QString frac = m.captured(4);
    return withMassDecimals(sign + whole + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac), *v);
}

QString massShownText(double mass)
{
    return withMassDecimals(wholeNumberText(mass), mass);
}

EndEntry endEntry(bool runWay, const QString& massField, std::optional<double> odorantMass)
{
    const QString typed = massField.trimmed();
    const std::optional<double> mass = parseNumber(typed);
    if (runWay) {
        // A mass that is not a number counts as an empty field here.
        const QString odor = QLatin1Char(';') + (odorantMass ? FloatToText(float(*odorantMass), MassFormat())
                                                             : QStringLiteral("-"));
        // Room is what the 22 characters leave beside the odorant text: ";1234.5" (7) leaves 15,
        // never below 0.
        const int room = std::max(0, kEntryTextChars - entryLength(odor));
        if (!mass)
            return {odor, QString(), false, room};
        // typed has already parsed as a number, so massEntryText yields a text here.
        const std::optional<QString> m = fitMass(*massEntryText(typed), mass, room);
        if (!m)
            return {odor, QString(), true, room};
        return {*m + odor, *m, false, room};
    }
    const QString odor = QLatin1Char(';') + (odorantMass ? QString::asprintf("%.4f", *odorantMass) : QStringLiteral("-"));
    const QString before = odor + QLatin1Char(';');
    // The ';' before the mass counts too: ";1234.5678;" (11) leaves 11.
    const int room = std::max(0, kEntryTextChars - entryLength(before));
    if (typed.isEmpty())
        return {odor, QString(), false, room};
    // The idle way passes the untrimmed field; a non-number is cut by fitMass rather than refused.
    const std::optional<QString> m = fitMass(massField, mass, room);
    if (!m)
        return {odor, QString(), true, room};
    // The booked mass stays empty when the field's text is no number.
    return {before + *m, mass ? *m : QString(), false, room};
}

QString endEntryText(bool runWay, const QString& massField, std::optional<double> odorantMass)
{
    return endEntry(runWay, massField, odorantMass).text;
}

} // namespace ld
