#pragma once
// A loading-post controller written apart from the workstation and from its
// simulator: Qt's QModbusRtuSerialServer, subclassed to answer the
// controller's record read (function 20), serving only what the loading
// post's register map and the Modbus link describe:
//
//   function 3   the blocks the workstation reads, each wholly inside one
//                block: settings 1052 (6), status 1058 (18), mode 1100 (10),
//                start/stop 1110 (4), identification 1536 (96), archive states
//                2007, 2021, 2035, 2042 (7 each); anything else: exception 2
//   function 16  rate 1052 (2), start/stop 1110 (2), tag entry 1500 (13);
//                anything else: exception 4
//   function 20  byte count 7, reference type 4, a 32-bit word address inside
//                one of the rings, whole records; else exception 2 (or 3 for
//                a malformed request)
//
// 32-bit values are two registers, the first one the low half. Records are
// little-endian with a CRC-16/MODBUS over all but their last two bytes; the
// tag record delivers each word of its key and plate with the two characters
// exchanged. Status word 8: bit 4 = not odorizing, bit 5 = semi-automatic,
// bit 22 = external readiness; word 6 = the controller's clock.
//
// The server lives on a thread of its own (the workstation's worker blocks on
// its link meanwhile); every method here may be called from the test's thread.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace peer {

struct Sess { uint32_t time; float vgas, modor; uint16_t ev; };
struct Tag { uint32_t time; QByteArray key; QByteArray plate; };   // plate in reading order, up to its first zero
struct Diag { uint32_t time; uint32_t prizn; uint16_t type; };

class PostPeer {
public:
    enum Ring { Daily = 0, Diagnostics = 1, Tags = 2, Sessions = 3 };

    // serial, program, build: the identification texts, Windows-1251 bytes.
    PostPeer(uint8_t address, QByteArray serial, QByteArray program, QByteArray build, uint32_t clockStart);
    ~PostPeer();

    // Opens two pseudo-terminals joined back to back and serves one of them.
    // False when the server could not connect. devicePath() is the other one,
    // for the workstation.
    bool start();
    void stop();
    QString devicePath() const;

    // ---- the controller's own doings -----------------------------------
    void setReadiness(bool on);
    void setSemiAuto(bool on);
    void setFlow(float flow);                 // mode block, element 0
    void setStatusWord(int word, uint32_t v); // words 0..5 and 7
    // While a run goes on: amounts counted into the totals.
    void pour(float vgas, float modor);
    // The run ends by itself (the controller saw the vehicle full).
    bool finishRun();
    // A daily record booked now; its amounts are those of the day so far,
    // and they leave the running totals (as the controller does at the end
    // of a day).
    void bookDay(float vgas, float vodor);
    void addDiag(uint32_t prizn, uint16_t type);
    void advanceClock(uint32_t seconds);
    void setArchiveRefused(Ring r, bool refused);

    // ---- what it saw -----------------------------------------------------
    bool running() const;
    float rate() const;                       // g/m3 from the settings register
    int starts() const;
    int stops() const;
    std::vector<Sess> sessions() const;       // oldest first
    std::vector<Tag> tags() const;
    uint32_t clock() const;
    QVector<uint8_t> functionsSeen() const;   // function of every request answered
    int refusedRequests() const;              // answered with an exception

    class Server;                             // the QModbusRtuSerialServer subclass
private:
    friend class Server;
    struct Model;
    struct Line;
    std::unique_ptr<Model> m_s;
    std::unique_ptr<Line> m_line;
    QThread* m_thread = nullptr;
    Server* m_server = nullptr;
};

} // namespace peer
