// The service console's controller without any window: a recording stand-in
// for the window shows and answers, the simulated controller answers the
// link. Runs under a QCoreApplication, so nothing here may need a widget.
#include "comport.h"
#include "console.h"
#include "locthread.h"
#include "modbusbox.h"
#include "svclink.h"
#include "clockcheck.h"
#include "testwait.h"
#include "vaxsim.h"

#include "cp1251.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace svc;

namespace {

struct FakeUi : ConsoleUi {
    QStringList calls;                 // what the controller did, in order
    QString panels[4];
    StatusColour colour = StatusColour::Default;
    bool menusShown = false, menusIdentified = false;
    QString mode;
    bool modeShown = false, clockWarning = false, buttonsShown = false;
    QStringList buttonNames;
    QMap<int, int> classes;
    int busy = 0;
    bool connectOk = true;
    bool clockYes = true;
    int clockAsked = 0;
    QString clockControllerText;
    QStringList messages;              // "kind|line1|line2"
    bool retryYes = false;
    // Questions of the message dialog kept unanswered (answered later by the
    // test), and the number of each kept.
    bool keepQuestions = false;
    QList<quint64> kept;

    void setStatusPanel(int p, const QString& t, bool) override { panels[p] = t; }
    void setStatusColour(StatusColour c) override { colour = c; }
    void hideMenus() override
    {
        calls << "hideMenus";
        menusShown = false;
    }
    void showMenus(bool identified) override
    {
        calls << QString("showMenus(%1)").arg(identified);
        menusShown = true;
        menusIdentified = identified;
    }
    void setModeText(const QString& t, const QString&, const QString&) override { mode = t; }
    void setModeShown(bool s) override { modeShown = s; }
    void setClockWarning(bool s) override { clockWarning = s; }
    void makeStateButtons(const QStringList& names) override
    {
        buttonNames = names;
        buttonsShown = true;
    }
    void clearStateButtons() override { buttonNames.clear(); }
    void setStateButtonClass(int b, int c) override { classes[b] = c; }
    void setStateButtonsShown(bool s) override { buttonsShown = s; }
    void setBusyCursor(bool b) override { busy += b ? 1 : -1; }
    void appendLog(const QString&) override {}

    // Answers the controller's questions as a window would, each when it
    // comes.
    void attach(ConsoleController& c)
    {
        QObject::connect(&c, &ConsoleController::connectionAsked, &c, [this, &c](quint64 id) {
            calls << "connect";
            bool ok = false;
            if (connectOk) {
                ConsoleController::ConnectionTargets t = c.connectionTargets();
                if (t.port) {   // as the dialog does: the old port goes first
                    t.link->handle = nullptr;
                    CloseComPort(t.port);
                    t.port = nullptr;
                }
                t.settings.setSlaveAddress(1);
                ok = OpenLinkPort(t.settings, t.link, t.port);
            }
            c.answerConnection(id, ok);
        });
        QObject::connect(&c, &ConsoleController::clockCorrectionAsked, &c,
                         [this, &c](quint64 id, const QString& ctl, const QString&) {
                             ++clockAsked;
                             clockControllerText = ctl;
                             c.answerClockCorrection(id, clockYes);
                         });
        QObject::connect(&c, &ConsoleController::importAsked, &c, [this, &c](quint64 id, int, const QString& t) {
            calls << "import " + t.trimmed();
            c.answerImport(id, QString());
        });
        QObject::connect(&c, &ConsoleController::questionAsked, &c,
                         [this, &c](quint64 id, int kind, const QString& a, const QString& b) {
                             messages << QString("%1|%2|%3").arg(kind).arg(a, b);
                             if (keepQuestions)
                                 kept << id;
                             else
                                 c.answerQuestion(id, kind == 7 && retryYes);
                         });
    }
};

void writeCp1251(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(toCp1251(text));
}

struct Rig {
    QTemporaryDir dir;
    sim::ComplexSim sim;
    FakeUi ui;
    std::unique_ptr<ConsoleController> c;

    bool up(bool flagFiles = true)
    {
        if (!dir.isValid() || !sim.start())
            return false;
        qputenv("COM1", sim.devicePath().toLocal8Bit());
        const QString ini = dir.path() + "/INI/";
        QDir().mkpath(ini);
        if (flagFiles) {
            const QString tail = " ! 10457 ! VAXO-K22 ! 5.1 ! [2024_01_01_00_00_00].ini";
            writeCp1251(ini + "Локаторы признаков" + tail, "[Локаторы признаков]\r\nAA = Нет связи\r\n");
            writeCp1251(ini + "Локаторы параметров" + tail, "[Локаторы параметров]\r\nNORM = Норма\r\n");
            writeCp1251(ini + "Распределение признаков" + tail,
                        "[Button1]\r\nname = Связь\r\nAA = 3\r\n[Button2]\r\nname = Уровни\r\nAB = 2\r\n"
                        "[Button3]\r\nname=\r\n");
        }
        c = std::make_unique<ConsoleController>(dir.path() + "/", ui);
        ui.attach(*c);
        return true;
    }
    // The controller stops answering; the console waits a second for a reply.
    void fallSilent()
    {
        sim::SlaveFaults f;
        f.silent = true;
        sim.slave().setFaults(f);
        c->connectSettings().setReplyTimeoutS(1);
    }
    ~Rig()
    {
        c.reset();
        sim.stop();
    }
};

} // namespace

class TstConsoleController : public QObject {
    Q_OBJECT
private slots:
    // The start sequence hides the menus at once and asks for the connection;
    // once connected, the settling pause is no sleep, so no request has been
    // sent yet. From the event loop it then identifies, builds the buttons,
    // shows the menus and starts the status poll, whose messages drive the
    // display.
    void startSequenceWithoutWindow()
    {
        Rig rig;
        QVERIFY(rig.up());
        rig.sim.setFlag('A', 0, true);   // AA: class 3 on button 1
        rig.c->startSequence();
        QCOMPARE(rig.ui.calls, QStringList({"hideMenus"}));
        QVERIFY(rig.c->startRunning());
        VAX_WAIT(rig.ui.calls.contains("connect"), QStringLiteral("the connection to be asked"));
        QCOMPARE(rig.ui.calls.mid(0, 2), QStringList({"hideMenus", "connect"}));
        QVERIFY(rig.c->startRunning());
        QCOMPARE(rig.sim.slave().requestCount(), 0);
        VAX_WAIT(rig.c->polling(), QStringLiteral("the start sequence to end polling"));
        QVERIFY(!rig.c->startRunning());
        QCOMPARE(rig.ui.calls.last(), QString("showMenus(1)"));
        QVERIFY(rig.c->identified());
        QCOMPARE(rig.c->tableSuffix(), QString("10457 ! VAXO-K22"));
        QCOMPARE(rig.ui.colour, StatusColour::Green);
        QCOMPARE(rig.ui.panels[1], QString(" Связь с контроллером установлена"));
        QCOMPARE(rig.ui.buttonNames, QStringList({"Связь", "Уровни"}));
        QCOMPARE(rig.c->stateButtonCount(), 2);
        QCOMPARE(rig.ui.classes.value(1), 3);
        QCOMPARE(rig.ui.classes.value(2), 0);
        QVERIFY(rig.ui.modeShown);
        QCOMPARE(rig.ui.mode, QString("Работа АВТОМАТ"));
        QCOMPARE(rig.ui.busy, 0);
        QCOMPARE(rig.ui.clockAsked, 0);

        // The poll: the display follows the controller.
        QTRY_COMPARE_WITH_TIMEOUT(rig.ui.panels[2], QString("Есть связь"), 5000);
        rig.sim.setFlag('A', 0, false);
        rig.sim.setFlag('A', 1, true);   // AB: class 2 on button 2
        rig.sim.setOperatingMode(sim::ComplexSim::Mode::Drip);
        QTRY_COMPARE_WITH_TIMEOUT(rig.ui.classes.value(2), 2, 5000);
        QCOMPARE(rig.ui.classes.value(1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.ui.mode, QString("КАПЕЛЬНИЦА"), 5000);

        // A second start stops the poll and starts it again; close frees
        // everything once.
        TmyThread* thread = rig.c->statusThread();
        rig.c->startSequence();
        QVERIFY(!rig.c->polling());
        VAX_WAIT(rig.c->polling(), QStringLiteral("the second start sequence to end polling"));
        QCOMPARE(rig.ui.calls.count("showMenus(1)"), qsizetype(2));
        QCOMPARE(rig.c->statusThread(), thread);   // one thread owns the link all along
        rig.c->close();
        QVERIFY(rig.c->statusThread() == nullptr);
        QVERIFY(rig.c->link() == nullptr);
        QVERIFY(QFile::exists(rig.dir.path() + "/INI/connect.ini"));
        QVERIFY(QFile::exists(rig.dir.path() + "/INI/rd_arh.ini"));
    }

    // Closed during the settling pause: the rest of the sequence never runs.
    void closeDuringThePause()
    {
        Rig rig;
        QVERIFY(rig.up());
        rig.c->startSequence();
        VAX_WAIT(rig.ui.calls.contains("connect"), QStringLiteral("the connection to be asked"));
        QVERIFY(rig.c->startRunning());
        rig.c->close();
        QVERIFY(!rig.c->startRunning());
        QTest::qWait(2 * ConsoleController::kSettleMs);
        QCOMPARE(rig.sim.slave().requestCount(), 0);
        QVERIFY(rig.c->statusThread() == nullptr);
        QVERIFY(!rig.ui.menusShown);
    }

    // A controller that does not answer: the retry question comes through the
    // window's message(), "Нет" ends the start in red without a thread.
    void silentControllerEndsTheStart()
    {
        Rig rig;
        QVERIFY(rig.up());
        rig.fallSilent();
        rig.c->startSequence();
        QTRY_VERIFY_WITH_TIMEOUT(rig.ui.menusShown, 20000);
        QVERIFY(!rig.ui.menusIdentified);
        QCOMPARE(rig.ui.colour, StatusColour::Red);
        QCOMPARE(rig.ui.panels[1], QString(" Связь с контроллером не установлена"));
        QVERIFY(!rig.c->polling());
        QCOMPARE(rig.ui.messages.value(0), QString("7|Не выполнено чтение данных контроллера 1.|"));
        QCOMPARE(rig.ui.busy, 0);
    }

    // The clock 2 minutes behind: the correction is asked with the
    // controller's time; "Да" writes the PC time and hides the warning.
    void clockCorrection()
    {
        Rig rig;
        QVERIFY(rig.up());
        rig.sim.setClockOffset(-120);
        rig.ui.clockWarning = true;
        rig.c->startSequence();
        VAX_WAIT(rig.c->polling(), QStringLiteral("the start sequence to end polling"));
        QCOMPARE(rig.ui.clockAsked, 1);
        QVERIFY(!rig.ui.clockWarning);
        QVERIFY(std::abs(rig.sim.clockOffset()) <= 2);
        QCOMPARE(rig.ui.clockControllerText.size(), QString("dd.mm.yyyy hh:mm:ss").size());
    }

    // A failed status read says nothing of the controller's clock: the clock
    // warning stays as the last good read left it, whichever way that was
    // (the status words in hand only grow older).
    void failedPollLeavesClockWarning()
    {
        for (const bool shown : {false, true}) {
            Rig rig;
            QVERIFY(rig.up());
            rig.c->connectSettings().setReplyTimeoutS(1);
            rig.c->startSequence();
            VAX_WAIT(rig.c->polling(), QStringLiteral("the start sequence to end polling"));
            QTRY_COMPARE_WITH_TIMEOUT(rig.ui.panels[2], QString("Есть связь"), 20000);
            QVERIFY(!rig.ui.clockWarning);
            sim::SlaveFaults f;
            f.silent = true;
            rig.sim.slave().setFaults(f);
            rig.ui.clockWarning = shown;
            QTRY_COMPARE_WITH_TIMEOUT(rig.ui.panels[2], QString("НЕТ СВЯЗИ"), 30000);
            QCOMPARE(rig.ui.clockWarning, shown);
        }
    }

    // The retry question of a failed read waits for its answer on the status
    // thread, not on the controller's thread: unanswered, the controller's
    // event loop goes on (its timers fire, the status bar gets the read's
    // texts, no other exchange is made) and the start sequence stays where it
    // is; answered "Да" later, the read is made again and the start goes on.
    void questionAnsweredLater()
    {
        Rig rig;
        QVERIFY(rig.up());
        rig.fallSilent();
        rig.ui.keepQuestions = true;
        rig.c->startSequence();
        VAX_WAIT(rig.ui.kept.size() == 1, QStringLiteral("the retry question of the identification read"));
        QCOMPARE(rig.ui.messages.value(0), QString("7|Не выполнено чтение данных контроллера 1.|"));
        QVERIFY(!rig.ui.panels[2].isEmpty());   // the link's error text, before the question
        const int requests = rig.sim.slave().requestCount();
        int ticks = 0;
        QTimer live;
        QObject::connect(&live, &QTimer::timeout, [&] { ++ticks; });
        live.start(10);
        VAX_WAIT(ticks >= 20, QStringLiteral("the controller's event loop to run on while the question waits"));
        QVERIFY(rig.c->startRunning());
        QVERIFY(!rig.ui.menusShown);
        QCOMPARE(rig.sim.slave().requestCount(), requests);
        rig.sim.slave().clearFaults();
        rig.ui.keepQuestions = false;
        rig.c->answerQuestion(rig.ui.kept.takeFirst(), true);
        VAX_WAIT(rig.c->polling(), QStringLiteral("the start sequence to go on after \"Да\" and end polling"));
        QVERIFY(rig.c->identified());
        QCOMPARE(rig.ui.colour, StatusColour::Green);
        QCOMPARE(rig.ui.messages.size(), qsizetype(1));
    }

    // A status thread that has been stopped and joined leaves its link as it
    // found it: the abort that ended it (between two polls, or cutting a
    // read of a silent controller short) is gone, and a new status thread on
    // the same link polls the controller.
    void stoppedThreadLeavesTheLinkUsable_data()
    {
        QTest::addColumn<bool>("insideARead");
        QTest::newRow("between polls") << false;
        QTest::newRow("inside a read") << true;
    }
    void stoppedThreadLeavesTheLinkUsable()
    {
        QFETCH(bool, insideARead);
        sim::ComplexSim sim;
        QVERIFY(sim.start());
        modbusbox link(ConsoleLinkOptions());
        link.handle = OpenComDevice(sim.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        QVERIFY(link.handle);
        link.baud = 19200;
        link.retries = 1;
        link.byteTimeout = 200;
        link.replyTimeout = insideARead ? 60000 : 2000;
        // Status messages with a successful read, per thread.
        int read[2] = {0, 0};
        auto polls = [&read](TmyThread& t, int i) {
            QObject::connect(&t, &TmyThread::statusMessage, &t, [&read, i](int wparam, quint64) { read[i] += wparam == 0; });
            t.start();
            t.startPolling();
            return vaxtest::waitFor([&read, i] { return read[i] >= 1; }, QStringLiteral("a successful status read"));
        };
        {
            TmyThread first(&link);
            QVERIFY(polls(first, 0));
            if (insideARead) {
                sim::SlaveFaults f;
                f.silent = true;
                sim.slave().setFaults(f);
                const int n = sim.slave().requestCount();
                QVERIFY(sim.slave().waitForRequests(n + 1, vaxtest::kHangMs));
            }
            first.stopAndJoin();
            QCOMPARE(link.abortFlag.load(), false);
        }
        sim.slave().clearFaults();
        QCOMPARE(link.abortFlag.load(), false);
        TmyThread second(&link);
        QVERIFY(polls(second, 1));
        QCOMPARE(second.statusBuffer()[0], sim.statusWord(0));
        second.stopAndJoin();
        CloseComPort(link.handle);
        sim.stop();
    }

    // A job that stops and joins its own thread goes on with the abort
    // raised (its next exchange would end at once); when the thread has ended
    // the flag is down again, without any join by the owner.
    void stopAndJoinFromItsOwnThreadLowersTheAbort()
    {
        modbusbox link(ConsoleLinkOptions());
        TmyThread thread(&link);
        std::atomic<bool> raisedInTheJob{false};
        std::atomic<bool> jobEnded{false};
        QVERIFY(thread.queue([&] {
            thread.stopAndJoin();
            raisedInTheJob = link.abortFlag.load();
            jobEnded = true;
        }));
        thread.start();
        QVERIFY(thread.wait(vaxtest::kHangMs));   // QThread's join: lowers nothing itself
        QVERIFY(jobEnded.load());
        QVERIFY(raisedInTheJob.load());
        QCOMPARE(link.abortFlag.load(), false);
        QVERIFY(thread.stopRequested());
    }
};

QTEST_GUILESS_MAIN(TstConsoleController)
#include "tst_console_controller.moc"
