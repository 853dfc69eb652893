// The status poll thread: pace, idling while a command or "ThreadOff" holds
// it, exchanges that never interleave with the GUI's, and a prompt stop.
#include "consolefixture.h"

#include "locthread.h"
#include "modbusbox.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

using namespace svc;

namespace {
struct Rig : ConsoleRig {
    int replyTimeoutS = 0;   // non-zero: stored in "connect.ini" before the start
    bool up()
    {
        if (!startSim())
            return false;
        writeFlagFiles();
        if (replyTimeoutS) {
            ConnectSettings cs;
            cs.setReplyTimeoutS(replyTimeoutS);
            if (!cs.save(iniDir() + "connect.ini"))
                return false;
        }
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

    // A command inside another command's guard leaves UiBusy raised until
    // the outer one ends.
    void nestedGuardsKeepTheFlag()
    {
        {
            UiBusyGuard outer;
            {
                UiBusyGuard inner;
                QCOMPARE(UiBusy.load(), 1);
            }
            QCOMPARE(UiBusy.load(), 1);
        }
        QCOMPARE(UiBusy.load(), 0);
    }

    void aboutOnePollPerSecond()
    {
        ScopedResponder resp(answerNo());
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
        ScopedResponder resp(answerNo());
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
        ScopedResponder resp(answerNo());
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
                BlockRequest req;
                req.block = BlockMode;
                req.count = 5;
                QVERIFY(rig.w->console().blocks().readBlock(req, rig.w->statusSink()));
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

    // "Выход" or "Связь" while the thread is inside a status read that a
    // silent controller would hold for its 10 s reply time-out: the read is cut
    // short, the thread joined, and no poll follows ("Выход") or the start
    // sequence's dialog comes at once ("Связь").
    void stopCutsTheRunningExchange_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::newRow("Выход") << true;
        QTest::newRow("Связь") << false;
    }
    void stopCutsTheRunningExchange()
    {
        QFETCH(bool, exitCommand);
        ScopedResponder resp(answerNo());
        Rig rig;
        rig.replyTimeoutS = 10;
        QVERIFY(rig.up());
        QCOMPARE(rig.w->link()->replyTimeout, uint32_t(10000));
        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        rig.sim.slave().clearRequestLog();
        QVERIFY(rig.sim.slave().waitForRequests(1, 3000));   // the thread now waits for a reply
        QElapsedTimer t;
        t.start();
        if (exitCommand) {
            rig.w->menuAction("Nexit")->trigger();
            const qint64 ms = t.elapsed();
            QVERIFY(!rig.w->isVisible());
            QVERIFY(rig.w->statusThread() == nullptr);
            QVERIFY(rig.w->link() == nullptr);
            QVERIFY2(ms < 1500, qPrintable(QString::number(ms)));
            const int n = rig.sim.slave().requestCount();
            QTest::qWait(1500);
            QCOMPARE(rig.sim.slave().requestCount(), n);
            PollOff.store(0);
        } else {
            qint64 shownAt = -1;
            rig.driver->setHandler([&](QWidget* m) {
                if (m->objectName() == "FormConnect" && shownAt < 0) {
                    shownAt = t.elapsed();
                    rig.sim.slave().clearFaults();
                }
                rig.handleModal(m);
            });
            rig.w->menuAction("Nconnect")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(rig.connectShown == 2 && rig.w->statusThread() != nullptr, 20000);
            QVERIFY2(shownAt >= 0 && shownAt < 1500, qPrintable(QString::number(shownAt)));
            QCOMPARE(rig.w->link()->abortFlag.load(), false);
            QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanel(2), QString("Есть связь"), 5000);
        }
    }

    // A modal window of a command (here the state-flag window) does not hold
    // the polling: the status messages go on while it is open, and the state
    // buttons come back enabled when it closes.
    void pollingGoesOnUnderAModalWindow()
    {
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        int during = 0;
        bool open = false;
        connect(rig.w.get(), &TFormMain::statusUpdated, this, [&](int wp) { during += open && wp == 0; });
        rig.driver->setHandler([&](QWidget* m) {
            if (m->objectName() == "FormSitPrz") {
                open = true;
                QVERIFY(!rig.w->stateButton(1)->isEnabled());
                if (during >= 2)
                    QTest::keyClick(m, Qt::Key_Escape);
            } else {
                rig.handleModal(m);
            }
        });
        QTest::mouseClick(rig.w->stateButton(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(open && !QApplication::activeModalWidget(), 15000);
        QVERIFY(during >= 2);
        QVERIFY(rig.w->stateButton(1)->isEnabled());
        QCOMPARE(UiBusy.load(), 0);
    }

    // A command that keeps the window disabled while it exchanges (an archive
    // download) still uses the link: closing is refused until it is done.
    void noCloseWhileACommandHoldsTheWindow()
    {
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        rig.w->setEnabled(false);
        QVERIFY(!rig.w->close());
        QVERIFY(rig.w->isVisible());
        QVERIFY(rig.w->link() != nullptr);
        QVERIFY(rig.w->statusThread() != nullptr);
        rig.w->setEnabled(true);
        QVERIFY(rig.w->close());
        QVERIFY(rig.w->link() == nullptr);
        QVERIFY(rig.w->statusThread() == nullptr);
    }

    // Closing while a command holds UiBusy ends the thread at once, without
    // another poll.
    void closeWhileUiBusyStopsAtOnce()
    {
        ScopedResponder resp(answerNo());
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
        ScopedResponder resp(answerNo());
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
