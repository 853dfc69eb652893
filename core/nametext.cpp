#include "nametext.h"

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
