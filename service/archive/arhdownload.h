#pragma once
// Download of the controller's ring archives by record reads (function 20).
//
// The engine is free of windows: it plans the requests of a selection, counts
// exactly how many records at the ring's newest end are newer than a table's
// last row, and reads a planned run of records either into the archive table
// (only records newer than the table, inside one transaction) or unchanged into
// the archive's work file. Record reads go through a RecordReader: the
// controller's blocks (a record read with its retry question and status
// texts) serve them, or any other reader. Its functions run on the thread that
// owns the link (the console's status thread), with a database connection of
// that thread's own.
#include "archrec.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace svc {

class ArchiveDb;
class ControllerBlocks;

// Which records a download reads.
struct ReadSelection {
    enum Kind { LastN, WholeRing, Range };
    Kind kind = LastN;
    int32_t first = 0;   // Range: first index
    int32_t count = 0;   // N (Range: last - first + 1)
    static ReadSelection lastN(int32_t n) { return {LastN, 0, n}; }
    static ReadSelection wholeRing(const ArchiveState& st) { return {WholeRing, 0, int32_t(st.recordCount)}; }
    static ReadSelection range(int32_t first, int32_t last) { return {Range, first, last - first + 1}; }
};

// One function-20 request: `records` records from ring index `index`.
struct PlannedRequest {
    uint32_t index = 0;
    uint16_t records = 0;
    friend bool operator==(const PlannedRequest&, const PlannedRequest&) = default;
};

// First ring index of a selection (only for a selection that fits the ring).
uint32_t FirstIndex(const ArchiveState& st, const ReadSelection& sel);
// True when the selection lies within the ring: 0 <= N <= number of records;
// a range needs 0 <= first <= last <= number - 1.
bool SelectionFits(const ArchiveState& st, const ReadSelection& sel);
// The requests that read the selection: at most perRequest records each, a
// request reaching the ring's end is cut there and the next starts at index 0.
// Empty when N is 0 or the selection does not fit.
std::vector<PlannedRequest> PlanRequests(const ArchiveState& st, const ReadSelection& sel, int perRequest);

// Serves record reads: `registers` registers from word address `address`;
// `data` receives 2 x registers bytes. False when the read failed for good.
class RecordReader {
public:
    virtual ~RecordReader() = default;
    virtual bool read(uint32_t address, uint16_t registers, QByteArray& data) = 0;
};

// Reads through the controller's blocks with a record read (status texts on
// `sink`, "Повторить попытку?" on failure); the data land in the record
// block's room of the data image as well.
class LinkRecordReader : public RecordReader {
public:
    LinkRecordReader(ControllerBlocks& blocks, int recordBlock, std::function<void(int, const QString&)> sink)
        : m_blocks(blocks), m_block(recordBlock), m_sink(std::move(sink)) {}
    bool read(uint32_t address, uint16_t registers, QByteArray& data) override;

private:
    ControllerBlocks& m_blocks;
    int m_block;
    std::function<void(int, const QString&)> m_sink;
};

// Reads the record at ring index `index`: its time as delivered and whether
// its checksum held. False when the read failed.
bool ReadRecordTime(RecordReader& reader, const ArchiveState& st, uint32_t index, uint32_t& seconds, bool& crcOk);

// Takes the time of the ring's newest record (the one at the last index) into
// the state as its last time, in `st` and in the archive's state block of the
// data image: a state block whose time lags its ring would hide the newest
// records from a top-up and from a period's end. A newest record whose
// checksum fails carries a time that cannot be trusted: `st` then gets the
// largest time there is, so that a top-up counts from the ring's newest end
// whatever its time (a download stores only what the table lacks), and the
// data image keeps the controller's time.
void TakeNewestTime(DataImage& image, int archive, ArchiveState& st, uint32_t newestSeconds, bool crcOk);

// Result of the top-up count.
struct TopUp {
    bool ok = true;          // false: a record read failed (count is then an upper bound)
    int32_t count = 0;       // records newer than the table's last row
    int reads = 0;           // single-record reads made
};

// Counts the records whose controller seconds exceed lastStoredSeconds, from
// the ring's newest record back, across the wrap. Ring records are in time
// order, so the count is found by bisection (the hourly and daily archives
// first try the position their period predicts). A record whose checksum
// fails counts as newer, whatever its time. No record is read when the newest
// record (the state's last time) is not newer. A failed read leaves the
// smallest count known to cover every newer record.
TopUp CountNewerRecords(const ArchiveState& st, int archive, uint32_t lastStoredSeconds, RecordReader& reader);

struct DownloadJob {
    int archive = 0;                 // 0..5
    ArchiveState state;
    ReadSelection selection;
    bool toTable = false;            // a period of dates: into the archive's table, else raw into the work file
    ArchiveDb* db = nullptr;         // table mode
    QString table;                   // table mode
    uint32_t lastStored = 0;         // table mode: only newer records are appended
    QString workFile;                // raw mode: records written here (created anew)
    const std::atomic<bool>* stop = nullptr;          // Esc in the progress window, tested after each request
    std::function<void(int done, int total)> progress;  // once per record (on the download's thread)
};

struct DownloadResult {
    int read = 0;            // records read (appended, skipped or written)
    int appended = 0;        // table mode: rows appended
    int appendedBad = 0;     // of them: records whose checksum failed
    int requests = 0;
    bool readFailed = false; // a record read failed (what was read before stays)
    bool stopped = false;    // the stop ended it
    bool fileError = false;  // the work file could not be created or written
    bool dbError = false;    // the table append failed: rolled back
    QString failure;         // what the database could not do (see ArchiveDb::failure)
    QString error;           // database error text
};

// Runs the download. Table mode appends inside one transaction committed at
// the end, also after Esc or a failed read, and rolled back on a database
// error. Tag records are put in reading order first. A record whose checksum
// held is appended when it is newer than job.lastStored; one whose checksum
// failed (its time cannot be trusted) is appended with the failed verdict
// unless the table already holds it. Raw mode writes every record unchanged.
DownloadResult DownloadRecords(const DownloadJob& job, RecordReader& reader);

} // namespace svc
