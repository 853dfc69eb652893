#pragma once
// Number and text helpers: display of real values, baud-rate table, month
// names, token splitter (the key filter of real-number edits is in
// floatkeyfilter.h). Any thread: they keep no state.
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// The decimal separator of FloatToText, FloatBitsToText and FloatKeyFilter:
// the point, whatever the system's locale.
inline constexpr QChar kDecimalSeparator = u'.';

// How FloatToText chooses the number of decimals of a value: the first step
// whose bound the value lies below gives them (-1: the text "0" instead); a
// value not below any bound gets `otherwise`. Negative values lie below every
// positive bound.
struct FloatStep {
    double below;
    int decimals;
};
struct FloatFormat {
    std::vector<FloatStep> steps;
    int otherwise = 1;
};

// A real value as shown, in the program's format: fixed-point with 10
// significant digits; NaN and infinities give "NAN".
QString FloatToText(float value, const FloatFormat& format);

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

