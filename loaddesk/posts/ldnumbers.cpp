#include "ldnumbers.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace ld {

std::optional<double> parseNumber(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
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
    if (double(f) == d)
        r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    else
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(d, 'g', 17);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

std::optional<QString> massEntryText(const QString& typed)
{
    const std::optional<double> v = parseNumber(typed);
    if (!v)
        return std::nullopt;
    QString t = typed.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(\\.?)(\\d*)$"));
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return wholeNumberText(*v);
    const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    const QString frac = m.captured(4);
    return sign + whole + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
}

} // namespace ld
