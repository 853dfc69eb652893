#pragma once
// An odorization-complex controller written apart from the project's own
// simulator, on Qt's Modbus RTU server: functions 3 and 16 as Qt serves them
// over the controller's register map, function 20 (the controller's form of
// Read File Record) answered by processRequest(). Everything the service
// program is told comes from the controller's register map and archive
// layouts; none of it shares code with tools/vaxsim or with the program.
//
// Strict where a controller may be strict:
//  - function 3 only inside the mapped blocks, function 16 only on the
//    writable ones (settings 1052, clock 1070, mode block 1100), and only whole
//    32-bit values; anything else is refused with exception 2;
//  - function 20 only with byte count 7 and reference type 4, starting on a
//    record of a ring and ending inside it (exception 2 otherwise), at most
//    120 registers (exception 3);
//  - the reply to function 20 carries reference type 6, as Read File Record
//    replies do;
//  - the clock stands still (it moves only when the program writes it).
//
// The peer runs its server on a thread of its own behind two pseudo-terminals
// joined back to back: the program opens devicePath() as its COM port.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <mutex>

namespace peer {

// One request the peer answered (or refused).
struct Request {
    int function = 0;
    uint32_t address = 0;   // first register, or the record address of function 20
    int count = 0;          // registers
    QVector<uint16_t> values;   // function 16
    int exception = 0;      // 0: answered
};

// Holding-register numbers of the controller's map.
enum Reg : uint16_t {
    RegMomentary = 1000,   // 38 x 32-bit
    RegSettings = 1052,    // norm, density, mercaptan (f32)
    RegStatus = 1058,      // nine 32-bit status words
    RegClock = 1070,       // status word 6
    RegStorage = 1082,     // storage level, storage overpressure (f32)
    RegMode = 1100,        // flow f32, mode i32, heater on f32, heater off f32, automatic heater i32
    RegIdent = 1536,       // serial, program, build: 64 bytes each
    RegAddress = 1632,
    RegVersions = 1664,    // three times
};

// Archive numbers as the program's menus count them.
enum Archive { Hourly, Daily, Diagnostics, Interventions, Sessions, Tags, ArchiveCount };

struct Ring {
    uint16_t stateRegister = 0;   // first register of the 7-register state block
    uint32_t base = 0;            // in 16-bit words
    int recordSize = 0;
    int ringSize = 0;                // number of records (where the ring wraps)
    int newestIndex = 0;          // index of the newest record
    QVector<QByteArray> records;  // by index, as delivered
};

class Peer {
public:
    // `now`: the controller's clock (seconds since 1970, local standard
    // time); every archive ends shortly before it.
    explicit Peer(uint32_t now);
    ~Peer();

    bool start();
    void stop();
    QString devicePath() const;

    // ---- the controller's data (call before start(), or read any time) -----
    uint32_t now() const { return m_now; }
    void setClock(uint32_t seconds);
    uint32_t reg32(uint16_t reg) const;
    float regF32(uint16_t reg) const;
    const Ring& ring(int archive) const { return m_rings[archive]; }
    // Replaces a record of a ring (as delivered: the checksum is not made).
    void setRecord(int archive, int index, const QByteArray& bytes);
    // The controller records: the record goes into the slot after the newest,
    // and the archive's state names it as the newest.
    void append(int archive, const QByteArray& bytes);

    // Texts of the identification block.
    static constexpr const char* kSerial = "Q7-0042\rREV2";   // the program keeps "Q7-0042"
    static constexpr const char* kSerialText = "Q7-0042";
    static constexpr const char* kProgram = "ODOR-K22M";
    static constexpr const char* kBuild = "7.3";

    // ---- record builders (as the controller delivers records) --------------
    static QByteArray hourRecord(uint32_t t, float gas, float odorant);
    static QByteArray alaRecord(uint32_t t, uint32_t prizn, uint16_t type);
    static QByteArray audRecord(uint32_t t, uint32_t param, uint32_t newVal, uint32_t oldVal, uint16_t parType);
    static QByteArray sessRecord(uint32_t t, float gas, float odorant, uint16_t event);
    // Key and plate in reading order; the record holds each byte pair exchanged.
    static QByteArray tagRecord(uint32_t t, const QByteArray& key, const QByteArray& plate);

    // ---- what the peer was asked -------------------------------------------
    QVector<Request> requests() const;
    void clearRequests();
    int writesTo(uint16_t reg) const;
    int writeCount() const;
    int refused() const;

private:
    friend class Server;
    struct Impl;
    void buildImage();
    void buildRings();
    void put16(uint16_t reg, uint16_t v);
    void put32(uint16_t reg, uint32_t v);
    void putF32(uint16_t reg, float f);
    void putText(uint16_t reg, const char* text);
    void log(const Request& r);
    QByteArray readRecords(uint32_t address, int count, int& exception) const;

    uint32_t m_now;
    mutable std::mutex m_mutex;   // the image, the rings and the log
    QVector<uint16_t> m_image;    // registers 0..2099
    Ring m_rings[ArchiveCount];
    QVector<Request> m_log;
    std::unique_ptr<Impl> d;
};

} // namespace peer
