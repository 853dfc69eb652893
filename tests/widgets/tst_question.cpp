// The message dialog: kinds, layout, answers, both program forms.
#include "boxcheck.h"
#include "msgservice.h"
#include "question.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>


namespace {

// Runs `act` on the modal TFormQues as soon as it is shown.
void onModal(std::function<void(TFormQues*)> act)
{
    // The timer polls every 5 ms because it is started before the blocking AskMsg call, and the
    // form only becomes the active modal widget once that call has opened it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Any other modal widget, or a form not yet visible, makes this tick return and wait for
        // the next one.
        auto* f = qobject_cast<TFormQues*>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        // Stopping the timer before running act means the action runs once even if act spins the
        // event loop. deleteLater frees the timer because nothing else owns it and it is still
        // inside its own signal.
        timer->stop();
        timer->deleteLater();
        // act must end the dialog, by a button, Esc or close(), or the modal call under test never
        // returns.
        act(f);
    });
    timer->start();
}

} // namespace

// Slots either answer through a ScopedResponder or act on the real form through onModal. init
// empties the message history, so each test counts only its own requests.
class TstQuestion : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }
    void kinds_data();
    void kinds();
    void retryQuestionLayoutAndNo();
    void yesAndCloseBox();
    void escapeAnswersNo();
    void widthRule();
    void responderAnswers();
    void loadDeskForm();
    void longPathWrapsInABox();
};

void TstQuestion::kinds_data()
{
    // Each row maps a kind to the recorded title, the full list of text lines and whether the
    // request carries Yes/No.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("question");
    const QString a = QStringLiteral("первая"), b = QStringLiteral("вторая");
    QTest::newRow("1") << 1 << "Ошибка" << QStringList{a, b, ""} << false;
    QTest::newRow("2") << 2 << "Ошибка ввода параметров" << QStringList{a, b, ""} << false;
    QTest::newRow("3") << 3 << "?" << QStringList{a, b, ""} << true;
    QTest::newRow("4") << 4 << "Сообщение" << QStringList{a, b, "(см. текущее состояние контроллера)"} << false;
    QTest::newRow("5") << 5 << "Результат обмена с устройством" << QStringList{a, b, ""} << false;
    QTest::newRow("6") << 6 << "" << QStringList{a, b, ""} << false;
    QTest::newRow("7") << 7 << "?" << QStringList{a, b, "Повторить попытку?"} << true;
    QTest::newRow("8") << 8 << "?" << QStringList{a, b, "Выполнить запись сейчас?"} << true;
    // Kinds 9 and 0 expect fixed lines in place of the given texts, while kinds 4, 7 and 8 keep
    // them and add a fixed third line.
    QTest::newRow("9") << 9 << ""
                       << QStringList{"Не прочитаны параметры,", "определяющие функции контроллера",
                                      "и варианты подключенного оборудования"}
                       << false;
    QTest::newRow("0") << 0 << "" << QStringList{"Нет связи с устройством.", "Попробуйте установить параметры связи", ""}
                       << false;
}

void TstQuestion::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, labels);
    QFETCH(bool, question);
    const vaxtest::ExpectBoxes expected {{labels.value(0)}};
    // The responder answers Yes, so this test needs no onModal action to end the call.
    ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Yes); });
    const bool yes = AskMsg(kind, QStringLiteral("первая"), QStringLiteral("вторая"));
    const auto h = MessageService::history();
    QCOMPARE(int(h.size()), 1);
    const MsgRequest& req = h.front();
    QCOMPARE(req.source, QStringLiteral("TFormQues"));
    QCOMPARE(req.title, caption);
    // The expected list is text followed by lines; an empty third entry means lines must end with
    // an empty string.
    QCOMPARE(QStringList({req.text}) + req.lines, labels);
    // Question kinds must carry Yes and No together; every other kind carries only Ok.
    QCOMPARE(req.buttons, question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::StandardButtons(QMessageBox::Ok));
    // A "Да" counts only for questions.
    QCOMPARE(yes, question);
}

void TstQuestion::retryQuestionLayoutAndNo()
{
    const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
    // Sizes are captured inside the callback because the form is closed once AskMsg returns.
    int height = 0, top = 0, noX = -1, yesX = -1, width = 0;
    bool singleHidden = false;
    onModal([&](TFormQues* f) {
        height = f->height();
        width = f->width();
        top = f->BitBtn1->y();
        noX = f->BitBtn2->x();
        yesX = f->BitBtn1->x();
        singleHidden = f->BitBtn3->isHidden();
        QCOMPARE(f->BitBtn1->objectName(), QStringLiteral("BitBtn1"));
        // Clicking BitBtn2 both ends the modal call and supplies the answer checked by !yes below.
        f->BitBtn2->click();
    });
    const bool yes = AskMsg(7, QStringLiteral("Не выполнено чтение данных контроллера 1."), QString());
    QCOMPARE(height, 170);
    QCOMPARE(top, 100);
    QVERIFY(singleHidden);
    // Worked example: a width of 196 gives m = (196 - 136) / 3 - 3 = 17, so BitBtn2 sits at x 17
    // and BitBtn1 at 17 + 68 + 17 = 102, left of it.
    const int m = (width - 68 - 68) / 3 - 3;
    QCOMPARE(noX, m);
    QCOMPARE(yesX, m + 68 + m);
    QVERIFY(!yes);
}

void TstQuestion::yesAndCloseBox()
{
    // Three texts are listed because the three calls below each show one box.
    const vaxtest::ExpectBoxes expected {
        {"Записать?"},
        {"Вопрос"},
        {"Готово"},
    };
    onModal([](TFormQues* f) { f->BitBtn1->click(); });
    QVERIFY(AskMsg(8, QStringLiteral("Записать?"), QString()));

    // Closing the window without any button must count as No.
    onModal([](TFormQues* f) { f->close(); });
    QVERIFY(!AskMsg(3, QStringLiteral("Вопрос"), QString()));

    // A message with one line and the single button.
    int height = 0, top = 0;
    bool centred = false;
    onModal([&](TFormQues* f) {
        height = f->height();
        top = f->BitBtn3->y();
        // Integer division, as here, decides which pixel counts as centred for an odd difference.
        centred = f->BitBtn3->x() == (f->width() - f->BitBtn3->width()) / 2;
        f->BitBtn3->click();
    });
    // Even clicking the single button of a non-question kind returns false.
    QVERIFY(!AskMsg(6, QStringLiteral("Готово"), QString()));
    QCOMPARE(height, 118);
    QCOMPARE(top, 43);
    QVERIFY(centred);
}

void TstQuestion::escapeAnswersNo()
{
    const vaxtest::ExpectBoxes expected {{"Строка"}};
    // Esc on a question kind must give the same answer as BitBtn2.
    onModal([](TFormQues* f) { QTest::keyClick(f, Qt::Key_Escape); });
    QVERIFY(!AskMsg(7, QStringLiteral("Строка"), QStringLiteral("вторая")));
}

void TstQuestion::widthRule()
{
    // The main window limits the width: the form's parent's window.
    QMainWindow main;
    // With an 800-pixel parent, the 200-character text below is capped at 780, and Label1 is 14
    // narrower than the form.
    main.resize(800, 600);
    {
        TFormQues f(&main);
        // setup and layoutForShow are called directly, without a modal loop, so the sizes can be
        // read at once.
        f.setup(1, QString(200, u'Ж'), QString());
        f.layoutForShow();
        QCOMPARE(f.width(), 780);
        QCOMPARE(f.height(), 118);
        QCOMPARE(f.Label1->width(), 780 - 14);
    }
    {
        TFormQues f(&main);
        f.setup(1, QStringLiteral("Ошибка чтения"), QStringLiteral("ab"));   // caption and label: 13 chars
        f.layoutForShow();
        QCOMPARE(f.width(), 196);   // 13 * 8 + 20 = 124, at least 68 + 68 + 60
        QCOMPARE(f.height(), 140);
    }
    {
        TFormQues f(&main);
        // The width follows the 30-character caption even though the label text is empty: 30 * 8 +
        // 20 = 260.
        f.setup(5, QString(30, u'x'), QString());   // caption has 30 characters too
        f.layoutForShow();
        QCOMPARE(f.width(), 30 * 8 + 20);
    }
    {
        // Controller texts are shown as plain text.
        TFormQues f;
        f.setup(6, QStringLiteral("<b>bold</b>"), QString());
        // The rich-text markup must be shown literally rather than rendered bold.
        QCOMPARE(f.Label1->textFormat(), Qt::PlainText);
    }
}

void TstQuestion::responderAnswers()
{
    const vaxtest::ExpectBoxes expected {{"x"}};
    {
        // Each responder lives only in its own block, so the second block's Yes is not shadowed by
        // the first block's No.
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::No); });
        QVERIFY(!AskMsg(7, QStringLiteral("x"), QString()));
    }
    {
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Yes); });
        QVERIFY(AskMsg(7, QStringLiteral("x"), QString()));
    }
}

void TstQuestion::loadDeskForm()
{
    const vaxtest::ExpectBoxes expected {{"Введены не все параметры"}};
    // The workstation's form: the kind as given.
    {
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Ok); });
        // The history holds only this request because init cleared it, and the title is the one
        // kind 2 gets in kinds_data.
        ShowMsg(2, QStringLiteral("Введены не все параметры"), QStringLiteral("Параметр вне допустимого диапазона"));
        const auto h = MessageService::history();
        QCOMPARE(int(h.size()), 1);
        QCOMPARE(h.front().title, QStringLiteral("Ошибка ввода параметров"));
        QCOMPARE(h.front().text, QStringLiteral("Введены не все параметры"));
    }
    // Esc closes it even with the single button.
    bool closed = false;
    onModal([&](TFormQues* f) {
        QTest::keyClick(f, Qt::Key_Escape);
        // Visibility is read right after the key click, so Esc must hide the single-button form
        // before keyClick returns.
        closed = !f->isVisible();
    });
    ShowMsg(2, QStringLiteral("Введены не все параметры"), QString());
    QVERIFY(closed);
}

// A standard box with a long file path in its text: the path wraps within
// the box (no line wider than the box's label), the box stays on the screen,
// and the text reads as given; the record keeps the text as given.
void TstQuestion::longPathWrapsInABox()
{
    // A protocol named after a controller number of 64 Cyrillic letters and
    // a long firmware version.
    const QString path = QStringLiteral("/home/operator/VaxoConf/Protocol/")
                         + QStringLiteral("НомерКонтроллера").repeated(4) + QStringLiteral("_ВерсияПрошивки").repeated(3)
                         + QStringLiteral("_2026-12-14_23-27-04.txt");
    const QString text = QStringLiteral("Ошибка записи протокола в файл ") + path + QStringLiteral(" !");
    const vaxtest::ExpectBoxes expected {{text}};   // the real box
    QString shown;
    qreal widest = 0;
    int labelWidth = 0;
    QRect box;
    // This polls the same way as onModal, but for a standard QMessageBox. It captures by reference
    // because the values are checked after info returns.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!b || !b->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // qt_msgbox_label is the object name QMessageBox gives its text label.
        auto* label = b->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        shown = label->text();
        // contentsRect excludes the label's margins, so this is the width the text must fit in.
        labelWidth = label->contentsRect().width();
        box = b->frameGeometry();
        // The shown text is laid out again with word wrap at the label's width. A line whose
        // natural width exceeds it would mean part of the path could not be broken.
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(labelWidth);
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // accept ends the box, so the info call below returns.
        b->accept();
    });
    timer->start();
    MessageService::info(nullptr, QStringLiteral("VaxoConf"), text, MsgIcon::Error);
    // Zero-width spaces are removed before comparing, so the shown text may carry break points
    // inside the path yet read as given.
    QCOMPARE(QString(shown).remove(QChar(0x200B)), text);
    QVERIFY(labelWidth > 0);
    QVERIFY2(widest <= labelWidth, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(labelWidth)));
    // frameGeometry includes the window frame, so the framed box must fit inside the screen's
    // available area.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(box));
    // The history record must hold the text without any inserted break characters.
    QCOMPARE(MessageService::history().back().text, text);
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot.
QTEST_MAIN(TstQuestion)
#include "tst_question.moc"
