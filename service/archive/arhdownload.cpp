/*
 * Plans and runs reads of a controller's ring archive through a RecordReader. PlanRequests turns a
 * selection into runs that start at FirstIndex, cutting a run at the ring's end. DownloadRecords
 * reads those runs and either writes them raw to a work file or appends the new ones to a table
 * inside one transaction. CountNewerRecords bisects positions back from the ring's last index,
 * reading one record's time per step, to size a top-up. TakeNewestTime puts the newest record's
 * time into the state and, under the image's mutex, into the data image.
 */
#include "arhdownload.h"

#include "arhtables.h"
#include "regblocks.h"

#include <QFile>
#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>

namespace svc {

// Only meaningful for a selection that SelectionFits accepts; PlanRequests checks that first.
uint32_t FirstIndex(const ArchiveState& st, const ReadSelection& sel)
{
    switch (sel.kind) {
    case ReadSelection::Range:
        return uint32_t(std::max(0, sel.first));
    case ReadSelection::WholeRing:
        return OldestIndex(st);
    case ReadSelection::LastN:
    default: {
        // LastN ends at the last index and wraps backwards. With recordCount 100, lastIndex 5 and
        // count 10, d = 5 - 9 = -4, so the run starts at 100 - 4 = 96 and covers 96..99, then
        // 0..5.
        const int64_t d = int64_t(st.lastIndex) - (int64_t(sel.count) - 1);
        return uint32_t(d >= 0 ? d : int64_t(st.recordCount) + d);
    }
    }
}

bool SelectionFits(const ArchiveState& st, const ReadSelection& sel)
{
    const int64_t number = st.recordCount;
    // An empty ring or a last index outside it would make FirstIndex and the wrap arithmetic point
    // outside the ring.
    if (number == 0 || st.lastIndex >= number)
        return false;
    if (sel.count < 0 || sel.count > number)
        return false;
    if (sel.kind == ReadSelection::Range) {
        const int64_t last = int64_t(sel.first) + sel.count - 1;
        // With 100 records, first 95 and count 5 end at 99 and fit; a count of 6 ends at 100 and
        // is refused.
        return sel.first >= 0 && sel.count >= 1 && last <= number - 1;
    }
    return true;
}

std::vector<PlannedRequest> PlanRequests(const ArchiveState& st, const ReadSelection& sel, int perRequest)
{
    std::vector<PlannedRequest> plan;
    if (perRequest <= 0 || !SelectionFits(st, sel) || sel.count == 0)
        return plan;
    const uint32_t number = st.recordCount;
    uint32_t index = FirstIndex(st, sel);
    int32_t done = 0;
    while (done < sel.count) {
        uint32_t n = uint32_t(std::min<int32_t>(sel.count - done, perRequest));
        // Cuts the run at the ring's end. With 100 records, index 96 and 10 still to read, n
        // becomes 4 (96..99), and the next request reads the remaining 6 from index 0.
        if (index + n >= number)
            n = number - index;   // cut at the ring's end; the next starts at 0
        plan.push_back({index, uint16_t(n)});
        done += int32_t(n);
        index = index + n >= number ? 0 : index + n;
    }
    return plan;
}

bool LinkRecordReader::read(uint32_t address, uint16_t registers, QByteArray& data)
{
    ModbusResult r;
    if (!m_blocks.readArchive(ArchiveRequest{uint8_t(m_block), address, registers}, m_sink, &r))
        return false;
    // Keeps only the bytes asked for; a shorter answer counts as a failed read.
    data = r.data.left(2 * int(registers));
    return data.size() == 2 * int(registers);
}

bool ReadRecordTime(RecordReader& reader, const ArchiveState& st, uint32_t index, uint32_t& seconds, bool& crcOk)
{
    QByteArray data;
    // Asks for at least 2 registers, so the 4-byte time is always present even for a record
    // shorter than 4 bytes.
    if (!reader.read(RecordAddress(st, index), uint16_t(std::max<int>(2, st.recordSize / 2)), data)
        || data.size() < 4)
        return false;
    seconds = GetU32LE(reinterpret_cast<const uint8_t*>(data.constData()));
    // The checksum is judged only when the whole record came back; otherwise it counts as failed.
    crcOk = data.size() >= st.recordSize && RecordCrcOk(data.left(st.recordSize));
    return true;
}

void TakeNewestTime(DataImage& image, int archive, ArchiveState& st, uint32_t newestSeconds, bool crcOk)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!crcOk) {
        // The largest time keeps the top-up's "nothing newer" test from ever skipping the count;
        // the data image is left untouched.
        st.lastTime = std::numeric_limits<uint32_t>::max();
        return;
    }
    st.lastTime = newestSeconds;
    if (!info)
        return;
    std::lock_guard<std::mutex> lock(image.mutex());
    // The newest time goes into bytes 10..13 of the archive's state block.
    PutU32LE(image.blockData(info->stateBlock) + 10, newestSeconds);
}

TopUp CountNewerRecords(const ArchiveState& st, int archive, uint32_t lastStoredSeconds, RecordReader& reader)
{
    TopUp res;
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info || st.recordCount == 0 || st.lastIndex >= st.recordCount) {
        res.ok = false;
        return res;
    }
    // Returns count 0 with ok still true and no reads made.
    if (st.lastTime <= lastStoredSeconds)
        return res;   // nothing newer: no request at all
    const int64_t number = st.recordCount;
    // Positions count back from the newest record (0); the answer lies in
    // [lo, hi]: positions below lo are newer, positions from hi on are not.
    int64_t lo = 1, hi = number;
    std::deque<int64_t> guesses;
    if (archive == ArchHour || archive == ArchDay) {
        const int64_t period = archive == ArchHour ? 3600 : 86400;
        const int64_t est = (int64_t(st.lastTime) - int64_t(lastStoredSeconds)) / period;
        // With a gap of 7200 seconds in the hourly archive, est is 2, so positions 2 and 1 are
        // tried before plain halving. A guess outside [lo, hi) is dropped.
        guesses = {est, est - 1};
    }
    while (lo < hi) {
        int64_t m = lo + (hi - lo) / 2;
        while (!guesses.empty()) {
            const int64_t g = guesses.front();
            guesses.pop_front();
            if (g >= lo && g < hi) {
                m = g;
                break;
            }
        }
        // Maps a position back from lastIndex onto the ring across the wrap. With lastIndex 3, m 5
        // and 100 records, (-2 % 100 + 100) % 100 gives index 98.
        const int64_t index = ((int64_t(st.lastIndex) - m) % number + number) % number;
        ++res.reads;
        uint32_t t = 0;
        bool crcOk = false;
        if (!ReadRecordTime(reader, st, uint32_t(index), t, crcOk)) {
            res.ok = false;
            // Leaves hi as it stands, which still covers every newer record.
            break;
        }
        // A record whose checksum fails may carry any time: it counts as newer,
        // so that the count never falls short (reading more costs nothing, the
        // download appends only what the table lacks).
        if (!crcOk || t > lastStoredSeconds)
            lo = m + 1;
        else
            hi = m;
    }
    // Positions 0..hi-1 are the newer records.
    res.count = int32_t(hi);
    return res;
}

DownloadResult DownloadRecords(const DownloadJob& job, RecordReader& reader)
{
    DownloadResult res;
    const ArchiveInfo* info = ArchiveByNumber(job.archive);
    if (!info)
        return res;
    // A selection that does not fit gives an empty plan. The loop then reads nothing; a raw file
    // is left empty, and a table append is committed with no rows.
    const std::vector<PlannedRequest> plan = PlanRequests(job.state, job.selection, info->recordsPerRequest);
    const int size = info->recordSize;
    const uint16_t half = uint16_t(size / 2);

    QFile work(job.workFile);
    if (!job.toTable) {
        if (!work.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            res.fileError = true;
            return res;
        }
    } else if (!job.db || !job.db->beginAppend(job.archive, job.table)) {
        res.dbError = true;
        res.failure = job.db ? job.db->failure() : QString();
        res.error = job.db ? job.db->lastError() : QString();
        return res;
    }
    // Records already stored with a failed checksum: each is stored once.
    QVector<QByteArray> storedBad;
    // Loaded once, so duplicates are caught against the table and against earlier records of this
    // same download.
    if (job.toTable && !job.db->badRecords(job.archive, job.table, storedBad)) {
        // Undoes the append that beginAppend started.
        job.db->rollback();
        res.dbError = true;
        res.failure = job.db->failure();
        res.error = job.db->lastError();
        return res;
    }

    const int total = std::max(0, job.selection.count);
    for (const PlannedRequest& req : plan) {
        QByteArray data;
        ++res.requests;
        const uint16_t regs = uint16_t(req.records * half);
        // A short answer counts as a failed read; what earlier requests stored stays.
        if (!reader.read(RecordAddress(job.state, req.index), regs, data) || data.size() < 2 * int(regs)) {
            res.readFailed = true;
            break;
        }
        bool broken = false;
        for (int i = 0; i < req.records; ++i) {
            QByteArray rec = data.mid(qsizetype(i) * size, size);
            auto* r = reinterpret_cast<uint8_t*>(rec.data());
            // Checked before SwapTagPairs, which rearranges the bytes the checksum covers.
            const bool crcOk = RecordCrcOk(r, size);   // over the record as delivered
            if (job.archive == ArchTag)
                SwapTagPairs(r);
            ++res.read;
            if (job.progress)
                job.progress(res.read, total);
            if (!job.toTable) {
                if (work.write(rec) != size) {
                    res.fileError = true;
                    broken = true;
                    break;
                }
            } else {
                // A record whose checksum held is new when it is newer than the
                // table's newest such row. One that failed carries a time that
                // cannot be trusted: it is stored, marked, unless the table
                // holds it already.
                bool store = crcOk && GetU32LE(r) > job.lastStored;
                if (!crcOk) {
                    const QByteArray kept = NormalizedRecord(job.archive, rec);
                    store = !storedBad.contains(kept);
                    if (store)
                        storedBad.append(kept);
                }
                if (store) {
                    if (!job.db->append(r, crcOk)) {
                        res.dbError = true;
                        res.failure = job.db->failure();
                        res.error = job.db->lastError();
                        broken = true;
                        break;
                    }
                    ++res.appended;
                    if (!crcOk)
                        ++res.appendedBad;
                }
            }
        }
        if (broken)
            break;
        // Tested only between requests, so all records of a finished request are handled.
        if (job.stop && job.stop->load()) {
            res.stopped = true;
            break;
        }
    }

    // A buffered write can fail only at flush or close, so both are checked.
    if (!job.toTable) {
        if (!work.flush())
            res.fileError = true;
        work.close();
        if (work.error() != QFileDevice::NoError)
            res.fileError = true;
    } else if (res.dbError) {
        job.db->rollback();
        res.appended = 0;
    } else if (!job.db->commit()) {
        res.dbError = true;
        res.failure = job.db->failure();
        res.error = job.db->lastError();
        res.appended = 0;
    }
    return res;
}

} // namespace svc
