#pragma once
// The post worker's walks over the controller's archive rings, apart from the
// link: the run read from the session archive (with the daily records booked
// during the run), the plan of the diagnostics copy, and the check of a ring
// state before any record is read.
//
// Records come through a reader, so the walks run the same against a
// controller and against bytes in memory. Qt Core only.
#include "ldregmap.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ld {

// Controller seconds as the program shows and stores them (summer hour added).
QDateTime shownDateTime(quint32 controllerSeconds);
// The inverse: the controller seconds of a shown date-time.
quint32 controllerSeconds(const QDateTime& shown);

// Record sizes of the rings the post reads.
inline constexpr int kDiagRecordSize = 12;
inline constexpr int kDayRecordSize = 14;
inline constexpr int kSessRecordSize = 16;
inline constexpr int kTagRecordSize = 32;

// Why a ring state must not drive record reads, as the service console
// refuses one: a record size other than the archive's own, a newest index not
// below the number of records, or records beyond the controller's 32-bit
// record address range (base + count x step past 2^32). Empty: usable. An
// empty ring (count 0) is usable here: it has nothing to read.
QString ringStateError(const ArchiveState& st, int recordSize);

// The register address of record `index` (only for a usable state, where it
// cannot go past the address range).
inline uint32_t recordAddress(const ArchiveState& st, uint32_t index)
{
    return uint32_t(uint64_t(st.base) + uint64_t(index) * st.step());
}

// One record read: 0 (done) with the record's bytes in `out`, else 1 (failed)
// or 2 (refused by the controller with exception code 2).
using RecordReader = std::function<int(uint32_t address, uint16_t registers, QByteArray& out)>;
// Reads an archive state block: 0 with the state, else 1.
using StateReader = std::function<int(ArchiveState& out)>;

// What the run read is told.
struct RunQuery {
    // Records older than the run's bound (controller seconds, on the clock
    // the run is booked on) belong to an earlier run; without a bound (0),
    // those before the session's start.
    QDateTime sessionStart;
    quint32 runNotBefore = 0;
    // An end record older than this (0: no bound) was booked before a step
    // of the controller's clock during the run: the run's end comes after it.
    quint32 endNotBefore = 0;
    bool closeOpenRun = false;    // the session ends: a run without an end record is closed
};

// What the run read found.
struct RunFound {
    QDateTime runStart, runEnd;   // runStart invalid: no start record; runEnd invalid: no end record
    bool runStartFound = false;
    bool runEndFound = true;      // false: the run is closed without an end record
    bool runNotEnded = false;     // result 1: the link works, the archive holds no end of the run yet
    bool amountsKnown = false;    // runMass and runVolume were read (start and end totals found)
    float runMass = 0, runVolume = 0;
    QString stateError;           // a ring state refused (the session ring: result 2, no walk)
};

// The run just ended, read from the session ring whose state is given
// (already read); the daily ring's state and records only when the run's
// amounts may need them. Returns 0, 1 or 2 as the worker reports them.
int findRun(const ArchiveState& sessState, const RecordReader& readSession, const StateReader& readDayState,
            const RecordReader& readDay, const RunQuery& query, RunFound& out);

// The diagnostics copy, by ranges of ring indices [first, last].
using IndexRange = std::pair<int, int>;
// The whole ring, oldest first.
std::vector<IndexRange> diagWholeRing(const ArchiveState& st);
// The check request of a copy that resumes after the stored ring index
// `stored`: that record and the ones after it, up to 20, not past the newest
// (or, when the ring has gone round since, not past its end). None when the
// index lies outside the ring (every record is then newer than it).
std::optional<IndexRange> diagCheckRange(const ArchiveState& st, int stored);
// The ranges still to read after a check range whose first record is still
// the one stored.
std::vector<IndexRange> diagRangesAfter(const ArchiveState& st, const IndexRange& checked);
// A range in requests of at most 20 records each.
std::vector<IndexRange> diagRequests(const IndexRange& range);

} // namespace ld
