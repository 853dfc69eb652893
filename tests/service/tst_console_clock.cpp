// Clock check: the controller's clock counts the PC's local standard time.
// More than 30 s apart opens the correction dialog; "Да" writes block 14.
#include "consolefixture.h"
#include "testwait.h"

#include "locthread.h"
#include "timecorr.h"

using namespace svc;


namespace {
int clockWrites(sim::ComplexSim& s)
{
    int n = 0;
    for (const auto& r : s.slave().requestLog())
        if (r.function == 16 && r.address == sim::ComplexSim::RegClock && r.count == 2)
            ++n;
    return n;
}

} // namespace

class TstConsoleClock : public QObject {
    Q_OBJECT
private slots:
    void pcTimeIsLocalStandardTime()
    {
        // The program and the simulator read the same clock (the reading in
        // between may only cross a second boundary, not differ).
        PcClock clock;
        const int64_t before = clock.standardSeconds();
        const int64_t simNow = sim::ComplexSim::pcStandardTime();
        const int64_t after = clock.standardSeconds();
        QVERIFY(before <= simNow && simNow <= after);
        // A source of its own replaces it, and an empty one restores it.
        clock.setSource([] { return PcClock::fromStandardSeconds(1234567890); });
        QCOMPARE(clock.standardSeconds(), int64_t(1234567890));
        clock.setSource({});
        QVERIFY(clock.standardSeconds() >= after);
        QVERIFY(!clockNeedsCorrection(1000, 970));
        QVERIFY(clockNeedsCorrection(1000, 969));
        QVERIFY(!clockNeedsCorrection(1000, 1030));
        QVERIFY(clockNeedsCorrection(1000, 1031));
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
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.timeCorrYes = false;
        rig.clockFromSimulator();
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QCOMPARE(rig.timeCorrShown, 0);   // the clock was right at the start
        rig.sim.setClockOffset(offset);
        rig.w->Panel3Click();
        QVERIFY(rig.settled());
        QCOMPARE(rig.timeCorrShown, dialog ? 1 : 0);
        QCOMPARE(clockWrites(rig.sim), 0);
        QVERIFY(rig.pollFree());
    }

    // A clock 2 minutes behind at the start: the dialog; "Нет" leaves the
    // warning to the status display; a click on it and "Да" writes block 14
    // and the warning goes.
    void correctionWritesBlock14()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.sim.setClockOffset(-120);
        rig.timeCorrYes = false;
        rig.clockFromSimulator();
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
        int messages = 0;
        connect(rig.w.get(), &TFormMain::statusUpdated, this, [&](int wp) { messages += wp == 0; });
        VAX_WAIT(messages >= 2, QStringLiteral("two status messages"));
        QVERIFY(!p3->isVisible());
        QVERIFY(rig.pollFree());
    }

    // "Да" with a controller that stops answering: the write failure with the
    // slave address and the retry question; "Нет" leaves the warning shown.
    void failedWriteKeepsWarning()
    {
        MessageService::clearHistory();
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        rig.sim.setClockOffset(300);
        const vaxtest::ExpectBoxes expected {{"Не выполнена запись в контроллер 1."}};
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
        QVERIFY(rig.settled());
        QCOMPARE(rig.timeCorrShown, 1);
        bool asked = false;
        for (const auto& r : MessageService::history())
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
