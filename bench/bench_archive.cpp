// Archive tables and the archive download, timed.
//
//  1. appends 100,000 hourly records to an archive table (one transaction);
//  2. selects one year of hourly rows for a period, rebuilt as records;
//  3. tops up a full, wrapped hourly ring of the simulated controller into an
//     empty table over a pseudo-terminal, and prints how much of the
//     download's time was spent inside the link's record reads.
// Aim: table work well under a second; a download's time within a few
// percent of the link's own waits.
//
//   bench_archive [ring records=1020]
#include "arhdownload.h"
#include "arhtables.h"
#include "comport.h"
#include "dtfun.h"
#include "modbusbox.h"
#include "regblocks.h"
#include "vaxsim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace std::chrono;
using namespace svc;

namespace {

double msSince(steady_clock::time_point t0)
{
    return double(duration_cast<microseconds>(steady_clock::now() - t0).count()) / 1e3;
}

// Counts the time spent inside the link's reads.
struct TimedReader : RecordReader {
    RecordReader& inner;
    nanoseconds inside{0};
    int calls = 0;
    explicit TimedReader(RecordReader& r) : inner(r) {}
    bool read(uint32_t address, uint16_t registers, QByteArray& data) override
    {
        const auto t0 = steady_clock::now();
        const bool ok = inner.read(address, registers, data);
        inside += steady_clock::now() - t0;
        ++calls;
        return ok;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int ringRecords = argc > 1 ? std::max(17, atoi(argv[1])) : 1020;
    QTemporaryDir dir;
    ArchiveDb db(dir.path() + "/DB");
    if (!db.open()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(db.lastError()));
        return 1;
    }

    // 1. 100,000 hourly records.
    const uint32_t t0 = uint32_t(QDateTimeToSeconds(QDateTime(QDate(2012, 1, 1), QTime(0, 0), Qt::UTC)));
    const QString table = ArchiveDb::tableName(ArchHour, "bench ! VAXO");
    db.createTable(ArchHour, table);
    auto start = steady_clock::now();
    db.beginAppend(ArchHour, table);
    uint8_t rec[HourRecord::Size];
    for (int i = 0; i < 100000; ++i) {
        HourRecord h;
        h.time = t0 + uint32_t(i) * 3600;
        h.Vgas = 100.0f + float(i % 50);
        h.Vodor = 2.0f;
        h.toBytes(rec);
        SealRecord(rec, HourRecord::Size);
        db.append(rec);
    }
    const bool committed = db.commit();
    std::printf("append 100000 hourly rows:        %9.1f ms%s\n", msSince(start), committed ? "" : " (commit failed)");

    // 2. One year of rows for a period.
    start = steady_clock::now();
    QByteArray year;
    db.selectPeriod(ArchHour, table, "2015-01-01 00:00:00", "2015-12-31 23:59:59", year);
    std::printf("select one year (%d rows):       %9.1f ms\n", int(year.size() / HourRecord::Size), msSince(start));
    start = steady_clock::now();
    db.fillReportTables(ArchHour, year, PackedTime{15, 1, 1, 0, 0, 0}, PackedTime{15, 12, 31, 23, 0, 0});
    std::printf("report tables of that year:       %9.1f ms\n", msSince(start));

    // 3. Top-up of a full ring against the simulator.
    sim::ComplexSim controller;
    if (!controller.start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    controller.configureRing(sim::Archive::Hourly, ringRecords, ringRecords / 3);
    modbusbox link;
    link.handle = OpenComDevice(controller.devicePath().toStdString(), 19200, 8, 0, 0, 64000, 64000, 1, 0);
    link.baud = 19200;
    link.replyTimeout = 500;
    link.byteTimeout = 50;
    ControllerBlocks blocks(&link);
    const sim::RingState rs = controller.ringState(sim::Archive::Hourly);
    ArchiveState st;
    st.base = rs.base;
    st.recordSize = rs.recordSize;
    st.recordCount = rs.number;
    st.lastIndex = rs.last;
    st.lastTime = rs.lastTime;
    const QString ringTable = ArchiveDb::tableName(ArchHour, "ring ! VAXO");
    db.createTable(ArchHour, ringTable);
    LinkRecordReader linkReader(blocks, Archives[ArchHour].recordBlock, {});
    TimedReader reader(linkReader);
    DownloadJob job;
    job.archive = ArchHour;
    job.state = st;
    job.selection = ReadSelection::wholeRing(st);   // empty table: the whole ring
    job.toTable = true;
    job.db = &db;
    job.table = ringTable;
    start = steady_clock::now();
    const DownloadResult res = DownloadRecords(job, reader);
    const double total = msSince(start);
    const double inside = double(duration_cast<microseconds>(reader.inside).count()) / 1e3;
    std::printf("top-up of a full ring (%d records, %d requests): %9.1f ms\n", res.appended, res.requests, total);
    std::printf("  inside the link's reads:        %9.1f ms (%.1f %% of the download)\n", inside,
                total > 0 ? 100.0 * inside / total : 0.0);
    std::printf("  outside (tables, records):      %9.1f ms\n", total - inside);

    // A second top-up: nothing newer, no request.
    const TopUp t = CountNewerRecords(st, ArchHour, *db.lastSeconds(ringTable), reader);
    std::printf("second top-up: %d newer, %d reads\n", t.count, t.reads);
    CloseComPort(link.handle);
    return res.readFailed || res.dbError ? 1 : 0;
}
