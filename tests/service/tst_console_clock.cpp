// Clock check: the controller's clock counts the PC's local standard time.
// More than 30 s apart opens the correction dialog; "Да" writes block 14.
#include "consolefixture.h"

#include "locthread.h"
#include "timecorr.h"

#include <QElapsedTimer>

namespace {
int clockWrites(sim::ComplexSim& s)
{
    int n = 0;
    for (const auto& r : s.slave().requestLog())
        if (r.function == 16 && r.address == sim::ComplexSim::RegClock && r.count == 2)
            ++n;
    return n;
}

// Runs the clock-warning click right after a second boundary, so that the
// simulator's reply and the check fall into one second of the PC clock.
// Returns false when that could not be arranged.
bool clickAligned(TFormMain& w)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QTest::qWaitFor([] {
            const qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
            return ms >= 20 && ms < 120;
        }, 2000);
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        QElapsedTimer t;
        t.start();
        w.Panel3Click();
        if (QDateTime::currentMSecsSinceEpoch() / 1000 == second || t.elapsed() < 50)
            return true;
    }
    return false;
}
} // namespace

class TstConsoleClock : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        UiBusy.store(0);
        PollOff.store(0);
    }

    void pcTimeIsLocalStandardTime()
    {
        QCOMPARE(vax::pcStandardSeconds(), sim::ComplexSim::pcStandardTime());
        QVERIFY(!vax::clockNeedsCorrection(1000, 970));
        QVERIFY(vax::clockNeedsCorrection(1000, 969));
        QVERIFY(!vax::clockNeedsCorrection(1000, 1030));
        QVERIFY(vax::clockNeedsCorrection(1000, 1031));
    }

    void boundaries_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("30 s behind") << -30 << false;
        QTest::newRow("30 s ahead") << 30 << false;
        QTest::newRow("31 s behind") << -31 << true;
        QTest::newRow("31 s ahead") << 31 << true;
    }
    void boundaries()
    {
        QFETCH(int, offset);
        QFETCH(bool, dialog);
        vax::ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.timeCorrYes = false;
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QCOMPARE(rig.timeCorrShown, 0);   // the clock was right at the start
        rig.sim.setClockOffset(offset);
        QVERIFY(clickAligned(*rig.w));
        QCOMPARE(rig.timeCorrShown, dialog ? 1 : 0);
        QCOMPARE(clockWrites(rig.sim), 0);
        QCOMPARE(UiBusy.load(), 0);
    }

    // A clock 2 minutes behind at the start: the dialog; "Нет" leaves the
    // warning to the status display; a click on it and "Да" writes block 14
    // and the warning goes.
    void correctionWritesBlock14()
    {
        vax::ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.sim.setClockOffset(-120);
        rig.timeCorrYes = false;
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QCOMPARE(rig.timeCorrShown, 1);
        auto* p3 = rig.w->findChild<QWidget*>("Panel3");
        QTRY_VERIFY_WITH_TIMEOUT(p3->isVisible(), 5000);
        QCOMPARE(clockWrites(rig.sim), 0);

        rig.timeCorrYes = true;
        QTest::mouseClick(rig.w->findChild<QWidget*>("Label2"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.timeCorrShown, 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(clockWrites(rig.sim), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!p3->isVisible(), 3000);
        QVERIFY(std::abs(rig.sim.clockOffset()) <= 2);
        // The next status messages confirm it.
        QTest::qWait(2500);
        QVERIFY(!p3->isVisible());
        QCOMPARE(UiBusy.load(), 0);
    }

    // "Да" with a controller that stops answering: the write failure with the
    // slave address and the retry question; "Нет" leaves the warning shown.
    void failedWriteKeepsWarning()
    {
        vax::MessageService::clearHistory();
        vax::ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.installDriver();
        QVERIFY(rig.startConnected());
        rig.sim.setClockOffset(300);
        rig.driver->setHandler([&rig](QWidget* m) {
            if (m->objectName() == "FormTimeCorr" && !m->property("seen").toBool()) {
                m->setProperty("seen", true);
                ++rig.timeCorrShown;
                sim::SlaveFaults f;
                f.silent = true;
                rig.sim.slave().setFaults(f);
                clickChild(m, "BitBtn1");
            }
        });
        rig.w->Panel3Click();
        QCOMPARE(rig.timeCorrShown, 1);
        bool asked = false;
        for (const auto& r : vax::MessageService::history())
            if (r.text == "Не выполнена запись в контроллер 1." && r.lines.value(0) == "\"  \"."
                && r.lines.value(1) == "Повторить попытку?")
                asked = true;
        QVERIFY(asked);
        QVERIFY(rig.w->findChild<QWidget*>("Panel3")->isVisible());
        rig.sim.slave().clearFaults();
    }
};

QTEST_MAIN(TstConsoleClock)
#include "tst_console_clock.moc"
