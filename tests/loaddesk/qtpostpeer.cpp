/*
 * Simulates a post's controller as a Modbus RTU server on a pseudo-terminal line. A Model holds
 * the holding registers, four ring archives and the run flags under one mutex. The Server runs on
 * its own thread and serves register reads and writes from the Model, answering file-record reads
 * with archive records, while the PostPeer methods let a test drive the same Model from its own
 * thread. Every register read first calls refresh(), so flags, clock and archive states are
 * rebuilt at that moment. start() must succeed before devicePath() names the workstation's device,
 * and stop() tears down the server, the thread and then the line.
 */
#include "qtpostpeer.h"

#include "ptypair.h"
#include "../rtupeer.h"

#include <QModbusRtuSerialServer>

#include <chrono>
#include <cstring>
#include <map>

namespace peer {

namespace {

// These are little-endian writers: le16 puts the low byte first, le32 the low word first, and lef
// writes a float's bit pattern as le32 does.
void le16(QByteArray& a, uint16_t v) { a.append(char(v & 0xFF)); a.append(char(v >> 8)); }
void le32(QByteArray& a, uint32_t v) { le16(a, uint16_t(v)); le16(a, uint16_t(v >> 16)); }
void lef(QByteArray& a, float f) { uint32_t v; std::memcpy(&v, &f, 4); le32(a, v); }
uint32_t get32(const QByteArray& a, int at)
{
    uint32_t v = 0;
    // i runs from 3 down to 0, so byte at+3 ends up highest: a little-endian read.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(a.at(at + i));
    return v;
}
float getf(const QByteArray& a, int at) { const uint32_t v = get32(a, at); float f; std::memcpy(&f, &v, 4); return f; }
// Appends the CRC-16 of the bytes so far, low byte first, so each archive record carries its own
// check and grows by 2 bytes.
void sealRecord(QByteArray& r) { le16(r, rtupeer::crc16(reinterpret_cast<const uint8_t*>(r.constData()), size_t(r.size()))); }

// The register blocks a read may fall in (first register, count).
struct Span { uint16_t first, count; };
// A read passes if it lies wholly inside one span. A write must match a span's first register and
// count exactly, so writing only 1 of the 2 start/stop registers is refused.
constexpr Span kReadable[] = {
    {1052, 6}, {1058, 18}, {1100, 10}, {1110, 4}, {1536, 96},
    {2007, 7}, {2021, 7}, {2035, 7}, {2042, 7},
};
// The writes the controller takes, exactly.
constexpr Span kWritable[] = {{1052, 2}, {1110, 2}, {1500, 13}};
constexpr uint16_t kStatus = 1058, kSettings = 1052, kMode = 1100, kStartStop = 1110, kTag = 1500, kIdent = 1536;
constexpr uint16_t kStateReg[4] = {2007, 2021, 2035, 2042};
// For each archive these give the base word address, the record size in bytes and the number of
// cells. A record spans kSize / 2 words, so archive 0 covers 0x00012000 up to 0x00012000 + 7 × 6 =
// 0x0001202A.
constexpr uint32_t kBase[4] = {0x00012000, 0x00023000, 0x00034000, 0x00045000};   // words
constexpr int kSize[4] = {14, 12, 32, 16};
constexpr int kCapacity[4] = {6, 45, 8, 12};

bool inside(const Span* spans, size_t n, uint16_t first, uint16_t count, bool exact)
{
    for (size_t i = 0; i < n; ++i) {
        const Span& s = spans[i];
        // first + count is computed in int, so a range running past 65535 cannot wrap back into a
        // span. A zero count never passes for reads.
        if (exact ? (first == s.first && count == s.count)
                  : (first >= s.first && count > 0 && first + count <= s.first + s.count))
            return true;
    }
    return false;
}

// cells must be resized to a non-zero capacity before add. add then steps newest round modulo that
// size, and filled stops growing at the size.
struct RingMem {
    std::vector<QByteArray> cells;
    int newest = -1, filled = 0;
    bool refused = false;
    void add(const QByteArray& rec)
    {
        newest = (newest + 1) % int(cells.size());
        cells[size_t(newest)] = rec;
        filled = std::min(filled + 1, int(cells.size()));
    }
    std::vector<QByteArray> ordered() const
    {
        std::vector<QByteArray> out;
        const int cap = int(cells.size());
        // Until the ring wraps, the oldest record is in cell 0; once full, it is the cell after
        // newest. With 6 cells and eight adds, newest is 1 and the order is cells 2, 3, 4, 5, 0,
        // 1.
        const int oldest = filled < cap ? 0 : (newest + 1) % cap;
        for (int i = 0; i < filled; ++i)
            out.push_back(cells[size_t((oldest + i) % cap)]);
        return out;
    }
};

} // namespace

struct PostPeer::Model {
    mutable std::mutex m;
    uint8_t address = 1;
    // Registers absent from the map read as 0.
    std::map<uint16_t, uint16_t> regs;
    RingMem rings[4];
    bool ready = false, semi = false, running = false;
    float vgas = 0, modor = 0;
    uint32_t clockStart = 0, advanced = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    int starts = 0, stops = 0, refused = 0;
    QVector<uint8_t> functions;
    uint8_t current = 0;        // function of the request being served

    // The clock counts the start value, plus seconds added by advanceClock, plus whole seconds
    // elapsed since the Model was built.
    uint32_t clock() const
    {
        return clockStart + advanced
               + uint32_t(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since).count());
    }
    uint16_t reg(uint16_t r) const { auto it = regs.find(r); return it == regs.end() ? 0 : it->second; }
    // A 32-bit value takes two registers: the low word at r and the high word at r + 1.
    void put32(uint16_t r, uint32_t v) { regs[r] = uint16_t(v); regs[uint16_t(r + 1)] = uint16_t(v >> 16); }
    uint32_t get(uint16_t r) const { return uint32_t(reg(r)) | (uint32_t(reg(uint16_t(r + 1))) << 16); }
    void putFloat(uint16_t r, float f) { uint32_t v; std::memcpy(&v, &f, 4); put32(r, v); }
    float getFloat(uint16_t r) const { const uint32_t v = get(r); float f; std::memcpy(&f, &v, 4); return f; }

    void refresh()
    {
        const uint32_t now = clock();
        // In the word at 1074, bits 4, 5 and 22 are cleared and set anew: bit 4 when not running,
        // 5 in semi-auto, 22 when ready. Its other bits keep their value.
        uint32_t w8 = regs.count(kStatus + 16) ? get(kStatus + 16) & ~((1u << 4) | (1u << 5) | (1u << 22)) : 0;
        if (!running) w8 |= 1u << 4;
        if (semi) w8 |= 1u << 5;
        if (ready) w8 |= 1u << 22;
        put32(kStatus + 16, w8);
        // This register pair, 1070, holds the clock, which is why setStatusWord skips word 6.
        put32(kStatus + 12, now);
        // Each archive's 7-register state holds the base (2 registers), the record size, the
        // filled count, the newest cell index and the newest record's leading 32-bit clock. The
        // index and clock read 0 while the ring is empty.
        for (int a = 0; a < 4; ++a) {
            const RingMem& r = rings[a];
            const uint16_t s = kStateReg[a];
            put32(s, kBase[a]);
            regs[uint16_t(s + 2)] = uint16_t(kSize[a]);
            regs[uint16_t(s + 3)] = uint16_t(r.filled);
            regs[uint16_t(s + 4)] = uint16_t(r.newest < 0 ? 0 : r.newest);
            put32(uint16_t(s + 5), r.newest < 0 ? 0 : get32(r.cells[size_t(r.newest)], 0));
        }
    }
    // A session record holds the clock, the running totals vgas and modor, the event code and a
    // CRC: 16 bytes in all.
    void book(uint16_t ev)
    {
        QByteArray r;
        le32(r, clock());
        lef(r, vgas);
        lef(r, modor);
        le16(r, ev);
        sealRecord(r);
        rings[Sessions].add(r);
    }
    // startRun books event 768 only when a run begins. endRun books 512 and returns false when no
    // run was on.
    void startRun() { if (!running) { running = true; book(768); } }
    bool endRun() { if (!running) return false; running = false; book(512); return true; }
};

// Two pseudo-terminals whose master sides a thread joins back to back: the
// server opens one slave device, the workstation the other.
struct PostPeer::Line {
    sim::PtyPair server, program;
    rtupeer::Bridge bridge;
    bool open() { return server.open() && program.open() && bridge.start(server.masterFd(), program.masterFd()); }
};

class PostPeer::Server : public QModbusRtuSerialServer {
public:
    explicit Server(Model& s) : m_s(s) {}

protected:
    QModbusResponse processRequest(const QModbusPdu& request) override
    {
        {
            std::lock_guard<std::mutex> l(m_s.m);
            m_s.current = uint8_t(request.functionCode());
        }
        // File-record reads go to recordRead. Every other request is served by the base class
        // through readData and writeData.
        QModbusResponse r = request.functionCode() == QModbusPdu::ReadFileRecord
                                ? recordRead(request)
                                : QModbusRtuSerialServer::processRequest(request);
        std::lock_guard<std::mutex> l(m_s.m);
        m_s.functions << uint8_t(request.functionCode());
        // Every function served is logged, and each exception answer counts as refused.
        if (r.isException())
            ++m_s.refused;
        return r;
    }

    bool readData(QModbusDataUnit* unit) const override
    {
        if (unit->registerType() != QModbusDataUnit::HoldingRegisters)
            return false;
        std::lock_guard<std::mutex> l(m_s.m);
        const auto first = uint16_t(unit->startAddress());
        const auto count = uint16_t(unit->valueCount());
        // A write asks for its range first: it is answered by what may be written.
        const bool ok = m_s.current == QModbusPdu::WriteMultipleRegisters
                            ? inside(kWritable, std::size(kWritable), first, count, true)
                            : inside(kReadable, std::size(kReadable), first, count, false);
        if (!ok)
            return false;
        // Rebuilt before each copy, so a read sees the present clock, flags and archive states.
        m_s.refresh();
        for (uint16_t i = 0; i < count; ++i)
            unit->setValue(i, m_s.reg(uint16_t(first + i)));
        return true;
    }

    bool writeData(const QModbusDataUnit& unit) override
    {
        if (unit.registerType() != QModbusDataUnit::HoldingRegisters)
            return false;
        std::lock_guard<std::mutex> l(m_s.m);
        const auto first = uint16_t(unit.startAddress());
        const auto count = uint16_t(unit.valueCount());
        if (!inside(kWritable, std::size(kWritable), first, count, true))
            return false;
        for (uint16_t i = 0; i < count; ++i)
            m_s.regs[uint16_t(first + i)] = unit.value(i);
        // The start/stop pair is read as one 32-bit value. A 1 counts a start and begins a run
        // only when the controller is ready; a 0 counts a stop and ends any run. Any other value
        // is only stored.
        if (first == kStartStop) {
            const uint32_t v = m_s.get(kStartStop);
            if (v == 1) {
                ++m_s.starts;
                if (m_s.ready)
                    m_s.startRun();
            } else if (v == 0) {
                ++m_s.stops;
                m_s.endRun();
            }
        } else if (first == kTag) {
            QByteArray r;
            le32(r, m_s.clock());
            for (uint16_t i = 0; i < 13; ++i) {
                const uint16_t v = m_s.reg(uint16_t(kTag + i));
                // Reading order is the low byte first; words are delivered exchanged.
                r.append(char(v >> 8));
                r.append(char(v & 0xFF));
            }
            sealRecord(r);
            m_s.rings[Tags].add(r);
        }
        return true;
    }

private:
    QModbusResponse recordRead(const QModbusPdu& request)
    {
        const QByteArray d = request.data();
        const auto fn = request.functionCode();
        // The request must be 8 bytes: byte count 7, type 4, then a big-endian 32-bit word address
        // and a big-endian word count.
        if (d.size() != 8 || uint8_t(d.at(0)) != 7 || uint8_t(d.at(1)) != 4)
            return QModbusExceptionResponse(fn, QModbusExceptionResponse::IllegalDataValue);
        const uint32_t address = (uint32_t(uint8_t(d.at(2))) << 24) | (uint32_t(uint8_t(d.at(3))) << 16)
                                 | (uint32_t(uint8_t(d.at(4))) << 8) | uint8_t(d.at(5));
        const uint16_t count = uint16_t((uint8_t(d.at(6)) << 8) | uint8_t(d.at(7)));
        // Capping the count at 124 words keeps the length byte, 2 × 124 + 2 = 250, within one
        // byte.
        if (count == 0 || count > 124)
            return QModbusExceptionResponse(fn, QModbusExceptionResponse::IllegalDataValue);
        std::lock_guard<std::mutex> l(m_s.m);
        // The archive whose cell range holds the address answers the read. The loop stops with an
        // illegal-address answer in any of these cases: that archive is refused, the address is
        // not on a record's first word, the count is not whole records, or the read runs past the
        // last cell.
        for (int a = 0; a < 4; ++a) {
            const uint32_t step = uint32_t(kSize[a] / 2);
            const uint32_t end = kBase[a] + step * uint32_t(kCapacity[a]);
            if (address < kBase[a] || address >= end)
                continue;
            const RingMem& ring = m_s.rings[a];
            if (ring.refused || (address - kBase[a]) % step != 0 || count % step != 0 || address + count > end)
                break;
            QByteArray data;
            // Cells are read by memory position, not by age. For archive 0, with 7-word records,
            // address 0x00012007 with count 14 yields cells 1 and 2: 28 bytes.
            for (uint32_t i = (address - kBase[a]) / step, n = 0; n < count / step; ++i, ++n) {
                QByteArray rec = ring.cells[i];
                rec.resize(kSize[a], '\0');   // never written: as the memory holds it
                data += rec;
            }
            QByteArray body;
            // The response gives a data length of 2 × count + 2, a sub-length of 2 × count + 1,
            // type 4, then the records. For 14 words that is 30, 29, 4 and then 28 bytes.
            body.append(char(2 * count + 2));
            body.append(char(2 * count + 1));
            body.append(char(4));
            body += data;
            return QModbusResponse(fn, body);
        }
        return QModbusExceptionResponse(fn, QModbusExceptionResponse::IllegalDataAddress);
    }

    Model& m_s;
};

PostPeer::PostPeer(uint8_t address, QByteArray serial, QByteArray program, QByteArray build, uint32_t clockStart)
    : m_s(std::make_unique<Model>())
{
    m_s->address = address;
    m_s->clockStart = clockStart;
    for (int a = 0; a < 4; ++a)
        m_s->rings[a].cells.resize(size_t(kCapacity[a]));
    // Identification: three zero-ended texts at +0, +64, +128 of 192 bytes,
    // the first character of each register sent first.
    QByteArray id(192, '\0');
    // Each text is cut to 63 bytes, so its 64-byte slot always ends in a zero.
    id.replace(0, std::min<int>(63, int(serial.size())), serial.left(63));
    id.replace(64, std::min<int>(63, int(program.size())), program.left(63));
    id.replace(128, std::min<int>(63, int(build.size())), build.left(63));
    // Register i packs byte 2i high and byte 2i + 1 low, so the first character of each pair goes
    // out first.
    for (int i = 0; i < 96; ++i)
        m_s->regs[uint16_t(kIdent + i)] = uint16_t((uint8_t(id.at(2 * i)) << 8) | uint8_t(id.at(2 * i + 1)));
    // emplace adds zeros only where no value is set, keeping the identification, so every readable
    // register exists before the first read.
    for (const Span& s : kReadable)
        for (uint16_t i = 0; i < s.count; ++i)
            m_s->regs.emplace(uint16_t(s.first + i), 0);
    // The rate is held multiplied by 1000, giving 18500, and rate() divides it back. The next two
    // floats fill the rest of the 6-register settings span.
    m_s->putFloat(kSettings, 18.5f * 1000.0f);   // rate 18.5 g/m3
    m_s->putFloat(kSettings + 2, 1.0f);
    m_s->putFloat(kSettings + 4, 2.0f);
    m_s->refresh();
}

PostPeer::~PostPeer() { stop(); }

bool PostPeer::start()
{
    m_line = std::make_unique<Line>();
    // If a pty or the bridge fails, start returns false before any thread is made, and stop() then
    // returns at once.
    if (!m_line->open())
        return false;
    const QString device = m_line->server.slavePath();
    m_thread = new QThread;
    m_thread->start();
    m_server = new Server(*m_s);
    rtupeer::setLine(*m_server, device);
    m_server->setServerAddress(m_s->address);
    // The server is configured on the calling thread, then moved to its own. connectDevice runs
    // there, and the blocking call makes ok valid on return.
    m_server->moveToThread(m_thread);
    bool ok = false;
    QMetaObject::invokeMethod(m_server, [&] { ok = m_server->connectDevice(); }, Qt::BlockingQueuedConnection);
    return ok;
}

void PostPeer::stop()
{
    if (!m_thread)
        return;
    // The server is disconnected and deleted on its own thread before that thread quits. The line
    // goes last, once nothing uses its devices.
    QMetaObject::invokeMethod(m_server, [this] {
        m_server->disconnectDevice();
        delete m_server;
    }, Qt::BlockingQueuedConnection);
    m_server = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_line.reset();
}

// This is the workstation's end of the line, and it is empty before start().
QString PostPeer::devicePath() const { return m_line ? m_line->program.devicePath() : QString(); }

#define LOCKED std::lock_guard<std::mutex> l(m_s->m)

void PostPeer::setReadiness(bool on) { LOCKED; m_s->ready = on; }
void PostPeer::setSemiAuto(bool on) { LOCKED; m_s->semi = on; }
void PostPeer::setFlow(float flow) { LOCKED; m_s->putFloat(kMode, flow); }
void PostPeer::setStatusWord(int word, uint32_t v)
{
    LOCKED;
    // Words 0 to 7 map to register pairs 1058 + 2 × word. Word 6 is skipped because refresh
    // rewrites it with the clock, and other word numbers are ignored.
    if (word >= 0 && word <= 7 && word != 6)
        m_s->put32(uint16_t(kStatus + 2 * word), v);
}
void PostPeer::pour(float vgas, float modor)
{
    LOCKED;
    // Poured volumes add up only while a run is on.
    if (m_s->running) {
        m_s->vgas += vgas;
        m_s->modor += modor;
    }
}
bool PostPeer::finishRun() { LOCKED; return m_s->endRun(); }
void PostPeer::bookDay(float vgas, float vodor)
{
    LOCKED;
    // A daily record holds the clock, the two volumes and a CRC: 14 bytes. The volumes are then
    // taken off the running totals.
    QByteArray r;
    le32(r, m_s->clock());
    lef(r, vgas);
    lef(r, vodor);
    sealRecord(r);
    m_s->rings[Daily].add(r);
    m_s->vgas -= vgas;
    m_s->modor -= vodor;
}
void PostPeer::addDiag(uint32_t prizn, uint16_t type)
{
    LOCKED;
    // A diagnostic record holds the clock, the 32-bit value, the type and a CRC: 12 bytes.
    QByteArray r;
    le32(r, m_s->clock());
    le32(r, prizn);
    le16(r, type);
    sealRecord(r);
    m_s->rings[Diagnostics].add(r);
}
void PostPeer::advanceClock(uint32_t seconds) { LOCKED; m_s->advanced += seconds; }
// While refused, an archive answers every file-record read in its range with an illegal-address
// exception.
void PostPeer::setArchiveRefused(Ring r, bool refused) { LOCKED; m_s->rings[r].refused = refused; }

bool PostPeer::running() const { LOCKED; return m_s->running; }
float PostPeer::rate() const { LOCKED; return m_s->getFloat(kSettings) / 1000.0f; }
int PostPeer::starts() const { LOCKED; return m_s->starts; }
int PostPeer::stops() const { LOCKED; return m_s->stops; }
uint32_t PostPeer::clock() const { LOCKED; return m_s->clock(); }
QVector<uint8_t> PostPeer::functionsSeen() const { LOCKED; return m_s->functions; }
int PostPeer::refusedRequests() const { LOCKED; return m_s->refused; }

std::vector<Sess> PostPeer::sessions() const
{
    LOCKED;
    std::vector<Sess> out;
    // Records come oldest first, with the little-endian event code read from bytes 12 and 13.
    for (const QByteArray& r : m_s->rings[Sessions].ordered())
        out.push_back(Sess{get32(r, 0), getf(r, 4), getf(r, 8), uint16_t(uint8_t(r.at(12)) | (uint8_t(r.at(13)) << 8))});
    return out;
}

std::vector<Tag> PostPeer::tags() const
{
    LOCKED;
    std::vector<Tag> out;
    for (const QByteArray& r : m_s->rings[Tags].ordered()) {
        QByteArray text;                         // back into reading order
        // Bytes 4 to 29 are swapped back pair by pair. The first 4 characters form one field and
        // the next 22 the plate, which is cut at its first zero.
        for (int i = 4; i < 30; i += 2) {
            text.append(r.at(i + 1));
            text.append(r.at(i));
        }
        Tag t{get32(r, 0), text.left(4), text.mid(4, 22)};
        const int z = int(t.plate.indexOf('\0'));
        if (z >= 0)
            t.plate.truncate(z);
        out.push_back(t);
    }
    return out;
}

} // namespace peer
