#pragma once
// A generic Modbus RTU slave for simulated controllers.
//
// The slave runs on its own thread over a file descriptor (normally the master
// side of a PtyPair; the program under test opens the pty's slave device). It
// assembles request frames (a frame ends when its length is complete or when the
// line stays quiet for the inter-frame gap), checks CRC-16/MODBUS, answers only
// its own slave address and serves:
//
//   function 3   read holding registers       reply: addr, 3, n, data (BE), CRC
//   function 16  write multiple registers     reply: addr, 16, start, count, CRC
//   function 20  controller's record read     request: addr, 20, 7, 4, address (4, BE,
//                                             in 16-bit words), count (2), CRC
//                                             reply: addr, 20, L, S = 2*count+1, 4,
//                                             2*count data bytes, CRC   (L = S + 1)
//   exceptions   addr, function|0x80, code, CRC
//                (1 unknown function, 2 unmapped address, 3 bad count / bad field)
//
// Frames with a bad CRC are ignored (no reply), as a real slave does. The data
// come from a RegisterMap (subclass it, or use RegisterImage below). Every map
// call happens on the slave's thread; a map shared with a test must lock itself.
//
// Fault switches (SlaveFaults) change the wire behaviour at run time; they are
// thread-safe and take effect with the next request.
#include <QByteArray>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR).
// Frames and archive records carry it low byte first, so the CRC over a whole
// frame or record is 0.
quint16 crc16(const void* data, size_t length);
inline quint16 crc16(const QByteArray& a) { return crc16(a.constData(), size_t(a.size())); }
// Appends crc16(frame) low byte first.
void appendCrc(QByteArray& frame);

// Exception codes a map returns.
enum ModbusException : quint8 {
    ExOk = 0,
    ExIllegalFunction = 1,
    ExIllegalAddress = 2,
    ExIllegalValue = 3,
    ExDeviceFailure = 4,
};

// Source of the slave's data. Return ExOk or an exception code.
class RegisterMap {
public:
    virtual ~RegisterMap() = default;
    // Function 3: fill out[0..count) with the register values (sent high byte first).
    virtual quint8 readHolding(quint16 start, quint16 count, QVector<quint16>& out) = 0;
    // Function 16: store the values (as the master sent them, high byte first).
    virtual quint8 writeHolding(quint16 start, const QVector<quint16>& values) = 0;
    // Function 20: fill out with exactly 2 * count bytes, in the order they go
    // on the wire. wordAddress counts 16-bit words. Default: unmapped (2).
    virtual quint8 readRecords(quint32 wordAddress, quint16 count, QByteArray& out);
};

// A ready-made map: ranges of holding registers (readable; writable when asked)
// and areas of record memory (byte arrays addressed in words). Thread-safe.
// Subclass and override readHolding/writeHolding to compute values on the fly
// or to react to writes (call the base to do the storing).
class RegisterImage : public RegisterMap {
public:
    // Registers first .. first+count-1 become mapped (value 0). Overlapping or
    // adjacent ranges are fine; writable applies to this range.
    void addRange(quint16 first, quint16 count, bool writable);
    bool isMapped(quint16 reg) const;
    bool isWritable(quint16 reg) const;

    quint16 reg(quint16 r) const;
    void setReg(quint16 r, quint16 v);
    // 32-bit values: two registers, LOW half in the first register.
    quint32 reg32(quint16 r) const;
    void setReg32(quint16 r, quint32 v);
    float regFloat(quint16 r) const;               // IEEE f32 as reg32
    void setRegFloat(quint16 r, float v);
    // Text as raw bytes in reading order: byte 2i is the high byte of register
    // r+i (first on the wire), byte 2i+1 the low byte. The field of fieldBytes
    // bytes is zero-filled after the text (the text is cut to fit).
    void setText(quint16 r, int fieldBytes, const QByteArray& text);
    QByteArray text(quint16 r, int fieldBytes) const;   // up to the first zero byte

    // Record memory: an area of bytes starting at word address baseWords.
    // A function-20 read must lie wholly inside one area (else exception 2).
    void setRecordArea(quint32 baseWords, const QByteArray& bytes);

    quint8 readHolding(quint16 start, quint16 count, QVector<quint16>& out) override;
    quint8 writeHolding(quint16 start, const QVector<quint16>& values) override;
    quint8 readRecords(quint32 wordAddress, quint16 count, QByteArray& out) override;

protected:
    mutable std::recursive_mutex m_mutex;   // guards everything below; subclasses may lock it

private:
    struct Cell { quint16 value = 0; bool writable = false; };
    std::map<quint16, Cell> m_regs;
    std::map<quint32, QByteArray> m_areas;
};

// Wire faults. All default to "behave correctly".
struct SlaveFaults {
    bool silent = false;            // never answer
    int firstByteDelayMs = 0;       // wait before the first byte of a reply
    int gapAfterBytes = -1;         // >= 0: pause gapMs after this many reply bytes
    int gapMs = 0;
    int cutLastBytes = 0;           // drop the last n bytes of the reply
    bool badCrc = false;            // corrupt the reply's CRC
    // Function 3: the byte count and data cover one register less than asked
    // (frame and CRC consistent); function 16: the echoed start register is +1;
    // function 20: the sub-length and data cover one register less.
    bool badCountOrEcho = false;
    bool noise = false;             // send noiseBytes (or a default) before the reply
    QByteArray noiseBytes;          // empty: default noise from another slave address
    quint8 forcedException = 0;     // non-zero: answer every request with this code
    quint8 foreignFunction = 0;     // non-zero: reply carries this function byte instead
    int answerOnAttempt = 0;        // k > 1: leave k-1 requests unanswered, answer the
                                    // k-th, then start counting again
    int statusDelayMs = 0;          // delay replies to function-3 reads that cover the
                                    // status register (see setStatusRegister); lowering
                                    // it (e.g. to 0) releases a reply being held
    bool lengthByte255 = false;     // functions 3/20: length byte 255 followed by 257
                                    // bytes (data, padding, CRC over the whole frame)
    int writeReplyDelayMs = 0;      // function 16: the write is taken at once, its reply
                                    // sent this much later (a slow controller or line)
    int lostWriteReplies = 0;       // function 16: the next n writes are taken, their
                                    // replies lost on the line (counted down)
    int droppedWrites = 0;          // function 16: the next n writes never reach the
                                    // controller (not taken, not answered; counted down)
};

struct SlaveRequest {
    std::chrono::steady_clock::time_point time;   // when the frame was complete
    quint8 slave = 0;        // address byte of the request
    quint8 function = 0;
    quint32 address = 0;     // start register, or record address in words (function 20)
    quint16 count = 0;       // register count
    bool answered = false;   // a reply (normal or exception) was sent
};

class ModbusSlave {
public:
    explicit ModbusSlave(RegisterMap* map = nullptr);
    ~ModbusSlave();                        // stops the thread
    ModbusSlave(const ModbusSlave&) = delete;
    ModbusSlave& operator=(const ModbusSlave&) = delete;

    void setRegisterMap(RegisterMap* map); // not owned; set before start()
    void setSlaveAddress(quint8 address);  // default 1
    quint8 slaveAddress() const;
    // A function-3 request to address 0 for this register is answered too
    // (address discovery); -1 (default) turns it off.
    void setDiscoveryRegister(int reg);
    // Register whose function-3 reads are delayed by SlaveFaults::statusDelayMs.
    void setStatusRegister(int reg);       // default -1 (none)
    // Quiet time that ends an incomplete frame.
    static constexpr int kInterFrameGapMs = 20;

    // Starts serving fd (not owned, must stay open until stop()). False when
    // already running or fd < 0.
    bool start(int fd);
    void stop();                           // wakes the thread at once and joins it
    bool isRunning() const;

    // Replaces all fault switches at once (and restarts the k-th-attempt count);
    // a reply being held by statusDelayMs re-reads the delay at once.
    void setFaults(const SlaveFaults& f);
    SlaveFaults faults() const;
    void clearFaults();

    QVector<SlaveRequest> requestLog() const;   // every CRC-valid request, any address
    void clearRequestLog();
    int requestCount() const;
    // Waits until the log holds at least n entries; false on time-out.
    bool waitForRequests(int n, int timeoutMs) const;

    // Called on the slave's thread for every logged request, before its reply
    // is sent (keep it short; it must not call back into the slave's setters).
    void setRequestObserver(std::function<void(const SlaveRequest&)> observer);

    // Builds the reply to one complete, CRC-checked request for this slave
    // without faults (empty: no reply). Used by the thread; handy for tests.
    QByteArray buildReply(const QByteArray& request);

private:
    void run();
    void handleFrame(QByteArray frame);
    int expectedLength(const QByteArray& buf) const;   // 0: not yet known, -1: unknown function
    bool sendReply(const QByteArray& reply, const SlaveFaults& f, bool statusRead, bool write);
    bool writeAll(const char* p, int n);
    bool sleepMs(int ms);                  // false when stop was asked
    bool holdStatus(std::chrono::steady_clock::time_point since);

    RegisterMap* m_map = nullptr;
    int m_fd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;            // guards the fields below
    mutable std::condition_variable m_cv;
    bool m_stop = false;
    bool m_running = false;
    quint8 m_address = 1;
    int m_discoveryReg = -1;
    int m_statusReg = -1;
    SlaveFaults m_faults;
    int m_attemptCounter = 0;
    QVector<SlaveRequest> m_log;
    std::function<void(const SlaveRequest&)> m_observer;
};

} // namespace sim
