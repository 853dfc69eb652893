// The status thread, owner of the link: the poll's pace, idling while a
// command or "ThreadOff" holds it, commands' exchanges that never run inside
// a status read, and a prompt stop.
#include "consolefixture.h"
#include "testwait.h"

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
        if (!vaxtest::waitFor([this] { return w->statusPanel(2) == "Есть связь"; },
                               QStringLiteral("the first status read (\"Есть связь\")")))
            return false;
        // The hidden items act through their keys, which need the active window.
        w->activateWindow();
        return QTest::qWaitForWindowActive(w.get());
    }
    // A job through the link has run: whatever the status thread was doing
    // when it was queued (a status read) has ended.
    bool linkPassed()
    {
        bool done = false;
        if (!w->console().post<bool>([] { return true; }, w.get(), [&done](bool) { done = true; }))
            return false;
        return vaxtest::waitFor([&done] { return done; }, QStringLiteral("a job through the status thread"));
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
    // A command's hold inside another's keeps the poll held until the outer
    // one ends; a hold outliving the thread releases nothing.
    void nestedHoldsKeepThePollHeld()
    {
        TmyThread thread(nullptr);
        {
            PollHold outer(&thread);
            {
                PollHold inner(&thread);
                QCOMPARE(thread.holds(), 2);
                QVERIFY(thread.held());
            }
            QCOMPARE(thread.holds(), 1);
        }
        QCOMPARE(thread.holds(), 0);
        QVERIFY(!thread.held());
        auto other = std::make_unique<TmyThread>(nullptr);
        PollHold late(other.get());
        other.reset();
        QVERIFY(!late.holds());
    }

    // One poll, then a second's pause: polls follow each other no sooner
    // than a second apart (a loaded machine only makes the pause longer), and
    // each brings a status message.
    void aboutOnePollPerSecond()
    {
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        int messages = 0;
        connect(rig.w.get(), &TFormMain::statusUpdated, this, [&](int wp) { messages += wp == 0; });
        rig.sim.slave().clearRequestLog();
        VAX_WAIT(statusPolls(rig.sim) >= 4 && messages >= 3, QStringLiteral("four status polls"));
        QVector<sim::SlaveRequest> polls;
        for (const sim::SlaveRequest& r : rig.sim.slave().requestLog())
            if (r.function == 3 && r.address == sim::ComplexSim::RegStatus && r.count == 18)
                polls << r;
        // The simulator stamps a request when it gets to it, which a loaded
        // machine may delay: the mean over several gaps, with room for that.
        QVERIFY(polls.size() >= 4);
        const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(polls.last().time - polls.first().time);
        QVERIFY2(span.count() >= (polls.size() - 1) * TmyThread::kPollPeriodMs * 7 / 10,
                 qPrintable(QStringLiteral("%1 polls in %2 ms").arg(polls.size()).arg(span.count())));
        // The thread's buffer holds the nine words of the controller.
        QTRY_VERIFY_WITH_TIMEOUT(rig.w->statusCopy()[0] == rig.sim.statusWord(0), 3000);
    }

    // A command's hold and the poll switch each hold the polling; clearing
    // them lets it go on within about a second.
    void noPollsWhileHeld_data()
    {
        QTest::addColumn<bool>("commandHold");
        QTest::newRow("a command's hold") << true;
        QTest::newRow("ThreadOff") << false;
    }
    void noPollsWhileHeld()
    {
        QFETCH(bool, commandHold);
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        PollHold hold;
        if (commandHold)
            hold = rig.w->console().holdPolling();
        else
            QTest::keyClick(rig.w.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(rig.w->statusThread()->held());
        // A status read under way when the hold came has ended once a job
        // has passed the thread.
        QVERIFY(rig.linkPassed());
        rig.sim.slave().clearRequestLog();
        // Fifteen looks at the hold (one and a half poll periods of idling),
        // no poll.
        const int checks = rig.w->statusThread()->heldChecks();
        VAX_WAIT(rig.w->statusThread()->heldChecks() >= checks + 15, QStringLiteral("the thread to idle"));
        QCOMPARE(statusPolls(rig.sim), 0);
        if (commandHold)
            hold.reset();
        else
            QTest::keyClick(rig.w.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!rig.w->statusThread()->pollOff());
        VAX_WAIT(statusPolls(rig.sim) >= 1, QStringLiteral("a poll once the hold is cleared"));
    }

    // The simulator holds its status replies: a command's exchange asked for
    // while a status read is running goes on the wire only after that reply.
    void commandExchangesWaitForTheRunningPoll()
    {
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        sim::SlaveFaults f;
        f.statusDelayMs = 700;
        rig.sim.slave().setFaults(f);
        for (int round = 0; round < 2; ++round) {
            rig.sim.slave().clearRequestLog();
            QVERIFY(rig.sim.slave().waitForRequests(1, vaxtest::kHangMs));   // a status read is being held
            const auto polled = rig.sim.slave().requestLog().first();
            {
                PollHold busy = rig.w->console().holdPolling();
                ControllerBlocks* blocks = &rig.w->console().blocks();
                const StatusSink sink = rig.w->statusSink();
                int read = -1;
                QVERIFY(rig.w->console().post<bool>(
                    [blocks, sink] { return blocks->readBlock(BlockRequest{BlockMode, 0, 5}, sink); }, rig.w.get(),
                    [&read](bool ok) { read = ok; }));
                VAX_WAIT(read >= 0, QStringLiteral("the command's read"));
                QCOMPARE(read, 1);
            }
            const auto mine = otherRequests(rig.sim);
            QCOMPARE(mine.size(), qsizetype(1));
            QCOMPARE(mine.first().address, quint32(1100));
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(mine.first().time - polled.time);
            QVERIFY2(gap.count() >= 600, qPrintable(QString::number(gap.count())));
            for (const auto& r : rig.sim.slave().requestLog())
                QVERIFY(r.answered);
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
        QVERIFY(rig.sim.slave().waitForRequests(1, vaxtest::kHangMs));   // the thread now waits for a reply
        QElapsedTimer t;
        t.start();
        if (exitCommand) {
            rig.w->menuAction("Nexit")->trigger();
            const qint64 ms = t.elapsed();
            QVERIFY(!rig.w->isVisible());
            QVERIFY(rig.w->statusThread() == nullptr);
            QVERIFY(rig.w->link() == nullptr);
            // Cut short: far from the reply time-out.
            QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
            // The thread is joined and the link gone: nothing polls after it.
            const int n = rig.sim.slave().requestCount();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(rig.sim.slave().requestCount(), n);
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
            VAX_WAIT(rig.connectShown == 2 && rig.w->polling() && !rig.w->commandRunning(),
                     QStringLiteral("the second start sequence to connect and poll"));
            // At once: far from the reply time-out.
            QVERIFY2(shownAt >= 0 && shownAt < 5000, qPrintable(QString::number(shownAt)));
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
        QVERIFY(rig.pollFree());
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

    // Closing while a command holds the poll ends the thread at once, without
    // another poll.
    void closeWhileHeldStopsAtOnce()
    {
        ScopedResponder resp(answerNo());
        Rig rig;
        QVERIFY(rig.up());
        PollHold hold = rig.w->console().holdPolling();
        QVERIFY(rig.linkPassed());   // a poll under way has finished
        const int checks = rig.w->statusThread()->heldChecks();
        VAX_WAIT(rig.w->statusThread()->heldChecks() > checks, QStringLiteral("the thread to idle"));
        rig.sim.slave().clearRequestLog();
        QElapsedTimer t;
        t.start();
        rig.w->close();
        // No poll and no second's pause waited out.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rig.sim.slave().requestCount(), 0);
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
