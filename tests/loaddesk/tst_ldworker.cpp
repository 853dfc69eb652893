// The post worker against a simulated controller: the run read from the
// session archive, the diagnostics copy, the tag entry, and the register map.
#include "testwait.h"
#include "comport.h"
#include "ldlinkoptions.h"
#include "ldregmap.h"
#include "ldtables.h"
#include "locthread.h"
#include "modbusbox.h"
#include "postsim.h"
#include "regtable.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

Q_DECLARE_METATYPE(std::vector<sim::SessRec>)
Q_DECLARE_METATYPE(std::vector<sim::DayRec>)

namespace {

constexpr quint32 T = 1736935200;   // 15.01.2025 10:00:00 (no summer time)

struct WorkerRig {
    QTemporaryDir dir;
    sim::PostSim sim;
    modbusbox link{ld::PostLinkOptions()};
    DataImage image{ld::kRegisters};
    ld::TmyThread worker{1};
    QObject ctx;
    std::optional<ld::WorkerReport> captured;
    int wanted = -1;

    explicit WorkerRig(const sim::PostSim::Config& c = {}) : sim(c)
    {
        sim.start();
        link.handle = OpenComDevice(sim.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
        link.baud = 19200;
        link.replyTimeout = 500;
        link.byteTimeout = 50;
        link.retries = 1;
        link.pause = 1;
        worker.setLink(&link);
        worker.setImage(&image);
        worker.setDatabaseFile(ld::databaseFile(dir.path()));
        QObject::connect(&worker, &ld::TmyThread::reported, &ctx, [this](int) {
            const ld::WorkerReport& r = worker.report();
            if (r.command == wanted && !captured) {
                captured = r;
                worker.clearPending(r.seq);
            }
            worker.reportHandled();
        }, Qt::QueuedConnection);
        worker.start();
    }
    ~WorkerRig()
    {
        worker.stopAndJoin(5000);
        link.ClosePort();
        ld::closeThreadDb(ld::databaseFile(dir.path()));
        sim.stop();
    }
    ld::WorkerReport run(uint8_t command, const ld::CommandData& data = {})
    {
        captured.reset();
        wanted = command;
        worker.queueCommand(command, data);
        if (!vaxtest::waitFor([&] { return captured.has_value(); }, QStringLiteral("the worker's report")))
            qFatal("no report of command %d", command);
        return *captured;
    }
    int diagRows()
    {
        QSqlDatabase db = ld::threadDb(ld::databaseFile(dir.path()));
        return ld::tableExists(db, ld::TblAla1) ? ld::rowCount(db, ld::TblAla1) : 0;
    }
};

// A post whose diagnostics ring holds 10 records; add(n) books n more, their
// flags counting up from 1.
struct DiagRig : WorkerRig {
    quint32 flag = 1;
    DiagRig() : WorkerRig(config()) {}
    static sim::PostSim::Config config()
    {
        sim::PostSim::Config c;
        c.capacity[sim::PostSim::Diagnostics] = 10;
        return c;
    }
    void add(int n)
    {
        for (int i = 0; i < n; ++i)
            sim.addDiag(flag++, 9);
    }
};

} // namespace

class TstLdWorker : public QObject {
    Q_OBJECT
private slots:
    void registerMap();
    void runRead_data();
    void runRead();
    void diagnosticsCopy();
    void diagnosticsRequestsOfTwenty();
    void tagEntryRoundTrip();
    void linkServesNextWorker();
    void diagnosticsTopUpInFirstRequest();
    void runEndOlderThanItsStart();
    void ringStates_data();
    void ringStates();
};

void TstLdWorker::registerMap()
{
    // The post's controller map, block by block: elements, element size,
    // flag, first register, image offset and room.
    const RegBlock expected[] = {
        {3, 4, 1, 1052, 0, 12},      {20, 2, 1, 0, 12, 240},     {12, 2, 0, 0, 252, 240},
        {17, 2, 0, 0, 492, 238},     {17, 2, 0, 0, 730, 238},    {7, 2, 0, 2000, 968, 14},
        {7, 2, 0, 2007, 982, 14},    {7, 2, 0, 2021, 996, 14},   {7, 2, 0, 2014, 1010, 14},
        {38, 4, 0, 1000, 1024, 152}, {48, 4, 0, 1536, 1176, 192}, {9, 4, 0, 1664, 1368, 12},
        {5, 4, 1, 1100, 1380, 20},   {9, 4, 1, 1058, 1400, 36},  {1, 4, 1, 1070, 1436, 4},
        {2, 4, 1, 1082, 1440, 8},    {7, 2, 0, 2035, 1448, 14},  {7, 2, 0, 0, 1462, 224},
        {2, 4, 1, 1110, 1686, 4},    {7, 2, 0, 2042, 1690, 14},  {15, 2, 0, 0, 1704, 240},
    };
    const QString difference = vaxtest::registerTableDifference(ld::kRegisters, expected, 1944);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(DataImage(ld::kRegisters).size(), 1944);
}

void TstLdWorker::runRead_data()
{
    QTest::addColumn<std::vector<sim::SessRec>>("sess");
    QTest::addColumn<int>("sessNewest");
    QTest::addColumn<std::vector<sim::DayRec>>("days");
    QTest::addColumn<int>("daysNewest");
    QTest::addColumn<int>("sessionStart");   // seconds after T
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("startFound");
    QTest::addColumn<int>("runStart");       // seconds after T
    QTest::addColumn<double>("mass");
    QTest::addColumn<double>("volume");
    const std::vector<sim::DayRec> oldDay{{T - 90000, 7, 7}};
    using S = std::vector<sim::SessRec>;
    QTest::newRow("plain differences")
        << S{{T + 10, 100, 5, 768}, {T + 50, 130, 6.5f, 512}} << 1 << oldDay << 0 << -1000
        << 0 << true << 10 << 1.5 << 30.0;
    QTest::newRow("start across the wrap")
        << S{{T + 50, 130, 6.5f, 512}, {T - 200, 1, 1, 768}, {T - 100, 2, 2, 512}, {T + 10, 100, 5, 768}} << 0
        << oldDay << 0 << -1000 << 0 << true << 10 << 1.5 << 30.0;
    QTest::newRow("earliest start after the run before")
        << S{{T - 100, 1, 1, 512}, {T + 5, 90, 4, 768}, {T + 10, 100, 5, 768}, {T + 50, 130, 6.5f, 512}} << 3
        << oldDay << 0 << -1000 << 0 << true << 5 << 2.5 << 40.0;
    QTest::newRow("no start found")
        << S{{T - 100, 1, 1, 512}, {T + 50, 130, 6.5f, 512}} << 1 << oldDay << 0 << -50
        << 0 << false << 0 << 0.0 << 0.0;
    QTest::newRow("daily record inside the run")
        << S{{T + 10, 100, 5, 768}, {T + 5000, 20, 1, 512}} << 1
        << std::vector<sim::DayRec>{{T - 90000, 7, 7}, {T + 3000, 150, 7.5f}} << 1 << -1000
        << 0 << true << 10 << 3.5 << 70.0;
    QTest::newRow("zero daily record skipped")
        << S{{T + 10, 10, 0.5f, 768}, {T + 5000, 40, 2, 512}} << 1
        << std::vector<sim::DayRec>{{T - 90000, 7, 7}, {T + 1000, 50, 2.5f}, {T + 3000, 0, 0}} << 2 << -1000
        << 0 << true << 10 << 4.0 << 80.0;
    // Every record of a ring that went round lies inside the run: days may
    // have been lost, the sums are dropped.
    QTest::newRow("daily walk past the oldest record")
        << S{{T + 10, 10, 0.5f, 768}, {T + 5000, 40, 2, 512}} << 1
        << std::vector<sim::DayRec>{{T + 1000, 50, 2.5f}, {T + 2000, 30, 1.5f}} << 0 << -1000
        << 0 << true << 10 << 1.5 << 30.0;
    // A ring that has not gone round holds every day: its oldest record
    // inside the run still counts.
    QTest::newRow("daily walk to the oldest record of a ring not gone round")
        << S{{T + 10, 10, 0.5f, 768}, {T + 5000, 40, 2, 512}} << 1
        << std::vector<sim::DayRec>{{T + 1000, 50, 2.5f}} << 0 << -1000
        << 0 << true << 10 << 4.0 << 80.0;
    QTest::newRow("newest record is no run end")
        << S{{T + 10, 100, 5, 768}} << 0 << oldDay << 0 << -1000 << 1 << false << 0 << 0.0 << 0.0;
}

void TstLdWorker::runRead()
{
    QFETCH(std::vector<sim::SessRec>, sess);
    QFETCH(int, sessNewest);
    QFETCH(std::vector<sim::DayRec>, days);
    QFETCH(int, daysNewest);
    QFETCH(int, sessionStart);
    QFETCH(int, result);
    QFETCH(bool, startFound);
    QFETCH(int, runStart);
    QFETCH(double, mass);
    QFETCH(double, volume);

    WorkerRig rig;
    rig.sim.setSessionRing(sess, sessNewest);
    rig.sim.setDailyRing(days, daysNewest);
    ld::CommandData d;
    d.sessionStart = ld::shownDateTime(quint32(qint64(T) + sessionStart));
    // A wrong start from an earlier read must not leak into this one.
    const ld::WorkerReport r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, result);
    if (result != 0)
        return;
    QCOMPARE(r.runStartFound, startFound);
    QCOMPARE(r.amountsKnown, startFound);   // without a start record the amounts are not known
    if (startFound)
        QCOMPARE(r.runStart, ld::shownDateTime(quint32(qint64(T) + runStart)));
    QVERIFY2(qAbs(double(r.runMass) - mass) < 1e-4, qPrintable(QString::number(r.runMass)));
    QVERIFY2(qAbs(double(r.runVolume) - volume) < 1e-3, qPrintable(QString::number(r.runVolume)));

    // Archive not available: result 2.
    rig.sim.setArchiveUnavailable(sim::PostSim::Sessions, true);
    QCOMPARE(rig.run(ld::CmdReadRun, d).result, 2);
}

void TstLdWorker::diagnosticsCopy()
{
    DiagRig rig;
    // Unwrapped ring of 5 into an empty table, then at once again: nothing new.
    rig.add(5);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 5);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 5);
    // The ring wraps: exactly the records newer than the last stored.
    rig.add(8);                              // indices 5..9, 0..2
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 13);
    // Wrapped past the last stored record: the whole ring, oldest first.
    rig.add(14);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 23);
    QSqlDatabase db = ld::threadDb(ld::databaseFile(rig.dir.path()));
    QSqlQuery q(db);
    QVERIFY(q.exec("SELECT \"Prizn\", \"CRC\" FROM \"AlaTable1\" ORDER BY rowid"));
    QList<int> prizn;
    while (q.next())
        prizn << q.value(0).toInt();
    QList<int> expected;
    for (int i = 1; i <= 13; ++i)
        expected << i;
    for (int i = 18; i <= 27; ++i)
        expected << i;
    QCOMPARE(prizn, expected);
    // Archive not available: result 2, nothing appended.
    rig.sim.setArchiveUnavailable(sim::PostSim::Diagnostics, true);
    rig.add(1);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 2);
    QCOMPARE(rig.diagRows(), 23);
}

void TstLdWorker::diagnosticsRequestsOfTwenty()
{
    WorkerRig rig;
    for (int i = 0; i < 45; ++i)
        rig.sim.addDiag(quint32(i + 1), 9);
    rig.sim.slave().clearRequestLog();
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QList<int> counts;
    for (const auto& r : rig.sim.slave().requestLog())
        if (r.function == 20)
            counts << r.count;
    QCOMPARE(counts, (QList<int>{120, 120, 30}));
    QCOMPARE(rig.diagRows(), 45);
}

void TstLdWorker::tagEntryRoundTrip()
{
    WorkerRig rig;
    const QByteArray plate = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";    // 26 characters
    QByteArray buf(128, '\0');
    buf.replace(4, plate.size(), plate);
    ld::CommandData d;
    d.plate = plate;
    d.writeBuffer = buf;
    QCOMPARE(rig.run(ld::CmdWriteTag, d).result, 0);
    const ld::WorkerReport r = rig.run(ld::CmdReadTag);
    QCOMPARE(r.result, 0);
    QVERIFY(r.plateFound);
    const auto tags = rig.sim.tagRecords();
    QCOMPARE(int(tags.size()), 1);
    QCOMPARE(tags[0].text, plate.left(22));
    QCOMPARE(r.tagTime, ld::shownDateTime(tags[0].time));
    // The image holds the plate in reading order.
    QCOMPARE(rig.image.block(ld::BlkTagRecords).mid(8, 22), plate.left(22));
    // End entry: key low byte first.
    QByteArray end(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(end.data()), 0x12345678u);
    end.replace(4, 6, "1.5;20");
    ld::CommandData e;
    e.writeBuffer = end;
    QCOMPARE(rig.run(ld::CmdWriteTag, e).result, 0);
    QCOMPARE(rig.sim.tagRecords().back().key, 0x12345678u);
    QCOMPARE(rig.sim.tagRecords().back().text, QByteArray("1.5;20"));
}

// A stopped worker lets go of the link: once the owner has cleared the abort
// flag, a new worker on the same link works, also after the old one is freed.
void TstLdWorker::linkServesNextWorker()
{
    WorkerRig rig;
    QCOMPARE(rig.run(ld::CmdReadRate).result, 0);
    QVERIFY(rig.worker.stopAndJoin(5000));
    QVERIFY(rig.link.abortFlag.load());
    rig.link.abortFlag = false;              // the owner, after the join
    {
        ld::TmyThread old{1};
        old.setLink(&rig.link);
        old.start();
        QVERIFY(old.stopAndJoin(5000));
        rig.link.abortFlag = false;
    }                                        // freed: stops once more, quietly
    QVERIFY(!rig.link.abortFlag.load());
    ld::TmyThread next{1};
    next.setLink(&rig.link);
    next.setImage(&rig.image);
    QObject ctx;
    int ok = 0;
    QObject::connect(&next, &ld::TmyThread::reported, &ctx, [&](int result) {
        ok += result == 0 ? 1 : 0;
        next.reportHandled();
    }, Qt::QueuedConnection);
    next.start();
    QTRY_VERIFY_WITH_TIMEOUT(ok >= 3, 5000);
    rig.worker.requestStop();                // a late request to the old worker
    QVERIFY(!rig.link.abortFlag.load());
    QVERIFY(next.stopAndJoin(5000));
}

// The record stored last is read again as the first of the first request
// (its check costs no request of its own); a ring gone round exactly once
// since is found by that check and copied whole.
void TstLdWorker::diagnosticsTopUpInFirstRequest()
{
    DiagRig rig;
    auto requests = [&] {
        QList<QPair<quint32, int>> out;
        for (const auto& r : rig.sim.slave().requestLog())
            if (r.function == 20)
                out << qMakePair(r.address, int(r.count));
        rig.sim.slave().clearRequestLog();
        return out;
    };
    rig.add(5);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    requests();
    rig.add(3);
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 8);
    const quint32 base = 0x40000;
    QCOMPARE(requests(), (QList<QPair<quint32, int>>{{base + 4 * 6, 4 * 6}}));   // records 4..7
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);                                 // nothing new
    QCOMPARE(requests(), (QList<QPair<quint32, int>>{{base + 7 * 6, 6}}));
    QCOMPARE(rig.diagRows(), 8);
    rig.add(10);                                   // round once: index 7 holds a newer record
    QCOMPARE(rig.run(ld::CmdReadDiag).result, 0);
    QCOMPARE(rig.diagRows(), 18);
}

// After a controller restart with an older archive the newest end record is
// an hour older than the run: it never ends that run. Closing the session,
// the run is closed with what the archive holds.
void TstLdWorker::runEndOlderThanItsStart()
{
    WorkerRig rig;
    rig.sim.setSessionRing({{T - 3700, 1, 1, 768}, {T - 3600, 2, 2, 512}}, 1);
    ld::CommandData d;
    d.runNotBefore = T;
    ld::WorkerReport r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, 1);
    QVERIFY(r.runNotEnded);
    d.runNotBefore = 0;
    d.sessionStart = ld::shownDateTime(T - 60);         // the session's start bounds it too
    QVERIFY(rig.run(ld::CmdReadRun, d).runNotEnded);
    d.closeOpenRun = true;
    r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, 0);
    QVERIFY(!r.runEndFound);
    QVERIFY(!r.runEnd.isValid());
    QVERIFY(!r.amountsKnown);
    // A start as the newest record (restart during the run): the run is
    // closed without an end, its start left as booked, its amounts unknown
    // (the end totals were never booked).
    rig.sim.setSessionRing({{T - 3600, 2, 2, 512}, {T + 10, 5, 3, 768}}, 1);
    r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, 0);
    QVERIFY(!r.runEndFound && !r.runStartFound);
    QVERIFY(!r.runStart.isValid() && !r.runEnd.isValid());
    QVERIFY(!r.amountsKnown);
    d.closeOpenRun = false;
    r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, 1);
    QVERIFY(r.runNotEnded);
    // A link failure is no "not ended".
    auto f = rig.sim.slave().faults();
    f.silent = true;
    rig.sim.slave().setFaults(f);
    r = rig.run(ld::CmdReadRun, d);
    QCOMPARE(r.result, 1);
    QVERIFY(!r.runNotEnded);
}

void TstLdWorker::ringStates_data()
{
    QTest::addColumn<int>("archive");        // sim::PostSim::Archive
    QTest::addColumn<quint32>("base");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("refused");       // a state error is told
    QTest::addColumn<int>("recordReads");    // function 20 requests
    using P = sim::PostSim;
    // A session ring of 3 records, a daily ring of 1: the newest session
    // record, 2 walked back, and the daily record when the rings are usable.
    QTest::newRow("session ring past the address range")
        << int(P::Sessions) << 0xFFFFFFF8u << int(ld::CmdReadRun) << 2 << true << 0;
    QTest::newRow("session ring ending at the top of the range")
        << int(P::Sessions) << quint32(0x100000000ULL - 3 * 8) << int(ld::CmdReadRun) << 0 << false << 4;
    QTest::newRow("daily ring past the address range: plain differences")
        << int(P::Daily) << 0xFFFFFFFFu << int(ld::CmdReadRun) << 0 << true << 3;
    QTest::newRow("daily ring ending at the top of the range")
        << int(P::Daily) << quint32(0x100000000ULL - 7) << int(ld::CmdReadRun) << 0 << false << 4;
    QTest::newRow("diagnostics ring past the address range")
        << int(P::Diagnostics) << 0xFFFFFFF0u << int(ld::CmdReadDiag) << 2 << true << 0;
    QTest::newRow("diagnostics ring ending at the top of the range")
        << int(P::Diagnostics) << quint32(0x100000000ULL - 4 * 6) << int(ld::CmdReadDiag) << 0 << false << 1;
    QTest::newRow("tag ring past the address range")
        << int(P::Tags) << 0xFFFFFFF8u << int(ld::CmdReadTag) << 1 << true << 0;
    QTest::newRow("tag ring ending at the top of the range")
        << int(P::Tags) << quint32(0x100000000ULL - 16) << int(ld::CmdReadTag) << 0 << false << 1;
}

// A ring state whose records would run past the controller's 32-bit record
// address range is refused before any record is read (no walk round the
// address space), with the service console's text; a ring that ends exactly
// at the top of the range is read as any other.
void TstLdWorker::ringStates()
{
    QFETCH(int, archive);
    QFETCH(quint32, base);
    QFETCH(int, command);
    QFETCH(int, result);
    QFETCH(bool, refused);
    QFETCH(int, recordReads);

    WorkerRig rig;
    rig.sim.setSessionRing({{T - 100, 1, 1, 512}, {T + 10, 100, 5, 768}, {T + 5000, 20, 1, 512}}, 2);
    rig.sim.setDailyRing({{T + 3000, 150, 7.5f}}, 0);
    for (int i = 0; i < 4; ++i)
        rig.sim.addDiag(quint32(0x4141 + i), 9);
    QByteArray entry(128, '\0');
    entry.replace(4, 6, "A123BC");
    ld::CommandData w;
    w.writeBuffer = entry;
    w.plate = QByteArray("A123BC");
    QCOMPARE(rig.run(ld::CmdWriteTag, w).result, 0);
    rig.sim.setRingBase(sim::PostSim::Archive(archive), base);
    rig.sim.slave().clearRequestLog();

    ld::CommandData d;
    d.sessionStart = ld::shownDateTime(T - 1000);
    const ld::WorkerReport r = rig.run(uint8_t(command), d);
    QCOMPARE(r.result, result);
    QCOMPARE(!r.stateError.isEmpty(), refused);
    if (refused)
        QCOMPARE(r.stateError, QStringLiteral("Неверное состояние архива: записи выходят за пределы памяти контроллера."));
    int reads = 0;
    for (const auto& q : rig.sim.slave().requestLog())
        reads += q.function == 20 ? 1 : 0;
    QCOMPARE(reads, recordReads);
    if (command == ld::CmdReadRun && result == 0) {
        QVERIFY(r.amountsKnown);
        // With the daily record inside the run added, or the plain differences.
        const double mass = refused ? -4.0 : 3.5;
        QVERIFY2(qAbs(double(r.runMass) - mass) < 1e-4, qPrintable(QString::number(r.runMass)));
    }
    if (command == ld::CmdReadDiag)
        QCOMPARE(rig.diagRows(), refused ? 0 : 4);
    if (command == ld::CmdReadTag && result == 0)
        QVERIFY(r.plateFound);
}

QTEST_MAIN(TstLdWorker)
#include "tst_ldworker.moc"
