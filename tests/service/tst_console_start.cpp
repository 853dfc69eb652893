// The service program's start sequence against the simulated controller:
// identification, state buttons, mode text, status every second, "Связь",
// a controller that falls silent, and a picture of the main window. The
// status poll changes a widget only when its state changes.
#include "consolefixture.h"
#include "testwait.h"

#include <QMenuBar>

using namespace svc;

namespace {

// Counts the style changes of widgets, per widget.
class StyleChanges : public QObject {
public:
    QHash<QObject*, int> count;
    int total() const
    {
        int n = 0;
        for (int c : count)
            n += c;
        return n;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::StyleChange && o->isWidgetType())
            ++count[o];
        return false;
    }
};

} // namespace

class TstConsoleStart : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }

    void startSequenceToStateButtons()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setFlag('A', 0, true);                       // AA: class 3 on button 1
        rig.sim.setFlag('B', 2, true);                       // BC: class 1 on button 2
        rig.sim.setOperatingMode(sim::ComplexSim::Mode::Service);
        rig.sim.setModeElement(4, 1);                        // automatic heater on
        rig.writeFlagFiles();
        rig.installDriver();
        QVERIFY(rig.startConnected());
        TFormMain& w = *rig.w;

        QCOMPARE(rig.connectShown, 1);
        QCOMPARE(w.statusPanel(0), QString(" COM1,   19200 бит/с"));
        QCOMPARE(w.statusPanel(1), QString(" Связь с контроллером установлена"));
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Green);
        QCOMPARE(w.identTexts().serialText, QString("10457"));
        QCOMPARE(w.identTexts().programName, QString("VAXO-K22"));
        QCOMPARE(w.identTexts().build, QString("5.1"));
        QCOMPARE(w.tableSuffix(), QString("10457 ! VAXO-K22"));
        QVERIFY(w.statusPanel(2).startsWith("Зав.N=10457 / Прогр. VAXO-K22 / N сборки прогр.=5.1 / ПО от "));
        QVERIFY(w.statusPanel(2).endsWith(" / Подогрев вкл."));
        QVERIFY(w.distributionFound());
        QVERIFY(w.flagLocatorFile().contains("Локаторы признаков"));
        QVERIFY(w.paramLocatorFile().contains("Локаторы параметров"));
        QCOMPARE(w.stateButtonCount(), 3);
        QVERIFY(w.workLevelShown());
        QVERIFY(!w.storageLevelShown());
        QVERIFY(w.storagePressureShown());
        QCOMPARE(w.normUnitText(), QString("г/1000 м3"));

        auto* p4 = w.findChild<QWidget*>("Panel4");
        QVERIFY(p4->isVisible());
        QCOMPARE(p4->width(), 2 * 150 + 10 + 140);
        // Classes: button 1 AA=3 -> alarm; button 2 BC=1 -> information;
        // button 3 CE=1 (group C bit 4, the service mode) -> information.
        QCOMPARE(w.stateButton(1)->text(), QString("Авария"));
        QCOMPARE(w.stateButton(1)->property("flagClass").toInt(), 3);
        QCOMPARE(w.stateButton(2)->text(), QString("Информация"));
        QCOMPARE(w.stateButton(3)->text(), QString("Информация"));
        auto* p9 = w.findChild<QLabel*>("Panel9");
        QCOMPARE(p9->text(), QString("ОБСЛУЖИВАНИЕ"));
        QVERIFY(w.findChild<QWidget*>("Panel2")->isVisible());

        // Controller commands enabled, the operating settings and the momentary
        // data among them.
        QVERIFY(w.menuAction("N23")->isEnabled());
        QVERIFY(w.menuAction("N2")->isEnabled());
        QVERIFY(w.menuAction("N5")->isEnabled());
        QVERIFY(w.menuAction("Nconnect")->isVisible());

        // The poll: "Есть связь", and the display follows the controller.
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("Есть связь"), 5000);
        rig.sim.setOperatingMode(sim::ComplexSim::Mode::Drip);
        rig.sim.setFlag('A', 0, false);
        rig.sim.setFlag('A', 1, true);    // AB: 1 on button 1, 2 on button 2
        rig.sim.setFlag('B', 2, false);
        QTRY_COMPARE_WITH_TIMEOUT(p9->text(), QString("КАПЕЛЬНИЦА"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.stateButton(1)->text(), QString("Информация"), 5000);
        QCOMPARE(w.stateButton(2)->text(), QString("Предупреждение"));
        QCOMPARE(w.stateButton(3)->text(), QString("Норма"));
        rig.sim.setOperatingMode(sim::ComplexSim::Mode::Automatic);
        QTRY_COMPARE_WITH_TIMEOUT(p9->text(), QString("Работа АВТОМАТ"), 5000);

        // A picture of the main window for a person to look at.
        rig.sim.setFlag('A', 0, true);
        rig.sim.setOperatingMode(sim::ComplexSim::Mode::SemiAutomatic);
        QTRY_COMPARE_WITH_TIMEOUT(p9->text(), QString("Работа ПОЛУАВТОМАТ"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.stateButton(1)->text(), QString("Авария"), 5000);
        // The clock warning comes with the status messages.
        rig.sim.setClockOffset(-100);
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget*>("Panel3")->isVisible(), 5000);
        rig.sim.setClockOffset(0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<QWidget*>("Panel3")->isVisible(), 5000);
        rig.sim.setClockOffset(-100);
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QWidget*>("Panel3")->isVisible(), 5000);
        QVERIFY(vaxtest::savePicture(w.grab(), QDir::currentPath() + "/vaxol22_main.png"));
    }

    void silentControllerAndRecovery()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        TFormMain& w = *rig.w;
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("Есть связь"), 5000);
        const QString before = w.stateButton(1)->text();
        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("НЕТ СВЯЗИ"), 10000);
        QCOMPARE(w.statusPanel(1), QString());
        QCOMPARE(w.stateButton(1)->text(), before);   // the display keeps its last state
        rig.sim.slave().clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("Есть связь"), 10000);
    }

    void connectThreeTimesLeavesOneThread()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        TFormMain& w = *rig.w;
        TmyThread* const thread = w.statusThread();
        for (int i = 0; i < 3; ++i) {
            const quint64 generation = thread->pollGeneration();
            w.menuAction("Nconnect")->trigger();
            // Stopped, then started again.
            VAX_WAIT(thread->pollGeneration() >= generation + 2 && w.polling() && !w.commandRunning(),
                     QStringLiteral("the start sequence to poll again"));
        }
        QCOMPARE(rig.connectShown, 4);
        QCOMPARE(w.statusThread(), thread);                           // one owner of the link all along
        QCOMPARE(w.findChildren<TmyThread*>().size(), qsizetype(0));   // threads are not children
        // Exactly one poller: the status reads keep the one-per-second pace
        // (two pollers would read about twice a second). The simulator stamps
        // a request when it gets to it, which a loaded machine may delay: the
        // mean over several gaps, with room for that.
        rig.sim.slave().clearRequestLog();
        VAX_WAIT(statusPolls(rig.sim) >= 5, QStringLiteral("five status polls"));
        QVector<sim::SlaveRequest> polls;
        for (const sim::SlaveRequest& r : rig.sim.slave().requestLog())
            if (r.function == 3 && r.address == sim::ComplexSim::RegStatus && r.count == 18)
                polls << r;
        const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(polls.last().time - polls.first().time);
        QVERIFY2(span.count() >= (polls.size() - 1) * TmyThread::kPollPeriodMs * 7 / 10,
                 qPrintable(QStringLiteral("%1 polls in %2 ms").arg(polls.size()).arg(span.count())));
    }

    // An archive-state command reads the 7 registers of the archive's state
    // into the data image and hands them on; a failed read opens nothing and
    // holds the status poll no longer.
    void archiveStateCommands()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        TFormMain& w = *rig.w;
        QList<QPair<int, QByteArray>> shown;
        w.setArchiveStateViewer([&](int kind, const QByteArray& st) { shown << qMakePair(kind, st); });
        QVERIFY(w.menuAction("N6")->isEnabled());
        QVERIFY(w.menuAction("N34")->isEnabled());
        w.archiveStateCommand(BlockDayState, 2);
        QVERIFY(rig.settled());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first, 2);
        const sim::RingState daily = rig.sim.ringState(sim::Archive::Daily);
        const QByteArray& st = shown[0].second;
        QCOMPARE(st.size(), 14);
        auto u16 = [&](int i) { return quint16(uchar(st[2 * i]) | uchar(st[2 * i + 1]) << 8); };
        QCOMPARE(quint32(u16(0) | u16(1) << 16), daily.base);
        QCOMPARE(u16(2), daily.recordSize);
        QCOMPARE(u16(3), daily.number);
        QCOMPARE(u16(4), daily.last);
        QVERIFY(rig.pollFree());

        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
        w.archiveStateCommand(BlockTagState, 6);
        QVERIFY(rig.settled());
        QCOMPARE(shown.size(), 1);
        QVERIFY(rig.pollFree());
        rig.sim.slave().clearFaults();
    }

    // COM1 names a device that is not there: the connection dialog says so
    // and stays open; leaving it ends the start without a link. Later the
    // cable is pulled under a running session (the simulator ends): the
    // status turns to "НЕТ СВЯЗИ" and the window still closes cleanly.
    void unpluggedPort()
    {
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Коммуникационный порт СОМ1 недоступен"}};
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        qputenv("COM1", QByteArray("/nonexistent/ttyVAX0"));
        int shown = 0;
        rig.driver = std::make_unique<ModalDriver>([&](QWidget* m) {
            if (m->objectName() != "FormConnect" || m->property("seen").toBool())
                return;
            m->setProperty("seen", true);
            ++shown;
            if (auto* b = m->findChild<QPushButton*>("BitBtn1"))
                b->click();   // synchronous: the refusal comes before "Выход"
            clickChild(m, "BitBtn2");
        });
        rig.createWindow();
        TFormMain& w = *rig.w;
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(1), QString(" Связь с контроллером не установлена"), 10000);
        QCOMPARE(shown, 1);
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Red);
        QVERIFY(!w.polling());
        QVERIFY(!w.menuAction("N23")->isEnabled());
        bool told = false;
        for (const auto& r : MessageService::history())
            told |= r.text == "Коммуникационный порт СОМ1 недоступен";
        QVERIFY(told);

        // The device comes back: "Связь" connects and polls.
        qputenv("COM1", rig.sim.devicePath().toLocal8Bit());
        rig.installDriver();
        w.menuAction("Nconnect")->trigger();
        VAX_WAIT(w.polling() && !w.commandRunning(), QStringLiteral("the start sequence to poll"));
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("Есть связь"), 5000);
        // The cable is pulled.
        rig.sim.stop();
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("НЕТ СВЯЗИ"), 10000);
        QVERIFY(w.close());
        QVERIFY(w.statusThread() == nullptr);
    }

    void failedConnectionDisablesControllerCommands()
    {
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        rig.installDriver();
        rig.createWindow();
        TFormMain& w = *rig.w;
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(1), QString(" Связь с контроллером не установлена"), 20000);
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Red);
        QVERIFY(!w.polling());
        QVERIFY(!w.menuAction("N23")->isEnabled());
        QVERIFY(w.menuAction("N27")->isEnabled());
        // The retry question was asked and declined.
        bool asked = false;
        for (const auto& r : MessageService::history())
            asked |= r.lines.contains("Повторить попытку?");
        QVERIFY(asked);
        // A later "Связь" with the controller answering enables them again
        // (and asks for the flag-description files the folder lacks).
        rig.sim.slave().clearFaults();
        const vaxtest::ExpectBoxes connected(missingFlagFiles());
        w.menuAction("Nconnect")->trigger();
        VAX_WAIT(w.polling() && !w.commandRunning(), QStringLiteral("the start sequence to poll"));
        QVERIFY(w.menuAction("N23")->isEnabled());
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Green);
    }

    // The controller identifies itself but its status cannot be read: the
    // start ends as one without a link (red text, commands disabled, no
    // status thread), not with "установлена" over disabled commands.
    void failedStatusReadEndsStartWithoutLink()
    {
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        rig.sim.setUnreadableRange(1058, 18);   // the status block
        rig.installDriver();
        rig.createWindow();
        TFormMain& w = *rig.w;
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(1), QString(" Связь с контроллером не установлена"), 20000);
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Red);
        QVERIFY(!w.polling());
        QVERIFY(!w.menuAction("N23")->isEnabled());
        QVERIFY(!w.menuAction("N12")->isEnabled());
        QVERIFY(w.menuAction("Nconnect")->isVisible());
        // The identification itself was read.
        QCOMPARE(w.identTexts().serialText, QString("10457"));
        bool asked = false;
        for (const auto& r : MessageService::history())
            asked |= r.text == "Не выполнено чтение данных контроллера 1." && r.lines.contains("Повторить попытку?");
        QVERIFY(asked);

        // The status reads again: "Связь" connects and polls.
        rig.sim.setUnreadableRange(0, 0);
        w.menuAction("Nconnect")->trigger();
        VAX_WAIT(w.polling() && !w.commandRunning(), QStringLiteral("the start sequence to poll"));
        QCOMPARE(w.statusPanel(1), QString(" Связь с контроллером установлена"));
        QCOMPARE(w.statusColour(), TFormMain::StatusColour::Green);
        QVERIFY(w.menuAction("N23")->isEnabled());
    }

    // Polls that bring nothing new (the controller's clock runs on) restyle
    // nothing; a flag that changes restyles its button alone; an edited
    // flag-distribution file is read again.
    void pollRestylesOnlyWhatChanged()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        TFormMain& w = *rig.w;
        int polls = 0;
        connect(&w, &TFormMain::statusUpdated, this, [&polls](int) { ++polls; });
        QTRY_COMPARE_WITH_TIMEOUT(w.statusPanel(2), QString("Есть связь"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(polls >= 1, 5000);
        StyleChanges changes;
        qApp->installEventFilter(&changes);
        const int from = polls;
        QTRY_VERIFY_WITH_TIMEOUT(polls >= from + 3, 10000);
        QCOMPARE(changes.total(), 0);
        QCOMPARE(w.stateButton(1)->text(), QString("Норма"));

        rig.sim.setFlag('A', 0, true);   // AA: class 3 on button 1
        QTRY_COMPARE_WITH_TIMEOUT(w.stateButton(1)->text(), QString("Авария"), 5000);
        QVERIFY(changes.count.value(w.stateButton(1)) > 0);
        QCOMPARE(changes.total(), changes.count.value(w.stateButton(1)));

        // Button 2 now also holds AA, as class 2.
        changes.count.clear();
        const QString dist = w.flagDistributionFile();
        writeCp1251File(dist, "[button1]\r\nNAME = Связь\r\naa = 3\r\nAB = 1\r\n"
                              "[Button2]\r\nname = Уровни\r\nAB = 2\r\nBC = 1\r\nAA = 2\r\n"
                              "[Button3]\r\nname = Режим\r\nCE = 1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.stateButton(2)->text(), QString("Предупреждение"), 5000);
        QCOMPARE(changes.total(), changes.count.value(w.stateButton(2)));
        qApp->removeEventFilter(&changes);
    }
};

QTEST_MAIN(TstConsoleStart)
#include "tst_console_start.moc"
