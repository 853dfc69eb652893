#pragma once
// Windows-1251 text: the code page of every file and controller text the
// programs exchange. A fixed table for bytes 0x80..0xFF, so the conversion does
// not depend on which codecs the Qt build carries.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>

// Bytes to text. Every byte has a character: the one unassigned byte 0x98
// becomes U+0098, so fromCp1251 followed by toCp1251 gives back every byte.
QString fromCp1251(QByteArrayView bytes);
inline QString fromCp1251(const QByteArray& bytes) { return fromCp1251(QByteArrayView(bytes)); }
inline QString fromCp1251(const char* zeroTerminated) { return fromCp1251(QByteArrayView(zeroTerminated)); }

// Text to bytes. A character the code page lacks becomes '?'.
QByteArray toCp1251(const QString& text);

// The byte of one character ('?' when the code page lacks it) and back.
char cp1251Byte(QChar ch);
QChar cp1251Char(uint8_t byte);

// True when every character of `text` has a byte in the code page.
bool isCp1251Encodable(const QString& text);

// Fixed-size text fields of binary records.
//
// writeCp1251Field: puts `text` into an n-byte field at `dst`, cut to n bytes,
// the rest filled with zero bytes. With keepTerminator the text is cut to n-1
// bytes so that at least one zero byte follows it (C strings).
void writeCp1251Field(uint8_t* dst, std::size_t n, const QString& text, bool keepTerminator = false);
// The same field as a QByteArray of exactly n bytes.
QByteArray cp1251Field(const QString& text, std::size_t n, bool keepTerminator = false);
// readCp1251Field: the text of an n-byte field, up to its first zero byte but
// never beyond n bytes (a field without a zero byte is read whole).
QString readCp1251Field(const uint8_t* src, std::size_t n);
inline QString readCp1251Field(QByteArrayView field)
{
    return readCp1251Field(reinterpret_cast<const uint8_t*>(field.data()), std::size_t(field.size()));
}

// Length-prefixed strings (a length byte followed by `capacity` bytes).
// writeShortString fills exactly 1 + capacity bytes; the length is cut to capacity.
void writeShortString(uint8_t* dst, std::size_t capacity, const QString& text);
// readShortString reads at most `capacity` bytes whatever the length byte says.
QString readShortString(const uint8_t* src, std::size_t capacity);

