/*
 * Implements a threaded Modbus RTU slave that reads bytes from a descriptor, cuts them into frames
 * by expected length or by a quiet gap, and answers from a RegisterMap. The thread runs run(),
 * which hands each CRC-valid frame to handleFrame(). handleFrame() logs the request, applies the
 * fault switches, gets a clean reply from buildReply() and then reshapes it. sendReply() and
 * writeAll() put the result on the wire. One mutex and condition variable hold the stop flag,
 * faults, address, log and observer; every wait checks m_stop and the wake pipe so stop() can end
 * it at once.
 */
#include "modbusslave.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

using Clock = std::chrono::steady_clock;

// Bitwise CRC, shifting right with the reflected polynomial, one byte at a time. Because appendCrc
// stores the result low byte first, running this over a frame plus its CRC gives 0, which is how
// the code checks frames.
quint16 crc16(const void* data, size_t length)
{
    const auto* p = static_cast<const quint8*>(data);
    quint16 crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

void appendCrc(QByteArray& frame)
{
    const quint16 c = crc16(frame);
    frame.append(char(c & 0xFF));
    frame.append(char(c >> 8));
}

// Default for maps without record memory: every function-20 address is unmapped, so the master
// gets exception 2.
quint8 RegisterMap::readRecords(quint32, quint16, QByteArray&)
{
    return ExIllegalAddress;
}

// ---------------------------------------------------------------------------
// RegisterImage

void RegisterImage::addRange(quint16 first, quint16 count, bool writable)
{
    std::lock_guard lock(m_mutex);
    // i is int so first + i cannot wrap; a range that runs past 0xFFFF stops there. For example,
    // first=0xFFF0 with count=0x20 maps only 16 registers.
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        if (r > 0xFFFF)
            break;
        // operator[] creates a new cell with value 0 but keeps the value of one already mapped;
        // only its writable flag is overwritten.
        m_regs[quint16(r)].writable = writable;
    }
}

bool RegisterImage::isMapped(quint16 reg) const
{
    std::lock_guard lock(m_mutex);
    return m_regs.count(reg) != 0;
}

bool RegisterImage::isWritable(quint16 reg) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_regs.find(reg);
    return it != m_regs.end() && it->second.writable;
}

quint16 RegisterImage::reg(quint16 r) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_regs.find(r);
    // Unmapped registers read as 0 without being added to the map.
    return it == m_regs.end() ? 0 : it->second.value;
}

void RegisterImage::setReg(quint16 r, quint16 v)
{
    std::lock_guard lock(m_mutex);
    // Writing an unmapped register maps it, read-only, because a new Cell starts non-writable.
    m_regs[r].value = v;
}

quint32 RegisterImage::reg32(quint16 r) const
{
    std::lock_guard lock(m_mutex);
    // The mutex is recursive, so reg() can lock it again here; holding it across both reads keeps
    // the two halves consistent. For example, reg 10=0x5678 and reg 11=0x1234 give 0x12345678. At
    // r=0xFFFF the high half comes from register 0.
    return quint32(reg(r)) | (quint32(reg(quint16(r + 1))) << 16);
}

void RegisterImage::setReg32(quint16 r, quint32 v)
{
    std::lock_guard lock(m_mutex);
    setReg(r, quint16(v & 0xFFFF));
    setReg(quint16(r + 1), quint16(v >> 16));
}

float RegisterImage::regFloat(quint16 r) const
{
    const quint32 raw = reg32(r);
    float f;
    // Reinterprets the 32 bits as a float without converting the value.
    std::memcpy(&f, &raw, 4);
    return f;
}

void RegisterImage::setRegFloat(quint16 r, float v)
{
    quint32 raw;
    std::memcpy(&raw, &v, 4);
    setReg32(r, raw);
}

void RegisterImage::setText(quint16 r, int fieldBytes, const QByteArray& text)
{
    // The text is cut to the field and zero-padded. An odd field gets one more zero to fill its
    // last register, so fieldBytes=5 with "AB" writes 3 registers.
    QByteArray field = text.left(fieldBytes);
    field.append(QByteArray(fieldBytes - field.size(), '\0'));
    if (field.size() % 2)
        field.append('\0');
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < field.size() / 2; ++i)
        setReg(quint16(r + i), quint16((quint8(field[2 * i]) << 8) | quint8(field[2 * i + 1])));
}

QByteArray RegisterImage::text(quint16 r, int fieldBytes) const
{
    QByteArray out;
    std::lock_guard lock(m_mutex);
    // Reads enough registers to cover an odd field, then cuts back to fieldBytes and stops at the
    // first zero byte.
    for (int i = 0; i < (fieldBytes + 1) / 2; ++i) {
        const quint16 v = reg(quint16(r + i));
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    out.truncate(fieldBytes);
    const int z = out.indexOf('\0');
    if (z >= 0)
        out.truncate(z);
    return out;
}

void RegisterImage::setRecordArea(quint32 baseWords, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    // An area with the same base is replaced; areas with other bases are kept as separate entries
    // even if they overlap.
    m_areas[baseWords] = bytes;
}

quint8 RegisterImage::readHolding(quint16 start, quint16 count, QVector<quint16>& out)
{
    std::lock_guard lock(m_mutex);
    out.clear();
    // Every register in the range must be mapped, writable or not. The first gap returns exception
    // 2, and out may then hold only part of the range.
    for (int i = 0; i < count; ++i) {
        const int r = start + i;
        auto it = r > 0xFFFF ? m_regs.end() : m_regs.find(quint16(r));
        if (it == m_regs.end())
            return ExIllegalAddress;
        out.append(it->second.value);
    }
    return ExOk;
}

quint8 RegisterImage::writeHolding(quint16 start, const QVector<quint16>& values)
{
    std::lock_guard lock(m_mutex);
    // First pass checks the whole range, so a write with any unmapped or read-only register stores
    // nothing.
    for (int i = 0; i < values.size(); ++i) {
        const int r = start + i;
        auto it = r > 0xFFFF ? m_regs.end() : m_regs.find(quint16(r));
        if (it == m_regs.end() || !it->second.writable)
            return ExIllegalAddress;
    }
    for (int i = 0; i < values.size(); ++i)
        m_regs[quint16(start + i)].value = values[i];
    return ExOk;
}

quint8 RegisterImage::readRecords(quint32 wordAddress, quint16 count, QByteArray& out)
{
    std::lock_guard lock(m_mutex);
    // upper_bound then one step back finds the area with the greatest base not above wordAddress.
    // With areas at 0 (100 bytes) and 1000, address 10 with count 5 gives offset 20 and end 30,
    // which fits.
    auto it = m_areas.upper_bound(wordAddress);
    if (it == m_areas.begin())
        return ExIllegalAddress;
    --it;
    // 64-bit arithmetic keeps offset and end from overflowing before they are compared with the
    // area size.
    const quint64 offset = quint64(wordAddress - it->first) * 2;
    const quint64 end = offset + quint64(count) * 2;
    if (end > quint64(it->second.size()))
        return ExIllegalAddress;
    out = it->second.mid(int(offset), int(count) * 2);
    return ExOk;
}

// ---------------------------------------------------------------------------
// ModbusSlave

static quint16 be16(const QByteArray& f, int at)
{
    // Modbus fields are big-endian: the high byte comes first.
    return quint16((quint8(f[at]) << 8) | quint8(f[at + 1]));
}

static void putBe16(QByteArray& f, quint16 v)
{
    f.append(char(v >> 8));
    f.append(char(v & 0xFF));
}

ModbusSlave::ModbusSlave(RegisterMap* map) : m_map(map) {}

ModbusSlave::~ModbusSlave() { stop(); }

void ModbusSlave::setRegisterMap(RegisterMap* map) { m_map = map; }

void ModbusSlave::setSlaveAddress(quint8 address)
{
    std::lock_guard lock(m_mutex);
    m_address = address;
}

quint8 ModbusSlave::slaveAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_address;
}

void ModbusSlave::setDiscoveryRegister(int reg)
{
    std::lock_guard lock(m_mutex);
    m_discoveryReg = reg;
}

void ModbusSlave::setStatusRegister(int reg)
{
    std::lock_guard lock(m_mutex);
    m_statusReg = reg;
}

bool ModbusSlave::start(int fd)
{
    // A second start() while the thread is alive is refused.
    if (fd < 0 || m_thread.joinable())
        return false;
    if (::pipe(m_wakePipe) != 0)
        return false;
    ::fcntl(m_wakePipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(m_wakePipe[1], F_SETFL, O_NONBLOCK);
    ::fcntl(m_wakePipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(m_wakePipe[1], F_SETFD, FD_CLOEXEC);
    // The serving fd is made non-blocking so read() and write() never stall the thread; writeAll
    // waits with poll instead.
    const int fl = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    m_fd = fd;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_running = true;
        // Resets the attempt count so answerOnAttempt starts counting from this run.
        m_attemptCounter = 0;
    }
    // The thread captures this, so the destructor's stop() must join it before the object goes
    // away.
    m_thread = std::thread([this] { run(); });
    return true;
}

void ModbusSlave::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag, waking the condition variable and writing to the pipe together reach
        // the thread in any wait: sleepMs, holdStatus, poll in run() or writeAll.
        m_stop = true;
    }
    m_cv.notify_all();
    const char c = 'x';
    [[maybe_unused]] auto w = ::write(m_wakePipe[1], &c, 1);
    // The pipe is closed only after join, because the thread may still be polling it.
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_wakePipe[0] = m_wakePipe[1] = -1;
    m_fd = -1;
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool ModbusSlave::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void ModbusSlave::setFaults(const SlaveFaults& f)
{
    {
        std::lock_guard lock(m_mutex);
        m_faults = f;
        // Restarts the answerOnAttempt count so the new setting counts from the next request.
        m_attemptCounter = 0;
    }
    // Wakes holdStatus so a held status reply re-reads statusDelayMs at once.
    m_cv.notify_all();
}

SlaveFaults ModbusSlave::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void ModbusSlave::setRequestObserver(std::function<void(const SlaveRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void ModbusSlave::clearFaults() { setFaults(SlaveFaults()); }

QVector<SlaveRequest> ModbusSlave::requestLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void ModbusSlave::clearRequestLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

int ModbusSlave::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_log.size());
}

bool ModbusSlave::waitForRequests(int n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock; handleFrame notifies after each append.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_log.size() >= n; });
}

bool ModbusSlave::sleepMs(int ms)
{
    std::unique_lock lock(m_mutex);
    // A zero or negative delay does not wait but still reports a pending stop.
    if (ms <= 0)
        return !m_stop;
    m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stop; });
    return !m_stop;
}

bool ModbusSlave::holdStatus(Clock::time_point since)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stop)
            return false;
        // The deadline is rebuilt from the live m_faults on every wake, so lowering statusDelayMs
        // through setFaults releases a held reply early. The time is measured from since, not from
        // the change.
        const auto until = since + std::chrono::milliseconds(m_faults.statusDelayMs);
        if (Clock::now() >= until)
            return true;
        m_cv.wait_until(lock, until);
    }
}

int ModbusSlave::expectedLength(const QByteArray& buf) const
{
    if (buf.size() < 2)
        return 0;
    // Byte 1 is the function. Function 3 is always 8 bytes (address, function, start, count, CRC).
    // For 16, byte 6 is the data byte count, so 9 + n; a 2-register write is 13 bytes. For 20,
    // byte 2 is the byte count, so 5 + n, which is 12 for the usual 7.
    switch (quint8(buf[1])) {
    case 3:
        return 8;
    case 16:
        return buf.size() < 7 ? 0 : 9 + quint8(buf[6]);
    case 20:
        return buf.size() < 3 ? 0 : 5 + quint8(buf[2]);
    default:
        return -1;
    }
}

void ModbusSlave::run()
{
    QByteArray buf;
    Clock::time_point lastByte = Clock::now();
    char chunk[512];
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        // With bytes pending, poll waits only until the inter-frame gap after the last byte has
        // passed. The +1 rounds the truncated milliseconds up so the gap has really elapsed on
        // timeout. With an empty buffer the wait has no limit.
        int timeout = -1;
        if (!buf.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastByte + std::chrono::milliseconds(kInterFrameGapMs) - Clock::now()).count();
            timeout = left < 0 ? 0 : int(left) + 1;
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the thread, including a pending stop while bytes are
        // buffered.
        if (fds[1].revents)
            return;   // stop asked
        // Only unknown-function frames are handled at the gap, since known lengths are consumed
        // below. Such frames then get exception 1 from buildReply. An incomplete known-function
        // frame is dropped here.
        if (rc == 0) {
            // Quiet line: whatever was collected is a complete frame or garbage.
            if (expectedLength(buf) == -1 && buf.size() >= 4 && crc16(buf) == 0)
                handleFrame(buf);
            buf.clear();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            // A read that returns 0 or fails adds nothing and does not restart the gap timer.
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n > 0) {
                buf.append(chunk, int(n));
                lastByte = Clock::now();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // No peer on the line (nobody holds the other side): wait a little.
            if (!sleepMs(20))
                return;
            // poll reports hang-up at once on every call, so the short sleep keeps the loop from
            // spinning.
            continue;
        }
        // One read can hold several back-to-back frames; each complete one is handled in turn.
        while (!buf.isEmpty()) {
            const int len = expectedLength(buf);
            if (len <= 0 || buf.size() < len)
                break;   // need more bytes, or an unknown function waits for the gap
            QByteArray frame = buf.left(len);
            buf.remove(0, len);
            if (crc16(frame) == 0) {
                handleFrame(frame);
                lastByte = Clock::now();   // a reply may have taken a while: restart the gap
            } else
                buf.clear();   // out of step: drop everything up to the next gap
        }
        // Bounds the buffer when bytes of an unknown function keep arriving without a gap.
        if (buf.size() > 1024)
            buf.clear();
    }
}

void ModbusSlave::handleFrame(QByteArray frame)
{
    SlaveRequest req;
    req.time = Clock::now();
    req.slave = quint8(frame[0]);
    req.function = quint8(frame[1]);
    // These fields only fill the log; a short or odd frame keeps address and count at 0, and
    // buildReply does its own checks.
    if ((req.function == 3 || req.function == 16) && frame.size() >= 6) {
        req.address = be16(frame, 2);
        req.count = be16(frame, 4);
    } else if (req.function == 20 && frame.size() >= 12) {
        req.address = (quint32(be16(frame, 4)) << 16) | be16(frame, 6);
        req.count = be16(frame, 8);
    }

    SlaveFaults f;
    std::function<void(const SlaveRequest&)> observer;
    bool forUs;
    bool statusRead;
    bool answer = true;
    bool loseReply = false;
    int index;
    {
        std::lock_guard lock(m_mutex);
        f = m_faults;
        observer = m_observer;
        // A frame is ours if it carries our address, or if it is a function-3 read at address 0
        // that starts exactly at the discovery register.
        forUs = req.slave == m_address
            || (req.slave == 0 && req.function == 3 && m_discoveryReg >= 0 && int(req.address) == m_discoveryReg);
        // True when [address, address+count) contains the status register; address 100 with count
        // 5 covers status register 103.
        statusRead = req.function == 3 && m_statusReg >= 0 && int(req.address) <= m_statusReg
            && m_statusReg < int(req.address) + int(req.count);
        if (!forUs) {
            answer = false;
        } else if (f.silent) {
            answer = false;
        } else if (f.answerOnAttempt > 1) {
            // With answerOnAttempt=3, requests one and two go unanswered, the third is answered,
            // and the count restarts. Only requests for this slave count.
            if (++m_attemptCounter < f.answerOnAttempt)
                answer = false;
            else
                m_attemptCounter = 0;
        }
        if (answer && req.function == 16 && m_faults.droppedWrites > 0) {
            // These countdowns are decremented in m_faults, not the snapshot, so they persist
            // across requests until setFaults replaces them.
            --m_faults.droppedWrites;         // lost on its way: neither taken nor answered
            answer = false;
        }
        if (answer && req.function == 16 && m_faults.lostWriteReplies > 0) {
            --m_faults.lostWriteReplies;      // taken, its reply lost
            loseReply = true;
        }
        // The log records the intended outcome before the reply exists; it is corrected below if
        // buildReply yields nothing.
        req.answered = answer && !loseReply;
        index = int(m_log.size());
        m_log.append(req);
    }
    m_cv.notify_all();
    // The observer is a copy taken under the lock and is called without it.
    if (observer)
        observer(req);
    if (!answer)
        return;

    QByteArray reply;
    quint8 addr;
    {
        std::lock_guard lock(m_mutex);
        addr = m_address;
    }
    // A forced exception skips buildReply, so the map is never consulted and a write is not
    // stored.
    if (f.forcedException) {
        reply.append(char(addr));
        reply.append(char(req.function | 0x80));
        reply.append(char(f.forcedException));
        appendCrc(reply);
    } else {
        // Build with the reply-shaping faults applied.
        const SlaveFaults saved = f;
        reply = buildReply(frame);
        // Shaping applies only to normal replies; exception replies have the 0x80 bit set.
        if (!reply.isEmpty() && quint8(reply[1]) < 0x80) {
            const quint8 fn = quint8(reply[1]);
            if (saved.badCountOrEcho) {
                if (fn == 3 && req.count > 1) {
                    QByteArray r = reply.left(2);
                    // One register fewer: count 3 gives byte count 6, shortened to 4 with 4 data
                    // bytes, and a fresh CRC.
                    const int n = quint8(reply[2]) - 2;
                    r.append(char(n));
                    r.append(reply.mid(3, n));
                    appendCrc(r);
                    reply = r;
                } else if (fn == 3) {
                    // A single register is claimed as two: the old CRC is removed, two zero bytes
                    // take its place as data, and a new CRC is added.
                    reply[2] = char(4);     // one register claimed as two
                    reply.chop(2);
                    reply.append(QByteArray(2, '\0'));
                    appendCrc(reply);
                } else if (fn == 16) {
                    QByteArray r = reply.left(2);
                    // Echoes start + 1 with the count unchanged.
                    putBe16(r, quint16(be16(reply, 2) + 1));
                    r.append(reply.mid(4, 2));
                    appendCrc(r);
                    reply = r;
                } else if (fn == 20) {
                    // reply[3] is S = 2*count+1, so data is 2*count. For count 3, n is 4, L is 6
                    // and S is 5. A single register instead grows by 2, zero-padded by resize.
                    const int data = quint8(reply[3]) - 1;
                    const int n = req.count > 1 ? data - 2 : data + 2;
                    QByteArray r = reply.left(2);
                    r.append(char(n + 2));
                    r.append(char(n + 1));
                    r.append(char(4));
                    QByteArray d = reply.mid(5, data);
                    d.resize(n);
                    r.append(d);
                    appendCrc(r);
                    reply = r;
                }
            }
            if (saved.lengthByte255 && (fn == 3 || fn == 20)) {
                QByteArray r = reply.left(2);
                r.append(char(0xFF));
                // Strips the 3 header bytes and the CRC, then pads or cuts the body to 255 bytes.
                // The frame becomes 260 bytes with a fresh CRC. This runs after badCountOrEcho, so
                // both can combine.
                QByteArray body = reply.mid(3, reply.size() - 5);
                body.resize(255);
                r.append(body);
                appendCrc(r);
                reply = r;
            }
        }
        if (!reply.isEmpty() && saved.foreignFunction) {
            // Applies to exception replies too; the CRC is recomputed so only the function byte is
            // wrong.
            reply[1] = char(saved.foreignFunction);
            reply.chop(2);
            appendCrc(reply);
        }
    }
    // buildReply returns empty only for a short or CRC-bad request. The index check guards against
    // clearRequestLog having shortened the log meanwhile.
    if (reply.isEmpty()) {
        std::lock_guard lock(m_mutex);
        if (index < m_log.size())
            m_log[index].answered = false;
        return;
    }
    // buildReply already stored the write, so the master sees a write that took effect without a
    // reply.
    if (loseReply)
        return;                             // the write is taken; no reply reaches the master
    if (f.badCrc)
        reply[reply.size() - 1] = char(quint8(reply[reply.size() - 1]) ^ 0x5A);
    sendReply(reply, f, statusRead, req.function == 16);
}

QByteArray ModbusSlave::buildReply(const QByteArray& request)
{
    // Checks size and CRC again because this method is also called directly, not only from run().
    if (request.size() < 4 || crc16(request) != 0)
        return {};
    quint8 addr;
    {
        std::lock_guard lock(m_mutex);
        addr = m_address;
    }
    const quint8 fn = quint8(request[1]);
    QByteArray r;
    r.append(char(addr));
    auto exception = [&](quint8 code) {
        QByteArray e;
        e.append(char(addr));
        e.append(char(fn | 0x80));
        e.append(char(code));
        appendCrc(e);
        return e;
    };
    if (!m_map)
        return exception(ExDeviceFailure);
    // A function-3 request of any other length, like a function-16 request under 9 bytes, falls
    // through to exception 1.
    if (fn == 3 && request.size() == 8) {
        const quint16 start = be16(request, 2);
        const quint16 count = be16(request, 4);
        // 125 registers keep the byte count at 250, within one byte.
        if (count < 1 || count > 125)
            return exception(ExIllegalValue);
        QVector<quint16> values;
        const quint8 ex = m_map->readHolding(start, count, values);
        if (ex)
            return exception(ex);
        // Pads with zeros or trims if the map returned a different number of values.
        values.resize(count);
        r.append(char(3));
        r.append(char(2 * count));
        for (quint16 v : values)
            putBe16(r, v);
        appendCrc(r);
        return r;
    }
    if (fn == 16 && request.size() >= 9) {
        const quint16 start = be16(request, 2);
        const quint16 count = be16(request, 4);
        const int bytes = quint8(request[6]);
        // The byte count must match the register count and the frame must be exactly that long.
        // Writing 2 registers needs bytes=4 and a 13-byte frame.
        if (count < 1 || count > 123 || bytes != 2 * count || request.size() != 9 + bytes)
            return exception(ExIllegalValue);
        QVector<quint16> values;
        for (int i = 0; i < count; ++i)
            values.append(be16(request, 7 + 2 * i));
        const quint8 ex = m_map->writeHolding(start, values);
        if (ex)
            return exception(ex);
        r.append(char(16));
        putBe16(r, start);
        putBe16(r, count);
        appendCrc(r);
        return r;
    }
    if (fn == 20 && request.size() >= 5) {
        // Only the fixed 12-byte form with byte count 7 and reference type 4 is accepted; any
        // other length of 5 or more gets exception 3.
        if (request.size() != 12 || quint8(request[2]) != 7 || quint8(request[3]) != 4)
            return exception(ExIllegalValue);
        const quint32 address = (quint32(be16(request, 4)) << 16) | be16(request, 6);
        const quint16 count = be16(request, 8);
        if (count < 1 || count > 125)
            return exception(ExIllegalValue);
        QByteArray data;
        const quint8 ex = m_map->readRecords(address, count, data);
        if (ex)
            return exception(ex);
        // Pads with zeros or trims whatever the map returned to exactly 2*count bytes. For count
        // 3, L is 8 and S is 7.
        data.resize(2 * count);
        r.append(char(20));
        r.append(char(2 * count + 2));   // response length L
        r.append(char(2 * count + 1));   // sub-length S
        r.append(char(4));               // reference type
        r.append(data);
        appendCrc(r);
        return r;
    }
    return exception(ExIllegalFunction);
}

bool ModbusSlave::writeAll(const char* p, int n)
{
    // Handles partial writes. On EAGAIN, or a write of 0, it polls up to 100 ms for room and
    // retries; any other error gives up.
    while (n > 0) {
        const ssize_t w = ::write(m_fd, p, size_t(n));
        if (w > 0) {
            p += w;
            n -= int(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_wakePipe[0], POLLIN, 0}};
        // Only the wake pipe aborts; a timeout or POLLOUT simply loops to retry the write.
        if (::poll(fds, 2, 100) > 0 && fds[1].revents)
            return false;   // stop asked
    }
    return true;
}

bool ModbusSlave::sendReply(const QByteArray& reply, const SlaveFaults& f, bool statusRead, bool write)
{
    const auto begun = Clock::now();
    // The delays add up in this order: status hold, then write-reply delay, then first-byte delay.
    // Each returns false on stop without sending.
    if (statusRead && f.statusDelayMs > 0 && !holdStatus(begun))
        return false;
    if (write && f.writeReplyDelayMs > 0 && !sleepMs(f.writeReplyDelayMs))
        return false;
    if (f.firstByteDelayMs > 0 && !sleepMs(f.firstByteDelayMs))
        return false;
    if (f.noise) {
        QByteArray noise = f.noiseBytes;
        quint8 addr;
        {
            std::lock_guard lock(m_mutex);
            addr = m_address;
        }
        if (noise.isEmpty()) {
            // A short reply of another slave whose bytes never equal our address.
            const quint8 other = addr == 0x7E ? 0x7D : 0x7E;
            noise.append(char(other));
            noise.append(char(3));
            noise.append(char(2));
            noise.append(char(0x55));
            noise.append(char(0xAA));
            for (char& c : noise)
                if (quint8(c) == addr)
                    c = char(addr ^ 0x40);
        }
        if (!writeAll(noise.constData(), int(noise.size())))
            return false;
    }
    QByteArray out = reply;
    // Cutting more bytes than the reply has leaves it empty.
    if (f.cutLastBytes > 0)
        out.chop(qMin(int(out.size()), f.cutLastBytes));
    // A gap position at or past the end of the (possibly cut) reply means no pause; the reply goes
    // out in one write.
    if (f.gapAfterBytes >= 0 && f.gapAfterBytes < out.size()) {
        if (!writeAll(out.constData(), f.gapAfterBytes))
            return false;
        if (!sleepMs(f.gapMs))
            return false;
        return writeAll(out.constData() + f.gapAfterBytes, int(out.size()) - f.gapAfterBytes);
    }
    return writeAll(out.constData(), int(out.size()));
}

} // namespace sim
