#include "ldwalks.h"

#include "archrec.h"
#include "dtfun.h"

#include <algorithm>

namespace ld {

QDateTime shownDateTime(quint32 s)
{
    return SecondsToQDateTime(ShownSeconds(int64_t(s)));
}

quint32 controllerSeconds(const QDateTime& shown)
{
    const int64_t s = QDateTimeToSeconds(shown);
    // A time shown one hour later because it fell in summer time.
    if (s >= 3600 && IsSummerTime(s - 3600) && ShownSeconds(s - 3600) == s)
        return quint32(s - 3600);
    return quint32(s);
}

QString ringStateError(const ArchiveState& st, int recordSize)
{
    if (st.count == 0)
        return QString();
    // The service console's check of an archive state, by the archive of this size.
    int number = -1;
    switch (recordSize) {
    case kDiagRecordSize: number = ArchAla; break;
    case kDayRecordSize: number = ArchDay; break;
    case kSessRecordSize: number = ArchSess; break;
    case kTagRecordSize: number = ArchTag; break;
    }
    ::ArchiveState s;
    s.base = st.base;
    s.recordSize = st.recordSize;
    s.recordCount = st.count;
    s.lastIndex = st.newest;
    s.lastTime = st.newestTime;
    return ValidateArchiveState(s, number);
}

namespace {

struct Walk {
    uint64_t pos = 0;
    uint64_t lower = 0;
    bool wrapped = false;
};
enum class WalkStep { Moved, Exhausted, Oldest };

// One record back from w.pos: back one step while not below the lower bound;
// else, once wrapped, the ring is exhausted; else, in a ring that has not gone
// round, the oldest record has been reached; else wrap to the ring's last
// record, with the record after the newest as the new lower bound. In 64 bits:
// no position wraps round the address range.
WalkStep stepBack(Walk& w, const ArchiveState& st)
{
    const uint64_t step = st.step();
    if (w.pos >= w.lower + step) {
        w.pos -= step;
        return WalkStep::Moved;
    }
    if (w.wrapped)
        return WalkStep::Exhausted;
    if (int(st.count) - int(st.newest) < 2)
        return WalkStep::Oldest;
    w.lower = recordAddress(st, uint32_t(st.newest) + 1);
    w.pos = recordAddress(st, uint32_t(st.count) - 1);
    w.wrapped = true;
    return WalkStep::Moved;
}

struct Sess {
    quint32 time = 0;
    float vgas = 0, modor = 0;
    uint16_t ev = 0;
};

} // namespace

int findRun(const ArchiveState& st, const RecordReader& readSession, const StateReader& readDayState,
            const RecordReader& readDay, const RunQuery& q, RunFound& out)
{
    out = RunFound{};
    if (st.count == 0) {                    // no run has been booked
        if (q.closeOpenRun) {
            out.runEndFound = false;
            return 0;
        }
        out.runNotEnded = true;
        return 1;
    }
    out.stateError = ringStateError(st, kSessRecordSize);
    if (!out.stateError.isEmpty())
        return 2;                           // no walk over a ring that is not one
    auto readSess = [&](uint64_t pos, Sess& r) -> int {
        QByteArray rec;
        const int res = readSession(uint32_t(pos), st.step(), rec);
        if (res != 0)
            return res;
        if (rec.size() < kSessRecordSize)
            return 1;
        auto p = reinterpret_cast<const uint8_t*>(rec.constData());
        r = Sess{DataImage::u32(p), DataImage::f32(p + 4), DataImage::f32(p + 8), DataImage::u16(p + 12)};
        return 0;
    };
    Sess end;
    if (const int res = readSess(recordAddress(st, st.newest), end))
        return res;
    // A record older than the run (after a controller restart with an older
    // archive) belongs to an earlier run. The run's own bound is on the
    // clock the controller books the run on; the session's start, which may
    // lie on a clock set back since, bounds it only when the run has none.
    auto older = [&](const Sess& r) {
        if (q.runNotBefore != 0)
            return r.time < q.runNotBefore;
        return q.sessionStart.isValid() && shownDateTime(r.time) < q.sessionStart;
    };
    // The end is booked after any step of the clock during the run.
    if (end.ev != 512 || older(end) || end.time < q.endNotBefore) {
        if (!q.closeOpenRun) {
            out.runNotEnded = true;         // not a link failure: the end is still to come
            return 1;
        }
        // The session ends and the archive holds no end of this run (the
        // controller was restarted during it): the run is closed without an
        // end record. Its start stays as it was booked, and its amounts were
        // never read: the end totals are nowhere.
        out.runEndFound = false;
        return 0;
    }
    const QDateTime endTime = shownDateTime(end.time);
    float startM = 0, startV = 0;
    QDateTime startTime;
    bool found = false;

    // First walk: back from the newest record to the start record of the run.
    // Second walk, on from there: a start record found further back (after
    // the end of the run before) replaces it, so the run starts at the
    // earliest start record after the previous run's end. A record further
    // back that is later on the clock than the run's end, or than the start
    // found, was booked before the controller's clock went back (a restart):
    // it belongs to no run of this one, and the walk ends there.
    Walk w{recordAddress(st, st.newest), st.base, false};
    for (int pass = 0; pass < 2 && (pass == 0 || found); ++pass) {
        for (;;) {
            const WalkStep s = stepBack(w, st);
            if (s == WalkStep::Exhausted)
                return 1;
            if (s == WalkStep::Oldest)
                break;
            Sess r;
            if (const int res = readSess(w.pos, r))
                return res;
            const QDateTime t = shownDateTime(r.time);
            if (older(r))
                break;
            if (t > endTime || (found && t > startTime))
                break;
            if (pass == 1 && r.ev == 512)
                break;
            if (r.ev == 768) {
                startTime = t;
                startM = r.modor;
                startV = r.vgas;
                found = true;
                if (pass == 0)
                    break;
            }
        }
    }
    out.runEnd = endTime;
    if (!found)
        return 0;                           // no start record: the amounts are not known
    out.runStartFound = true;
    out.runStart = startTime;
    out.amountsKnown = true;
    const float plainM = end.modor - startM;
    const float plainV = end.vgas - startV;
    auto plain = [&] {
        out.runMass = plainM;
        out.runVolume = plainV;
        return 0;
    };

    // Daily records booked during the run.
    ArchiveState ds;
    if (readDayState(ds) != 0)
        return 1;
    if (ds.count == 0)
        return plain();
    out.stateError = ringStateError(ds, kDayRecordSize);
    if (!out.stateError.isEmpty())
        return plain();                     // the daily ring is not walked
    auto readDayRec = [&](uint64_t pos, quint32& time, float& vgas, float& vodor) -> int {
        QByteArray rec;
        const int res = readDay(uint32_t(pos), ds.step(), rec);
        if (res != 0)
            return res;
        if (rec.size() < kDayRecordSize)
            return 1;
        auto p = reinterpret_cast<const uint8_t*>(rec.constData());
        time = DataImage::u32(p);
        vgas = DataImage::f32(p + 4);
        vodor = DataImage::f32(p + 8);
        return 0;
    };
    quint32 dt = 0;
    float dv = 0, dm = 0;
    Walk dw{recordAddress(ds, ds.newest), ds.base, false};
    if (const int res = readDayRec(dw.pos, dt, dv, dm))
        return res;
    auto inside = [&](quint32 t) {
        const QDateTime x = shownDateTime(t);
        return startTime < x && x < endTime;
    };
    if (!inside(dt))
        return plain();
    float sumM = end.modor, sumV = end.vgas;
    for (;;) {
        if (!inside(dt))
            break;
        sumM += dm;
        sumV += dv;
        const WalkStep s = stepBack(dw, ds);
        // The oldest record of a ring that has not gone round: there is no
        // older day, every day booked during the run has been added.
        if (s == WalkStep::Oldest)
            break;
        if (s != WalkStep::Moved)           // went round the whole ring: sums dropped
            return plain();
        if (const int res = readDayRec(dw.pos, dt, dv, dm))
            return res;
    }
    out.runMass = sumM - startM;
    out.runVolume = sumV - startV;
    return 0;
}

// ---- diagnostics copy ---------------------------------------------------------

std::vector<IndexRange> diagWholeRing(const ArchiveState& st)
{
    std::vector<IndexRange> ranges;
    if (st.count == 0)
        return ranges;
    const int count = st.count, newest = st.newest;
    if (count - newest >= 2)                // the ring has gone round
        ranges.push_back({newest + 1, count - 1});
    ranges.push_back({0, newest});
    return ranges;
}

std::optional<IndexRange> diagCheckRange(const ArchiveState& st, int stored)
{
    const int count = st.count, newest = st.newest;
    if (stored < 0 || stored >= count)
        return std::nullopt;
    const int last = stored <= newest ? newest : count - 1;
    const int n = std::min(20, last - stored + 1);
    return IndexRange{stored, stored + n - 1};
}

std::vector<IndexRange> diagRangesAfter(const ArchiveState& st, const IndexRange& checked)
{
    std::vector<IndexRange> ranges;
    const int count = st.count, newest = st.newest;
    const int stored = checked.first;
    const int next = checked.second + 1;    // first record not yet read
    if (stored > newest) {
        if (next <= count - 1)
            ranges.push_back({next, count - 1});
        ranges.push_back({0, newest});
    } else if (next <= newest) {
        ranges.push_back({next, newest});
    }
    return ranges;
}

std::vector<IndexRange> diagRequests(const IndexRange& range)
{
    std::vector<IndexRange> out;
    for (int i = range.first; i <= range.second;) {
        const int n = std::min(20, range.second - i + 1);
        out.push_back({i, i + n - 1});
        i += n;
    }
    return out;
}

} // namespace ld
