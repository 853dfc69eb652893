#pragma once
// Key filter of real-number edits, with the decimal separator
// kDecimalSeparator (suplfunc.h).
#include <QChar>
#include <QString>

class QLineEdit;

// Key filter of a real-number edit. `text` is the edit's text before the key,
// `caret` the cursor position. Returns the character to insert (maybe replaced,
// e.g. ',' -> the decimal separator) or QChar(0) to drop the key.
// Backspace (8), '%' and '\'' pass unchanged.
QChar FloatKeyFilter(const QString& text, int caret, QChar key, int maxLength);
// Installs the filter on a line edit (typed characters only; editing keys such
// as Delete and the arrows are left alone). The filter object is a child of the edit.
void InstallFloatKeyFilter(QLineEdit* edit, int maxLength);

