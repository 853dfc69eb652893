#include "nametext.h"

#include <algorithm>
#include <cstdint>

namespace {
// UTF-8 bytes of the character starting at text[i], and its length in UTF-16 units.
qsizetype charAt(QStringView text, qsizetype i, qsizetype* units)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *units = 2;
        return 4;
    }
    *units = 1;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;   // a lone surrogate is written as 3 bytes
}
} // namespace

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0, n = 0; i < text.size(); i += n)
        bytes += charAt(text, i, &n);
    return bytes;
}

QString cutToUtf8Bytes(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0, i = 0, n = 0;
    while (i < text.size()) {
        const qsizetype b = charAt(text, i, &n);
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        i += n;
    }
    return text.left(i).toString();
}

QString fileNameText(QStringView text)
{
    return cutToUtf8Bytes(text, kNameTextMaxBytes);
}

bool isPlainNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u' ' || c == u'.' || c == u'-' || c == u'_';
}

namespace {
const char kHex[] = "0123456789ABCDEF";

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;   // lower case is never written, so never read
}

// FNV-1a (32 bits) over the UTF-8 form: the same on every machine and run.
uint32_t nameHash(QStringView text)
{
    uint32_t h = 2166136261u;
    for (char b : text.toUtf8()) {
        h ^= uint8_t(b);
        h *= 16777619u;
    }
    return h;
}
} // namespace

QString escapeNameText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isPlainNameChar(c)) {
            out += c;
        } else if (u < 0x100) {
            out += u'%';
            out += QLatin1Char(kHex[u >> 4]);
            out += QLatin1Char(kHex[u & 15]);
        } else {
            out += QLatin1String("%u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(kHex[(u >> shift) & 15]);
        }
    }
    return out;
}

QString unescapeNameText(QStringView name, bool* ok)
{
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return QString();
    };
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name[i];
        if (c != u'%') {
            if (!isPlainNameChar(c))
                return fail();
            out += c;
            ++i;
            continue;
        }
        const bool wide = i + 1 < name.size() && name[i + 1] == u'u';
        const qsizetype from = i + (wide ? 2 : 1), digits = wide ? 4 : 2;
        if (from + digits > name.size())
            return fail();
        int v = 0;
        for (qsizetype k = 0; k < digits; ++k) {
            const int d = hexValue(name[from + k]);
            if (d < 0)
                return fail();
            v = v * 16 + d;
        }
        const QChar decoded{char16_t(v)};
        // Each unit has one form: a plain one is never escaped, a narrow
        // code never written wide.
        if (isPlainNameChar(decoded) || (wide && v < 0x100))
            return fail();
        out += decoded;
        i = from + digits;
    }
    if (ok)
        *ok = true;
    return out;
}

QString boundedNameText(QStringView escaped, qsizetype maxBytes)
{
    if (utf8Size(escaped) <= maxBytes)
        return escaped.toString();
    constexpr qsizetype kMark = 9;   // "~" and eight hex digits
    QString cut = cutToUtf8Bytes(escaped, std::max<qsizetype>(0, maxBytes - kMark));
    // Not inside an escape: drop a "%", "%X", "%u", "%uX".. left at the end.
    const qsizetype pct = cut.lastIndexOf(u'%');
    if (pct >= 0) {
        const bool wide = pct + 1 < cut.size() && cut[pct + 1] == u'u';
        if (cut.size() - pct < (wide ? 6 : 3))
            cut.truncate(pct);
    }
    const uint32_t h = nameHash(escaped);
    QString mark(QStringLiteral("~"));
    for (int shift = 28; shift >= 0; shift -= 4)
        mark += QLatin1Char(kHex[(h >> shift) & 15]);
    return cut + mark;
}
