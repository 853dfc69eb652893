#pragma once
// Number and text helpers of the two Modbus programs: display of real values,
// baud-rate table, month names, token splitter (the key filter of real-number
// edits is in floatkeyfilter.h). GUI thread only.
#include <QChar>
#include <QString>
#include <QStringList>

// The two programs format some values differently.
enum class VaxBuild { Vaxol22, LoadDesk };

// Decimal separator used by FloatToText, FloatBitsToText and FloatKeyFilter
// ('.' unless the program sets another one).
QChar DecimalSeparator();
void SetDecimalSeparator(QChar sep);

// A real value as shown: the number of decimals depends on its size.
// Service program: values below 0.0001 (negative ones included) give "0";
// 0.0001.. 5 decimals, 0.001.. 4, 0.01.. 3, 1.. 3, 10.. 3, 100.. 2, 1000.. 1.
// Workstation: below 0.000001 (negative included) 2 decimals; 0.000001.. 6,
// 0.00001.. 5, 0.0001.. 4, 0.001.. 4, 0.01.. 3, 1.. 2, 10.. 1, 100.. 1, 1000.. 1.
// Fixed-point with 10 significant digits; NaN and infinities give "NAN".
QString FloatToText(float value, VaxBuild build = VaxBuild::Vaxol22);

// Parameter values of the interventions archive: 0 gives "0"; by the absolute
// value below 0.0001 5 decimals, below 10 4, below 100 3, below 1000 2, below
// 10000 1, otherwise 0. The sign stays. NaN and infinities give "NAN".
QString FloatBitsToText(float value);

// Selectable baud rates: 9600, 11520, 12800, 14400, 19200, 23040, 28800, 38400,
// 57600, 115200.
inline constexpr int BaudTable[10] = {9600, 11520, 12800, 14400, 19200, 23040, 28800, 38400, 57600, 115200};
int BaudIndex(int baud);    // -1 when not in the table
int BaudAt(int index);      // 0 outside 0..9

// Month names, index n = month n (13 entries each).
// MonthNames: [0] "Переход запрещен", then "Январь" .. "Декабрь".
const QStringList& MonthNames();
// MonthNamesGenitive / MonthNamesLowerGenitive: [0] empty, then "января" .. "декабря".
const QStringList& MonthNamesGenitive();
const QStringList& MonthNamesLowerGenitive();
// MonthNamesLower: [0] empty, then "январь" .. "декабрь".
const QStringList& MonthNamesLower();

// The characters of `text` before the first `separator` (or all of it, at most
// 79 characters), without leading and trailing blanks and control characters.
// *position receives the separator's index, or text's length when there is none.
QString TakeToken(const QString& text, QChar separator, int* position = nullptr);

