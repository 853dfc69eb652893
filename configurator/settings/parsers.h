#pragma once
// Reply parsers and edit-text conversions of the configurator (the message
// gates are in messagegates.h).
//
// Keys are byte strings found by plain substring search, first occurrence:
// a reply key ("T=") or a file key (three backslashes, the name, "=").
// A source (ParseSource) is either the controller's last reply, searched from
// its first CR LF on (the echoed request line is skipped; a reply without
// CR LF finds nothing), or the whole text of a configuration file
// (Windows-1251 bytes).
//
// Numbers are read by prefix, as scanf would: blanks after the key are
// skipped, then "A=   12" gives 12, "-0" gives 0, "12abc" gives 12. A value
// outside 32 bits, the no-value marker -2147483648 itself, and non-finite
// reals ("nan", "inf") are rejected like text that is not a number; such a
// value is said in a plain box through the source's gate (none: nobody is
// told). Reals always use "."; nothing here depends on the C or Qt locale.
#include <QString>
#include <string>
#include <string_view>

namespace conf {

class Session;
class UserGate;

// Fixed texts of the parsers' own boxes.
extern const char* const kIntInputError;     // "Ошибка при вводе целочисленного значения!"
extern const char* const kFloatInputError;   // "Ошибка при вводе значения с плавающей точкой!"
extern const char* const kLetterInputError;  // "Ошибка при вводе буквенного значения профиля!"

// What a reader parses: a reply or a file text, and where a bad value is said.
struct ParseSource {
    std::string_view text;
    bool reply = false;
    UserGate* gate = nullptr;
};
// The session's last reply (up to its first NUL).
ParseSource ReplySource(const Session& s);
// A configuration file's text; it stays owned by the caller.
ParseSource FileSource(const std::string& text, UserGate* gate);

// ---- reply and file parsers --------------------------------------------------

// Integer behind the key. Key absent, or only blanks behind it: false, no
// message. No valid 32-bit number: shows kIntInputError, false, `out` unchanged.
bool ParseIntField(const std::string& key, int& out, const ParseSource& src);

// Real behind the key. No finite number: shows kFloatInputError, false,
// `out` unchanged. `decimals` (when given): -1, or for a reply whose number
// was found, the count of digits directly behind the point of the number's
// leading digit run (0 when there is none or the number begins with a sign).
bool ParseFloatField(const std::string& key, double& out, const ParseSource& src, int* decimals = nullptr);

// A real behind the key (the controller's echo of a write, a file's value),
// with the number of decimals it was written with: the digits behind the
// point, less a decimal exponent ("-1.25" 2, "30" 0, "1.5e-3" 4), never
// below 0. Finds and reports as ParseFloatField.
bool ParseRealAsWritten(const std::string& key, double& out, int& decimals, const ParseSource& src);

// One character behind the key and its blanks, which must not be a digit.
// Failure shows kLetterInputError only when `report` is set.
bool ParseLetterField(const std::string& key, char& out, const ParseSource& src, bool report);

// Directly behind the key: "+n" (plus set), "-n" (minus set, out = n) or a
// plain number (blanks allowed before it, no flag). Shows kIntInputError and
// fails when none matches.
bool ParseSignedIntField(const std::string& key, int& out, bool& plus, bool& minus, const ParseSource& src);

// Searches the whole reply (echo line included): the text behind the key and
// its blanks up to the first "*". Returns the number of bytes copied into
// `out`; 0 when the key is absent, nothing follows, or no "*" comes.
int ParseTextField(const std::string& key, std::string& out, std::string_view reply);

// Whether a reply (from its first CR LF) contains the key; false for a file text.
bool ReplyContains(const std::string& key, const ParseSource& src);

// Position of the key in the reply at or after its first CR LF; -1 when
// absent or the reply has no CR LF.
int FindInReply(const std::string& key, std::string_view reply);

// The reply from the key up to (not including) the next CR, LF or ESC, or
// the end; empty when the key is absent. Shows nothing. (A line that is not
// ended by CR LF stops at the ESC of the reply's end marker.)
std::string GetReplyLine(const std::string& key, std::string_view reply);
// The same line as text for a message: the key given as text (encoded in
// Windows-1251 for the search), the line decoded from Windows-1251 with its
// control characters dropped. It is plain text: nothing in it is a format.
QString ReplyLineText(const QString& key, std::string_view reply);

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

} // namespace conf
