// The status poll thread: pace, idling while a command or "ThreadOff" holds
// it, exchanges that never interleave with the GUI's, and a prompt stop.
#include "consolefixture.h"

#include "locthread.h"
#include "modbusbox.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

namespace {
struct Rig : ConsoleRig {
    bool up()
    {
        if (!startSim())
            return false;
        writeFlagFiles();
        installDriver();
        if (!startConnected())
            return false;
        if (!QTest::qWaitFor([this] { return w->statusPanel(2) == "Есть связь"; }, 5000))
            return false;
        // The hidden items act through their keys, which need the active window.
        w->activateWindow();
        return QTest::qWaitForWindowActive(w.get());
    }
};

// Requests in the simulator's log that are no status polls.
QVector<sim::SlaveRequest> otherRequests(sim::ComplexSim& s)
{
    QVector<sim::SlaveRequest> out;
    for (const auto& r : s.slave().requestLog())
        if (!(r.function == 3 && r.address == sim::ComplexSim::RegStatus && r.count == 18))
            out << r;
    return out;
}
} // namespace

class TstConsoleThread : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        UiBusy.store(0);
        PollOff.store(0);
    }

    void aboutOnePollPerSecond()
    {
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        int messages = 0;
        connect(rig.w.get(), &TFormMain::statusUpdated, this, [&](int wp) { messages += wp == 0; });
        rig.sim.slave().clearRequestLog();
        QTest::qWait(4000);
        const int polls = statusPolls(rig.sim);
        QVERIFY2(polls >= 2 && polls <= 6, qPrintable(QString::number(polls)));
        QVERIFY2(messages >= 2 && messages <= 6, qPrintable(QString::number(messages)));
        // The thread's buffer holds the nine words of the controller.
        QTRY_VERIFY_WITH_TIMEOUT(rig.w->statusCopy()[0] == rig.sim.statusWord(0), 3000);
    }

    // A command's UiBusy and the poll switch each hold the polling; clearing
    // them lets it go on within about a second.
    void noPollsWhileHeld_data()
    {
        QTest::addColumn<bool>("useUiBusy");
        QTest::newRow("UiBusy") << true;
        QTest::newRow("ThreadOff") << false;
    }
    void noPollsWhileHeld()
    {
        QFETCH(bool, useUiBusy);
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        if (useUiBusy)
            UiBusy.store(1);
        else
            QTest::keyClick(rig.w.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(UiBusy.load() || PollOff.load());
        QTest::qWait(1500);   // a poll already under way finishes
        rig.sim.slave().clearRequestLog();
        QTest::qWait(3000);
        QCOMPARE(statusPolls(rig.sim), 0);
        if (useUiBusy)
            UiBusy.store(0);
        else
            QTest::keyClick(rig.w.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(PollOff.load(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(statusPolls(rig.sim) >= 1, 2500);
    }

    // The simulator holds its status replies: a command that starts while a
    // status read is running sends its request only after that reply.
    void guiExchangesWaitForTheRunningPoll()
    {
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        sim::SlaveFaults f;
        f.statusDelayMs = 700;
        rig.sim.slave().setFaults(f);
        for (int round = 0; round < 2; ++round) {
            rig.sim.slave().clearRequestLog();
            QVERIFY(rig.sim.slave().waitForRequests(1, 3000));   // a status read is being held
            const auto polled = rig.sim.slave().requestLog().first();
            {
                UiBusyGuard busy;
                vax::BlockRequest req;
                req.block = vax::BlockMode;
                req.count = 5;
                QVERIFY(vax::ReadBlock(req, rig.w->statusSink()));
            }
            const auto mine = otherRequests(rig.sim);
            QCOMPARE(mine.size(), qsizetype(1));
            QCOMPARE(mine.first().address, quint32(1100));
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(mine.first().time - polled.time);
            QVERIFY2(gap.count() >= 600, qPrintable(QString::number(gap.count())));
            for (const auto& r : rig.sim.slave().requestLog())
                QVERIFY(r.answered);
            QTest::qWait(300);
        }
        rig.sim.slave().clearFaults();
    }

    // "Выход" while the thread is inside an exchange: the window closes within
    // the bound of that exchange, and no poll follows.
    void exitEndsWithinOneExchange()
    {
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        sim::SlaveFaults f;
        f.silent = true;     // the running read waits for its whole reply time-out
        rig.sim.slave().setFaults(f);
        rig.sim.slave().clearRequestLog();
        QVERIFY(rig.sim.slave().waitForRequests(1, 3000));
        QElapsedTimer t;
        t.start();
        rig.w->menuAction("Nexit")->trigger();
        const qint64 ms = t.elapsed();
        QVERIFY(!rig.w->isVisible());
        QVERIFY(rig.w->statusThread() == nullptr);
        QVERIFY(rig.w->link() == nullptr);
        // One exchange: 1 attempt x 2 s reply time-out (+ slack for sanitizers).
        QVERIFY2(ms < 3500, qPrintable(QString::number(ms)));
        const int n = rig.sim.slave().requestCount();
        QTest::qWait(1500);
        QCOMPARE(rig.sim.slave().requestCount(), n);
        PollOff.store(0);
    }

    // Closing while a command holds UiBusy ends the thread at once, without
    // another poll.
    void closeWhileUiBusyStopsAtOnce()
    {
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        UiBusy.store(1);
        QTest::qWait(1300);
        rig.sim.slave().clearRequestLog();
        QElapsedTimer t;
        t.start();
        rig.w->close();
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rig.sim.slave().requestCount(), 0);
        UiBusy.store(0);
    }

    // The exchange log reaches the pane on the GUI thread, also for the
    // status thread's exchanges.
    void exchangeLogGoesToThePane()
    {
        vax::ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        auto* memo = rig.w->findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo && !memo->isVisible());
        QTest::keyClick(rig.w.get(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(memo->isVisible());
        QVERIFY(rig.w->exchangeLogOn());
        QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(" - Принято 36 байтов"), 4000);
        QTest::keyClick(rig.w.get(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(!memo->isVisible());
        QVERIFY(!rig.w->exchangeLogOn());
    }
};

QTEST_MAIN(TstConsoleThread)
#include "tst_console_thread.moc"
