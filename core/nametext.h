#pragma once
// Controller texts in file names.
//
// A file name holds at most 255 bytes (the limit of the usual file systems;
// Linux counts the bytes of its UTF-8 form), while each identification text of
// a controller may be 64 Cyrillic characters, 128 bytes in UTF-8. Every
// controller text that goes into a file name is therefore cut to
// kNameTextMaxBytes bytes, on a character boundary, and the same cut text is
// used where a name is made and where one is looked for, so that a file named
// after a controller is found again. Three such texts and the fixed parts of
// a name (a kind, " ! " separators, the bracketed time, the extension; at most
// kNameFixedMaxBytes bytes) always fit.
#include <QString>
#include <QStringView>

inline constexpr qsizetype kFileNameMaxBytes = 255;
inline constexpr qsizetype kNameTextMaxBytes = 56;
inline constexpr qsizetype kNameFixedMaxBytes = kFileNameMaxBytes - 3 * kNameTextMaxBytes;

// Bytes of the text's UTF-8 form.
qsizetype utf8Size(QStringView text);
// The longest start of `text` whose UTF-8 form has at most maxBytes bytes; a
// character (a surrogate pair too) is kept whole or left out.
QString cutToUtf8Bytes(QStringView text, qsizetype maxBytes);
// A controller text as it stands in a file name: cut to kNameTextMaxBytes.
QString fileNameText(QStringView text);

// ---- One name per text ------------------------------------------------------
// The characters a controller text keeps as they are in a name: letters,
// digits, blank, ".", "-" and "_". The plain mapping of earlier versions
// (sanitizeFileText) put "_" for every other character, so that texts such as
// "12/34" and "12:34" gave one name.
bool isPlainNameChar(QChar c);
// A controller text as it stands in a name, one name per text: a plain
// character stays; every other UTF-16 unit ("%" too) becomes "%" and two
// upper-case hex digits when its code is below 0x100, else "%u" and four (a
// character outside the basic plane as its two units). A text of plain
// characters alone keeps exactly the name the plain mapping gave it; "%" is
// accepted in file names on Windows and Linux and in table names. Every "%"
// of the result begins an escape, and "u" is no hex digit, so the text can be
// read back (unescapeNameText).
QString escapeNameText(QStringView text);
// The text an escaped name stands for; *ok (when given) false and an empty
// result when `name` is not an escaped text.
QString unescapeNameText(QStringView name, bool* ok = nullptr);
// An escaped text bounded to maxBytes of UTF-8: whole when it fits; else cut
// (on a character boundary, never inside an escape) to leave room for "~"
// and eight hex digits of a hash of the whole text, which follow, so that two
// long texts differing only past the cut still get names of their own ("~"
// itself is escaped in an escaped text, so only the hash mark holds one).
QString boundedNameText(QStringView escaped, qsizetype maxBytes = kNameTextMaxBytes);
