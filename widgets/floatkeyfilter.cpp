/*
 * Filters typed characters of a real-number line edit. FloatKeyFilter looks at the text before the
 * key and at the caret, then keeps, replaces or drops the character. FloatKeyFilterObject applies
 * that decision to key presses of one QLineEdit. InstallFloatKeyFilter makes the filter object a
 * child of the edit, so the filter lives as long as the edit does.
 */
#include "floatkeyfilter.h"

#include "suplfunc.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

QChar FloatKeyFilter(const QString& text, int caret, QChar key, int maxLength)
{
    const QChar none(u'\0');
    if (key == QChar(8) || key == u'%' || key == u'\'')
        return key;
    const QChar sep = kDecimalSeparator;
    // Point and comma both become kDecimalSeparator, so "1,5" and "1.5" type the same.
    if (key == u'.' || key == u',')
        key = sep;
    const bool digit = key >= u'0' && key <= u'9';
    if (!digit && key != u'e' && key != sep && key != u'+' && key != u'-')
        return none;
    const int len = int(text.size());
    // A text already longer than maxLength takes no more characters of any kind.
    if (len > maxLength)
        return none;
    const int e = int(text.indexOf(u'e'));     // -1: none
    const bool hasE = e >= 0;
    // A sign anywhere after the first character (the exponent's sign).
    const bool signAfterFirst = text.indexOf(u'+', 1) >= 0 || text.indexOf(u'-', 1) >= 0;
    if (digit) {
        if (!hasE || caret <= e)
            return key;
        const int expLen = len - e - 1;
        // The exponent takes at most two digits, or three counting its sign. For example, "1e-0"
        // has expLen 2 with a sign, so one more digit passes, while "1e05" takes none.
        return expLen < (signAfterFirst ? 3 : 2) ? key : none;
    }
    if (key == u'e')
        return (!hasE && caret == len && len > 0) ? key : none;
    if (key == sep) {
        if (text.contains(sep) || (hasE && caret > e))
            return none;
        return key;
    }
    // '+' or '-'
    if (key == u'-' && caret == 0 && !text.startsWith(u'-'))
        return key;
    // A sign after 'e' is accepted only right after it, and only while no sign stands past the
    // first character.
    if (hasE && caret == e + 1 && !signAfterFirst)
        return key;
    return none;
}

namespace {

class FloatKeyFilterObject : public QObject {
public:
    FloatKeyFilterObject(QLineEdit* edit, int maxLength)
        : QObject(edit), m_edit(edit), m_max(maxLength)
    {
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj != m_edit || ev->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        const QString t = ke->text();
        if (t.size() != 1 || ke->key() == Qt::Key_Delete)
            return false;
        const QChar key = t.at(0);
        if (key == QChar(8) || (key.unicode() < 32))
            return false;   // editing keys keep their own meaning
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const QChar out = FloatKeyFilter(m_edit->text(), m_edit->cursorPosition(), key, m_max);
        // A null result swallows the key. A replaced character is inserted here and the original
        // key swallowed, while an unchanged one goes on to the edit.
        if (out.isNull())
            return true;
        if (out != key) {
            m_edit->insert(QString(out));
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    int m_max;
};

} // namespace

void InstallFloatKeyFilter(QLineEdit* edit, int maxLength)
{
    if (!edit)
        return;
    edit->installEventFilter(new FloatKeyFilterObject(edit, maxLength));
}
