/*
 * Builds and runs a post's blinking warning dialog. The constructor lays out a coloured panel with
 * a bold, centred label, sets a fixed width and paints the first colours. A one-second timer flips
 * the colours and beeps on each tick. On show, the window moves to its post's left edge, centred
 * vertically on the main window. Esc stops the timer and rejects. showWarning is the entry point:
 * it describes the warning to the message service and hands it a callback that builds the dialog,
 * starts its timer and runs it modally.
 */
#include "tformgosno.h"

#include "msgservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ld {

TFormGosNo::TFormGosNo(int post, const QString& text, QWidget* mainWindow)
    : QDialog(mainWindow), m_post(post), m_main(mainWindow)
{
    setObjectName(post == 1 ? QStringLiteral("FormGosNo1") : QStringLiteral("FormGosNo2"));
    setWindowTitle(QStringLiteral("Внимание"));
    auto* lay = new QVBoxLayout(this);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    auto* pl = new QVBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("Не введен госномер"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);          // a long text takes two lines, not more width
    QFont f = Label1->font();
    f.setPointSize(14);
    f.setBold(true);
    Label1->setFont(f);
    pl->addWidget(Label1);
    lay->addWidget(Panel1);
    // An empty text keeps the default label, "Не введен госномер".
    if (!text.isEmpty())
        Label1->setText(text);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormGosNo::Timer1Timer);
    // The two posts' warnings stand side by side (left edges 4 and 508): each
    // keeps to its own half.
    setFixedWidth(kWidth);
    setMinimumHeight(120);
    // The height is taken for the fixed width, so a wrapped label fits, and is never below 120.
    resize(kWidth, std::max(120, heightForWidth(kWidth)));
    // m_red starts false, so the window shows black on green until the first tick.
    paint();
}

void TFormGosNo::paint()
{
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, m_red ? QColor(255, 5, 5) : QColor(0, 128, 0));
    Panel1->setPalette(p);
    Label1->setStyleSheet(m_red ? QStringLiteral("color: white;") : QStringLiteral("color: black;"));
}

void TFormGosNo::Timer1Timer()
{
    m_red = !m_red;
    paint();
    QApplication::beep();
}

void TFormGosNo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_main) {
        const QRect g = m_main->geometry();
        // Vertical centring example: main window top 100, height 600, dialog height 120 gives a
        // top of 100 + 240 = 340.
        move(leftEdge(m_post), g.top() + (g.height() - height()) / 2);
    }
}

void TFormGosNo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // The timer is stopped first so no further tick beeps while the dialog closes.
        Timer1->stop();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormGosNo::showWarning(int post, const QString& text, QWidget* mainWindow)
{
    MsgRequest req;
    req.source = post == 1 ? QStringLiteral("TFormGosNo1") : QStringLiteral("TFormGosNo2");
    req.title = QStringLiteral("Внимание");
    req.text = text;
    req.icon = MsgIcon::Warning;
    // The timer starts only here; a dialog built by the constructor alone does not blink.
    MessageService::run(req, [&] {
        TFormGosNo dlg(post, text, mainWindow);
        dlg.Timer1->start();
        return dlg.exec();
    });
}

} // namespace ld
