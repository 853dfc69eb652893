/*
 * Shows the programs' message dialog. AskMsg and ShowMsg build a TFormQues, fill it for a message
 * kind with setup, and present it through MessageService::run so that a responder can answer
 * instead. setup decides which buttons are visible, and isQuestion reads the kind back from "Да"
 * and "Нет" not being hidden. layoutForShow, called from showEvent, sizes the form from its texts
 * and places the visible buttons. The answering form is parented to the main window; the closing
 * form has no parent and closes on Esc.
 */
#include "question.h"

#include "msgservice.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>

namespace {

constexpr int kButtonW = 68;
constexpr int kButtonH = 25;
const QString kDesigned1 = QStringLiteral("Нет связи с устройством.");
const QString kDesigned2 = QStringLiteral("Попробуйте установить параметры связи");

// The program's main window: the first top-level QMainWindow, a visible one
// first; none in a program without one.
QWidget* programMainWindow()
{
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w))
            continue;
        if (w->isVisible())
            return w;
        if (!hidden)
            hidden = w;
    }
    return hidden;
}

bool onGuiThread()
{
    // Compares against the application's thread; false before a QCoreApplication exists.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

MsgRequest requestOf(const TFormQues& f, int kind)
{
    MsgRequest r;
    r.source = QStringLiteral("TFormQues");
    r.title = f.windowTitle();
    r.text = f.Label1->text();
    // Label2 and Label3 both go into lines, even when empty.
    r.lines = QStringList{f.Label2->text(), f.Label3->text()};
    const bool q = f.isQuestion();
    r.buttons = q ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    r.defaultButton = q ? QMessageBox::Yes : QMessageBox::Ok;
    // Kinds 1 and 2 get the error icon and other messages the info icon, while questions get the
    // question icon whatever their kind.
    r.icon = q ? MsgIcon::Question : (kind == 1 || kind == 2) ? MsgIcon::Error : MsgIcon::Info;
    return r;
}

// Shows the form through the message service; returns the button taken.
int present(TFormQues& form, int kind)
{
    const MsgRequest req = requestOf(form, kind);
    return MessageService::run(req, [&form] {
        const int rc = form.exec();
        // A message form reports Ok however it was closed. A question reports Yes only when
        // accepted through "Да", so Esc and the window's close button give No.
        if (!form.isQuestion())
            return int(QMessageBox::Ok);
        return (rc == QDialog::Accepted && form.answeredYes()) ? int(QMessageBox::Yes) : int(QMessageBox::No);
    });
}

} // namespace

TFormQues::TFormQues(QWidget* parent, const QuesOptions& options)
    : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("FormQues"));
    // A fixed-size dialog with a title and a close button only; its size is set by layoutForShow.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xD4, 0xD4, 0xD4));
    setPalette(pal);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto makeLabel = [this](const char* name, int top) {
        auto* l = new QLabel(Panel1);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        // Each label is widened to the form by layoutForShow, which keeps this top.
        l->setGeometry(7, top, 100, 20);
        return l;
    };
    Label1 = makeLabel("Label1", 12);
    Label2 = makeLabel("Label2", 38);
    Label3 = makeLabel("Label3", 64);
    Label1->setText(kDesigned1);
    Label2->setText(kDesigned2);
    Label3->setText(kDesigned2);

    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(QLatin1String(name));
        b->resize(kButtonW, kButtonH);
        return b;
    };
    BitBtn1 = makeButton("BitBtn1", QStringLiteral("Да"));
    BitBtn2 = makeButton("BitBtn2", QStringLiteral("Нет"));
    BitBtn3 = makeButton("BitBtn3", QString());
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn3->setToolTip(QStringLiteral("Закрыть"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

bool TFormQues::isQuestion() const
{
    return !BitBtn1->isHidden() && !BitBtn2->isHidden();
}

void TFormQues::setup(int kind, const QString& line1, const QString& line2)
{
    // Each call starts from the message layout, with a single closing button and an empty title
    // and third line, so setup can be repeated on one form.
    setWindowTitle(QString());
    BitBtn1->hide();
    BitBtn2->hide();
    BitBtn3->show();
    Label3->clear();
    QString caption, l1 = line1, l2 = line2, l3;
    bool question = false;
    switch (kind) {
    case 1: caption = QStringLiteral("Ошибка"); break;
    case 2: caption = QStringLiteral("Ошибка ввода параметров"); break;
    case 3: caption = QStringLiteral("?"); question = true; break;
    case 4:
        caption = QStringLiteral("Сообщение");
        l3 = QStringLiteral("(см. текущее состояние контроллера)");
        break;
    case 5: caption = QStringLiteral("Результат обмена с устройством"); break;
    // Kind 6 keeps both given lines and shows no caption.
    case 6: break;
    case 7:
        caption = QStringLiteral("?");
        l3 = QStringLiteral("Повторить попытку?");
        question = true;
        break;
    case 8:
        caption = QStringLiteral("?");
        l3 = QStringLiteral("Выполнить запись сейчас?");
        question = true;
        break;
    case 9:
        l1 = QStringLiteral("Не прочитаны параметры,");
        l2 = QStringLiteral("определяющие функции контроллера");
        l3 = QStringLiteral("и варианты подключенного оборудования");
        break;
    // Unknown kinds ignore both given lines.
    default:
        l1 = kDesigned1;
        l2 = kDesigned2;
        break;
    }
    setWindowTitle(caption);
    Label1->setText(l1);
    Label2->setText(l2);
    Label3->setText(l3);
    if (question) {
        BitBtn1->show();
        BitBtn2->show();
        BitBtn3->hide();
    }
}

int TFormQues::mainWindowWidth() const
{
    // Uses the parent's top-level window, so a form parented to a child widget still measures the
    // whole window.
    if (parentWidget())
        return parentWidget()->window()->width();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w->width();
    }
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry().width();
    // A fixed fallback width when there is no screen either.
    return 1024;
}

void TFormQues::layoutForShow()
{
    // Three lines give a height of 170 and buttons at 100. An empty third line gives 140 and 70.
    // Empty second and third lines give 118 and 43.
    int h = 170, top = 100;
    if (Label2->text().isEmpty() && Label3->text().isEmpty()) {
        h = 118;
        top = 43;
    } else if (Label3->text().isEmpty()) {
        h = 140;
        top = 70;
    }
    qsizetype longest = windowTitle().size();
    for (const QLabel* l : {Label1, Label2, Label3})
        longest = std::max(longest, l->text().size());
    // The width allows 8 pixels per character of the longest text plus 20; a 37-character line
    // gives 316.
    int w = int(longest) * 8 + 20;
    const int mainW = mainWindowWidth();
    // The width is capped 20 short of the main window, then raised so that both buttons and
    // margins fit; the raise wins over the cap.
    if (w >= mainW)
        w = mainW - 20;
    w = std::max(w, BitBtn1->width() + BitBtn2->width() + 60);

    setFixedSize(w, h);
    Panel1->setGeometry(0, 0, w, h);
    for (QLabel* l : {Label1, Label2, Label3})
        l->setGeometry(7, l->y(), w - 14, 20);
    if (!BitBtn3->isHidden()) {
        BitBtn3->move((w - BitBtn3->width()) / 2, top);
    } else {
        // The gap is a third of the free width less 3. At width 316 it is (316 - 136) / 3 - 3 =
        // 57; "Нет" goes left and "Да" one gap after it.
        const int m = (w - BitBtn1->width() - BitBtn2->width()) / 3 - 3;
        BitBtn2->move(m, top);
        BitBtn1->move(BitBtn2->x() + BitBtn2->width() + m, top);
    }
    BitBtn1->move(BitBtn1->x(), top);
    BitBtn2->move(BitBtn2->x(), top);
    BitBtn3->move(BitBtn3->x(), top);
    // Enter presses "Да" on questions and the closing button otherwise.
    BitBtn1->setDefault(!BitBtn1->isHidden());
    BitBtn3->setDefault(BitBtn1->isHidden());
    // Centred on the screen.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - w) / 2, g.y() + (g.height() - h) / 2);
    }
}

void TFormQues::showEvent(QShowEvent* e)
{
    layoutForShow();
    QDialog::showEvent(e);
    if (!BitBtn1->isHidden())
        BitBtn1->setFocus();
    else
        BitBtn3->setFocus();
}

void TFormQues::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // The closing form rejects on Esc whatever it shows. The answering form turns Esc into
        // "Нет", which leaves answeredYes false.
        if (m_options.escapeCloses)
            reject();
        else if (!BitBtn2->isHidden())
            BitBtn2Click();
        return;   // without a visible "Нет" Esc does nothing
    }
    // Other keys keep QDialog's handling, which includes Enter on the default button.
    QDialog::keyPressEvent(e);
}

void TFormQues::BitBtn1Click()
{
    m_answeredYes = true;
    accept();
}

void TFormQues::BitBtn2Click()
{
    m_answeredYes = false;
    reject();
}

void TFormQues::BitBtn3Click()
{
    // Accepts without setting m_answeredYes, so the closing button never counts as "Да".
    accept();
}

bool AskMsg(int kind, const QString& line1, const QString& line2)
{
    Q_ASSERT_X(onGuiThread(), "AskMsg", "messages are shown on the GUI thread only");
    // Release builds skip the assertion; the call is then logged and answered as not "Да" without
    // showing anything.
    if (!onGuiThread()) {
        qWarning("AskMsg called outside the GUI thread: %s", qPrintable(line1));
        return false;
    }
    TFormQues form(programMainWindow(), QuesOptions{false});
    form.setup(kind, line1, line2);
    const int r = present(form, kind);
    // A responder's Yes to a message form still returns false, since only questions can be
    // answered.
    return form.isQuestion() && r == QMessageBox::Yes;
}

void ShowMsg(int kind, const QString& line1, const QString& line2)
{
    Q_ASSERT_X(onGuiThread(), "ShowMsg", "messages are shown on the GUI thread only");
    if (!onGuiThread()) {
        qWarning("ShowMsg called outside the GUI thread: %s", qPrintable(line1));
        return;
    }
    // With no parent, mainWindowWidth falls back to the first visible main window, then the
    // screen.
    TFormQues form(nullptr, QuesOptions{true});
    form.setup(kind, line1, line2);
    present(form, kind);
}
