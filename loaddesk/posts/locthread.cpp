#include "locthread.h"

#include "dtfun.h"
#include "ldtables.h"
#include "modbusbox.h"

#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace ld {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- mailbox ---------------------------------------------------------------

quint64 CommandMailbox::queueCommand(uint8_t command, const CommandData& data)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_request.pending = true;
    m_request.command = command;
    m_request.data = data;
    m_request.seq = ++m_nextSeq;
    return m_request.seq;
}

void CommandMailbox::clearPending(quint64 seq)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_request.pending || m_request.seq != seq)
        return;                             // a newer request waits: keep it
    if (m_deferred) {
        m_request = *m_deferred;
        m_request.pending = true;
        m_request.seq = ++m_nextSeq;
        m_deferred.reset();
    } else {
        m_request.pending = false;
    }
}

quint64 CommandMailbox::queueFollowUp(quint64 seq, uint8_t command, const CommandData& data)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_request.pending && m_request.seq != seq) {
        Request r;
        r.pending = true;
        r.command = command;
        r.data = data;
        m_deferred = r;                     // runs after the newer request
        return 0;
    }
    m_request.pending = true;
    m_request.command = command;
    m_request.data = data;
    m_request.seq = ++m_nextSeq;
    return m_request.seq;
}

bool CommandMailbox::pending() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_request.pending;
}

uint8_t CommandMailbox::requestedCommand() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_request.command;
}

CommandMailbox::Request CommandMailbox::current() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_request;
}

// ---- the thread -----------------------------------------------------------------

TmyThread::TmyThread(int post, QObject* parent)
    : QThread(parent), m_post(post), m_exchange(post)
{
}

TmyThread::~TmyThread()
{
    stopAndJoin(ULONG_MAX);
}

void TmyThread::reportHandled()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_reportWaiting = false;
    }
    m_cv.notify_all();
}

void TmyThread::requestStop()
{
    // Only the first request raises the link's abort flag: the owner clears it
    // after the join, and the link may then serve a new worker, which a later
    // request (the destructor's) must not disturb.
    if (m_stop.exchange(true))
        return;
    if (m_exchange.link() && isRunning())
        m_exchange.link()->abortFlag = true;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_reportWaiting = false;
    }
    m_cv.notify_all();
}

void TmyThread::requestFinish()
{
    if (m_finishing.exchange(true))
        return;
    // The attempt under way ends as it will; none starts after it.
    if (m_exchange.link())
        m_exchange.link()->finishFlag = true;
    m_cv.notify_all();
}

bool TmyThread::stopAndJoin(unsigned long ms)
{
    requestStop();
    // wait() also covers a thread that is still finishing (isRunning() is
    // already false then) and one that never started.
    if (ms == ULONG_MAX)
        return wait(QDeadlineTimer(QDeadlineTimer::Forever));
    return wait(QDeadlineTimer(qint64(ms)));
}

bool TmyThread::interruptibleSleep(int ms)
{
    std::unique_lock<std::mutex> l(m_mutex);
    return !m_cv.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_stop.load() || m_finishing.load(); });
}

void TmyThread::sendReport(const WorkerReport& report)
{
    if (m_stop)
        return;
    m_report = report;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_reportWaiting = true;
    }
    emit reported(report.result);
    std::unique_lock<std::mutex> l(m_mutex);
    m_cv.wait(l, [this] { return !m_reportWaiting || m_stop.load(); });
}

void TmyThread::run()
{
    while (!m_stop && !m_finishing)
        Step();
    if (!m_exchange.databaseFile().isEmpty())
        closeThreadDb(m_exchange.databaseFile());
}

void LinkParams::applyTo(modbusbox& link) const
{
    link.slaveAddress = slaveAddress;
    link.baud = baud;
    link.byteTimeout = byteTimeout;
    link.replyTimeout = replyTimeout;
    link.retries = retries;
    link.pause = pause;
}

void TmyThread::setLinkParams(const LinkParams& p)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_newParams = p;
}

void TmyThread::Step()
{
    const CommandMailbox::Request r = m_mailbox.current();
    std::optional<LinkParams> params;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        params.swap(m_newParams);
    }
    if (params && m_exchange.link())
        params->applyTo(*m_exchange.link());   // between two steps no exchange runs: the next one uses them
    if (r.pending && r.command > 9) {       // nothing to do, nothing to report
        interruptibleSleep(20);
        return;
    }
    if (r.pending && r.data.delayMs > 0 && !interruptibleSleep(r.data.delayMs))
        return;                             // stopped while waiting
    const WorkerReport report = m_exchange.step(r);
    if (m_stop)
        return;
    // A step the finish cut short (no further attempt started, code 28) is
    // not reported. If it sent nothing, nothing reached the controller; if
    // an earlier attempt of it went unanswered, that attempt's request may
    // have: what the step was for is asked again of the next worker by the
    // stage that waits for it (a tag entry looked for first; its write goes
    // in one attempt, so it is never cut after one).
    if (m_finishing && report.result != ResDone && report.linkCode == 28)
        return;
    sendReport(report);
    if (report.result != ResDone)
        afterFailure(report);
}

void TmyThread::afterFailure(const WorkerReport& report)
{
    modbusbox* link = m_exchange.link();
    if (!link)
        return;
    const int code = report.linkCode;
    if (code != 20 && code != 23 && code != 24) {
        interruptibleSleep(std::max(50, int(link->pause)));
        return;
    }
    // The port itself failed (a USB adapter pulled out, a line gone): it is
    // closed and opened again, once a second until it opens; the command
    // under way stays pending and runs again on the reopened port.
    if (!interruptibleSleep(1000))
        return;
    m_exchange.portReopened(link->OpenPort());
}

// ---- the exchange -----------------------------------------------------------------

WorkerReport PostExchange::step(const CommandMailbox::Request& r)
{
    uint8_t command = CmdStatus;
    int result = ResFailed;
    quint64 seq = 0;
    if (r.pending) {
        command = r.command;
        seq = r.seq;
        m_out.tagPurpose = r.data.tagPurpose;
        result = runCommand(r.command, r.data);
        if (result == ResDone)
            m_out.portLost = false;
    } else {
        const bool ok = ReadBlock(BlkStatus, 0, 9);
        if (ok) {
            m_out.portLost = false;
            m_out.clockReadAtMs = steadyMs();
        }
        result = ok ? ResDone : ResFailed;
    }
    WorkerReport report = m_out;
    report.command = command;
    report.result = result;
    report.seq = seq;
    report.tagTime = tagTime();
    return report;
}

void PostExchange::portReopened(bool ok)
{
    m_out.portLost = !ok;
    if (m_out.portLost)
        m_out.linkCode = 20;
}

QDateTime PostExchange::tagTime() const
{
    std::lock_guard<std::mutex> l(m_tagMutex);
    return m_tagTime;
}

int PostExchange::runCommand(uint8_t command, const CommandData& data)
{
    switch (command) {
    case CmdIdent:
        return ReadBlock(BlkIdent, 0, 48) ? ResDone : ResFailed;
    case CmdReadRate:
        return ReadBlock(BlkSettings, 0, 3) ? ResDone : ResFailed;
    case CmdReadFlow:
        return ReadBlock(BlkMode, 0, 5) ? ResDone : ResFailed;
    case CmdStart:
        m_image->putU32(BlkStartStop, 0, 1);
        return WriteBlock(BlkStartStop, 0, 1) ? ResDone : ResFailed;
    case CmdReadRun:
        return cmdReadRun(data);
    case CmdWriteRate:
        if (data.rateTimes1000)
            m_image->putF32(BlkSettings, 0, *data.rateTimes1000);
        return WriteBlock(BlkSettings, 0, 1) ? ResDone : ResFailed;
    case CmdStop:
        m_image->putU32(BlkStartStop, 0, 0);
        return WriteBlock(BlkStartStop, 0, 1) ? ResDone : ResFailed;
    case CmdReadDiag:
        return ReadDiagArchive();
    case CmdWriteTag:
        return cmdWriteTag(data);
    case CmdReadTag:
        return cmdReadTag(data);
    }
    return ResFailed;
}

// ---- block operations ------------------------------------------------------

bool PostExchange::ReadBlock(int block, int first, int count)
{
    if (!m_link || !m_image || !kRegisters.has(block))
        return false;
    RegisterTable::alignToEven(first, count);   // every read starts at an even element
    const uint16_t start = kRegisters.startRegister(block, first);
    const int regs = kRegisters.registerCount(block, count);
    ModbusResult res;
    const bool raw = block == BlkIdent;     // identification texts come as raw bytes
    const bool ok = m_link->ReadRegisters(start, uint16_t(regs), res,
                                          raw ? modbusbox::Copy::Raw : modbusbox::Copy::Values);
    m_out.linkCode = res.code;
    m_out.linkError = res.errorText;
    if (!ok)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(regs) * 2);
    for (int i = 0; i < regs && i < int(res.regs.size()); ++i) {
        bytes.push_back(uint8_t(res.regs[size_t(i)] & 0xFF));
        bytes.push_back(uint8_t(res.regs[size_t(i)] >> 8));
    }
    m_out.firstValue.fill(0);
    std::memcpy(m_out.firstValue.data(), bytes.data(), std::min<size_t>(bytes.size(), m_out.firstValue.size()));
    m_image->putInBlock(block, kRegBlockTable[size_t(block)].size * first, bytes.data(), int(bytes.size()));
    return true;
}

bool PostExchange::WriteBlock(int block, int first, int count)
{
    if (!m_image || !kRegisters.fits(block, first, count))
        return false;
    const int n = kRegisters.registerCount(block, count);
    const QByteArray bytes = m_image->read(kRegisters.imageOffset(block, first), 2 * n);
    return WriteRegs(kRegisters.startRegister(block, first), n, reinterpret_cast<const uint8_t*>(bytes.constData()));
}

bool PostExchange::WriteRegs(uint16_t reg, int count, const uint8_t* data)
{
    if (!m_link)
        return false;
    std::vector<uint16_t> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    ModbusResult res;
    const bool ok = m_link->WriteRegisters(reg, values, res);
    m_out.linkCode = res.code;
    m_out.linkError = res.errorText;
    return ok;
}

bool PostExchange::ReadArchive(uint32_t address, uint16_t registers, QByteArray& out)
{
    if (!m_link)
        return false;
    ModbusResult res;
    const bool ok = m_link->ReadRecord(address, registers, res, [] {});
    m_out.linkCode = res.code;
    m_out.linkError = res.errorText;
    if (!ok || res.data.size() < int(registers) * 2)
        return false;
    out = res.data.left(int(registers) * 2);
    return true;
}

bool PostExchange::ReadRecords(int block, uint32_t address, uint16_t registers, QByteArray& out)
{
    if (!ReadArchive(address, registers, out))
        return false;
    m_image->putInBlock(block, 0, out.constData(), int(out.size()));
    return true;
}

int PostExchange::failCode() const
{
    return m_out.linkCode == 2 ? ResUnavailable : ResFailed;
}

// ---- command 4: the run just ended ------------------------------------------

int PostExchange::cmdReadRun(const CommandData& data)
{
    // Start values are reset on every run read.
    m_out.runStart = QDateTime();
    m_out.runEnd = QDateTime();
    m_out.runStartFound = false;
    m_out.runEndFound = true;
    m_out.runNotEnded = false;
    m_out.amountsKnown = false;
    m_out.runMass = 0;
    m_out.runVolume = 0;
    m_out.stateError.clear();

    if (!ReadBlock(BlkSessState, 0, 7))
        return ResFailed;
    const ArchiveState st = ArchiveState::fromImage(*m_image, BlkSessState);
    RunQuery q;
    q.sessionStart = data.sessionStart.isValid() ? data.sessionStart : tagTime();
    q.runNotBefore = data.runNotBefore;
    q.endNotBefore = data.endNotBefore;
    q.closeOpenRun = data.closeOpenRun;
    auto records = [this](int block) {
        return [this, block](uint32_t address, uint16_t registers, QByteArray& out) {
            return ReadRecords(block, address, registers, out) ? int(ResDone) : failCode();
        };
    };
    auto dayState = [this](ArchiveState& out) {
        if (!ReadBlock(BlkDayState, 0, 7))
            return int(ResFailed);
        out = ArchiveState::fromImage(*m_image, BlkDayState);
        return int(ResDone);
    };
    RunFound f;
    const int result = findRun(st, records(BlkSessRecords), dayState, records(BlkDayRecords), q, f);
    m_out.runStart = f.runStart;
    m_out.runEnd = f.runEnd;
    m_out.runStartFound = f.runStartFound;
    m_out.runEndFound = f.runEndFound;
    m_out.runNotEnded = f.runNotEnded;
    m_out.amountsKnown = f.amountsKnown;
    m_out.runMass = f.runMass;
    m_out.runVolume = f.runVolume;
    m_out.stateError = f.stateError;
    return result;
}

// ---- command 7: diagnostics copy --------------------------------------------

int PostExchange::ReadDiagArchive()
{
    m_out.diagAppended = 0;
    m_out.dbError.clear();
    m_out.stateError.clear();
    if (!ReadBlock(BlkDiagState, 0, 7))
        return ResFailed;
    const ArchiveState st = ArchiveState::fromImage(*m_image, BlkDiagState);
    m_out.diagFailed = false;
    const int kind = diagTableKind(m_post);
    QString err;
    QSqlDatabase db = threadDb(m_dbFile, &err);
    if (!db.isOpen() || !ensureTable(db, kind, &err)) {
        m_out.dbError = err.isEmpty() ? QStringLiteral("database not available") : err;
        return ResUnavailable;
    }
    if (st.recordCount == 0)
        return ResDone;                     // nothing recorded yet
    m_out.stateError = ringStateError(st, kDiagRecordSize);
    if (!m_out.stateError.isEmpty())
        return ResUnavailable;              // no record is read from a ring that is not one

    auto readRecords = [&](int first, int n, QByteArray& out) -> bool {
        return ReadRecords(BlkDiagRecords, RecordAddress(st, uint32_t(first)), uint16_t(st.step() * n), out);
    };
    auto decode = [&](const QByteArray& rec, int index) {
        auto p = reinterpret_cast<const uint8_t*>(rec.constData());
        DiagRow r;
        r.dateTime = shownDateTime(GetU32LE(p));
        r.prizn = int(GetU32LE(p + 4));
        r.type = GetU16LE(p + 8);
        r.ringIndex = index;
        return r;
    };

    std::vector<IndexRange> ranges;
    err.clear();
    std::vector<DiagRow> first;             // records of the check request after the stored one
    const std::optional<int> last = lastDiagRingIndex(db, kind, &err);
    if (!err.isEmpty()) {
        m_out.dbError = err;
        return ResUnavailable;
    }
    // Is the record stored last still in the ring? The first request starts
    // with it, so the check costs no request of its own; if it was
    // overwritten (or its index lies outside the ring), every record of the
    // ring is newer than it.
    bool overwritten = true;
    if (last) {
        if (const std::optional<IndexRange> check = diagCheckRange(st, *last)) {
            const int idx = check->first, n = check->second - check->first + 1;
            QByteArray recs;
            if (!readRecords(idx, n, recs)) {
                m_out.diagFailed = true;
                return failCode();
            }
            overwritten = false;
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT \"DateTime\", \"Prizn\", \"Type\" FROM %1 ORDER BY rowid DESC LIMIT 1")
                          .arg(quoteIdent(tableName(kind))));
            if (q.exec() && q.next()) {
                const DiagRow now = decode(recs.left(kDiagRecordSize), idx);
                overwritten = dateTimeToSql(now.dateTime) != q.value(0).toString()
                              || now.prizn != q.value(1).toInt() || now.type != q.value(2).toInt();
            }
            if (!overwritten) {
                for (int k = 1; k < n; ++k)
                    first.push_back(decode(recs.mid(k * kDiagRecordSize, kDiagRecordSize), idx + k));
                ranges = diagRangesAfter(st, *check);
            }
        }
    }
    if (overwritten)
        ranges = diagWholeRing(st);

    std::vector<DiagRow> rows = std::move(first);
    for (const IndexRange& range : ranges) {
        for (const auto& [from, to] : diagRequests(range)) {
            const int n = to - from + 1;
            QByteArray recs;
            if (!readRecords(from, n, recs)) {
                m_out.diagFailed = true;        // later records are left for the repeat
                break;
            }
            for (int k = 0; k < n; ++k)
                rows.push_back(decode(recs.mid(k * kDiagRecordSize, kDiagRecordSize), from + k));
        }
        if (m_out.diagFailed)
            break;
    }
    if (!rows.empty()) {
        err.clear();
        if (!appendDiagRows(db, kind, rows, &err)) {
            m_out.dbError = err.isEmpty() ? QStringLiteral("write failed") : err;
            return ResUnavailable;
        }
        m_out.diagAppended = int(rows.size());
    }
    if (m_out.diagFailed)
        return failCode();
    return ResDone;
}

// ---- commands 8 and 9: tag archive ------------------------------------------

int PostExchange::cmdWriteTag(const CommandData& data)
{
    if (data.plate)
        m_plate = *data.plate;
    if (data.writeBuffer) {
        m_writeBuffer = *data.writeBuffer;
        if (m_writeBuffer.size() < 128)
            m_writeBuffer.append(QByteArray(128 - m_writeBuffer.size(), '\0'));
    }
    // One attempt: a controller books the entry when it takes the request,
    // whether or not its reply arrives in time, so the write is never simply
    // sent again; after a failed one the post looks for the entry first.
    // (The link's values are the worker's own between its steps.)
    const uint8_t retries = m_link ? m_link->retries : 0;
    if (m_link)
        m_link->retries = 1;
    const bool ok = WriteRegs(kTagEntryRegister, kTagEntryRegisters,
                              reinterpret_cast<const uint8_t*>(m_writeBuffer.constData()));
    if (m_link)
        m_link->retries = retries;
    return ok ? ResDone : ResFailed;
}

int PostExchange::cmdReadTag(const CommandData& data)
{
    m_out.stateError.clear();
    m_out.entryFound = false;
    m_out.lateRead = data.lateRead;
    if (data.plate)
        m_plate = *data.plate;
    if (!ReadBlock(BlkTagState, 0, 7))
        return ResFailed;
    const ArchiveState st = ArchiveState::fromImage(*m_image, BlkTagState);
    if (st.recordCount == 0)                // the entry looked for is not there, or not yet
        return data.mayBeMissing ? ResDone : ResFailed;
    m_out.stateError = ringStateError(st, kTagRecordSize);
    if (!m_out.stateError.isEmpty())
        return ResFailed;
    QByteArray rec;
    if (!ReadRecords(BlkTagRecords, RecordAddress(st, st.lastIndex), st.step(), rec))
        return failCode();
    uint8_t* p = reinterpret_cast<uint8_t*>(rec.data());
    if (data.writeBuffer && rec.size() >= kTagRecordSize) {
        // The entry looked for: its key and text as written (the controller
        // gives each register's two bytes exchanged).
        QByteArray entry = rec.mid(4, 2 * kTagEntryRegisters);
        for (int i = 0; i + 1 < entry.size(); i += 2)
            std::swap(entry[i], entry[i + 1]);
        m_out.entryFound = entry == data.writeBuffer->left(2 * kTagEntryRegisters).leftJustified(2 * kTagEntryRegisters, '\0');
    }
    for (int i = 8; i + 1 < 30; i += 2)     // the plate comes pair-swapped
        std::swap(p[i], p[i + 1]);
    m_image->putInBlock(BlkTagRecords, 0, p, int(rec.size()));
    m_out.tagSeconds = GetU32LE(p);
    m_out.clockReadAtMs = steadyMs();
    {
        std::lock_guard<std::mutex> l(m_tagMutex);
        m_tagTime = shownDateTime(m_out.tagSeconds);
    }
    QByteArray read(reinterpret_cast<const char*>(p + 8), 22);
    const int z = read.indexOf('\0');
    if (z >= 0)
        read.truncate(z);
    m_out.plateFound = read.isEmpty() || m_plate.contains(read);
    return ResDone;
}

} // namespace ld
