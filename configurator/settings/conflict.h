#pragma once
// Assignment conflict check: no output (0..7), input (0..15) or indicator
// (0..7) may be assigned to two signals at once. Signals of functions that
// group MX does not permit, and outputs switched off, take no part. The first
// conflict focuses the control of the second holder and is shown on the
// settings form's error label. A check returns false only for a conflict.
#include <QString>

namespace conf {

class Session;

bool CheckOutputAssignments(Session& s);
bool CheckInputAssignments(Session& s);
bool CheckIndicatorAssignments(Session& s);

// "Выход номер N назначен на выходные сигналы "first" и "new" одновременно!"
QString FormatOutputConflict(int number, const QString& newSignal, const QString& firstSignal);
QString FormatInputConflict(int number, const QString& newSignal, const QString& firstSignal);
QString FormatIndicatorConflict(int number, const QString& newSignal, const QString& firstSignal);

} // namespace conf
