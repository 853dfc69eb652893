#pragma once
// Reply parsers and edit-text conversions of the configurator (the message
// gates are in messagegates.h).
//
// Keys are byte strings found by plain substring search, first occurrence:
// a reply key ("T=") or a file key (three backslashes, the name, "=").
// A text argument that is empty means the last controller reply in
// ReplyBuffer, searched from its first CR LF on (the echoed request line is
// skipped; a reply without CR LF finds nothing); a non-empty text is the whole
// text of a configuration file (Windows-1251 bytes).
//
// Numbers are read by prefix, as scanf would: blanks after the key are
// skipped, then "A=   12" gives 12, "-0" gives 0, "12abc" gives 12. A value
// outside 32 bits, the no-value marker -2147483648 itself, and non-finite
// reals ("nan", "inf") are rejected like text that is not a number.
// Reals always use "."; nothing here depends on the C or Qt locale.
#include <QString>
#include <string>

#include "confstate.h"
#include "msgservice.h"

class QWidget;

namespace conf {

// The reply searched (ReplyBuffer), LastFloatDecimals and the other
// program-wide variables are in confstate.h.

// Fixed texts of the parsers' own boxes.
extern const char* const kIntInputError;     // "Ошибка при вводе целочисленного значения!"
extern const char* const kFloatInputError;   // "Ошибка при вводе значения с плавающей точкой!"
extern const char* const kLetterInputError;  // "Ошибка при вводе буквенного значения профиля!"

// ---- reply and file parsers --------------------------------------------------

// Integer behind the key. Key absent, or only blanks behind it: false, no
// message. No valid 32-bit number: shows kIntInputError, false, `out` unchanged.
bool ParseIntField(const std::string& key, int& out, const std::string& text);

// Real behind the key (see LastFloatDecimals). No finite number: shows
// kFloatInputError, false, `out` unchanged.
bool ParseFloatField(const std::string& key, double& out, const std::string& text);

// One character behind the key and its blanks, which must not be a digit.
// Failure shows kLetterInputError only when `report` is set.
bool ParseLetterField(const std::string& key, char& out, const std::string& text, bool report);

// Directly behind the key: "+n" (plus set), "-n" (minus set, out = n) or a
// plain number (blanks allowed before it, no flag). Shows kIntInputError and
// fails when none matches.
bool ParseSignedIntField(const std::string& key, int& out, bool& plus, bool& minus,
                         const std::string& text);

// Searches the whole reply (echo line included): the text behind the key and
// its blanks up to the first "*". Returns the number of bytes copied into
// `out`; 0 when the key is absent, nothing follows, or no "*" comes.
int ParseTextField(const std::string& key, std::string& out);

// Whether the reply (from its first CR LF) contains the key; false whenever
// `text` is not empty.
bool ReplyContains(const std::string& key, const std::string& text = std::string());

// Position of the key in ReplyBuffer at or after its first CR LF; -1 when
// absent or the reply has no CR LF.
int FindInReply(const std::string& key);

// The reply from the key up to (not including) the next CR, LF or ESC, or
// the end; empty when the key is absent. Shows nothing. (A line that is not
// ended by CR LF stops at the ESC of the reply's end marker.)
std::string GetReplyLine(const std::string& key);
// The same line as text for a message: the key given as text (encoded in
// Windows-1251 for the search), the line decoded from Windows-1251 with its
// control characters dropped. It is plain text: nothing in it is a format.
QString ReplyLineText(const QString& key);

// A decimal integer at the start of a C string, read by the rules above
// (white space, an optional sign, digits). False when none is there, and for
// values outside 32 bits and the no-value marker. Shows nothing.
bool ScanInt(const char* text, int& out);

// ---- edit texts --------------------------------------------------------------

// The whole text (blanks around it allowed) as a decimal 32-bit integer;
// false for anything else, for values outside 32 bits and for -2147483648.
bool TextToInt(const QString& text, int& out);

// The whole text as a finite real; "." and "," are both accepted as the
// decimal separator whatever the locale ("1,5" and "1.5" are one and a half).
bool TextToFloat(const QString& text, double& out);

// Caption of the plain boxes the parsers show: the program's title "Vaxo Configurator".
QString ParserMessageTitle();
// Caption of a message box by its kind, one caption per kind: "Ошибка",
// "Информация", "Подтверждение", "Предупреждение"; a plain box (no icon) has
// the program's title. Boxes whose caption names their subject (the port that
// did not open, an element not found) keep their own.
QString BoxTitle(MsgIcon kind);

} // namespace conf
