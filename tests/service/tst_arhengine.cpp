// Archive download engine and archive tables: request plans, exact top-up
// counts, table appends, period reads, the tag round trip, Esc, and record
// reads through the link against the simulated controller.
#include "arhdownload.h"
#include "arhtables.h"
#include "comport.h"
#include "dtfun.h"
#include "modbusbox.h"
#include "msgservice.h"
#include "question.h"
#include "recordring.h"
#include "regblocks.h"
#include "utctime.h"
#include "vaxsim.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>

using namespace svc;

namespace {

// The archive-state block of a simulated ring.
ArchiveState stateOf(const sim::RingState& s)
{
    // Maps the simulator's ring fields onto the engine's state block one by one. The simulator's
    // number becomes recordCount and its last becomes lastIndex, so the engine and the reference
    // checks read the same ring the same way.
    ArchiveState st;
    st.base = s.base;
    st.recordSize = s.recordSize;
    st.recordCount = s.number;
    st.lastIndex = s.last;
    st.lastTime = s.lastTime;
    return st;
}

// A ring of records in memory served like the controller does.
struct RingReader : RecordReader {
    // The records live in an in-memory ring whose base address is 0x1000, the same base that
    // ringOf uses.
    sim::RecordRing ring;
    // Counts every call to read, the failing call included. It is not reset between downloads
    // unless a test resets it.
    int reads = 0;
    int failAt = -1;   // fail the read with this number (0-based)
    explicit RingReader(int recordSize) : ring(0x1000, recordSize) {}
    // Serves reads straight from the ring. Only the call whose 0-based number equals failAt fails;
    // the calls before and after it succeed.
    bool read(uint32_t address, uint16_t registers, QByteArray& data) override
    {
        // The post-increment makes failAt 0 fail the first call and failAt 1 fail the second. With
        // -1 no call ever matches, because reads starts at 0 and only grows.
        if (reads++ == failAt)
            return false;
        return ring.readWords(address, registers, data);
    }
    // Built anew from the ring on every call, so appends made after fill show up in the next job's
    // state.
    ArchiveState state() const { return stateOf(ring.state()); }
};

// Builds a bare ring state for the planning tests, which never read records. Base and record size
// are fixed, lastTime keeps its default, and only the slot count and the newest index vary.
ArchiveState ringOf(int number, int last)
{
    ArchiveState st;
    st.base = 0x1000;
    st.recordSize = 14;
    st.recordCount = uint16_t(number);
    st.lastIndex = uint16_t(last);
    return st;
}

// Makes n records one hour apart, starting at from. When skipAt is set, record skipAt and every
// record after it move one hour later. Example: from 0, n 3, skipAt 1 gives times 0, 7200 and
// 10800.
QVector<QByteArray> hourly(uint32_t from, int n, int skipAt = -1)
{
    QVector<QByteArray> v;
    uint32_t t = from;
    for (int i = 0; i < n; ++i) {
        // The gap goes before record skipAt, so the sequence still holds n records but spans n + 1
        // hours.
        if (i == skipAt)
            t += 3600;   // a missing hour
        v.append(sim::makeHourRecord(t, 100.0f + float(i), 2.0f + float(i) / 8));
        t += 3600;
    }
    return v;
}

// A table-mode download of the whole ring.
DownloadJob tableJob(int archive, const RingReader& r, ArchiveDb& db, const QString& table)
{
    // Table mode over every occupied slot. lastStored keeps its default, so the tests that need a
    // starting time set it afterwards.
    DownloadJob job;
    job.archive = archive;
    job.state = r.state();
    job.selection = ReadSelection::wholeRing(job.state);
    job.toTable = true;
    job.db = &db;
    job.table = table;
    return job;
}

// The reference count for the top-up tests. It walks the slots by position, ignoring ring order,
// and counts the times strictly greater than stored, so it cannot share a mistake with a search
// that relies on order.
int countNewer(const RingReader& r, uint32_t stored)
{
    int n = 0;
    for (int i = 0; i < r.ring.state().number; ++i)
        if (sim::recordTime(r.ring.record(i)) > stored)
            ++n;
    return n;
}

} // namespace

class TstArhEngine : public QObject {
    Q_OBJECT
private slots:
    void plans_data();
    void plans();
    void topUpExact_data();
    void topUpExact();
    void topUpReadFailureCoversAll();
    void secondDownloadAppendsOnlyNew_data();
    void secondDownloadAppendsOnlyNew();
    void octoberDoubleHourKept();
    void tagRoundTrip();
    void escAfterThirdRequestCommits();
    void rawModeWritesWorkFile();
    void reportTablesWindows();
    void reportTablesListEachRowOnce_data();
    void reportTablesListEachRowOnce();
    void quotedNamesAndBoundValues();
    void linkReadsAgainstSimulator();
    void badRecordInTheMiddle();
    void badRecordYearsAhead_data();
    void badRecordYearsAhead();
    void badTimeAmongNewRecords();
    void tableWithoutVerdictColumn();
    void sumsLeaveOutBadRows();
    void reportTablesKeepVerdicts();
    void oldIndexNamesGiveWay_data();
    void oldIndexNamesGiveWay();
};

void TstArhEngine::plans_data()
{
    // number is the ring's slot count, last is the newest index, and kind is the
    // ReadSelection::Kind value. In the range rows, first and count are the selection's two
    // numbers.
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // The records that one request may carry at most.
    QTest::addColumn<int>("perRequest");
    QTest::addColumn<QString>("expected");   // "index:records ..."

    // Newest ten with the newest record in slot 5: slots 96..99, then 0..5. The plan cuts the run
    // at the ring's end, which gives 4 records and then 6.
    QTest::newRow("last 10 of 100 at 5: cut at end") << 100 << 5 << 0 << 0 << 10 << 17 << "96:4 0:6";
    QTest::newRow("last 10 of 100 at 9") << 100 << 9 << 0 << 0 << 10 << 17 << "0:10";
    // 34 records ending in slot 16 start at slot 83. Slots 83..99 make exactly one full request of
    // 17 and slots 0..16 make another, so no empty request is planned.
    QTest::newRow("ends exactly at the end") << 100 << 16 << 0 << 0 << 34 << 17 << "83:17 0:17";
    // With the newest record in the last slot, the oldest is in slot 0. A hundred records at 17
    // per request give five full requests and a 15.
    QTest::newRow("whole ring, last slot final") << 100 << 99 << 1 << 0 << 100 << 17
                                                 << "0:17 17:17 34:17 51:17 68:17 85:15";
    // The oldest record of the full 40-slot ring is in slot 10. That gives 10..26 (17), then
    // 27..39 (13, cut at the end), then 0..9 (10).
    QTest::newRow("whole ring wrapped") << 40 << 9 << 1 << 0 << 40 << 17 << "10:17 27:13 0:10";
    // A smaller limit per request, as the tag rows use: 20 records make 7 + 7 + 6.
    QTest::newRow("tags of 7") << 20 << 19 << 0 << 0 << 20 << 7 << "0:7 7:7 14:6";
    QTest::newRow("range") << 100 << 50 << 2 << 95 << 5 << 20 << "95:5";
    QTest::newRow("range of one") << 100 << 50 << 2 << 10 << 1 << 12 << "10:1";
    // These rows ask for nothing or for slots outside the ring. Each of them must give an empty
    // plan, not a partial one.
    QTest::newRow("N 0: nothing") << 100 << 5 << 0 << 0 << 0 << 17 << "";
    QTest::newRow("N beyond ring") << 100 << 5 << 0 << 0 << 101 << 17 << "";
    QTest::newRow("N negative") << 100 << 5 << 0 << 0 << -3 << 17 << "";
    QTest::newRow("range reversed") << 100 << 5 << 2 << 10 << 0 << 17 << "";
    QTest::newRow("range beyond ring") << 100 << 5 << 2 << 98 << 3 << 17 << "";
    QTest::newRow("range negative first") << 100 << 5 << 2 << -1 << 3 << 17 << "";
}

void TstArhEngine::plans()
{
    QFETCH(int, number);
    QFETCH(int, last);
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, perRequest);
    QFETCH(QString, expected);
    const ArchiveState st = ringOf(number, last);
    // Built by aggregate as {kind, first, count}. This differs from the range() factory used
    // further down, which takes first and last.
    ReadSelection sel{ReadSelection::Kind(kind), first, count};
    QStringList got;
    for (const PlannedRequest& r : PlanRequests(st, sel, perRequest))
        got << QStringLiteral("%1:%2").arg(r.index).arg(r.records);
    QCOMPARE(got.join(' '), expected);
}

// Archives 0 and 1 hold hourly records. Archives from 2 up get irregular event times, so the count
// there cannot be worked out from a time difference.
void TstArhEngine::topUpExact_data()
{
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("last");
    // -1 sets the stored time 7200 seconds before the oldest record in the ring, so every record
    // in the ring counts as newer.
    QTest::addColumn<int>("storedBack");   // position (from newest) of the stored record; -1: older than ring
    QTest::addColumn<int>("skipAt");
    QTest::addColumn<uint>("from");

    const uint winter = utc(2024, 1, 10, 0);
    const uint summer = utc(2024, 7, 10, 0);
    // Full 200-slot ring with the newest record in slot 150. Five records are newer than the
    // stored one.
    QTest::newRow("hourly winter, 5 behind") << 0 << 200 << 150 << 5 << -1 << winter;
    // The newest record is in slot 3 and 9 records are newer: slots 195..199 and 0..3. The newer
    // run therefore crosses the wrap.
    QTest::newRow("hourly summer, across wrap") << 0 << 200 << 3 << 9 << -1 << summer;
    // The gap comes before recs[190], and the stored record is recs[187]. So the missing hour
    // falls among the newer records, and the count must still be 12.
    QTest::newRow("hourly missing hour") << 0 << 200 << 60 << 12 << 190 << summer;
    // The stored record is the newest one, so the count must be 0 and no read may be made.
    QTest::newRow("hourly up to date") << 0 << 200 << 60 << 0 << -1 << winter;
    QTest::newRow("hourly table older than ring") << 0 << 200 << 60 << -1 << -1 << winter;
    QTest::newRow("event archive below index 8") << 2 << 300 << 4 << 11 << -1 << winter;
    QTest::newRow("event archive, 1 newer") << 3 << 300 << 0 << 1 << -1 << summer;
    // 64 slots with the newest in slot 63. The stored record is recs[0], so 63 records are newer.
    QTest::newRow("event archive, all but one") << 4 << 64 << 63 << 63 << -1 << summer;
}

void TstArhEngine::topUpExact()
{
    QFETCH(int, archive);
    QFETCH(int, number);
    QFETCH(int, last);
    QFETCH(int, storedBack);
    QFETCH(int, skipAt);
    QFETCH(uint, from);
    // Record size 14 for every archive in this test, since only the times matter.
    RingReader r(14);
    QVector<QByteArray> recs = hourly(from, number, skipAt);
    if (archive >= 2) {
        // Irregular event times, several per hour at times.
        recs.clear();
        uint32_t t = from;
        for (int i = 0; i < number; ++i) {
            // Each step is 1 + (i * 7919 mod 5000) seconds, so it lies between 1 and 5000. For i =
            // 1 the step is 1 + 2919 = 2920.
            t += 1 + uint32_t((i * 7919) % 5000);
            recs.append(sim::makeHourRecord(t, 1, 1));
        }
    }
    // Places recs in time order with the newest record in slot last. This is why recs[size - 1 -
    // storedBack] is storedBack places back from the newest.
    r.ring.fill(recs, last);
    const ArchiveState st = r.state();
    uint32_t stored = 0;
    if (storedBack >= 0)
        stored = sim::recordTime(recs[recs.size() - 1 - storedBack]);
    else
        stored = sim::recordTime(recs[0]) - 7200;
    // The count under test. Its reads go through r, so they are tallied in t.reads.
    const TopUp t = CountNewerRecords(st, archive, stored, r);
    QVERIFY(t.ok);
    // Must equal the brute-force count exactly, in every row.
    QCOMPARE(t.count, countNewer(r, stored));
    if (storedBack == 0)
        QCOMPARE(t.reads, 0);   // nothing newer: no request
    // An upper bound on the requests for every row. On failure the message prints the actual
    // number of reads.
    QVERIFY2(t.reads <= 12, qPrintable(QString::number(t.reads)));
    // Regular hourly rings without a gap, where the stored record sits inside the ring, must be
    // settled in at most two reads.
    if (archive <= 1 && skipAt < 0 && storedBack > 0)
        QVERIFY(t.reads <= 2);
}

void TstArhEngine::topUpReadFailureCoversAll()
{
    RingReader r(14);
    const QVector<QByteArray> recs = hourly(utc(2024, 2, 1, 0), 100);
    r.ring.fill(recs, 30);
    // The second read fails and the first succeeds.
    r.failAt = 1;
    // recs[80] is stored, which leaves 19 records newer than it in the 100-slot ring.
    const uint32_t stored = sim::recordTime(recs[80]);
    const TopUp t = CountNewerRecords(r.state(), 2, stored, r);
    QVERIFY(!t.ok);
    // A failed count may overstate the number but never understate it. A download sized from it
    // then leaves out none of the new records.
    QVERIFY(t.count >= countNewer(r, stored));
}

void TstArhEngine::secondDownloadAppendsOnlyNew_data()
{
    QTest::addColumn<uint>("from");
    QTest::addColumn<int>("skipAt");
    QTest::newRow("winter") << utc(2024, 1, 3, 5) << -1;
    QTest::newRow("summer") << utc(2024, 6, 3, 5) << -1;
    QTest::newRow("summer, missing hour") << utc(2024, 6, 3, 5) << 3;
}

void TstArhEngine::secondDownloadAppendsOnlyNew()
{
    QFETCH(uint, from);
    QFETCH(int, skipAt);
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    QVERIFY(db.open());
    const QString table = ArchiveDb::tableName(ArchHour, "77 ! VAXO");
    QVERIFY(db.createTable(ArchHour, table));

    RingReader r(14);
    QVector<QByteArray> first = hourly(from, 40);
    // 40 records with the newest in slot 39, in a 50-slot ring that is not yet full.
    r.ring.fill(first, 39, 50);   // still filling: 50 slots
    // Runs the same sequence as the archive command. An empty table gets the whole ring. Otherwise
    // the count of records newer than the table's last seconds becomes a "newest N" read, with
    // lastStored set.
    auto topUpAndDownload = [&](int expectAppended) {
        bool err = false;
        // err reports a database failure. A nullopt result without err means the table has no
        // rows.
        const std::optional<uint32_t> last = db.lastSeconds(table, &err);
        QVERIFY(!err);
        DownloadJob job;
        job.archive = ArchHour;
        job.state = r.state();
        job.toTable = true;
        job.db = &db;
        job.table = table;
        if (!last) {
            job.selection = ReadSelection::wholeRing(job.state);
        } else {
            const TopUp t = CountNewerRecords(job.state, ArchHour, *last, r);
            QVERIFY(t.ok);
            job.selection = ReadSelection::lastN(t.count);
            job.lastStored = *last;
        }
        const DownloadResult res = DownloadRecords(job, r);
        QVERIFY(!res.dbError && !res.readFailed);
        QCOMPARE(res.appended, expectAppended);
        QCOMPARE(res.read, expectAppended);   // exactly the new records were read
    };
    topUpAndDownload(40);
    QCOMPARE(db.rowCount(table), 40);
    // A second run with nothing new must read nothing as well as append nothing.
    topUpAndDownload(0);   // nothing new: nothing read
    // 25 more records: the ring (50 slots) wraps.
    uint32_t t = sim::recordTime(first.last()) + 3600;
    const QVector<QByteArray> more = hourly(t, 25, skipAt);
    for (const QByteArray& m : more)
        r.ring.append(m);
    // 40 + 25 = 65 records went into 50 slots. The ring stays at 50 and the 15 oldest are
    // overwritten, but all 25 new records are still there.
    QCOMPARE(int(r.ring.state().number), 50);
    topUpAndDownload(25);
    // 40 + 25 = 65 rows. The overwritten records had already been stored by the first download.
    QCOMPARE(db.rowCount(table), 65);

    // The period read gives every record once, in time order, with the
    // controller's own seconds (no summer hour in the records).
    QByteArray recs;
    // A period wide enough to take every row.
    QVERIFY(db.selectPeriod(ArchHour, table, "2000-01-01 00:00:00", "2099-01-01 00:00:00", recs));
    QCOMPARE(int(recs.size()), 65 * 14);
    const QVector<QByteArray> all = first + more;
    for (int i = 0; i < 65; ++i)
        QCOMPARE(recs.mid(i * 14, 14), all[i]);   // byte-identical, CRC intact

    // A period in shown time: in summer the stored date-time is one hour later.
    const uint32_t s0 = sim::recordTime(all[10]);
    const QString shown = ShownTimeText(s0);
    // The shown text is the controller's seconds plus 3600 in summer time and unchanged otherwise.
    // The database is queried with this text.
    QCOMPARE(shown, SecondsToQDateTime(s0 + (IsSummerTime(s0) ? 3600 : 0)).toString("yyyy-MM-dd hh:mm:ss"));
    // A period whose start and end are the same instant returns the single matching row, so both
    // ends are inclusive.
    QVERIFY(db.selectPeriod(ArchHour, table, shown, shown, recs));
    QCOMPARE(recs, all[10]);
}

void TstArhEngine::octoberDoubleHourKept()
{
    // Controller 02:00 (summer, shown 03:00), 03:00 (summer, shown 04:00) and
    // 04:00 (winter, shown 04:00) on the October change day: all three stay.
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchHour, "x");
    RingReader r(14);
    const QVector<QByteArray> recs = hourly(utc(2024, 10, 27, 1), 6);
    // Only the first two records (01:00 and 02:00 UTC), in a 10-slot ring with the newest in slot
    // 1.
    r.ring.fill(recs.mid(0, 2), 1, 10);
    DownloadJob job = tableJob(ArchHour, r, db, table);
    QCOMPARE(DownloadRecords(job, r).appended, 2);
    for (int i = 2; i < 6; ++i)
        r.ring.append(recs[i]);
    job.state = r.state();
    // The top-up starts from the controller seconds of the last stored row, not from its shown
    // text.
    job.lastStored = *db.lastSeconds(table);
    const TopUp t = CountNewerRecords(job.state, ArchHour, job.lastStored, r);
    // All four later records count as newer, although two of them have the same shown time.
    QCOMPARE(t.count, 4);
    job.selection = ReadSelection::lastN(t.count);
    QCOMPARE(DownloadRecords(job, r).appended, 4);
    QByteArray out;
    QVERIFY(db.selectPeriod(ArchHour, table, "2024-10-27 04:00:00", "2024-10-27 04:00:00", out));
    // Both rows shown as 04:00 are kept and returned. The repeated hour is therefore not taken for
    // a duplicate.
    QCOMPARE(int(out.size()), 2 * 14);
    // They come in the order of their controller seconds, 03:00 before 04:00.
    QCOMPARE(out.mid(0, 14), recs[2]);
    QCOMPARE(out.mid(14, 14), recs[3]);
}

void TstArhEngine::tagRoundTrip()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchTag, "10457 ! VAXO-K22");
    // Tag records are 32 bytes.
    RingReader r(32);
    const QByteArray plate22 = "A123BC77RUS-0123456789";   // exactly 22 bytes, no zero
    QCOMPARE(plate22.size(), 22);
    const uint32_t t0 = utc(2024, 7, 1, 12);
    QVector<QByteArray> recs;
    // The keys include a zero first byte and bytes above 0x7F. The plates are short, full-length,
    // and one with bytes above 0x7F.
    recs << sim::makeTagRecord(t0, QByteArray("\x00\x12\x34\x56", 4), "X777XX")
         << sim::makeTagRecord(t0 + 60, QByteArray("\x9A\xBC\xDE\x65", 4), plate22)
         << sim::makeTagRecord(t0 + 120, QByteArray("AB\x00\x01", 4), QByteArray("\xc0\xc1 12", 5));
    // Three records with the newest in slot 2, in a 7-slot ring.
    r.ring.fill(recs, 2, 7);
    const DownloadJob job = tableJob(ArchTag, r, db, table);
    const DownloadResult res = DownloadRecords(job, r);
    QCOMPARE(res.appended, 3);
    QByteArray out;
    // The period runs from the first record's shown time to the last one's.
    QVERIFY(db.selectPeriod(ArchTag, table, ShownTimeText(t0), ShownTimeText(t0 + 120), out));
    QCOMPARE(int(out.size()), 3 * 32);
    for (int i = 0; i < 3; ++i) {
        // Rebuilt records equal the delivered ones put in reading order.
        const QByteArray reading = sim::swapTagTexts(recs[i]);
        // Only the first 30 bytes of each record are compared with the rebuilt one.
        QCOMPARE(out.mid(i * 32, 30), reading.left(30));
        const TagRecord g = TagRecord::fromBytes(reinterpret_cast<const uint8_t*>(out.constData()) + i * 32);
        QCOMPARE(g.time, sim::recordTime(recs[i]));   // controller seconds, not shifted
    }
    const TagRecord g1 = TagRecord::fromBytes(reinterpret_cast<const uint8_t*>(out.constData()) + 32);
    // A plate that fills all 22 bytes survives whole, with no terminator cut into it.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(g1.GosNumb.data()), 22), plate22);
    const TagRecord g0 = TagRecord::fromBytes(reinterpret_cast<const uint8_t*>(out.constData()));
    // A key starting with a zero byte keeps all four bytes, so it is not treated as a terminated
    // string.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(g0.Key.data()), 4), QByteArray("\x00\x12\x34\x56", 4));
    // The 6-byte plate is padded with zeros, from byte 6 through to the last byte.
    QCOMPARE(g0.GosNumb[6], uint8_t(0));
    QCOMPARE(g0.GosNumb[21], uint8_t(0));
}

void TstArhEngine::escAfterThirdRequestCommits()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchDay, "s");
    RingReader r(14);
    // 85 records with the newest in the last slot.
    r.ring.fill(hourly(utc(2024, 3, 1, 8), 85), 84);
    std::atomic<bool> stop{false};
    DownloadJob job = tableJob(ArchDay, r, db, table);
    job.selection = ReadSelection::lastN(85);   // five requests of 17
    job.stop = &stop;
    // Progress reaches 40 only after two full requests (34 records). The stop flag is therefore
    // set while the third request is under way.
    job.progress = [&](int done, int) {
        if (done == 40)
            stop = true;   // Esc during the third request
    };
    const DownloadResult res = DownloadRecords(job, r);
    QVERIFY(res.stopped);
    // The request in progress still completes before the stop is honoured. Three requests of 17
    // give 51 records.
    QCOMPARE(res.requests, 3);
    QCOMPARE(res.read, 51);
    QCOMPARE(db.rowCount(table), 51);   // committed

    // A failed read keeps what was read before.
    stop = false;
    job.stop = nullptr;
    job.progress = nullptr;
    // The next run starts after the 51 stored rows.
    job.lastStored = *db.lastSeconds(table);
    r.reads = 0;
    // reads is reset so that failAt 1 makes the second request of this run fail.
    r.failAt = 1;
    // Two requests of 17 each.
    job.selection = ReadSelection::lastN(34);
    const DownloadResult res2 = DownloadRecords(job, r);
    QVERIFY(res2.readFailed);
    QCOMPARE(res2.read, 17);
    // The 17 records from the request that succeeded are committed, next to the 51 already there.
    QCOMPARE(db.rowCount(table), 51 + 17);
}

void TstArhEngine::rawModeWritesWorkFile()
{
    QTemporaryDir dir;
    RingReader r(12);
    QVector<QByteArray> recs;
    for (int i = 0; i < 30; ++i)
        recs << sim::makeAlaRecord(utc(2024, 5, 1, 0) + uint32_t(i) * 100, 0x4141u + uint32_t(i), 9);
    recs[7][5] = char(recs[7][5] ^ 0x10);   // a corrupted record goes raw as it is
    // 30 records with the newest in slot 9.
    r.ring.fill(recs, 9);
    DownloadJob job;
    job.archive = ArchAla;
    job.state = r.state();
    // range(first, last) includes both ends: slots 25..29, which is 5 records.
    job.selection = ReadSelection::range(25, 29);
    job.workFile = dir.path() + "/datafile.ala";
    DownloadResult res = DownloadRecords(job, r);
    QCOMPARE(res.read, 5);
    QFile f(job.workFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray expect;
    // The work file holds the ring slots 25..29 in slot order, written raw without a checksum
    // filter.
    for (int i = 25; i <= 29; ++i)
        expect += r.ring.record(i);
    QCOMPARE(f.readAll(), expect);
    f.close();
    // An unwritable work file.
    job.workFile = dir.path() + "/missing/datafile.ala";
    res = DownloadRecords(job, r);
    QVERIFY(res.fileError);
    // reads was not reset. The first download's single request accounts for the 1, so the file
    // failure stopped the second download before any read.
    QCOMPARE(r.reads, 1);   // nothing read after the failure
}

void TstArhEngine::reportTablesWindows()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    QVERIFY(db.open());
    // 10.03.2005 09:00 .. 12:00, winter, records every 20 minutes.
    QByteArray recs;
    // 12 records, 1200 seconds (20 minutes) apart.
    for (int i = 0; i < 12; ++i)
        recs += sim::makeHourRecord(utc(2005, 3, 10, 8) + uint32_t(i) * 1200, float(i), 1);
    // The period's packed fields are year 5, month 3, day 10, and hours 9 and 12.
    PackedTime a{5, 3, 10, 9, 0, 0}, b{5, 3, 10, 12, 0, 0};
    QVERIFY(db.fillReportTables(ArchHour, recs, a, b));
    // TableP takes every record that was passed in.
    QCOMPARE(db.rowCount("TableP"), 12);
    QByteArray rep;
    QVERIFY(db.selectPeriod(ArchHour, "RepTab", "2000-01-01 00:00:00", "2099-01-01 00:00:00", rep));
    // The report table holds one 14-byte row per window, three in all.
    QCOMPARE(int(rep.size() / 14), 3);
    QCOMPARE(ShownTimeText(GetU32LE(reinterpret_cast<const uint8_t*>(rep.constData()))), "2005-03-10 10:00:00");
    // Offset 28 is the start of the third 14-byte row.
    QCOMPARE(ShownTimeText(GetU32LE(reinterpret_cast<const uint8_t*>(rep.constData()) + 28)), "2005-03-10 11:40:00");
    // An alarm archive with no records still succeeds and leaves its report table empty.
    QVERIFY(db.fillReportTables(ArchAla, QByteArray(), a, b));
    QCOMPARE(db.rowCount("RepTabAla"), 0);
}

// A window without a row at its end (a missing hour; the hours not yet
// recorded of today) takes nothing: no row is listed, nor summed, twice.
void TstArhEngine::reportTablesListEachRowOnce_data()
{
    QTest::addColumn<QVector<int>>("hours");   // records at 10.03.2005 hh:00
    QTest::addColumn<QStringList>("listed");
    // A full day lists every window end from 10:00 to 12:00.
    QTest::newRow("a full day") << QVector<int>{9, 10, 11, 12}
                                << QStringList{"10:00:00", "11:00:00", "12:00:00"};
    // The window ending at the missing 11:00 lists nothing. Its records are not moved into the
    // window ending at 12:00.
    QTest::newRow("11:00 missing") << QVector<int>{9, 10, 12}
                                   << QStringList{"10:00:00", "12:00:00"};
    // Only the 10:00 window has a row at its end.
    QTest::newRow("the day not over") << QVector<int>{9, 10}
                                      << QStringList{"10:00:00"};
}

void TstArhEngine::reportTablesListEachRowOnce()
{
    QFETCH(QVector<int>, hours);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    QVERIFY(db.open());
    QByteArray recs;
    for (int h : hours)
        recs += sim::makeHourRecord(utc(2005, 3, 10, h), 10.0f, 1);
    QVERIFY(db.fillReportTables(ArchHour, recs, PackedTime{5, 3, 10, 9, 0, 0}, PackedTime{5, 3, 10, 12, 0, 0}));
    QByteArray rep;
    QVERIFY(db.selectPeriod(ArchHour, "RepTab", "2000-01-01 00:00:00", "2099-01-01 00:00:00", rep));
    QStringList got;
    for (int i = 0; i < int(rep.size() / 14); ++i)
        got << ShownTimeText(GetU32LE(reinterpret_cast<const uint8_t*>(rep.constData()) + 14 * i)).mid(11);
    QCOMPARE(got, listed);
}

void TstArhEngine::quotedNamesAndBoundValues()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    // Controller texts with quotes and SQL in them are names, nothing else.
    const QString evil = "7\"; DROP TABLE x; -- ' ! prog\"";
    const QString t1 = ArchiveDb::tableName(ArchSess, evil);
    const QString t2 = ArchiveDb::tableName(ArchSess, "other");
    QVERIFY(db.createTable(ArchSess, t1));
    QVERIFY(db.createTable(ArchSess, t2));
    QVERIFY(db.tableExists(t1));
    // The name is not cut at the quote. A table named after the text before it does not exist.
    QVERIFY(!db.tableExists(ArchiveDb::tableName(ArchSess, "7")));
    QVERIFY(db.beginAppend(ArchSess, t1));
    const QByteArray rec = sim::makeSessRecord(utc(2024, 1, 1, 1), 1.5f, 2.5f, 512);
    // The row goes into the table with the quoted name.
    QVERIFY(db.append(reinterpret_cast<const uint8_t*>(rec.constData())));
    QVERIFY(db.commit());
    QCOMPARE(db.rowCount(t1), 1);
    QCOMPARE(db.rowCount(t2), 0);   // two controllers never share a table
}

void TstArhEngine::linkReadsAgainstSimulator()
{
    sim::ComplexSim s;
    QVERIFY(s.start());
    modbusbox link;
    // 19200 baud and 8 data bits on the simulator's device. The other arguments are passed as they
    // are.
    link.handle = OpenComDevice(s.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
    QVERIFY(link.handle);
    link.baud = 19200;
    link.replyTimeout = 300;
    link.byteTimeout = 50;
    link.retries = 1;
    // Questions asked by the blocks are routed to AskMsg.
    ControllerBlocks blocks(&link, [](const QString& a, const QString& b) { return AskMsg(7, a, b); });
    // While this object is in scope, every message asked gets No as its answer.
    ScopedResponder no([](const MsgRequest&) { return int(QMessageBox::No); });

    const uint32_t t0 = utc(2024, 8, 1, 0);
    // 40 session records with the newest in slot 12, so the oldest is in slot 13.
    s.configureRing(sim::Archive::Sessions, 40, 12, t0);
    const ArchiveState st = stateOf(s.ringState(sim::Archive::Sessions));
    // Reads the records over the link, through the session archive's record block.
    LinkRecordReader reader(blocks, Archives[ArchSess].recordBlock, {});
    QTemporaryDir dir;
    DownloadJob job;
    job.archive = ArchSess;
    job.state = st;
    job.selection = ReadSelection::wholeRing(st);
    job.workFile = dir.path() + "/datafile.ses";
    const DownloadResult res = DownloadRecords(job, reader);
    QCOMPARE(res.read, 40);
    // For 16-byte records each request carries at most 15. Starting from slot 13: 13..27, then
    // 28..39 (cut at the end), then 0..12.
    QCOMPARE(res.requests, 3);   // 15 + 12 (cut at the end) + 13
    QFile f(job.workFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    for (int i = 0; i < 40; ++i)
        QCOMPARE(got.mid(i * 16, 16), s.record(sim::Archive::Sessions, (13 + i) % 40));

    // Top-up of the sessions table through the link.
    const uint32_t stored = sim::recordTime(s.record(sim::Archive::Sessions, 5));
    const TopUp t = CountNewerRecords(st, ArchSess, stored, reader);
    QVERIFY(t.ok);
    QCOMPARE(t.count, 7);
    CloseComPort(link.handle);
    link.handle = nullptr;
}

namespace {

// The record with one value byte changed: its time and checksum stay, the
// checksum fails.
QByteArray damaged(QByteArray r)
{
    // Flips bits in byte 5. The time in bytes 0..3 and the stored checksum stay unchanged, so the
    // checksum check fails.
    r[5] = char(r[5] ^ 0x21);
    return r;
}

// The record with another time and its old checksum (a damaged time).
QByteArray withTime(QByteArray r, uint32_t t)
{
    // Writes t little-endian into bytes 0..3 and leaves the checksum from before, so the record
    // fails the check as well.
    for (int i = 0; i < 4; ++i)
        r[i] = char(t >> (8 * i));
    return r;
}

// Top-up count and download of a ring into a table, as the archive command
// runs them.
DownloadResult topUp(RingReader& r, ArchiveDb& db, const QString& table, int archive = ArchHour)
{
    // Runs the same sequence as the archive command. Unlike the lambda above, it checks neither
    // err nor TopUp.ok.
    DownloadJob job;
    job.archive = archive;
    job.state = r.state();
    job.toTable = true;
    job.db = &db;
    job.table = table;
    bool err = false;
    const std::optional<uint32_t> last = db.lastSeconds(table, &err);
    if (!last) {
        job.selection = ReadSelection::wholeRing(job.state);
    } else {
        job.lastStored = *last;
        job.selection = ReadSelection::lastN(CountNewerRecords(job.state, archive, *last, r).count);
    }
    return DownloadRecords(job, r);
}

} // namespace

// A record whose checksum fails in the middle of a period is stored, marked,
// and given back with its verdict; later top-ups neither stop at it nor store
// it again.
void TstArhEngine::badRecordInTheMiddle()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchHour, "10457 ! VAXO-K22");
    RingReader r(14);
    QVector<QByteArray> recs = hourly(utc(2024, 2, 10, 0), 50);
    // Damages one record in the middle of the 50.
    recs[25] = damaged(recs[25]);
    // 50 records with the newest in slot 49, in an 80-slot ring.
    r.ring.fill(recs, 49, 80);
    DownloadResult res = topUp(r, db, table);
    QCOMPARE(res.appended, 50);
    // The damaged record is stored and counted as bad, not dropped.
    QCOMPARE(res.appendedBad, 1);
    QCOMPARE(db.rowCount(table), 50);
    QCOMPARE(db.badRowCount(table), 1);
    // The last stored seconds is recs[49], the newest record.
    QCOMPARE(db.lastSeconds(table), std::optional<uint32_t>(sim::recordTime(recs[49])));

    QByteArray out;
    QVector<bool> bad;
    // bad gets one flag per record returned, in the same order.
    QVERIFY(db.selectPeriod(ArchHour, table, "2024-02-10 00:00:00", "2024-02-12 23:00:00", out, &bad));
    QCOMPARE(int(out.size()), 50 * 14);
    QCOMPARE(bad.size(), qsizetype(50));
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(bad[i], i == 25);
        QCOMPARE(out.mid(i * 14, 14), recs[i]);   // stored as it came
    }

    // Five more hours, one of them damaged: five rows, no second copy of the
    // old bad record, whatever the count read.
    QVector<QByteArray> more = hourly(sim::recordTime(recs[49]) + 3600, 5);
    // One of the five new records is damaged too.
    more[2] = damaged(more[2]);
    for (const QByteArray& m : more)
        r.ring.append(m);
    res = topUp(r, db, table);
    QCOMPARE(res.appended, 5);
    QCOMPARE(res.appendedBad, 1);
    QCOMPARE(db.rowCount(table), 55);
    // The old bad row was not stored again, so two bad rows in all.
    QCOMPARE(db.badRowCount(table), 2);
    // The whole ring again: nothing is new.
    DownloadJob again = tableJob(ArchHour, r, db, table);
    again.lastStored = *db.lastSeconds(table);
    res = DownloadRecords(again, r);
    QCOMPARE(res.read, 55);
    // All 55 records are read, but none is newer than lastStored, so none is appended.
    QCOMPARE(res.appended, 0);
    QCOMPARE(db.rowCount(table), 55);
}

void TstArhEngine::badRecordYearsAhead_data()
{
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("where");   // ring position counted back from the newest
    QTest::newRow("hourly, in the middle") << int(ArchHour) << 12;
    QTest::newRow("hourly, newest") << int(ArchHour) << 0;
    QTest::newRow("sessions, in the middle") << int(ArchSess) << 7;
    QTest::newRow("tags, newest") << int(ArchTag) << 0;
}

// A damaged time years ahead neither stops later top-ups (the newest stored
// time counts only rows whose checksum held) nor makes the record stored twice.
void TstArhEngine::badRecordYearsAhead()
{
    QFETCH(int, archive);
    QFETCH(int, where);
    // The record size comes from the archive table, so the ring matches the archive under test.
    const int size = Archives[archive].recordSize;
    auto make = [archive](uint32_t t, int i) {
        switch (archive) {
        case ArchSess: return sim::makeSessRecord(t, float(i), float(i) / 10, 512);
        case ArchTag: return sim::makeTagRecord(t, QByteArray::number(1000 + i), "A" + QByteArray::number(i));
        default: return sim::makeHourRecord(t, float(i), float(i) / 10);
        }
    };
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(archive, "s ! p");
    RingReader r(size);
    const uint32_t t0 = utc(2024, 4, 2, 3);
    QVector<QByteArray> recs;
    for (int i = 0; i < 30; ++i)
        recs << make(t0 + uint32_t(i) * 3600, i);
    // Ten years of 365 days after t0.
    const uint32_t future = t0 + 10u * 365 * 86400;
    // Puts that time on record where, keeping its old checksum, so the record is stored as bad.
    recs[29 - where] = withTime(recs[29 - where], future);
    r.ring.fill(recs, 29, 60);
    DownloadResult res = topUp(r, db, table, archive);
    QCOMPARE(res.appended, 30);
    QCOMPARE(res.appendedBad, 1);
    // When the bad record is the newest, the newest good record is the one before it.
    const uint32_t newestGood = sim::recordTime(recs[where == 0 ? 28 : 29]);
    // The future time is ignored, because the last stored seconds counts only rows whose checksum
    // held.
    QCOMPARE(db.lastSeconds(table), std::optional<uint32_t>(newestGood));

    for (int round = 0; round < 3; ++round) {
        // Nothing new yet: nothing stored.
        res = topUp(r, db, table, archive);
        QCOMPARE(res.appended, 0);
        // 30 rows at first, then 4 more for each round already done.
        QCOMPARE(db.rowCount(table), 30 + 4 * round);
        // Four new records come and all four are stored.
        const uint32_t after = t0 + uint32_t(30 + 4 * round) * 3600;
        for (int i = 0; i < 4; ++i)
            r.ring.append(make(after + uint32_t(i) * 3600, 100 + i));
        res = topUp(r, db, table, archive);
        QCOMPARE(res.appended, 4);
        QCOMPARE(res.appendedBad, 0);
        QCOMPARE(db.lastSeconds(table), std::optional<uint32_t>(after + 3 * 3600));
    }
    // Rounds after the first add no second copy of the bad row.
    QCOMPARE(db.badRowCount(table), 1);
}

// A damaged time of 0 among the new records of an event archive: the count
// does not stop at it, so none of the new records is lost.
void TstArhEngine::badTimeAmongNewRecords()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchSess, "s ! p");
    RingReader r(16);
    const uint32_t t0 = utc(2024, 5, 6, 7);
    QVector<QByteArray> recs;
    for (int i = 0; i < 40; ++i)
        recs << sim::makeSessRecord(t0 + uint32_t(i) * 600, float(i), 1, 512);
    // 40 records with the newest in slot 39, in an 80-slot ring.
    r.ring.fill(recs, 39, 80);
    QCOMPARE(topUp(r, db, table, ArchSess).appended, 40);
    for (int i = 0; i < 20; ++i) {
        // 20 new records, whose times follow the first 40.
        QByteArray m = sim::makeSessRecord(t0 + uint32_t(40 + i) * 600, float(i), 2, 768);
        if (i == 4)
            m = withTime(m, 0);   // 15 places before the newest, where the count looks
        r.ring.append(m);
    }
    const DownloadResult res = topUp(r, db, table, ArchSess);
    // All 20 are appended, the one with time 0 among them as bad.
    QCOMPARE(res.appended, 20);
    QCOMPARE(res.appendedBad, 1);
    QCOMPARE(db.rowCount(table), 60);
}

// A table made before the verdict column existed gets it, its rows counting
// as held; new rows keep their verdicts.
void TstArhEngine::tableWithoutVerdictColumn()
{
    QTemporaryDir dir;
    const QString table = ArchiveDb::tableName(ArchHour, "old ! VAXO");
    const uint32_t t0 = utc(2024, 1, 1, 0);
    {
        // A separate connection, named "old", makes the table by hand with five columns and no
        // verdict column.
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "old");
        QDir().mkpath(dir.path() + "/DB");
        d.setDatabaseName(dir.path() + "/DB/archives.sqlite");
        QVERIFY(d.open());
        QSqlQuery q(d);
        QVERIFY(q.exec(QString("CREATE TABLE %1 (\"DateTime\" TEXT, \"Seconds\" INTEGER, \"Vgas\" REAL, "
                               "\"Vodor\" REAL, \"CRC\" INTEGER)").arg(QuoteIdent(table))));
        // Binds the time text and the seconds. The values and CRC are fixed.
        QVERIFY(q.prepare(QString("INSERT INTO %1 VALUES (?, ?, 1.0, 2.0, 0)").arg(QuoteIdent(table))));
        q.addBindValue(ShownTimeText(t0));
        q.addBindValue(qlonglong(t0));
        QVERIFY(q.exec());
        d.close();
    }
    // Removed only after the block has destroyed d and q. Qt warns when a connection is removed
    // while handles to it still exist.
    QSqlDatabase::removeDatabase("old");
    ArchiveDb db(dir.path() + "/DB");
    // The existing row counts as held, so its seconds are the newest stored.
    QCOMPARE(db.lastSeconds(table), std::optional<uint32_t>(t0));
    QCOMPARE(db.badRowCount(table), 0);
    QVERIFY(db.beginAppend(ArchHour, table));
    const QByteArray bad = damaged(sim::makeHourRecord(t0 + 3600, 5, 6));
    const QByteArray good = sim::makeHourRecord(t0 + 7200, 7, 8);
    // The second argument of append is the row's verdict: false stores the row as bad.
    QVERIFY(db.append(reinterpret_cast<const uint8_t*>(bad.constData()), false));
    QVERIFY(db.append(reinterpret_cast<const uint8_t*>(good.constData()), true));
    QVERIFY(db.commit());
    QCOMPARE(db.rowCount(table), 3);
    QCOMPARE(db.badRowCount(table), 1);
    // The newest row whose checksum held sets the last seconds.
    QCOMPARE(db.lastSeconds(table), std::optional<uint32_t>(t0 + 7200));
}

// Sums over [start, end): bound values in an order that sorts, across a
// month's end; rows whose checksum failed are left out and counted.
void TstArhEngine::sumsLeaveOutBadRows()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    const QString table = ArchiveDb::tableName(ArchHour, "s ! p");
    QVERIFY(db.beginAppend(ArchHour, table));
    // 30.01 06:00 .. 01.02 12:00, one row an hour: gas 10 + i, odorant i / 10.
    const uint32_t t0 = utc(2024, 1, 30, 6);
    // Rows from 30.01 06:00 to 01.02 12:00 (55 hours), each hour's gas 10 + i.
    for (int i = 0; i < 55; ++i) {
        QByteArray rec = sim::makeHourRecord(t0 + uint32_t(i) * 3600, 10.0f + float(i), float(i) / 10);
        const bool bad = i == 40;   // 31.01 22:00
        if (bad)
            rec = damaged(rec);
        QVERIFY(db.append(reinterpret_cast<const uint8_t*>(rec.constData()), !bad));
    }
    QVERIFY(db.commit());
    ArchiveDb::PeriodSums s;
    // Contract day from 31.01 09:00 to 01.02 09:00: rows i = 27 .. 50.
    QVERIFY(db.sumPeriod(table, "2024-01-31 09:00:00", "2024-02-01 09:00:00", s));
    QCOMPARE(s.rows, 23);
    QCOMPARE(s.badRows, 1);
    double gas = 0, odor = 0;
    for (int i = 27; i <= 50; ++i)
        if (i != 40) {
            gas += 10.0 + i;
            // Computed through float, as the record stores it, so the sums match bit for bit.
            odor += double(float(i) / 10);
        }
    QCOMPARE(s.gas, gas);
    // The odorant sum is compared within 1e-9 instead of exactly.
    QVERIFY(std::abs(s.odorant - odor) < 1e-9);
    // A period with no rows still succeeds and gives zero rows and zero sums.
    QVERIFY(db.sumPeriod(table, "2024-03-01 00:00:00", "2024-03-02 00:00:00", s));
    QCOMPARE(s.rows, 0);
    QCOMPARE(s.gas, 0.0);
}

// The report tables carry each row's verdict.
void TstArhEngine::reportTablesKeepVerdicts()
{
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    QVERIFY(db.open());
    QByteArray recs;
    for (int i = 0; i < 4; ++i)
        recs += sim::makeHourRecord(utc(2005, 3, 10, 9) + uint32_t(i) * 3600, float(i), 1);
    // The second of the four records is marked bad.
    const QVector<bool> bad{false, true, false, false};
    QVERIFY(db.fillReportTables(ArchHour, recs, PackedTime{5, 3, 10, 9, 0, 0}, PackedTime{5, 3, 10, 12, 0, 0}, &bad));
    // Each table gets the verdict from the vector passed in.
    QCOMPARE(db.badRowCount("TableP"), 1);
    QCOMPARE(db.badRowCount("RepTab"), 1);
    QByteArray rep;
    QVector<bool> repBad;
    QVERIFY(db.selectPeriod(ArchHour, "RepTab", "2000-01-01 00:00:00", "2099-01-01 00:00:00", rep, &repBad));
    QCOMPARE(repBad, QVector<bool>({true, false, false}));   // windows ending 10:00, 11:00, 12:00
    const QVector<bool> alaBad{true};
    // An alarm record with empty packed periods. Its verdict reaches RepTabAla as well.
    QVERIFY(db.fillReportTables(ArchAla, QByteArray(sim::makeAlaRecord(utc(2005, 3, 10, 9), 1, 9)), PackedTime{},
                                PackedTime{}, &alaBad));
    QCOMPARE(db.badRowCount("RepTabAla"), 1);
}

void TstArhEngine::oldIndexNamesGiveWay_data()
{
    QTest::addColumn<bool>("plainFirst");
    QTest::newRow("plain name first") << true;
    QTest::newRow("name with \" by date\" first") << false;
}

// A database made before named the indexes of a table "<table> by date" and
// "<table> by seconds", names that the table of another controller could
// take. Made the old way: the first controller's table with its rows and
// indexes (and, when that controller is the one with " by date" in its
// program name, the plain name's table whose indexes could then not be
// made). The other controller's table is made and filled, the old table
// reads and takes rows as before, and every index bears the new name.
void TstArhEngine::oldIndexNamesGiveWay()
{
    QFETCH(bool, plainFirst);
    QTemporaryDir dir;
    // The longer program name is the plain one plus " by date". The old date-index name of the
    // plain table can therefore take the longer table's name.
    const QString plain = ArchiveDb::tableName(ArchHour, "0417 ! KOMPLEKS-OD");
    const QString longer = ArchiveDb::tableName(ArchHour, "0417 ! KOMPLEKS-OD by date");
    const QString first = plainFirst ? plain : longer, second = plainFirst ? longer : plain;
    const uint32_t t0 = utc(2024, 1, 1, 0);
    const QString conn = "made the old way";
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", conn);
        QDir().mkpath(dir.path() + "/DB");
        d.setDatabaseName(dir.path() + "/DB/archives.sqlite");
        QVERIFY(d.open());
        QSqlQuery q(d);
        // The current columns, verdict included. Only the index names are made the old way.
        const QString columns = "(\"DateTime\" TEXT, \"Seconds\" INTEGER, \"Vgas\" REAL, \"Vodor\" REAL, "
                                "\"CRC\" INTEGER, \"CrcOk\" INTEGER NOT NULL DEFAULT 1)";
        QVERIFY(q.exec(QString("CREATE TABLE %1 %2").arg(QuoteIdent(first), columns)));
        QVERIFY(q.exec(QString("CREATE INDEX %1 ON %2 (\"DateTime\", \"Seconds\")")
                           .arg(QuoteIdent(first + " by date"), QuoteIdent(first))));
        QVERIFY(q.exec(QString("CREATE INDEX %1 ON %2 (\"Seconds\")").arg(QuoteIdent(first + " by seconds"),
                                                                         QuoteIdent(first))));
        // When the longer table is made first, it already holds the name of the plain table's date
        // index.
        if (!plainFirst) {
            QVERIFY(q.exec(QString("CREATE TABLE %1 %2").arg(QuoteIdent(plain), columns)));
            // So making that index fails, and the plain table is left without its old indexes.
            QVERIFY(!q.exec(QString("CREATE INDEX %1 ON %2 (\"DateTime\", \"Seconds\")")
                                .arg(QuoteIdent(plain + " by date"), QuoteIdent(plain))));
        }
        // Three rows, at t0, t0 + 1 h and t0 + 2 h.
        for (uint32_t h = 0; h < 3; ++h) {
            QVERIFY(q.prepare(QString("INSERT INTO %1 VALUES (?, ?, 1.0, 2.0, 0, 1)").arg(QuoteIdent(first))));
            q.addBindValue(ShownTimeText(t0 + h * 3600));
            q.addBindValue(qlonglong(t0 + h * 3600));
            QVERIFY(q.exec());
        }
    }
    // Removed after the block has destroyed the handles, so ArchiveDb opens the file on a
    // connection of its own.
    QSqlDatabase::removeDatabase(conn);

    ArchiveDb db(dir.path() + "/DB");
    // The old table is read as it was made.
    QCOMPARE(db.lastSeconds(first), std::optional<uint32_t>(t0 + 2 * 3600));
    // Returns false as soon as the start, any row or the commit fails.
    auto append = [&db](const QString& table, uint32_t from, int n) {
        if (!db.beginAppend(ArchHour, table))
            return false;
        for (int i = 0; i < n; ++i) {
            const QByteArray r = sim::makeHourRecord(from + uint32_t(i) * 3600, 7, 8);
            if (!db.append(reinterpret_cast<const uint8_t*>(r.constData())))
                return false;
        }
        return db.commit();
    };
    // On failure the message shows ArchiveDb's failure and its last error.
    QVERIFY2(append(second, t0 + 24 * 3600, 5), qPrintable(db.failure() + " | " + db.lastError()));
    // Two more rows for the old table, at t0 + 3 h and t0 + 4 h.
    QVERIFY2(append(first, t0 + 3 * 3600, 2), qPrintable(db.failure() + " | " + db.lastError()));
    // 3 old rows and 2 new ones.
    QCOMPARE(db.rowCount(first), 5);
    QCOMPARE(db.rowCount(second), 5);
    QCOMPARE(db.lastSeconds(first), std::optional<uint32_t>(t0 + 4 * 3600));
    QCOMPARE(db.lastSeconds(second), std::optional<uint32_t>(t0 + 28 * 3600));
    QByteArray recs;
    QVERIFY(db.selectPeriod(ArchHour, first, "2000-01-01 00:00:00", "2099-01-01 00:00:00", recs));
    QCOMPARE(recs.size(), 5 * 14);

    // The indexes, by name, with the columns they had.
    QSqlQuery q(QSqlDatabase::database(db.connectionName()));
    // Lists every index in the file, sorted by name.
    QVERIFY(q.exec("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString() + " @ " + q.value(1).toString();
    // Exactly four indexes: each table has its new date and seconds names, and no old name is
    // left.
    QStringList expected{ArchiveDb::dateIndexName(first) + " @ " + first,
                         ArchiveDb::secondsIndexName(first) + " @ " + first,
                         ArchiveDb::dateIndexName(second) + " @ " + second,
                         ArchiveDb::secondsIndexName(second) + " @ " + second};
    // Sorted to match the ORDER BY list.
    expected.sort();
    QCOMPARE(indexes, expected);
    // Column 2 of index_info is the column name. The renamed date index still covers DateTime and
    // then Seconds.
    QVERIFY(q.exec(QString("PRAGMA index_info(%1)").arg(QuoteIdent(ArchiveDb::dateIndexName(first)))));
    QStringList columns;
    while (q.next())
        columns << q.value(2).toString();
    QCOMPARE(columns, QStringList({"DateTime", "Seconds"}));
}

QTEST_MAIN(TstArhEngine)
#include "tst_arhengine.moc"
