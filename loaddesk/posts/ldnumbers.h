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
// The text a mass typed by the operator is written with into the
// controller's tag archive, with the precision it was typed with: the digits
// as typed (blanks trimmed, "," written "."); a number in another form (an
// exponent) whole. None when the text is not a number.
std::optional<QString> massEntryText(const QString& typed);

} // namespace ld
