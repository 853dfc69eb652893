#pragma once
// Numbers as the operator types them and as the workstation shows and stores
// them whole (masses): Qt Core only.
#include <QString>
#include <QVariant>
#include <optional>

namespace ld {

// A number typed by the operator ("," or "." as the decimal separator); none
// when the text is not a finite number.
std::optional<double> parseNumber(const QString& text);

// A stored real value shown whole: the shortest text that reads back as the
// value (as the single-precision value it was, when it was stored from one);
// empty for an empty field.
QString wholeNumberText(const QVariant& value);
// The characters of a session's tag-archive entry after its key (13
// registers, 4 bytes of key).
inline constexpr int kEntryTextChars = 22;
// The most characters the operator's LPG mass field takes: a mass this long
// fits beside the session's odorant mass in its end entry, whichever way
// the session ends, while the odorant mass is below 10 kg (";1234.5678;"
// before the mass on the idle way, ";1234.5" after it on the run way).
inline constexpr int kMassFieldChars = 11;

// The decimals the workstation's format of masses (MassFormat) writes a
// value with.
int massDecimals(double value);
// The text a mass typed by the operator is written with into the
// controller's tag archive: with at least the decimals of the format of
// masses ("10" as "10.0", "0.5" as "0.500"), and with the digits as typed
// when they have more ("12.34" as it is; blanks trimmed, "," written "."); a
// number in another form (an exponent) as its value. None when the text is
// not a number.
std::optional<QString> massEntryText(const QString& typed);
// A stored LPG mass as printed: the shortest text that reads back as the
// value (wholeNumberText()), with at least the decimals of the format of
// masses ("10.0", "12.34").
QString massShownText(double mass);
// The text of a session's end entry after its key, at most kEntryTextChars
// characters. The run way: the mass (massEntryText(); nothing when the
// field holds no number), ";" and the odorant mass in the format of masses.
// The idle way: ";", the odorant mass with 4 decimals and, when the field is
// not empty, ";" and the field's text as typed. An odorant mass never read
// is "-". The odorant mass is never pushed out: a mass that does not fit
// beside it is written with fewer decimals (rounded), else in the format of
// masses. A mass that only a cut would fit is left out (the entry is the
// one of an empty field): a cut number would read as another mass. Text
// that is no number is cut to fit.
QString endEntryText(bool runWay, const QString& massField, std::optional<double> odorantMass);
// The same, with the mass as the text carries it (empty: none), which is the
// mass the session books: a mass written with fewer decimals to fit is
// booked so, that the controller's entry and the session row agree.
// massLeftOut: the field holds a number that only a cut would fit, left
// out; massRoom: the characters the mass has beside the odorant mass.
struct EndEntry {
    QString text;
    QString mass;
    bool massLeftOut = false;
    int massRoom = 0;
};
EndEntry endEntry(bool runWay, const QString& massField, std::optional<double> odorantMass);
} // namespace ld
