// Momentary data: the contract day, the texts of the values and sums, and the
// window against the simulated controller (counters that rise, the sums of
// the contract day from the hourly table, a failing block, roll-over to the
// next contract day with an injected clock).
#include "arhcommands.h"
#include "arhtables.h"
#include "consolefixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include "locthread.h"
#include "momdata.h"
#include "tformmomdata.h"
#include "utctime.h"

#include <cstring>

using namespace svc;

namespace {

QDateTime local(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

void putF32(QByteArray& b, int element, float f)
{
    std::memcpy(b.data() + 4 * element, &f, 4);
}

void putU32(QByteArray& b, int element, uint32_t v)
{
    std::memcpy(b.data() + 4 * element, &v, 4);
}

// The test's clock for the momentary data, moved by hand: the PC clock of the
// window's console once attached.
struct Clock {
    QDateTime now;
    explicit Clock(const QDateTime& t) : now(t) {}
    void attach(ConsoleController& console)
    {
        console.clock().setSource([this] { return now; });
    }
};

struct MomRig : ConsoleRig {
    int windows = 0;
    QElapsedTimer opened;
    QList<ContractDay> days;
    std::function<void(TFormMomData*)> onWindow;   // called once per window, then every 10 ms
    std::function<bool(TFormMomData*)> closeWhen = [](TFormMomData*) { return true; };

    bool up(const std::function<void()>& setUp = {})
    {
        if (!startSim())
            return false;
        sim.setCountersRunning(false);
        // A short hourly archive: the top-up before each window reads it all.
        sim.configureRing(sim::Archive::Hourly, 12, 11);
        writeFlagFiles();
        if (setUp)
            setUp();
        driver = std::make_unique<ModalDriver>([this](QWidget* m) {
            handleModal(m);
            auto* f = qobject_cast<TFormMomData*>(m);
            if (!f)
                return;
            if (!f->property("seen").toBool()) {
                f->setProperty("seen", true);
                ++windows;
                opened.start();
                if (onWindow)
                    onWindow(f);
            }
            // A window that waits in vain closes after 20 s, and the test fails.
            if (closeWhen(f) || opened.elapsed() > 20000)
                QMetaObject::invokeMethod(f, [f] { f->BitBtn2Click(); }, Qt::QueuedConnection);
        });
        if (!startConnected())
            return false;
        return vaxtest::waitFor([this] { return w->statusPanel(2) == "Есть связь"; },
                                QStringLiteral("the first status read (\"Есть связь\")"));
    }
    QString text(TFormMomData* f, const char* name) { return f->value(name)->text(); }
};

} // namespace

class TstMomData : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        MessageService::clearHistory();
    }

    void contractPeriod_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QDateTime>("start");
        QTest::newRow("9, 08:30 on the 10th") << local(2024, 3, 10, 8, 30) << 9 << local(2024, 3, 9, 9);
        QTest::newRow("9, 09:00 on the 10th") << local(2024, 3, 10, 9) << 9 << local(2024, 3, 10, 9);
        QTest::newRow("0, 00:00") << local(2024, 3, 1, 0) << 0 << local(2024, 3, 1, 0);
        QTest::newRow("23, 22:59:59 on 1 Jan") << local(2024, 1, 1, 22, 59, 59) << 23 << local(2023, 12, 31, 23);
        QTest::newRow("23, 23:00 on 31 Dec") << local(2024, 12, 31, 23) << 23 << local(2024, 12, 31, 23);
        QTest::newRow("9, 1 March of a leap year") << local(2024, 3, 1, 2) << 9 << local(2024, 2, 29, 9);
    }
    void contractPeriod()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, hour);
        QFETCH(QDateTime, start);
        const ContractDay d = ContractPeriod(now, hour);
        QCOMPARE(d.start, start);
        QCOMPARE(d.end, start.addDays(1));
        QVERIFY(d.start <= now && now < d.end);
    }

    void texts()
    {
        QByteArray b(152, '\0');
        for (int e = 0; e < 38; ++e)
            putF32(b, e, 0);
        putF32(b, 2, 100.0f);     // gas since the start of the hour
        putF32(b, 8, 1.5f);       // odorant since the start of the hour
        putF32(b, 22, -3.7f);
        putF32(b, 23, 12.9f);
        putF32(b, 31, 18.24f);
        putU32(b, 32, 0x5);       // flags A: bits 0 and 2
        putU32(b, 29, 0x2000000); // flags B: bit 25
        putU32(b, 35, utc(2024, 1, 15, 7, 5));
        const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
        // An empty table: the sums are the current hour's.
        MomentaryShown m = MomentaryTexts(p, MakeContractSums(0, 0, 0), true);
        QCOMPARE(m.p[32], QString("A_C") + QString(23, u'_'));
        QCOMPARE(m.p[29], QString(25, u'_') + "Z");
        QCOMPARE(m.p[22], QString("-3"));
        QCOMPARE(m.p[23], QString("12"));
        QCOMPARE(m.p[31], QString("18.2"));
        QCOMPARE(m.p[35], QString("15.01.2024  07:05:00"));
        QCOMPARE(m.vContr, QString("100.00"));
        QCOMPARE(m.mContr, QString("1.50"));
        QCOMPARE(m.cContr, QString("15.00"));
        // Sums of the day so far are added.
        m = MomentaryTexts(p, MakeContractSums(900, 13.5, 0), false);
        QCOMPARE(m.vContr, QString("1000.00"));
        QCOMPARE(m.mContr, QString("15.00"));
        QCOMPARE(m.cContr, QString("15.00"));
        QCOMPARE(m.p[30], QString());   // without WorkLevelShown
        // No gas: the ratio is 0.
        putF32(b, 2, 0);
        m = MomentaryTexts(p, MakeContractSums(0, 2, 0), true);
        QCOMPARE(m.cContr, QString("0.00"));
        QCOMPARE(CounterText(3, 2), QString("  Запросов =  3.    Ответов =  2."));
        // Not a number never crashes.
        putU32(b, 22, 0x7FC00000u);
        putU32(b, 31, 0x7F800000u);
        m = MomentaryTexts(p, MakeContractSums(0, 0, 0), true);
        QVERIFY(!m.p[22].isEmpty());
        QVERIFY(!m.p[31].isEmpty());
    }

    // The momentary poller reads both blocks at each tick, on the console's
    // status thread: each read is a request, each one that succeeds an
    // answer, and the values read go to the window as they lie in the
    // controller's data image. A console that has closed reads nothing.
    void momentaryReadsCounted()
    {
        ScopedResponder resp([](const MsgRequest&) { return int(QMessageBox::Yes); });
        MomRig rig;
        QVERIFY(rig.up());
        MessageService::clearHistory();
        PollHold hold = rig.w->console().holdPolling();   // no status read in between
        MomentaryPoller poller(rig.w->console(), QDateTime());
        QByteArray shown9, shown15;
        int ticks = 0, requests = 0, answers = 0;
        connect(&poller, &MomentaryPoller::block9Read, this, [&](const QByteArray& b) { shown9 = b; });
        connect(&poller, &MomentaryPoller::block15Read, this, [&](const QByteArray& b) { shown15 = b; });
        connect(&poller, &MomentaryPoller::ticked, this, [&](bool) {
            ++ticks;
            requests = poller.requests();
            answers = poller.answers();
        });
        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        poller.start();
        VAX_WAIT(ticks == 1, QStringLiteral("the first tick"));
        QCOMPARE(requests, 2);
        QCOMPARE(answers, 0);
        QVERIFY(shown9.isEmpty() && shown15.isEmpty());
        QVERIFY(MessageService::history().empty());
        rig.sim.slave().clearFaults();
        VAX_WAIT(ticks == 2, QStringLiteral("the second tick"));
        QCOMPARE(requests, 4);
        QCOMPARE(answers, 2);
        QCOMPARE(shown9, rig.w->console().blocks().image().block(BlockMomentary));
        QCOMPARE(shown15, rig.w->console().blocks().image().block(BlockExtra));
        QCOMPARE(GetF32LE(reinterpret_cast<const uint8_t*>(shown9.constData()) + 4 * 3), rig.sim.momentary(3));
        poller.togglePolling();   // "Остановить опрос"
        VAX_WAIT(!poller.inTick(), QStringLiteral("the tick under way to end"));
        const int asked = poller.requests();
        rig.w->console().close();
        rig.sim.slave().clearRequestLog();
        poller.togglePolling();
        poller.tick();
        QVERIFY(!poller.inTick());
        QCOMPARE(poller.requests(), asked);
        QCOMPARE(rig.sim.slave().requestCount(), 0);
    }

    // The window polls once a second: the counters of the controller rise on
    // screen, requests and answers are counted, the status display stands
    // still meanwhile and goes on afterwards.
    void countersRise()
    {
        ScopedResponder resp(answerNo());
        MomRig rig;
        QVERIFY(rig.up());
        rig.sim.setCountersRunning(true);
        QStringList seen;
        int requests = 0;
        bool pollHeld = false;
        QString counters;
        rig.closeWhen = [&](TFormMomData* f) {
            const QString v = rig.text(f, "p3");
            if (v != " " && (seen.isEmpty() || seen.last() != v))
                seen << v;
            requests = f->poller()->requests();
            pollHeld = pollHeld || !rig.pollFree();
            if (rig.w->statusPanel(1).startsWith("  Запросов =  "))
                counters = rig.w->statusPanel(1);
            if (seen.size() == 2)
                vaxtest::savePicture(f->grab(), "momentary-data.png");
            return seen.size() >= 3;
        };
        QAction* a = rig.w->menuAction("N5");
        QVERIFY(a->isEnabled());
        a->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(rig.windows, 1);
        QCOMPARE(seen.size(), qsizetype(3));
        QVERIFY(seen[0].toDouble() < seen[1].toDouble() && seen[1].toDouble() < seen[2].toDouble());
        QVERIFY(requests >= 3);
        QVERIFY(pollHeld);
        QVERIFY(!counters.isEmpty());               // shown while the window polls
        // Every read of a tick is one request and, the link being good, one
        // answer.
        const QRegularExpressionMatch cm =
            QRegularExpression("^  Запросов =  (\\d+)\\.    Ответов =  (\\d+)\\.$").match(counters);
        QVERIFY2(cm.hasMatch(), qPrintable(counters));
        QCOMPARE(cm.captured(1), cm.captured(2));
        QCOMPARE(rig.w->statusPanel(1), QString());  // and gone with it
        QVERIFY(rig.pollFree());
        int polls = statusPolls(rig.sim);
        QTRY_VERIFY_WITH_TIMEOUT(statusPolls(rig.sim) > polls, 3000);
    }

    // The sums of the contract day come from the hourly table, topped up
    // first: hours from the contract hour on, a damaged record left out and
    // told; the current hour's counter added.
    void contractDaySums()
    {
        ScopedResponder resp(answerNo());
        Clock clock(local(2024, 3, 5, 14, 20));
        MomRig rig;
        QVERIFY(rig.up([&] {
            // Hours 03.03 00:00 .. 05.03 14:00: gas 10 + i, odorant 0.25 each.
            QVector<QByteArray> recs;
            rig.sim.configureRing(sim::Archive::Hourly, 63, 62, utc(2024, 3, 5, 14), 100);
            for (int i = 0; i < 63; ++i)
                rig.sim.setRecord(sim::Archive::Hourly, i,
                                  sim::makeHourRecord(utc(2024, 3, 3, 0) + uint32_t(i) * 3600, 10.0f + float(i), 0.25f));
            // 05.03 11:00 damaged.
            QCOMPARE(rig.sim.damageRecord(sim::Archive::Hourly, 3), 59);
            rig.sim.setMomentary(2, 40.0f);
            rig.sim.setMomentary(8, 0.5f);
        }));
        clock.attach(rig.w->console());
        rig.w->setContractHour(9);
        QString v, m, c, leftOut;
        rig.closeWhen = [&](TFormMomData* f) {
            v = rig.text(f, "Vcontr");
            m = rig.text(f, "Mcontr");
            c = rig.text(f, "Ccontr");
            leftOut = f->findChild<QLabel*>("LabCrc")->text();
            return v != " ";
        };
        rig.w->menuAction("N5")->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(rig.windows, 1);
        // Rows 05.03 09:00 .. 14:00 (i = 57 .. 62) but 11:00 (i = 59).
        double gas = 40, odor = 0.5;
        for (int i = 57; i <= 62; ++i)
            if (i != 59) {
                gas += 10 + i;
                odor += 0.25;
            }
        QCOMPARE(v, QString::number(gas, 'f', 2));
        QCOMPARE(m, QString::number(odor, 'f', 2));
        QCOMPARE(c, QString::number(double(float(odor) / float(gas)) * 1000, 'f', 2));
        QVERIFY(leftOut.endsWith(": 1"));
        const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
        QCOMPARE(rig.w->findChild<ArchiveCommands*>()->database()->rowCount(table), 63);
    }

    // Every failed read shows "НЕТ СВЯЗИ" and the polling goes on: one block
    // failing as well as both.
    void failingBlockKeepsPolling_data()
    {
        QTest::addColumn<bool>("bothFail");
        QTest::newRow("block 15 only") << false;
        QTest::newRow("blocks 9 and 15") << true;
    }
    void failingBlockKeepsPolling()
    {
        QFETCH(bool, bothFail);
        ScopedResponder resp(answerNo());
        MomRig rig;
        QVERIFY(rig.up());
        int mark = -1;
        bool sawNoLink = false, recovered = false, pollingKept = false;
        auto fault = [&](bool on) {
            if (bothFail) {
                sim::SlaveFaults fl;
                fl.forcedException = on ? 4 : 0;   // every read refused at once
                rig.sim.slave().setFaults(fl);
            } else {
                rig.sim.setUnreadableRange(sim::ComplexSim::RegExtra, on ? 4 : 0);
            }
        };
        rig.closeWhen = [&](TFormMomData* f) {
            MomentaryPoller* p = f->poller();
            if (mark < 0 && p->answers() >= 2) {
                mark = p->requests();
                fault(true);
            }
            if (mark >= 0 && !recovered) {
                sawNoLink = sawNoLink || rig.w->statusPanel(2) == "НЕТ СВЯЗИ";
                if (sawNoLink && p->requests() >= mark + 3) {
                    pollingKept = p->polling() && f->BitBtn1->text() == "Остановить опрос";
                    fault(false);
                    recovered = true;
                    mark = p->answers();
                }
            }
            return recovered && p->answers() >= mark + 2;
        };
        rig.w->menuAction("N5")->trigger();
        QVERIFY(rig.settled());
        QVERIFY(sawNoLink);
        QVERIFY(recovered);
        QVERIFY(pollingKept);
        QVERIFY(rig.pollFree());
    }

    // The window closes when the time passes the contract day's end and opens
    // again for the new day after a fresh top-up, polling or not; contract
    // hour 23 rolls over every day.
    void rollOver_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("hour 9") << 9 << false;
        QTest::newRow("hour 9, polling stopped") << 9 << true;
        QTest::newRow("hour 23") << 23 << false;
    }
    void rollOver()
    {
        QFETCH(int, hour);
        QFETCH(bool, stopped);
        ScopedResponder resp(answerNo());
        Clock clock(local(2024, 3, 5, hour - 1, 59, 57));
        MomRig rig;
        QVERIFY(rig.up());
        clock.attach(rig.w->console());
        rig.w->setContractHour(hour);
        QList<ContractDay> days;
        QList<bool> pollingAtEnd;
        rig.onWindow = [&](TFormMomData* f) { days << f->day(); };
        bool stopClicked = false;
        QElapsedTimer since;
        since.start();
        rig.closeWhen = [&](TFormMomData* f) {
            if (stopped && !stopClicked && f->poller()->polling()) {
                stopClicked = true;
                f->BitBtn1Click();   // "Остановить опрос" in the first window
            }
            // Each window keeps its day for 1.5 s; then the clock passes its end.
            if (since.elapsed() < 1500)
                return false;
            since.restart();
            pollingAtEnd << f->poller()->polling();
            if (rig.windows == 1)
                clock.now = local(2024, 3, 5, hour, 0, 0);
            else if (rig.windows == 2 && hour == 23)
                clock.now = local(2024, 3, 6, 23, 0, 1);
            else
                return true;
            return false;
        };
        const int topUpsBefore = [&] {
            int n = 0;
            for (const auto& r : rig.sim.slave().requestLog())
                n += r.function == 3 && r.address == 2000 && r.count == 7;
            return n;
        }();
        rig.w->menuAction("N5")->trigger();
        QVERIFY(rig.settled());
        const int windows = hour == 23 ? 3 : 2;
        QCOMPARE(rig.windows, windows);
        QCOMPARE(days.size(), qsizetype(windows));
        QCOMPARE(days[0].start, local(2024, 3, 4, hour));
        QCOMPARE(days[1].start, local(2024, 3, 5, hour));
        if (hour == 23)
            QCOMPARE(days[2].start, local(2024, 3, 6, 23));
        for (const ContractDay& d : days)
            QCOMPARE(d.end, d.start.addDays(1));
        if (stopped)
            QVERIFY(!pollingAtEnd.value(0, true));   // the day rolled over with the polling stopped
        int topUps = 0;
        for (const auto& r : rig.sim.slave().requestLog())
            topUps += r.function == 3 && r.address == 2000 && r.count == 7;
        QCOMPARE(topUps - topUpsBefore, windows);    // a fresh top-up for every day
        QVERIFY(rig.pollFree());
    }
};

QTEST_MAIN(TstMomData)
#include "tst_momdata.moc"
