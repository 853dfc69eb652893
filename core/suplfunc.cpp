/*
 * Formats real values for display and supplies fixed lookups. FloatToText picks a decimal count
 * from the format's steps, and FloatBitsToText picks one from fixed magnitude bands. Both return
 * "NAN" for non-finite input and otherwise hand off to fixedText, which rounds from a
 * 10-significant-digit scientific string rather than from the binary value. The baud helpers index
 * BaudTable, each month list is built once on first call, and TakeToken cuts and trims the first
 * field of a text.
 */
#include "suplfunc.h"

#include <algorithm>
#include <cmath>

namespace {

// Fixed-point text of `v` with `decimals` decimals: the value is first taken to
// 10 significant decimal digits, then rounded half away from zero to the
// decimals; more than 10 integer digits give the scientific form.
QString fixedText(double v, int decimals)
{
    if (!std::isfinite(v))
        return QStringLiteral("NAN");
    const bool neg = v < 0;
    const double a = std::fabs(v);
    QString n;   // the value times 10^decimals, as decimal digits
    if (a == 0) {
        n = QStringLiteral("0");
    } else {
        // Nine decimals in 'e' form give exactly 10 significant digits, already rounded; `digits`
        // joins the leading digit with the nine after the point.
        const QString e = QString::number(a, 'e', 9);   // d.ddddddddde[+-]xx
        const QString digits = e.left(1) + e.mid(2, 9);
        const int exp = e.mid(e.indexOf(u'e') + 1).toInt();
        // An exponent of 10 or more means 11 or more integer digits; for example, 12345678901
        // gives "1.234567890E+10".
        if (exp >= 10) {
            return QString::number(v, 'E', 9);   // with the point, as kDecimalSeparator
        }
        // keep counts the digits left of the cut. For example, 3.14159 with 2 decimals gives
        // digits "3141590000", exp 0 and keep 3. n is then "314", the next digit is '1' so there
        // is no rounding, and the result is "3.14".
        const int keep = exp + 1 + decimals;   // digits of `digits` that stay
        if (keep >= 10) {
            // All ten significant digits stay and zeros fill the places past them; for example,
            // 123.456 with 8 decimals gives keep 11, so one zero is appended.
            n = digits + QString(keep - 10, u'0');
        } else if (keep < 0) {
            n = QStringLiteral("0");
        } else {
            n = digits.left(keep);
            // A carry through all nines adds a digit. For example, 9.996 with 2 decimals gives n
            // "999" and next digit '6'. The carry turns n into "000" and then "1000", so the
            // result is "10.00". With keep 0, the empty n becomes "1" the same way.
            if (digits.at(keep) >= u'5') {
                // Add one in the last kept place.
                int i = int(n.size()) - 1;
                for (; i >= 0; --i) {
                    if (n.at(i) == u'9') {
                        n[i] = u'0';
                    } else {
                        n[i] = QChar(n.at(i).unicode() + 1);
                        break;
                    }
                }
                if (i < 0)
                    n.prepend(u'1');
            }
            if (n.isEmpty())
                n = QStringLiteral("0");
        }
    }
    // Leading zeros off, but keep one integer digit.
    while (n.size() > decimals + 1 && n.startsWith(u'0'))
        n.remove(0, 1);
    // Padding keeps one integer digit; for example, n "5" with 2 decimals becomes "005", shown as
    // 0.05.
    if (n.size() < decimals + 1)
        n.prepend(QString(decimals + 1 - n.size(), u'0'));
    QString out = n;
    if (decimals > 0)
        out.insert(out.size() - decimals, kDecimalSeparator);
    // A value that rounds to zero loses its sign, so -0.001 with 2 decimals gives "0.00".
    const bool allZero = std::all_of(n.cbegin(), n.cend(), [](QChar c) { return c == u'0'; });
    if (neg && !allZero)
        out.prepend(u'-');
    return out;
}

} // namespace

QString FloatToText(float value, const FloatFormat& format)
{
    const double v = value;
    if (!std::isfinite(v))
        return QStringLiteral("NAN");
    int dec = format.otherwise;
    // The steps are scanned in order and the first bound above v wins. For example, steps {10: 3}
    // and {100: 2} with otherwise 1 give 5.0 three decimals, 50 two and 500 one.
    for (const FloatStep& step : format.steps) {
        if (v < step.below) {
            dec = step.decimals;
            break;
        }
    }
    if (dec < 0)
        return QStringLiteral("0");
    return fixedText(v, dec);
}

QString FloatBitsToText(float value)
{
    const double v = value;
    if (!std::isfinite(v))
        return QStringLiteral("NAN");
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    // For example, 0.00003 falls in the 5-decimal band and gives "0.00003", and 123.456 gives
    // "123.46".
    int dec = 0;
    if (a < 0.0001)
        dec = 5;
    else if (a < 10)
        dec = 4;
    else if (a < 100)
        dec = 3;
    else if (a < 1000)
        dec = 2;
    else if (a < 10000)
        dec = 1;
    return fixedText(v, dec);
}

int BaudIndex(int baud)
{
    // A linear search that returns the first match, so BaudAt(BaudIndex(b)) == b for every rate in
    // the table.
    for (int i = 0; i < 10; ++i)
        if (BaudTable[i] == baud)
            return i;
    return -1;
}

int BaudAt(int index)
{
    return (index >= 0 && index < 10) ? BaudTable[index] : 0;
}

namespace {

QStringList make(std::initializer_list<const char*> l)
{
    QStringList r;
    for (const char* s : l)
        r.append(QString::fromUtf8(s));
    return r;
}

} // namespace

const QStringList& MonthNames()
{
    // A function-local static, built once even when first called from several threads at once.
    static const QStringList l = make({"Переход запрещен", "Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                       "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"});
    return l;
}

const QStringList& MonthNamesGenitive()
{
    static const QStringList l = make({"", "января", "февраля", "марта", "апреля", "мая", "июня", "июля",
                                       "августа", "сентября", "октября", "ноября", "декабря"});
    return l;
}

const QStringList& MonthNamesLowerGenitive()
{
    // Both names return the same list object.
    return MonthNamesGenitive();
}

const QStringList& MonthNamesLower()
{
    static const QStringList l = make({"", "январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август",
                                       "сентябрь", "октябрь", "ноябрь", "декабрь"});
    return l;
}

QString TakeToken(const QString& text, QChar separator, int* position)
{
    qsizetype pos = text.indexOf(separator);
    if (pos < 0)
        pos = text.size();
    if (position)
        *position = int(pos);
    // The position is taken from the full text, but at most 79 characters are kept, so a longer
    // field is cut rather than rejected.
    QString part = text.left(std::min<qsizetype>(pos, 79));
    qsizetype b = 0, e = part.size();
    // Any code unit up to 32 (the blank and the control characters) is trimmed, so an all-blank
    // field gives an empty string.
    while (b < e && part.at(b).unicode() <= 32)
        ++b;
    while (e > b && part.at(e - 1).unicode() <= 32)
        --e;
    return part.mid(b, e - b);
}

