// The part of the test support with widgets: every request of the message
// service passes the box check (boxcheck.h) from the program's start, and the
// watchdog lists the open windows.
#include "boxcheck.h"
#include "msgservice.h"
#include "watchdog.h"

#include <QApplication>
#include <QDialog>
#include <QMetaEnum>
#include <QWidget>

#include <algorithm>

namespace vaxtest {

namespace {

QString kindName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Info: return QStringLiteral("information box");
    case MsgIcon::Warning: return QStringLiteral("warning box");
    case MsgIcon::Error: return QStringLiteral("error box");
    case MsgIcon::Question: return QStringLiteral("question");
    case MsgIcon::None: break;
    }
    return QStringLiteral("plain box");
}

// Boxes the message service shows as standard message boxes, and the
// message dialog of the Modbus programs, whose answers are their buttons.
// The others are the programs' own dialogs, which also close accepted or
// rejected.
bool answersWithButtons(const MsgRequest& r)
{
    static const QStringList boxes {QStringLiteral("QMessageBox"), QStringLiteral("MessageBox"),
                                    QStringLiteral("MessageBoxA"), QStringLiteral("MessageDlg"),
                                    QStringLiteral("TFormQues")};
    return boxes.contains(r.source);
}

bool isStandardBox(const MsgRequest& r)
{
    return answersWithButtons(r) && r.source != QLatin1String("TFormQues");
}

// The answer that closes a box without consent.
int closingAnswer(const MsgRequest& r)
{
    for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
        if (r.buttons & b)
            return int(b);
    }
    return int(QMessageBox::Ok);
}

QString answerName(bool buttons, int answer)
{
    if (!buttons && answer == QDialog::Accepted)
        return QStringLiteral("Accepted");
    if (!buttons && answer == QDialog::Rejected)
        return QStringLiteral("Rejected");
    const char* key = QMetaEnum::fromType<QMessageBox::StandardButtons>().valueToKey(answer);
    return key ? QString::fromLatin1(key) : QString();
}

QString describe(QWidget* w)
{
    return QStringLiteral("%1 \"%2\" (title \"%3\")%4")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle(),
             w->isModal() || w->windowModality() != Qt::NonModal ? QStringLiteral(", modal") : QString());
}

QString openWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QStringLiteral("no widgets");
    QStringList out;
    if (QWidget* m = QApplication::activeModalWidget())
        out << QStringLiteral("active modal: ") + describe(m);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out << QStringLiteral("visible: ") + describe(w);
    }
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral("\n  "));
}

void installChecks()
{
    MessageService::setCheck([](const MsgRequest& r) { return checkBox(r); });
    setWindowReport(openWindows);
}
Q_COREAPP_STARTUP_FUNCTION(installChecks)

} // namespace

std::optional<int> checkBox(const MsgRequest& r)
{
    ShownBox s;
    s.source = r.source;
    s.kind = kindName(r.icon);
    s.title = r.title;
    s.text = r.lines.isEmpty() ? r.text : r.text + u'\n' + r.lines.join(u'\n');
    const bool buttons = answersWithButtons(r);
    const QMetaEnum standard = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    for (int i = 0; i < standard.keyCount(); ++i) {
        const int b = standard.value(i);   // the buttons (one bit each), not the flags and masks
        const bool button = b > 0 && (b & (b - 1)) == 0 && b != QMessageBox::Default && b != QMessageBox::Escape;
        if (button && (int(r.buttons) & b) && std::find(s.answers.begin(), s.answers.end(), b) == s.answers.end())
            s.answers.push_back(b);
    }
    if (!buttons)
        s.answers.insert(s.answers.end(), {int(QDialog::Accepted), int(QDialog::Rejected)});
    s.answerName = [buttons](int a) { return answerName(buttons, a); };
    bool declared = false;
    const std::optional<int> answer = checkBox(s, &declared);
    // A box that failed the check and that nothing would answer closes at
    // once; a declared box without an answer is left to its dialog.
    if (!declared && !answer && !MessageService::hasResponder() && isStandardBox(r))
        return closingAnswer(r);
    return answer;
}

} // namespace vaxtest
