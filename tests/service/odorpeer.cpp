/*
 * Simulates the controller as a Modbus RTU server over a 2100-register image and six record rings,
 * with the image, the rings and the request log guarded by one mutex. The constructor fills the
 * image and the rings. start() opens two pseudo-terminals, joins them with a bridge and creates
 * the Server on a worker thread, so requests are handled there while tests read and change data
 * from their own thread. Server::processRequest checks functions 3 and 16 against the readable and
 * writable spans before handing them to Qt, which then calls readData()/writeData() on the image;
 * function 20 is answered from the rings through readRecords(). Each request the server answers or
 * refuses goes into the log that requests(), writesTo(), writeCount() and refused() read.
 */
#include "odorpeer.h"

#include "ptypair.h"
#include "../rtupeer.h"

#include <QModbusRtuSerialServer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace peer {

namespace {

// Registers 0..2099: the image vector, the Qt register map and the bounds in
// readData()/writeData() all use it, and the highest span ends at 2049.
constexpr int kImageSize = 2100;

// Registers a master may read, [first, end).
struct Span {
    uint16_t first, end;
};
// A read is accepted only when it fits entirely in one span. A read crossing from one span into
// another is refused even if every register is listed: 1074 with count 10 ends at 1084, past 1076,
// and starts before 1082.
constexpr Span kReadable[] = {
    {1000, 1076},   // momentary values (with settings and status inside)
    {1082, 1086},   // storage level and overpressure
    {1100, 1110},   // mode block
    {1536, 1634},   // identification texts and the address
    {1664, 1670},   // versions
    {2000, 2049},   // archive states
};
// 1100..1110 is both readable and writable; the other two writable spans lie inside the first
// readable span.
constexpr Span kWritable[] = {
    {1052, 1058},   // operating settings
    {1070, 1072},   // clock
    {1100, 1110},   // mode block
};

template <size_t N>
bool inside(const Span (&spans)[N], uint32_t first, uint32_t count)
{
    // Sums are taken in uint32_t, so first + count of two 16-bit values cannot wrap. The end is
    // exclusive but may be reached: first 1100 with count 10 ends exactly at 1110 and passes.
    for (const Span& s : spans)
        if (first >= s.first && first + count <= s.end)
            return true;
    return false;
}

// Records are laid out little-endian, low byte first, unlike the big-endian Modbus PDU fields.
void putLE16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void putLE32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Copies the float's bit pattern unchanged; memcpy is the defined way to reinterpret bytes in C++.
uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Takes the record by value, computes the CRC over every byte but the last two and stores it there
// little-endian. Builders size each record with two spare bytes at the end, so a 14-byte hourly
// record carries 12 data bytes.
QByteArray sealed(QByteArray r)
{
    const uint16_t c = rtupeer::crc16(reinterpret_cast<const uint8_t*>(r.constData()), size_t(r.size()) - 2);
    putLE16(r, int(r.size()) - 2, c);
    return r;
}

} // namespace

// Qt's RTU server over the peer's image: Qt frames and checks functions 3 and
// 16 and reads and writes through readData()/writeData(); function 20 is
// answered here.
class Server : public QModbusRtuSerialServer {
public:
    // Holds a reference only; stop() deletes the server before the Peer goes away.
    explicit Server(Peer& p) : m_peer(p) {}

protected:
    // Runs on the server's thread for each framed request. Each case decodes the PDU into a
    // Request and then either calls refuse(), which logs the Request with its exception code, or
    // logs it and answers, so answered and refused requests both reach the log.
    QModbusResponse processRequest(const QModbusPdu& request) override
    {
        Request r;
        r.function = int(request.functionCode());
        const QByteArray d = request.data();
        // PDU fields are big-endian, high byte first.
        auto be16 = [&d](int at) { return uint16_t((uint8_t(d[at]) << 8) | uint8_t(d[at + 1])); };
        auto refuse = [&](QModbusExceptionResponse::ExceptionCode code) {
            r.exception = int(code);
            m_peer.log(r);
            return QModbusExceptionResponse(request.functionCode(), code);
        };
        switch (request.functionCode()) {
        case QModbusPdu::ReadHoldingRegisters: {
            // Function 3 data is exactly a start address and a count, four bytes.
            if (d.size() != 4)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            r.address = be16(0);
            r.count = be16(2);
            // 125 registers is the most one function 3 reply can carry (250 data bytes).
            if (r.count < 1 || r.count > 125)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            // The span check comes before logging, so a refused read is logged with exception 2.
            if (!inside(kReadable, r.address, uint32_t(r.count)))
                return refuse(QModbusExceptionResponse::IllegalDataAddress);
            m_peer.log(r);
            // The base class then fetches the registers through readData().
            return QModbusRtuSerialServer::processRequest(request);
        }
        case QModbusPdu::WriteMultipleRegisters: {
            // At least the address, the count and the byte count must be present before be16()
            // reads them.
            if (d.size() < 5)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            r.address = be16(0);
            r.count = be16(2);
            // The byte count must be twice the register count and the PDU must hold exactly those
            // bytes: count 2 needs byte count 4 and 9 data bytes. 123 is the most registers one
            // function 16 request can carry.
            if (r.count < 1 || r.count > 123 || uint8_t(d[4]) != 2 * r.count || d.size() != 5 + 2 * r.count)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            // Values are collected before the address checks, so a refused write is logged
            // together with the values it carried.
            for (int i = 0; i < r.count; ++i)
                r.values << be16(5 + 2 * i);
            // 32-bit values only whole: an even register and an even count.
            if (!inside(kWritable, r.address, uint32_t(r.count)) || (r.address & 1) || (r.count & 1))
                return refuse(QModbusExceptionResponse::IllegalDataAddress);
            // The base class then stores the values through writeData().
            m_peer.log(r);
            return QModbusRtuSerialServer::processRequest(request);
        }
        case QModbusPdu::ReadFileRecord: {
            // byte count 7, reference type 4, record address (4), register count (2)
            if (d.size() != 8 || uint8_t(d[0]) != 7 || uint8_t(d[1]) != 4)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            // Two big-endian words, high word first, form a 32-bit record address, so ring bases
            // above 0xFFFF such as 0x00020000 can be reached.
            r.address = (uint32_t(be16(2)) << 16) | be16(4);
            r.count = be16(6);
            // At 120 registers the reply's one-byte length fields reach 242 and 241, below 255.
            if (r.count < 1 || r.count > 120)
                return refuse(QModbusExceptionResponse::IllegalDataValue);
            int exception = 0;
            // readRecords() sets exception to 2 when the address lies in no ring or the request
            // does not cover whole records within one ring.
            const QByteArray bytes = m_peer.readRecords(r.address, r.count, exception);
            if (exception)
                return refuse(QModbusExceptionResponse::ExceptionCode(exception));
            m_peer.log(r);
            // Reply layout: total length, sub-response length (the reference byte plus the data),
            // reference type, then the record bytes. Reading one hourly record (count 7) gives
            // lengths 16 and 15 followed by 14 bytes.
            QByteArray reply;
            reply.append(char(2 * r.count + 2));   // response length
            reply.append(char(2 * r.count + 1));   // sub-response length
            reply.append(char(6));                 // reference type
            reply.append(bytes);
            return QModbusResponse(QModbusPdu::ReadFileRecord, reply);
        }
        default:
            // Any other function code is refused with exception 1 and logged.
            return refuse(QModbusExceptionResponse::IllegalFunction);
        }
    }

    // The base class calls this for function 3 after processRequest passed the request on. The
    // lock keeps reads consistent with setClock() and the other calls made from test threads.
    bool readData(QModbusDataUnit* unit) const override
    {
        if (!unit || unit->registerType() != QModbusDataUnit::HoldingRegisters)
            return false;
        std::lock_guard<std::mutex> g(m_peer.m_mutex);
        const int first = unit->startAddress();
        const int n = int(unit->valueCount());
        // These bounds cover the whole image; processRequest has already limited the request to
        // one readable span.
        if (first < 0 || first + n > kImageSize)
            return false;
        for (int i = 0; i < n; ++i)
            unit->setValue(i, m_peer.m_image[first + i]);
        return true;
    }

    // All values are stored under one lock, so reg32() never sees only half of a 32-bit write.
    bool writeData(const QModbusDataUnit& unit) override
    {
        if (unit.registerType() != QModbusDataUnit::HoldingRegisters)
            return false;
        std::lock_guard<std::mutex> g(m_peer.m_mutex);
        const int first = unit.startAddress();
        const int n = int(unit.valueCount());
        if (first < 0 || first + n > kImageSize)
            return false;
        for (int i = 0; i < n; ++i)
            m_peer.m_image[first + i] = unit.value(i);
        return true;
    }

private:
    Peer& m_peer;
};

// The bridge is started on the master ends of both terminals, joining them back to back. The Qt
// server uses serverSide's slave path and the program opens programSide's device.
struct Peer::Impl {
    sim::PtyPair serverSide, programSide;
    std::unique_ptr<rtupeer::Bridge> bridge;
    QThread thread;
    QObject* context = nullptr;   // lives on `thread`, as the server does
    // Created and deleted on the worker thread; null whenever the peer is not running.
    Server* server = nullptr;
};

// The image and the rings are filled before start(), so the first request already sees them; m_now
// fixes the newest time of every ring.
Peer::Peer(uint32_t now) : m_now(now), m_image(kImageSize, 0), d(std::make_unique<Impl>())
{
    buildImage();
    buildRings();
}

// stop() also covers a peer that never started or has already stopped.
Peer::~Peer() { stop(); }

bool Peer::start()
{
    if (!d->serverSide.open() || !d->programSide.open())
        return false;
    d->bridge = std::make_unique<rtupeer::Bridge>();
    // When the bridge fails, stop() closes the terminals that were opened.
    if (!d->bridge->start(d->serverSide.masterFd(), d->programSide.masterFd())) {
        stop();
        return false;
    }
    // The thread must run before the blocking call below, or nothing would execute the queued
    // lambda.
    d->thread.start();
    bool ok = false;
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    // The lambda runs on the worker thread while this thread waits for it, so `ok` can be captured
    // by reference and the Server takes that thread as its own.
    QMetaObject::invokeMethod(
        d->context,
        [this, &ok] {
            auto* s = new Server(*this);
            rtupeer::setLine(*s, d->serverSide.slavePath());
            QModbusDataUnitMap map;
            // One holding-register block covers the whole image; processRequest's span checks
            // narrow what a master can reach.
            map.insert(QModbusDataUnit::HoldingRegisters, {QModbusDataUnit::HoldingRegisters, 0, kImageSize});
            s->setMap(map);
            // Matches the address value stored at RegAddress by buildImage().
            s->setServerAddress(1);
            ok = s->connectDevice();
            d->server = s;
        },
        Qt::BlockingQueuedConnection);
    // If connecting fails the server is still kept in d->server, so stop() deletes it on its own
    // thread.
    if (!ok)
        stop();
    return ok;
}

// The server and its context are deleted on the worker thread, where they live, and only then is
// the thread stopped. The bridge and the terminals are released after that, so the server is no
// longer connected when its line goes.
void Peer::stop()
{
    if (d->thread.isRunning()) {
        // Copied so the lambda has its own pointers; the members are cleared after the blocking
        // call returns.
        Server* s = d->server;
        QObject* c = d->context;
        QMetaObject::invokeMethod(
            c,
            [s, c] {
                if (s) {
                    s->disconnectDevice();
                    delete s;
                }
                delete c;
            },
            Qt::BlockingQueuedConnection);
        d->server = nullptr;
        d->context = nullptr;
        d->thread.quit();
        d->thread.wait();
    }
    d->bridge.reset();
    d->programSide.close();
    d->serverSide.close();
}

// This is the port the service program opens.
QString Peer::devicePath() const { return d->programSide.devicePath(); }

// ---------------------------------------------------------------- image

void Peer::put16(uint16_t reg, uint16_t v) { m_image[reg] = v; }

void Peer::put32(uint16_t reg, uint32_t v)
{
    // A 32-bit value: its low half in the first register.
    m_image[reg] = uint16_t(v & 0xFFFF);
    m_image[reg + 1] = uint16_t(v >> 16);
}

void Peer::putF32(uint16_t reg, float f) { put32(reg, bitsOf(f)); }

void Peer::putText(uint16_t reg, const char* text)
{
    // Raw bytes in reading order: the first character is the high byte.
    QByteArray b(64, '\0');
    // At most 63 bytes are copied, so each 64-byte text ends with at least one zero byte.
    // "ODOR-K22M" fills five registers, the last holding 'M' and a zero.
    std::memcpy(b.data(), text, std::min<size_t>(std::strlen(text), 63));
    // 32 registers hold one 64-byte text, so three texts starting at 1536 end at 1632, which is
    // RegAddress.
    for (int i = 0; i < 32; ++i)
        m_image[reg + i] = uint16_t((uint8_t(b[2 * i]) << 8) | uint8_t(b[2 * i + 1]));
}

// The clock changes only through this call and the program's writes; no timer advances it.
void Peer::setClock(uint32_t seconds)
{
    std::lock_guard<std::mutex> g(m_mutex);
    put32(RegClock, seconds);
}

// The low half comes from the first register, as put32() stores it.
uint32_t Peer::reg32(uint16_t reg) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return uint32_t(m_image[reg]) | (uint32_t(m_image[reg + 1]) << 16);
}

// reg32() takes the lock, so this function needs none of its own.
float Peer::regF32(uint16_t reg) const
{
    const uint32_t u = reg32(reg);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Takes no lock because the constructor calls it before any server thread exists.
void Peer::buildImage()
{
    // Momentary values, element e at 1000 + 2e.
    const float values[29] = {
        512.5f,                                        // 0 gas flow
        18.25f,                                        // 1 required concentration
        210.5f, 3100.25f, 45000.5f, 505.75f, 12000.5f, 371000.0f,   // 2..7 gas volume
        3.375f, 50.5f, 730.25f, 8.125f, 195.5f, 6010.0f,            // 8..13 odorant mass
        16.0f, 16.25f, 16.5f, 16.75f, 17.0f, 17.25f,                // 14..19 concentration
        15.5f,                                         // 20 since the new mercaptan content
        4.5f,                                          // 21 dose period
        12.9f, 11.2f, 7.7f,                            // 22..24 doses (cut to integers)
        20.25f,                                        // 25 odorant mass of the last cycle
        16.0f, 815.0f, 1.25f,                          // 26..28 norm, density, mercaptan (block 0)
    };
    // The 29 floats cover 1000..1057, so elements 26..28 are also the three operating settings at
    // 1052.
    for (int e = 0; e < 29; ++e)
        putF32(uint16_t(RegMomentary + 2 * e), values[e]);
    // Status words (momentary elements 29..37).
    put32(RegStatus + 0, 0x2u);                  // flags B: BB
    putF32(RegStatus + 2, 412.0f);               // working-tank level
    putF32(RegStatus + 4, 18.5f);                // cabinet temperature
    put32(RegStatus + 6, 0x1u);                  // flags A: AA
    put32(RegStatus + 8, 0);                     // flags X
    put32(RegStatus + 10, 0);                    // flags Z
    // RegClock is RegStatus + 12, so the clock sits among the status words.
    put32(RegClock, m_now);                      // clock
    putF32(RegStatus + 14, 236.0f);              // measuring-tube level
    put32(RegStatus + 16, 1u << 5);              // flags C: semi-automatic
    putF32(RegStorage, 1320.0f);
    putF32(RegStorage + 2, 35.5f);
    // Mode block.
    putF32(RegMode, 500.0f);
    put32(RegMode + 2, 1);
    putF32(RegMode + 4, -3.5f);
    putF32(RegMode + 6, 8.0f);
    put32(RegMode + 8, 0);
    // Identification.
    putText(RegIdent, kSerial);
    putText(RegIdent + 32, kProgram);
    putText(RegIdent + 64, kBuild);
    put32(RegAddress, 1);
    put32(RegVersions, 1700000000u);
    put32(RegVersions + 2, 1690000000u);
    put32(RegVersions + 4, 1680000000u);
}

// ---------------------------------------------------------------- records

QByteArray Peer::hourRecord(uint32_t t, float gas, float odorant)
{
    QByteArray r(14, '\0');
    putLE32(r, 0, t);
    putLE32(r, 4, bitsOf(gas));
    putLE32(r, 8, bitsOf(odorant));
    return sealed(r);
}

// Time, flags and type (10 bytes), then the checksum.
QByteArray Peer::alaRecord(uint32_t t, uint32_t prizn, uint16_t type)
{
    QByteArray r(12, '\0');
    putLE32(r, 0, t);
    putLE32(r, 4, prizn);
    putLE16(r, 8, type);
    return sealed(r);
}

// Time, parameter, new value, old value and parameter type (18 bytes), then the checksum.
QByteArray Peer::audRecord(uint32_t t, uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t parType)
{
    QByteArray r(20, '\0');
    putLE32(r, 0, t);
    putLE32(r, 4, param);
    putLE32(r, 8, newVal);
    putLE32(r, 12, oldVal);
    putLE16(r, 16, parType);
    return sealed(r);
}

// Time, gas, odorant and event (14 bytes), then the checksum.
QByteArray Peer::sessRecord(uint32_t t, float gas, float odorant, uint16_t event)
{
    QByteArray r(16, '\0');
    putLE32(r, 0, t);
    putLE32(r, 4, bitsOf(gas));
    putLE32(r, 8, bitsOf(odorant));
    putLE16(r, 12, event);
    return sealed(r);
}

// The key is cut to 4 bytes and the plate to 22 bytes; a shorter plate leaves zeros. The exchange
// covers offsets 4..29, so the time and the checksum keep their own order.
QByteArray Peer::tagRecord(uint32_t t, const QByteArray& key, const QByteArray& plate)
{
    QByteArray r(32, '\0');
    putLE32(r, 0, t);
    for (int i = 0; i < 4 && i < key.size(); ++i)
        r[4 + i] = key[i];
    for (int i = 0; i < 22 && i < plate.size(); ++i)
        r[8 + i] = plate[i];
    for (int i = 4; i < 30; i += 2)
        std::swap(r[i], r[i + 1]);   // as the controller delivers its texts
    return sealed(r);
}

void Peer::buildRings()
{
    // state is the first register of the ring's state block, base is the word address of slot 0,
    // size is the record size in bytes, and newest and step give the newest record's time and the
    // spacing going back.
    struct Shape {
        uint16_t state;
        uint32_t base;
        int size, ringSize, newestIndex;
        uint32_t newest, step;
    };
    // The newest hourly and daily records fall on m_now rounded down to the hour and to the day.
    const uint32_t hour = m_now / 3600 * 3600;
    const uint32_t day = m_now / 86400 * 86400;
    // Bases beyond 16 bits; rings that have wrapped; one newest record on the
    // ring's last slot, one on its first.
    const Shape shapes[ArchiveCount] = {
        {2000, 0x00020000u, 14, 300, 57, hour, 3600},        // hourly
        {2007, 0x00021000u, 14, 40, 39, day, 86400},         // daily
        {2021, 0x00022000u, 12, 50, 0, m_now - 600, 5400},   // diagnostics
        {2014, 0x00023000u, 20, 30, 29, m_now - 900, 7200},  // interventions
        {2042, 0x00024000u, 16, 20, 3, m_now - 1200, 10800}, // sessions
        {2035, 0x00025000u, 32, 10, 5, m_now - 1500, 21600}, // tags
    };
    // These tables are cycled by age, so neighbouring records differ.
    static const char* const kFlags[4] = {"AA", "BB", "CE", "XA"};
    static const uint16_t kTypes[3] = {9, 11, 8};
    static const uint16_t kEvents[4] = {768, 512, 256, 0};
    static const char* const kPlates[3] = {"A123BC77", "K456MO150", "X001TT50"};
    for (int a = 0; a < ArchiveCount; ++a) {
        const Shape& s = shapes[a];
        Ring& g = m_rings[a];
        g.stateRegister = s.state;
        g.base = s.base;
        g.recordSize = s.size;
        g.ringSize = s.ringSize;
        g.newestIndex = s.newestIndex;
        g.records.resize(s.ringSize);
        // Each ring is filled from the newest record backward. Age 0 lands on newestIndex, and
        // each older record goes one slot earlier, wrapping, and one step earlier in time.
        for (int age = 0; age < s.ringSize; ++age) {
            // Example: in the hourly ring of 300 with newest 57, age 57 goes to slot 0 and age 58
            // to slot 299.
            const int idx = (s.newestIndex - age + s.ringSize) % s.ringSize;
            const uint32_t t = s.newest - uint32_t(age) * s.step;
            QByteArray r;
            switch (a) {
            case Hourly: {
                // The gas value cycles through 100..160 by the hour count since 1970, and the
                // odorant is a fixed fraction of it.
                const float gas = 100.0f + float((t / 3600) % 7) * 10.0f;
                r = hourRecord(t, gas, gas * 0.016f);
                break;
            }
            case Daily: {
                const float gas = 2400.0f + float((t / 86400) % 5) * 100.0f;
                r = hourRecord(t, gas, gas * 0.0162f);
                break;
            }
            case Diagnostics: {
                const char* f = kFlags[age % 4];
                // The two flag characters are packed low byte first into the 32-bit flags field.
                const uint32_t prizn = uint32_t(uint8_t(f[0])) | (uint32_t(uint8_t(f[1])) << 8);
                // Ages 8, 17, 26 and so on get zero flags and zero type.
                r = age % 9 == 8 ? alaRecord(t, 0, 0) : alaRecord(t, prizn, kTypes[age % 3]);
                break;
            }
            // Ages 9, 19 and 29 become power-on records; the others rotate by age % 3 through
            // three kinds of parameter change.
            case Interventions:
                if (age % 10 == 9)
                    r = audRecord(t, 0, 0, 0, 0);   // power on
                else if (age % 3 == 0)
                    r = audRecord(t, 0x4D524F4Eu /* "NORM" */, bitsOf(16.0f + float(age % 4)), bitsOf(16.0f), 4);
                else if (age % 3 == 1)
                    r = audRecord(t, 0x45444F4Du /* "MODE" */, uint32_t(age % 2), uint32_t((age + 1) % 2), 1);
                else
                    r = audRecord(t, 0x4B4C4354u /* "TCLK" */, t, t - 95, 10);
                break;
            case Sessions:
                r = sessRecord(t, 2898000.0f + float(age) * 100.0f, 46900.0f + float(age), kEvents[age % 4]);
                break;
            case Tags: {
                // fromRawData wraps the literal without copying it; tagRecord copies the bytes it
                // uses.
                const QByteArray key = QByteArray::fromRawData("\x11\x22\x33\x44", 4);
                r = tagRecord(t, key, kPlates[age % 3]);
                break;
            }
            }
            g.records[idx] = r;
        }
        // State block: base (two registers), record size, ring size, newest index, newest time
        // (two registers). The last block, 2042..2048, ends at 2049, the end of the readable span.
        put32(s.state, s.base);
        put16(uint16_t(s.state + 2), uint16_t(s.size));
        put16(uint16_t(s.state + 3), uint16_t(s.ringSize));
        put16(uint16_t(s.state + 4), uint16_t(s.newestIndex));
        put32(uint16_t(s.state + 5), s.newest);
    }
}

// Bytes are stored as given, so a test can deliver a record with a wrong checksum; the state block
// is left unchanged.
void Peer::setRecord(int archive, int index, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_rings[archive].records[index] = bytes;
}

void Peer::append(int archive, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    Ring& r = m_rings[archive];
    // Moves to the slot after the newest and overwrites the oldest record once the ring is full:
    // with ring size 40 and newest 39, the record goes to slot 0.
    r.newestIndex = (r.newestIndex + 1) % r.ringSize;
    r.records[r.newestIndex] = bytes;
    // The record's first four bytes are its little-endian time, which the state block reports as
    // the newest time.
    const uint32_t t = uint32_t(uint8_t(bytes[0])) | (uint32_t(uint8_t(bytes[1])) << 8)
                     | (uint32_t(uint8_t(bytes[2])) << 16) | (uint32_t(uint8_t(bytes[3])) << 24);
    put16(uint16_t(r.stateRegister + 4), uint16_t(r.newestIndex));
    put32(uint16_t(r.stateRegister + 5), t);
}

// Records are addressed in 16-bit words, half the record's byte size. The first ring whose word
// range holds the address answers the request.
QByteArray Peer::readRecords(uint32_t address, int count, int& exception) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    for (const Ring& r : m_rings) {
        const uint32_t half = uint32_t(r.recordSize / 2);
        const uint32_t end = r.base + uint32_t(r.ringSize) * half;
        if (address < r.base || address >= end)
            continue;
        // Hourly example, base 0x20000 and half 7: address 0x20007 with count 14 returns slots 1
        // and 2. Address 0x20003, count 10, or a count running past the last slot gives exception
        // 2, because a read does not wrap to slot 0.
        if ((address - r.base) % half != 0 || uint32_t(count) % half != 0 || address + uint32_t(count) > end) {
            exception = 2;
            return {};
        }
        QByteArray out;
        const int first = int((address - r.base) / half);
        for (int i = 0; i < int(uint32_t(count) / half); ++i)
            out += r.records[first + i];
        return out;
    }
    // An address that lies in no ring also gives exception 2.
    exception = 2;
    return {};
}

// ---------------------------------------------------------------- log

void Peer::log(const Request& r)
{
    // Called from the server thread and uses the same mutex as the image.
    std::lock_guard<std::mutex> g(m_mutex);
    m_log.append(r);
}

QVector<Request> Peer::requests() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Returns a copy, so the counters below count without holding the lock.
    return m_log;
}

void Peer::clearRequests()
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_log.clear();
}

int Peer::writesTo(uint16_t reg) const
{
    int n = 0;
    for (const Request& r : requests())
        n += r.function == 16 && r.exception == 0 && r.address == reg;
    return n;
}

int Peer::writeCount() const
{
    int n = 0;
    for (const Request& r : requests())
        n += r.function == 16;
    return n;
}

int Peer::refused() const
{
    int n = 0;
    // Counts refusals of any function.
    for (const Request& r : requests())
        n += r.exception != 0;
    return n;
}

} // namespace peer
