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
