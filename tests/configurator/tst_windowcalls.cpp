// The way of the command thread to the windows (windowcalls.h): what is only
// shown is handed over without waiting and runs in order with what is waited
// for; closing keeps a caller whose call has begun (a box inside it waits for
// the operator) until that call has returned, closes an asked dialog before
// its caller goes on, and drops what has not begun.
#include "commandthread.h"
#include "testwait.h"
#include "windowcalls.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace conf;

namespace {

// Waits on the window's thread while its events go on.
bool waitLive(const std::function<bool()>& done, const QString& what)
{
    return vaxtest::waitFor(done, what);
}

// Waits on the window's thread WITHOUT running its events: what the command
// thread does meanwhile cannot depend on the window. True once `done` holds.
bool waitHeld(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(vaxtest::kHangMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

class TstWindowCalls : public QObject {
    Q_OBJECT
private slots:
    void postReturnsWithoutTheWindow();
    void postsAndWaitedCallsRunInOrder();
    void closeDropsCallsNotBegun();
    void closeKeepsACallerInsideItsBox();
    void closeClosesAnAskedDialogFirst();
    void endedDialogsAnswerTheFallback();
};

// A post returns while the window's thread runs none of its events; the work
// runs there afterwards, in the order handed over.
void TstWindowCalls::postReturnsWithoutTheWindow()
{
    WindowCalls calls;
    QStringList shown;
    std::atomic<bool> handedOver {false};
    CommandThread thread;
    thread.start([&] {
        for (int i = 0; i < 50; ++i)
            calls.post([&shown, i] { shown << QString::number(i); });
        handedOver = true;
    });
    QVERIFY2(waitHeld([&] { return handedOver.load(); }), "a post waited for the window's thread");
    QVERIFY(shown.isEmpty());
    QCOMPARE(calls.waits(), 0L);
    QVERIFY(waitLive([&] { return shown.size() == 50; }, QStringLiteral("the posted work")));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(shown[i], QString::number(i));
}

// A call waited for sees everything posted before it; what is posted after
// it comes after.
void TstWindowCalls::postsAndWaitedCallsRunInOrder()
{
    WindowCalls calls;
    QStringList shown;
    QStringList seen;
    std::atomic<bool> done {false};
    CommandThread thread;
    thread.start([&] {
        calls.post([&] { shown << "a"; });
        calls.post([&] { shown << "b"; });
        QStringList copy;
        calls.run([&] { copy = shown; });
        seen = copy;
        calls.post([&] { shown << "c"; });
        done = true;
    });
    QVERIFY(waitLive([&] { return done && shown.size() == 3; }, QStringLiteral("the calls")));
    QCOMPARE(seen, (QStringList {"a", "b"}));
    QCOMPARE(shown, (QStringList {"a", "b", "c"}));
    QCOMPARE(calls.waits(), 1L);
}

// Calls that have not begun when the window side goes are dropped: the caller
// of one goes on at once, and none of them runs.
void TstWindowCalls::closeDropsCallsNotBegun()
{
    WindowCalls calls;
    bool ran = false;
    std::atomic<bool> returned {false};
    CommandThread thread;
    thread.start([&] {
        calls.post([&] { ran = true; });
        calls.run([&] { ran = true; });
        returned = true;
    });
    // The caller waits (its call is queued); the window's thread runs none.
    QVERIFY(waitHeld([&] { return calls.waits() == 1; }));
    calls.close();
    QVERIFY(waitHeld([&] { return returned.load(); }));
    QVERIFY(waitLive([&] { return !thread.busy(); }, QStringLiteral("the end of the command")));
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(calls.closed());
}

// A call that shows a box and waits for the operator inside it: the window
// side goes meanwhile (close() from within the box's loop). Its caller is
// kept until the box has returned and the call has written its answer into
// the caller's frame; only then does the caller go on, with that answer.
void TstWindowCalls::closeKeepsACallerInsideItsBox()
{
    WindowCalls calls;
    std::atomic<bool> returned {false};
    bool returnedWhileOpen = false;
    int answer = -1;
    CommandThread thread;
    thread.start([&] {
        int inFrame = 0;   // the caller's frame, written by the call
        calls.run([&] {
            QDialog box;
            QTimer::singleShot(0, &box, [&] {
                calls.close();
                // A caller released now would go on at once; give it the
                // chance before the box returns.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                while (!returned && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                returnedWhileOpen = returned;
                box.accept();
            });
            inFrame = box.exec() == QDialog::Accepted ? 42 : 0;
        });
        answer = inFrame;
        returned = true;
    });
    QVERIFY(waitLive([&] { return returned.load(); }, QStringLiteral("the caller's return")));
    QVERIFY(waitLive([&] { return !thread.busy(); }, QStringLiteral("the end of the command")));
    QVERIFY2(!returnedWhileOpen, "the caller went on while its box was open");
    QCOMPARE(answer, 42);
    // Nothing runs after the close.
    bool ranAfter = false;
    std::atomic<bool> done {false};
    thread.start([&] {
        calls.run([&] { ranAfter = true; });
        done = true;
    });
    QVERIFY(waitLive([&] { return done.load(); }, QStringLiteral("a call after the close")));
    QVERIFY(!ranAfter);
}

// An asked dialog open when the window side goes is closed the way its asker
// gave; its caller hears the answer that closing gives, not the fallback,
// and only once the dialog is closed.
void TstWindowCalls::closeClosesAnAskedDialogFirst()
{
    WindowCalls calls;
    QDialog dialog;
    std::atomic<int> answer {0};
    bool visibleWhenAnswered = true;
    CommandThread thread;
    thread.start([&] {
        answer = calls.ask<int>(
            [&](WindowCalls::Answer<int> a) {
                QObject::connect(
                    &dialog, &QDialog::finished, &dialog,
                    [&, a](int result) {
                        visibleWhenAnswered = dialog.isVisible();
                        a(result == QDialog::Rejected ? 2 : 1);
                    },
                    Qt::SingleShotConnection);
                a.onClose([&dialog] { dialog.reject(); });
                dialog.show();
            },
            -1);
    });
    QVERIFY(waitLive([&] { return dialog.isVisible(); }, QStringLiteral("the dialog shown")));
    calls.close();
    QVERIFY(waitLive([&] { return !thread.busy(); }, QStringLiteral("the end of the command")));
    QCOMPARE(answer.load(), 2);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!visibleWhenAnswered);
}

// Once the window side is about to go, a dialog asked for is not shown: the
// fallback at once. Boxes (waited calls) still run.
void TstWindowCalls::endedDialogsAnswerTheFallback()
{
    WindowCalls calls;
    calls.endDialogs();
    bool begun = false;
    bool boxShown = false;
    std::atomic<int> answer {0};
    CommandThread thread;
    thread.start([&] {
        answer = calls.ask<int>([&](WindowCalls::Answer<int>) { begun = true; }, -1);
        calls.run([&] { boxShown = true; });
    });
    QVERIFY(waitLive([&] { return !thread.busy(); }, QStringLiteral("the end of the command")));
    QCOMPARE(answer.load(), -1);
    QVERIFY(!begun);
    QVERIFY(boxShown);
    QVERIFY(calls.dialogsEnded());
}

QTEST_MAIN(TstWindowCalls)
#include "tst_windowcalls.moc"
