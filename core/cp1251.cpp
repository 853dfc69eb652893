/*
 * Converts between Windows-1251 bytes and Qt text using one fixed 128-entry table for the upper
 * half. Decoding reads the table directly, and encoding goes through a hash built from it on first
 * use. Bytes below 0x80 map to the same code unit both ways. The per-character pair
 * cp1251Char/cp1251Byte does every conversion, and the string and field helpers loop over it
 * before padding, cutting or length-prefixing the bytes for fixed-size binary record fields.
 */
#include "cp1251.h"

#include <QHash>
#include <algorithm>
#include <cstring>

namespace {

// Characters of bytes 0x80..0xFF. 0x98 has no character in the code page and
// stands for itself (U+0098) so that every byte survives a round trip.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Inverse of kHigh, mapping each table character to its byte 0x80 + i; filled once, on the first
// call, by the function-local static's initialiser.
const QHash<char16_t, uint8_t>& reverseTable()
{
    static const QHash<char16_t, uint8_t> table = [] {
        QHash<char16_t, uint8_t> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kHigh[i], uint8_t(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

// Bytes below 0x80 are their own code units; the rest index kHigh by byte - 0x80, so byte 0xC5
// reads kHigh[0x45].
QChar cp1251Char(uint8_t byte)
{
    return byte < 0x80 ? QChar(char16_t(byte)) : QChar(kHigh[byte - 0x80]);
}

char cp1251Byte(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80)
        return char(u);
    // These 64 characters take bytes 0xC0..0xFF by offset, without the hash lookup: U+0415 gives
    // 0xC0 + 5 = 0xC5.
    if (u >= 0x0410 && u <= 0x044F)
        return char(uint8_t(0xC0 + (u - 0x0410)));
    const auto& rev = reverseTable();
    const auto it = rev.constFind(u);
    // A character absent from the table, including a lone surrogate half, becomes '?'.
    return it == rev.constEnd() ? '?' : char(it.value());
}

QString fromCp1251(QByteArrayView bytes)
{
    QString out;
    // Exactly one character per byte, so the string is sized once and written in place; an empty
    // view gives an empty string.
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = cp1251Char(uint8_t(bytes[i]));
    return out;
}

QByteArray toCp1251(const QString& text)
{
    QByteArray out;
    // At most one byte per character (a surrogate pair gives one), so this size is an upper bound.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character outside the code page: one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(cp1251Byte(c));
    }
    return out;
}

bool isCp1251Encodable(const QString& text)
{
    for (QChar c : text) {
        // Only characters at or above 0x80 are tested, because there '?' marks a failure, while a
        // literal '?' is below 0x80 and always encodable.
        if (c.unicode() >= 0x80 && cp1251Byte(c) == '?')
            return false;
    }
    return true;
}

void writeCp1251Field(uint8_t* dst, std::size_t n, const QString& text, bool keepTerminator)
{
    if (!dst || n == 0)
        return;
    const QByteArray b = toCp1251(text);
    // n is at least 1 here, so n - 1 cannot wrap. Example: with n 8, keepTerminator and a 12-byte
    // text, 7 bytes are kept and the eighth stays zero.
    const std::size_t room = keepTerminator ? n - 1 : n;
    const std::size_t len = std::min<std::size_t>(std::size_t(b.size()), room);
    // The whole field is zeroed before copying, so no earlier bytes survive past the new text.
    std::memset(dst, 0, n);
    if (len)
        std::memcpy(dst, b.constData(), len);
}

QByteArray cp1251Field(const QString& text, std::size_t n, bool keepTerminator)
{
    QByteArray f(qsizetype(n), '\0');
    writeCp1251Field(reinterpret_cast<uint8_t*>(f.data()), n, text, keepTerminator);
    return f;
}

QString readCp1251Field(const uint8_t* src, std::size_t n)
{
    if (!src || n == 0)
        return QString();
    // The text ends at the first zero byte, or at n bytes when the field has none.
    const void* z = std::memchr(src, 0, n);
    const std::size_t len = z ? std::size_t(static_cast<const uint8_t*>(z) - src) : n;
    return fromCp1251(QByteArrayView(reinterpret_cast<const char*>(src), qsizetype(len)));
}

void writeShortString(uint8_t* dst, std::size_t capacity, const QString& text)
{
    if (!dst)
        return;
    const QByteArray b = toCp1251(text);
    // The length must fit its single byte, so at most 255 bytes are stored whatever the capacity.
    // Example: capacity 300 and 400 characters give length 255, and all 301 bytes are still zeroed
    // first.
    const std::size_t cap = std::min<std::size_t>(capacity, 255);
    const std::size_t len = std::min<std::size_t>(std::size_t(b.size()), cap);
    std::memset(dst, 0, capacity + 1);
    dst[0] = uint8_t(len);
    if (len)
        std::memcpy(dst + 1, b.constData(), len);
}

QString readShortString(const uint8_t* src, std::size_t capacity)
{
    if (!src)
        return QString();
    // A length byte larger than capacity is cut to it, so no more than capacity bytes after the
    // prefix are read.
    const std::size_t len = std::min<std::size_t>(src[0], capacity);
    return fromCp1251(QByteArrayView(reinterpret_cast<const char*>(src + 1), qsizetype(len)));
}

