// A test program whose tests hold or break the box check on purpose; run by
// tst_boxcheck, which reads its results (it is no test of its own).
#include "boxcheck.h"
#include "msgservice.h"

#include <QtTest>

#include <cstdlib>
#include <thread>

namespace {

// What the library below the windows would show, passed to the check on the
// calling thread.
void show(const QString& text)
{
    vaxtest::ShownBox b;
    b.source = QStringLiteral("Subject");
    b.kind = QStringLiteral("error box");
    b.text = text;
    vaxtest::checkBox(b);
}

} // namespace

class BoxCheckSubject : public QObject {
    Q_OBJECT
public:
    ~BoxCheckSubject() override
    {
        // After the last test: no test can take this failure.
        if (qEnvironmentVariableIsSet("SUBJECT_BOX_AT_END"))
            show(QStringLiteral("shown after the tests"));
    }

private:
    // What a person would answer to a box declared without an answer.
    ScopedResponder m_person {[](const MsgRequest&) { return int(QMessageBox::Ok); }};

private slots:
    // A declared box that shows, through the message service and directly.
    void declaredShows()
    {
        const vaxtest::ExpectBoxes boxes {{"Файл сохранён"}, {"Нет связи"}};
        MessageService::info(nullptr, QStringLiteral("Сообщение"), QStringLiteral("Файл сохранён"));
        show(QStringLiteral("Нет связи с контроллером"));
    }
    void declaredNeverShows()
    {
        const vaxtest::ExpectBoxes boxes {{"Файл сохранён"}, {"Нет связи"}};
        MessageService::info(nullptr, QStringLiteral("Сообщение"), QStringLiteral("Файл сохранён"));
    }
    void mayShowAndDoesNot()
    {
        const vaxtest::ExpectBoxes boxes {vaxtest::MayShow("Нет связи"), {""}};
    }
    // Nested declarations: the box counts for each that fits it.
    void nestedBothCount()
    {
        const vaxtest::ExpectBoxes outer {{"Версия: "}};
        const vaxtest::ExpectBoxes inner {{"Версия: 2.1"}};
        show(QStringLiteral("Версия: 2.1; Номер устройства = 1"));
    }
    // A test that failed already is not failed again by its missing boxes.
    void failedBeforeTheBox()
    {
        const vaxtest::ExpectBoxes boxes {{"Нет связи"}};
        QVERIFY2(false, "failed on its own");
        show(QStringLiteral("Нет связи"));
    }
    void unexpected() { show(QStringLiteral("Неожиданно")); }
    void answerIsAButton()
    {
        const vaxtest::ExpectBoxes boxes {{"Записать?", QMessageBox::No}};
        QVERIFY(!MessageService::question(nullptr, QStringLiteral("?"), QStringLiteral("Записать?")));
    }
    void answerIsNoButton()
    {
        const vaxtest::ExpectBoxes boxes {{"Файл сохранён", QMessageBox::Yes}};
        MessageService::info(nullptr, QStringLiteral("Сообщение"), QStringLiteral("Файл сохранён"));
    }
    // A program's own dialog closes accepted or rejected.
    void dialogAccepted()
    {
        const vaxtest::ExpectBoxes boxes {{"TFormOwn", QDialog::Accepted}};
        MsgRequest r;
        r.source = QStringLiteral("TFormOwn");
        QCOMPARE(MessageService::run(r, [] { return int(QDialog::Rejected); }), int(QDialog::Accepted));
    }
    // Raised on a thread that has ended before the test function returns,
    // with no event loop turning in between.
    void unexpectedOnThread()
    {
        std::thread t([] { show(QStringLiteral("С другого потока")); });
        t.join();
    }
    void missingOnThread()
    {
        std::thread t([] { const vaxtest::ExpectBoxes boxes {{"Никогда"}}; });
        t.join();
    }
    void nextAfterThread() {}
    // Raised on a thread while the event loop turns: at once, in this test.
    void unexpectedOnThreadWhileWaiting()
    {
        std::atomic<bool> done {false};
        std::thread t([&] {
            show(QStringLiteral("С другого потока, пока ждут"));
            done = true;
        });
        QTRY_VERIFY(done.load());
        t.join();
        // The failure reaches this test while it waits (the thread may have
        // ended before the wait above turned the event loop at all).
        QTRY_VERIFY(QTest::currentTestFailed());
        qInfo("still running after the failure");
    }
};

QTEST_MAIN(BoxCheckSubject)
#include "boxchecksubject.moc"
