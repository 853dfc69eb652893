// The loading post's walks over the controller's archive rings, on ring
// states and records the fuzzer supplies: the run read from the session ring
// (with the daily ring), and the plan of the diagnostics copy. Whatever the
// states say, a walk reads only records inside its ring, each at most once,
// and ends; a state whose ring runs past the 32-bit record address range is
// refused before any read.
//
// Input: a 56-byte head, then the record bytes.
//   0      bit 0: the session ends (close an open run); bit 1: session start
//          given; bit 2: lower bound of the run's end given
//   1-14   session ring state (as in the data image)   15-28  daily ring state
//   29-32  session start (controller seconds)          33-36  lower bound of the end
//   37     the read of that number fails (0: none)     38     odd: refused with code 2
//   39-40  diagnostics: stored ring index (0xFFFF: empty table)
//   41     diagnostics: the stored record is still in the ring (bit 0)
//   42-55  diagnostics ring state
// Record k of a ring is taken from the record bytes at k x record size
// (cyclic; zeros when there are none).
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: ld::findRun ld::ringStateError ld::diagCheckRange ld::diagRangesAfter ld::diagWholeRing
// reach: ld::diagRequests
#include "fuzzutil.h"
#include "ldwalks.h"

#include <set>

using namespace ld;

namespace {

constexpr size_t kHead = 56;

struct Pool {
    const uint8_t* data = nullptr;
    size_t size = 0;
    QByteArray record(uint32_t k, int recordSize) const
    {
        QByteArray r(recordSize, '\0');
        if (size == 0)
            return r;
        for (int i = 0; i < recordSize; ++i)
            r[i] = char(data[(uint64_t(k) * uint64_t(recordSize) + uint64_t(i)) % size]);
        return r;
    }
};

// A reader over one ring: every address must be that of a record of the
// ring, and a walk reads no more records than the ring holds (and one).
struct Ring {
    ArchiveState st;
    int recordSize = 0;
    const Pool* pool = nullptr;
    int* readNumber = nullptr;        // shared by the rings of one run read
    int failAt = 0;
    int failCode = 1;
    int reads = 0;
    int usable = -1;                  // the state's check, once

    int read(uint32_t address, uint16_t registers, QByteArray& out)
    {
        // Only a usable state drives reads.
        if (usable < 0)
            usable = ringStateError(st, recordSize).isEmpty() ? 1 : 0;
        check(usable == 1);
        check(st.recordCount > 0);
        check(registers == st.step());
        check(address >= st.base);
        const uint64_t offset = uint64_t(address) - st.base;
        check(offset % st.step() == 0);
        const uint64_t k = offset / st.step();
        check(k < st.recordCount);
        check(uint64_t(address) + registers <= 0x100000000ULL);
        // A walk reads each record once, the newest perhaps twice: never more
        // than the ring's records and one.
        ++reads;
        check(reads <= int(st.recordCount) + 1);
        if (++*readNumber == failAt)
            return failCode;
        out = pool->record(uint32_t(k), recordSize);
        return 0;
    }
};

void checkRunRead(const uint8_t* data, const Pool& pool)
{
    const uint8_t flags = data[0];
    RunQuery q;
    q.closeOpenRun = flags & 1;
    if (flags & 2)
        q.sessionStart = shownDateTime(GetU32LE(data + 29));
    if (flags & 4)
        q.runNotBefore = GetU32LE(data + 33);
    int readNumber = 0;
    Ring sess{ArchiveState::fromBytes(data + 1), kSessRecordSize, &pool, &readNumber, data[37],
              (data[38] & 1) ? 2 : 1};
    Ring day{ArchiveState::fromBytes(data + 15), kDayRecordSize, &pool, &readNumber, data[37],
             (data[38] & 1) ? 2 : 1};
    int stateReads = 0;
    RunFound f;
    const int result = findRun(
        sess.st, [&](uint32_t a, uint16_t n, QByteArray& out) { return sess.read(a, n, out); },
        [&](ArchiveState& out) {
            ++stateReads;
            out = day.st;
            return 0;
        },
        [&](uint32_t a, uint16_t n, QByteArray& out) { return day.read(a, n, out); }, q, f);

    check(result >= 0 && result <= 2);
    check(stateReads <= 1);
    const bool sessUsable = ringStateError(sess.st, kSessRecordSize).isEmpty();
    if (!sessUsable) {
        check(result == 2 && !f.stateError.isEmpty());
        check(sess.reads == 0 && day.reads == 0 && stateReads == 0);
    }
    if (f.runNotEnded)
        check(result == 1);
    if (f.runStartFound)
        check(f.runStart.isValid() && f.amountsKnown && f.runEnd.isValid() && f.runStart <= f.runEnd);
    if (!f.runEndFound) {
        // Closed without an end: nothing of it was read.
        check(result == 0 && q.closeOpenRun);
        check(!f.amountsKnown && !f.runStart.isValid() && !f.runEnd.isValid());
    }
    if (!f.amountsKnown)
        check(f.runMass == 0 && f.runVolume == 0);
    if (day.reads > 0)
        check(f.runStartFound || result != 0);
}

void checkDiagPlan(const uint8_t* data, const Pool& pool)
{
    const ArchiveState st = ArchiveState::fromBytes(data + 42);
    // Every usable state keeps its last record inside the address range, for
    // each kind of ring.
    for (int size : {kDiagRecordSize, kDayRecordSize, kSessRecordSize, kTagRecordSize}) {
        if (st.recordCount > 0 && ringStateError(st, size).isEmpty())
            check(uint64_t(RecordAddress(st, uint32_t(st.recordCount) - 1)) + st.step() <= 0x100000000ULL);
    }
    if (st.recordCount == 0 || !ringStateError(st, kDiagRecordSize).isEmpty())
        return;
    const int stored = GetU16LE(data + 39);
    const bool stillThere = data[41] & 1;
    std::vector<IndexRange> ranges;
    std::set<int> read;
    auto take = [&](const IndexRange& r) {
        check(r.first >= 0 && r.first <= r.second && r.second < int(st.recordCount));
        for (int i = r.first; i <= r.second; ++i)
            check(read.insert(i).second);          // no record twice
    };
    bool whole = true;
    if (stored != 0xFFFF) {
        if (const std::optional<IndexRange> c = diagCheckRange(st, stored)) {
            check(c->first == stored && c->second - c->first < 20);
            take(*c);
            if (stillThere) {
                whole = false;
                ranges = diagRangesAfter(st, *c);
            }
        } else {
            check(stored >= int(st.recordCount));
        }
    }
    if (whole) {
        read.clear();
        ranges = diagWholeRing(st);
    }
    int readNumber = 0;
    Ring ring{st, kDiagRecordSize, &pool, &readNumber, 0, 1};
    for (const IndexRange& r : ranges) {
        take(r);
        int next = r.first;
        for (const IndexRange& q : diagRequests(r)) {
            check(q.first == next && q.second - q.first < 20);   // in order, at most 20 each
            next = q.second + 1;
            QByteArray rec;                                      // its first and last records lie in the ring
            check(ring.read(RecordAddress(st, uint32_t(q.first)), st.step(), rec) == 0);
            check(ring.read(RecordAddress(st, uint32_t(q.second)), st.step(), rec) == 0);
            ring.reads = 0;
        }
        check(next == r.second + 1);
    }
    if (whole)
        check(int(read.size()) == int(st.recordCount));     // the whole ring, each record once
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    Pool pool{data + kHead, size - kHead};
    checkRunRead(data, pool);
    checkDiagPlan(data, pool);
    return 0;
}
