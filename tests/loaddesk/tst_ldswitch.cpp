// A post moved to another port in the link dialog while it is at work: the
// exchange under way ends and is reported first, and what the operator asked
// for is done once on the new port. The controller stays the same simulated
// one, reached under another port number (an adapter that moved), so that
// what it booked can be counted.
#include "ldrig.h"
#include "testwait.h"
#include "tformconnpar.h"

#include <QLineEdit>
#include <QtTest>

using namespace ldtest;

namespace {

// The post's controller under one more port number the link dialog lists.
constexpr int kPorts[2] = {21, 22};
constexpr int kNewPort = 23;
// Registers of the controller: the status words, the rate, the start and stop.
constexpr int kStatusRegister = 1058;
constexpr int kRateRegister = 1052;
constexpr int kStartStopRegister = 1110;

// The link dialog: post p moves to port `port`, the other values as they are
// (put where the dialog takes them), its reply time-out set anew when
// replySeconds is given.
void movePort(DeskRig& rig, int p, int port, int replySeconds = 0)
{
    const auto before = rig.onAsk;
    rig.onAsk = [&rig, p, port, replySeconds](const MsgRequest& m) {
        if (m.source != QLatin1String("TFormConn_Par"))
            return int(QMessageBox::No);
        ld::TFormConn_Par* d = rig.w->connDialog();
        for (QLineEdit* e : {d->ePause1, d->ePause2})
            e->setText(QStringLiteral("10"));
        for (QLineEdit* e : {d->eTimeNext1, d->eTimeNext2})
            e->setText(QStringLiteral("60"));
        if (replySeconds > 0)
            (p == 1 ? d->eTimeWait1 : d->eTimeWait2)->setText(QString::number(replySeconds));
        (p == 1 ? d->cbPort1 : d->cbPort2)->setCurrentIndex(port - 1);
        d->BitBtn1->click();
        return d->result();
    };
    rig.w->nConfigClick();
    rig.onAsk = before;
}

// A workstation whose post 1 may move to kNewPort, started and idle.
struct SwitchRig : DeskRig {
    // Every test moves post 1 once.
    vaxtest::ExpectBoxes linkDialog {{"TFormConn_Par"}};
    SwitchRig()
    {
        usePorts(kPorts[0], kPorts[1]);
        qputenv(QByteArray("COM") + QByteArray::number(kNewPort), sim(1).devicePath().toLocal8Bit());
    }
    bool startIdle()
    {
        start();
        return vaxtest::waitFor([&] { return logHas(1, QStringLiteral("Степень одоризации прочитана")) && button("btRec", 1)->isEnabled(); },
                                QStringLiteral("post 1 to read its rate"));
    }
    // The controller holds the reply to the status poll it is asked next
    // (until release()): the worker is inside that poll.
    bool holdPoll()
    {
        auto f = sim(1).slave().faults();
        f.statusDelayMs = 600000;
        sim(1).slave().setFaults(f);
        // Every status read the controller gets from now on is held.
        const int n = sim(1).slave().requestCount();
        return vaxtest::waitFor(
            [&] {
                const auto log = sim(1).slave().requestLog();
                for (int i = n; i < log.size(); ++i)
                    if (log[i].function == 3 && log[i].address == kStatusRegister)
                        return true;
                return false;
            },
            QStringLiteral("a status poll held"));
    }
    void release()
    {
        auto f = sim(1).slave().faults();
        f.statusDelayMs = 0;
        sim(1).slave().setFaults(f);
    }
    void slowWrites(int ms)
    {
        auto f = sim(1).slave().faults();
        f.writeReplyDelayMs = ms;
        sim(1).slave().setFaults(f);
    }
    // The controller's requests of function 16 from register `reg`.
    int writesTo(int reg)
    {
        int n = 0;
        for (const sim::SlaveRequest& r : sim(1).slave().requestLog())
            n += r.function == 16 && int(r.address) == reg ? 1 : 0;
        return n;
    }
    int sessionRows()
    {
        QSqlDatabase d = db();
        return ld::tableExists(d, ld::TblSessMain1) ? int(ld::allRows(d, ld::TblSessMain1).size()) : 0;
    }
};

} // namespace

class TstLdSwitch : public QObject {
    Q_OBJECT
private slots:
    void startEntryUnderWay_data();
    void startEntryUnderWay();
    void startEntryNotTaken();
    void endedDuringReconnect();
    void rateWrite_data();
    void rateWrite();
    void rateWrittenTwice_data();
    void rateWrittenTwice();
    void rateWaitingAtPortChange();
    void stopNotTaken();
    void oldWorkerKeepsItsTimeout();
    void wrongPortLeftAtOnce();
};

void TstLdSwitch::startEntryUnderWay_data()
{
    QTest::addColumn<int>("replyTimeoutMs");
    QTest::addColumn<bool>("reported");       // the old worker got the reply in time
    QTest::newRow("reply within the time-out: reported") << 5000 << true;
    QTest::newRow("reply after the time-out: looked for") << 1000 << false;
}

// "Начать сессию", and the port changed while the controller's reply to the
// start entry is 3 s late (it has booked the entry): the controller's tag
// archive holds the plate once, and one session row opens, keyed to it.
// When the old worker got the reply, the new one only reads the entry back;
// when it did not, the new one looks for it and finds it there.
void TstLdSwitch::startEntryUnderWay()
{
    QFETCH(int, replyTimeoutMs);
    QFETCH(bool, reported);
    SwitchRig rig;
    rig.postReplyTimeoutMs[0] = replyTimeoutMs;
    QVERIFY(rig.startIdle());
    rig.slowWrites(3000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("А123ВС77"));
    rig.button("btRec", 1)->click();
    VAX_WAIT(rig.sim(1).tagWrites() == 1, QStringLiteral("the start entry booked"));
    movePort(rig, 1, kNewPort);
    QVERIFY(!rig.button("btStop", 1)->isEnabled());   // nothing goes to a post that changes its port
    rig.slowWrites(0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btStop", 1)->isEnabled(), 5000);
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM%1,   19200 Бод").arg(kNewPort));
    const auto tags = rig.sim(1).tagRecords();
    QCOMPARE(int(tags.size()), 1);
    QCOMPARE(rig.writesTo(ld::kTagEntryRegister), 1);
    // The old worker's write was reported on the old port, or the new one
    // found the entry there; either way it is told written.
    QCOMPARE(rig.logCount(1, QStringLiteral("Госномер записан в архив")), 1);
    QCOMPARE(rig.logHas(1, "Не удалось записать данные в архив тегов"), !reported);
    QCOMPARE(rig.sessionRows(), 1);
    QSqlDatabase db = rig.db();
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].dTimeB, ld::shownDateTime(tags[0].time));
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].gosNumb, QStringLiteral("А123ВС77"));
}

// "Начать сессию" while the worker is inside a status poll, and the port
// changed before the worker took the start entry: the entry never reached the
// controller; the new worker looks for it, does not find it, writes it once.
void TstLdSwitch::startEntryNotTaken()
{
    SwitchRig rig;
    QVERIFY(rig.startIdle());
    QVERIFY(rig.holdPoll());
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("В456ОР77"));
    rig.button("btRec", 1)->click();
    movePort(rig, 1, kNewPort);
    rig.release();
    if (!vaxtest::waitFor([&] { return rig.logHas(1, "Запуск сессии"); }, QStringLiteral("the session to start"), 20000))
        rig.tellPost(1);
    QVERIFY(rig.logHas(1, "Запуск сессии"));
    QCOMPARE(int(rig.sim(1).tagRecords().size()), 1);
    QCOMPARE(rig.sim(1).tagRecords()[0].text, QByteArray("\xC2" "456\xCE\xD0" "77"));
    QCOMPARE(rig.writesTo(ld::kTagEntryRegister), 1);
    QCOMPARE(rig.sessionRows(), 1);
}

// The session ends while the line is down during the run's start: the
// start (3) fails, "Завершить сессию" is pressed (the stop fails on the dead
// line too), then the post moves to a port that works. The stop is asked
// of the new worker, the run (never started) is closed, and the session
// ends with one end entry; "Начать сессию" comes back without a restart.
void TstLdSwitch::endedDuringReconnect()
{
    SwitchRig rig;
    rig.postReplyTimeoutMs[0] = 300;                 // a dead line is told soon
    sim::PostSim& s = rig.sim(1);
    s.setTotalsGrow(false);
    QVERIFY(rig.startWithSession(1, QStringLiteral("Е500ЕЕ")));
    const QString nextPlate = QStringLiteral("Введите госномер и нажмите Начать сессию");
    const vaxtest::ExpectBoxes boxes {vaxtest::MayShow(nextPlate)};
    s.setStartRefused(true);
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось начать одоризацию"), 10000);
    auto f = s.slave().faults();
    f.silent = true;                                 // the line goes down
    s.slave().setFaults(f);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).linkLost, 5000);
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось остановить одоризацию"), 10000);
    QCOMPARE(s.stopWrites(), 0);
    f.silent = false;
    s.slave().setFaults(f);
    s.setStartRefused(false);
    movePort(rig, 1, kNewPort);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"),
                              qPrintable(rig.w->logLines(1).join(QLatin1String(" | "))), 30000);
    QVERIFY(s.stopWrites() >= 1);
    QCOMPARE(s.startWrites(), 0);
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);                   // the start and one end
    QVERIFY(tags[1].text.startsWith(';'));
    QSqlDatabase db = rig.db();
    const auto sessions = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(sessions.size()), 1);
    QCOMPARE(sessions[0].dTimeE, ld::shownDateTime(tags[1].time));
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);
    QVERIFY(!rig.button("btStop", 1)->isEnabled());
}

void TstLdSwitch::rateWrite_data()
{
    QTest::addColumn<int>("how");             // 0: not taken yet, 1: reply in time, 2: reply too late
    QTest::newRow("not taken by the old worker") << 0;
    QTest::newRow("written, reported by the old worker") << 1;
    QTest::newRow("written, its reply too late") << 2;
}

// "Записать" just before a port change: the rate reaches the controller and
// the post says so, showing the rate as the controller has it.
void TstLdSwitch::rateWrite()
{
    QFETCH(int, how);
    SwitchRig rig;
    rig.postReplyTimeoutMs[0] = how == 2 ? 1000 : 5000;
    QVERIFY(rig.startIdle());
    QCOMPARE(rig.edit("eNorma", 1)->text().trimmed(), QStringLiteral("16.000"));
    if (how == 0)
        QVERIFY(rig.holdPoll());
    else
        rig.slowWrites(3000);
    rig.edit("eNorma", 1)->setText(QStringLiteral("18.5"));
    rig.button("btStepOd_Write", 1)->click();
    if (how != 0)
        VAX_WAIT(rig.writesTo(kRateRegister) == 1, QStringLiteral("the rate write under way"));
    movePort(rig, 1, kNewPort);
    rig.release();
    rig.slowWrites(0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации записана"), 20000);
    QCOMPARE(rig.sim(1).rate(), 18.5f);
    QTRY_COMPARE_WITH_TIMEOUT(rig.edit("eNorma", 1)->text().trimmed(), QStringLiteral("18.500"), 5000);
    // Nothing of it is left to go out later.
    QVERIFY(rig.seesController(1));
    QVERIFY(rig.seesController(1));
    QCOMPARE(rig.writesTo(kRateRegister), how == 2 ? 2 : 1);
    QCOMPARE(rig.logCount(1, "Степень одоризации записана"), 1);
}

void TstLdSwitch::rateWrittenTwice_data()
{
    QTest::addColumn<int>("replyTimeoutMs");
    QTest::newRow("the first reported by the old worker") << 5000;
    QTest::newRow("the first's reply too late") << 1000;
}

// "Записать" with 20, and with 30 while the first write is under way, then
// a new port: the controller ends with 30, shown as it has it, and the log
// says the rate was written.
void TstLdSwitch::rateWrittenTwice()
{
    QFETCH(int, replyTimeoutMs);
    SwitchRig rig;
    rig.postReplyTimeoutMs[0] = replyTimeoutMs;
    QVERIFY(rig.startIdle());
    rig.slowWrites(3000);
    rig.edit("eNorma", 1)->setText(QStringLiteral("20"));
    rig.button("btStepOd_Write", 1)->click();
    VAX_WAIT(rig.writesTo(kRateRegister) == 1, QStringLiteral("the first rate write under way"));
    rig.edit("eNorma", 1)->setText(QStringLiteral("30"));
    rig.button("btStepOd_Write", 1)->click();
    movePort(rig, 1, kNewPort);
    rig.slowWrites(0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim(1).rate() == 30.0f, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.edit("eNorma", 1)->text().trimmed(), QStringLiteral("30.000"), 10000);
    QVERIFY(rig.logHas(1, "Степень одоризации записана"));
}

// "Записать" with 20: written, but the controller refuses everything from
// then on, so its read-back is repeated; "Записать" with 30 waits for it; the
// port changes. On the new port 30 is written once (what waited for the old
// worker goes with it; the rate write asks the new one for its value).
void TstLdSwitch::rateWaitingAtPortChange()
{
    SwitchRig rig;
    rig.postReplyTimeoutMs[0] = 1000;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startIdle());
    s.slave().setRequestObserver([&s](const sim::SlaveRequest& r) {
        if (r.function == 16 && r.address == kRateRegister) {
            auto f = s.slave().faults();
            f.forcedException = 4;               // every request after the write
            s.slave().setFaults(f);
        }
    });
    rig.edit("eNorma", 1)->setText(QStringLiteral("20"));
    rig.button("btStepOd_Write", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Не удалось прочитать степень одоризации"), 10000);
    s.slave().setRequestObserver({});
    QCOMPARE(s.rate(), 20.0f);
    rig.edit("eNorma", 1)->setText(QStringLiteral("30"));
    rig.button("btStepOd_Write", 1)->click();
    QVERIFY(rig.seesController(1));           // the read-back still fails; 30 waits
    QCOMPARE(rig.writesTo(kRateRegister), 1);
    s.slave().clearFaults();
    movePort(rig, 1, kNewPort);
    QTRY_VERIFY_WITH_TIMEOUT(s.rate() == 30.0f, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.edit("eNorma", 1)->text().trimmed(), QStringLiteral("30.000"), 10000);
    QVERIFY(rig.seesController(1));
    QVERIFY(rig.seesController(1));
    QCOMPARE(rig.writesTo(kRateRegister), 2);
}

// The reply time-out lowered from 8 s to 1 s together with the port, while
// the controller's reply to the start entry comes 6 s late: the old worker
// waits for it as its own link says, reports the entry written, and the
// new worker only reads it back.
void TstLdSwitch::oldWorkerKeepsItsTimeout()
{
    SwitchRig rig;
    rig.writeSettings({{QStringLiteral("Left"), QStringLiteral("ReplyTimeout_sec"), QStringLiteral("8")}});
    rig.replyTimeoutMs = 0;                    // the settings' own
    rig.postReplyTimeoutMs[1] = 1000;
    QVERIFY(rig.startIdle());
    rig.slowWrites(6000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("Т900ТТ77"));
    rig.button("btRec", 1)->click();
    VAX_WAIT(rig.sim(1).tagWrites() == 1, QStringLiteral("the start entry booked"));
    movePort(rig, 1, kNewPort, 1);
    rig.slowWrites(0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 30000);
    QVERIFY(rig.logHas(1, "Госномер записан в архив"));
    QVERIFY(!rig.logHas(1, "Не удалось произвести идентификацию контроллера"));
    QCOMPARE(rig.writesTo(ld::kTagEntryRegister), 1);
    QCOMPARE(int(rig.sim(1).tagRecords().size()), 1);
    QCOMPARE(rig.sessionRows(), 1);
}

// Post 1 looks for its controller on a port where none answers (a reply
// time-out of a minute); moved to the controller's port, it connects there
// at once: a worker that only reads holds nothing to wait for.
void TstLdSwitch::wrongPortLeftAtOnce()
{
    SwitchRig rig;
    rig.writeSettings({{QStringLiteral("Left"), QStringLiteral("ReplyTimeout_sec"), QStringLiteral("60")}});
    rig.replyTimeoutMs = 0;
    rig.postReplyTimeoutMs[1] = 1000;
    auto f = rig.sim(1).slave().faults();
    f.silent = true;                           // nothing answers on the first port
    rig.sim(1).slave().setFaults(f);
    rig.start();
    VAX_WAIT(rig.logHas(1, "Идентификация контроллера") && rig.sim(1).slave().requestCount() > 0,
             QStringLiteral("post 1 asking for its controller"));
    f.silent = false;
    rig.sim(1).slave().setFaults(f);
    movePort(rig, 1, kNewPort);
    // Well within the old attempt's minute.
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Идентификация контроллера произведена"), 20000);
    QCOMPARE(rig.w->statusPanelText(0), QStringLiteral(" COM%1,   19200 Бод").arg(kNewPort));
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 10000);
}

// "Завершить сессию" while the controller odorizes, and the port changed
// before the worker took the stop: the new worker stops the run, and the
// session ends without waiting for the controller to end the run itself.
void TstLdSwitch::stopNotTaken()
{
    SwitchRig rig;
    sim::PostSim& s = rig.sim(1);
    QVERIFY(rig.startWithSession(1, QStringLiteral("К700КК")));
    const vaxtest::ExpectBoxes boxes {vaxtest::MayShow(QStringLiteral("Введите госномер и нажмите Начать сессию"))};
    s.setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.running() && rig.w->post(1).runSeen, 10000);
    QVERIFY(rig.holdPoll());
    rig.button("btStop", 1)->click();
    movePort(rig, 1, kNewPort);
    rig.release();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"),
                              qPrintable(rig.w->logLines(1).join(QLatin1String(" | "))), 20000);
    QCOMPARE(rig.writesTo(kStartStopRegister), 2);   // the start, and the one stop
    QCOMPARE(s.stopWrites(), 1);
    QVERIFY(!s.running());
    QSqlDatabase db = rig.db();
    const auto runs = ld::allRows(db, ld::TblSession1);
    QCOMPARE(int(runs.size()), 1);
    QVERIFY(runs[0].dTimeE.isValid());
    QCOMPARE(int(s.tagRecords().size()), 2);
}

QTEST_MAIN(TstLdSwitch)
#include "tst_ldswitch.moc"
