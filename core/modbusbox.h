#pragma once
// Modbus RTU master: one object is the link to one controller on one COM port.
//
// Functions 3 (read holding registers), 16 (write multiple registers) and 20
// (the controller's form of Read File Record: byte count 7, reference type 4,
// a 32-bit record address counted in 16-bit words, a 16-bit register count).
// Requests are framed with CRC-16/MODBUS; RTS is raised for the transmission
// and dropped when the computed transmission time has passed; the reply is
// read and checked byte by byte; failed attempts are repeated.
//
// What differs between the programs that use the link is chosen by the
// LinkOptions the owner passes in:
//  - perAttemptWriteTimeouts: write time-outs (50 ms, 50 ms) are set at every
//    attempt;
//  - strictReplyHeader off: the reply is looked for in a loop that skips
//    foreign bytes until the reply time-out has passed; on: read time-outs are
//    set once per attempt and the first two bytes of the reply must be the
//    address and the function, anything else ends the attempt with code 21;
//  - pauseAfterAttempt: after every attempt whose request was written the
//    object sleeps `pause` ms;
//  - exchangeLog: an exchange log can be written (ExchangeLogOn, logSink).
//
// Threads. Every operation (building the request, the attempts, copying the
// reply's data) runs under a mutex inside the object, so two threads may share
// one object and their exchanges never interleave. What a caller must read
// after its call it gets through a ModbusResult filled by that call; the
// accessors ResultCode(), Reg() etc. give the object's last operation and are
// meant for an object used by one thread only. ReadRecord runs the
// hook it is given before each attempt OUTSIDE the lock (on the GUI thread the
// hook lets pending window messages run), so the other thread may run an
// operation between two attempts of a record read.
//
// Configuration fields (port, address, baud, time-outs, format, retries, pause,
// reopen, handle, RawCopy, logSink, linkClock) are plain members:
// set them while no other thread runs an operation on the object (each
// operation takes a snapshot of them under the lock when it starts). abortFlag,
// finishFlag and ExchangeLogOn are atomics and may be changed at any time from any thread.
//
// Timing of one attempt (Win32 time-out meaning, see comport.h): RTS is held
// for RtsHold() after the write (60 ms for an 8-byte request at 8N1, whatever
// the baud), slept but for a last stretch that is spun so that RTS drops on
// time; the stretch follows how late the link's sleeps wake up (0.15 ms at the
// least, 1.5 ms at the most). Reply search: each one-byte read
// while looking for the reply waits up to 1000 ms + byteTimeout, and the search
// ends with 21 once replyTimeout has passed since RTS dropped; once the address
// has come, each further read (the function, the byte count, the rest of the
// frame in one read) waits up to 100 ms per byte asked + replyTimeout for its
// first byte and byteTimeout between its later bytes (else 25). Strict reply
// header: each read (address, function, byte count, the rest) waits up to
// 1000 ms per byte asked + replyTimeout for its first byte and byteTimeout
// between its later bytes. So a "late" first byte gives 21 only when it is
// later than one such first read, and a reply that stops after its head ends
// only when the read of the rest has waited that long. abortFlag is looked
// at at least every 50 ms in every wait; it stays set until the owner clears
// it, and every operation started meanwhile fails at once with 28.
// finishFlag lets the attempt under way run to its end (its reply, or its
// time-out) and keeps any further attempt from starting: an operation that
// would start one fails with 28, and the pause after an attempt is cut
// short. It too stays set until the owner clears it.
//
// Result codes: 0 done; 1..8 the controller's exception codes (any other
// exception code is taken over unchanged); 20 port unavailable; 21 no reply;
// 23 write failed; 24 read failed; 25 short reply; 27 checksum mismatch or a
// reply longer than the frame buffer; 28 aborted; 29 reply data not as asked.
// Codes 22 and 26 are never produced (a foreign function byte counts as no
// reply). A count that the frame cannot carry (function 3: 1..125 registers;
// function 20: 1..124; function 16: 1..123) is refused before sending with code 3.
#include "comport.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The clock and the waits of a link. Every time-out and pause the master
// keeps itself (RTS hold, reply search, pause after an attempt, opening the
// port) is measured with now() and waited with sleepFor() and spinUntil(). The
// default is the steady clock with real sleeps. A test or a fuzz target may
// give a virtual clock whose waits pass at once; the port's own read
// time-outs are the port's (a fake port moves such a clock on by them).
class LinkClock {
public:
    using clock = std::chrono::steady_clock;
    virtual ~LinkClock() = default;
    virtual clock::time_point now() = 0;
    // Sleeps for about `d`, or until about `t` (callers look at their abort
    // flag between sleeps).
    virtual void sleepFor(clock::duration d) = 0;
    virtual void sleepUntil(clock::time_point t) = 0;
    // Waits without sleeping until `t` (the last stretch of the RTS hold,
    // which a sleep could overshoot).
    virtual void spinUntil(clock::time_point t) = 0;
    // The steady clock, the thread's sleep and a busy wait; shared by every
    // link that is given no other clock.
    static LinkClock& system();
};

// Timing of the last attempt of an operation (for measuring the link; it costs
// nothing when not read).
struct ModbusTiming {
    using clock = std::chrono::steady_clock;
    clock::time_point start;                 // counter reading taken just before the write
    std::chrono::nanoseconds rtsHold {0};    // computed transmission time (RTS hold)
    std::chrono::nanoseconds rtsLate {0};    // how late RTS actually dropped after start + rtsHold
    std::chrono::nanoseconds rtsSpin {0};    // part of the hold spent spinning (rest was slept)
    std::chrono::nanoseconds attempt {0};    // wall time of the whole attempt
    bool valid = false;                      // false: no request was written
};

// What one operation produced; filled by the call that takes it.
struct ModbusResult {
    int code = 0;                   // result code (see above); 0 = done
    uint8_t function = 0;           // 3, 16 or 20
    int attempts = 0;               // attempts made (at least 1 unless the port failed to open)
    // Function 3: the register values (RawCopy: each register holds its two
    // bytes in the order they came, first byte in the low half). Function 20:
    // the data bytes in the order they came, two per register, first byte in
    // the low half. Function 16: empty. Only filled on success.
    std::vector<uint16_t> regs;
    QByteArray data;                // data bytes of the reply exactly as they came (success only)
    QByteArray request;             // request frame that was sent (with CRC)
    QByteArray reply;               // reply frame of the last attempt as received (may be partial)
    QString errorText;              // ErrorText() of this result
    QString dump;                   // hex dump of the last frame dumped ("01 03 ... ")
    ModbusTiming timing;            // timing of the last attempt
    bool ok() const { return code == 0; }
};

// How a link exchanges (see above); fixed for the object's life.
struct LinkOptions {
    bool perAttemptWriteTimeouts = true;  // set write time-outs at every attempt
    bool strictReplyHeader = false;       // no search: the reply must start with address and function
    bool pauseAfterAttempt = false;       // sleep `pause` ms after each written attempt
    bool exchangeLog = true;              // ExchangeLogOn and logSink write the exchange log
};

class modbusbox {
public:
    // Sets the defaults: port 1, no handle, reopen off, address 1, 1200 baud,
    // open time-out 1000 ms, byte time-out 100 ms, reply time-out 2000 ms, 8N1,
    // retries 2, pause 0, RawCopy off. (An owner may set every link field from
    // its settings before use.)
    explicit modbusbox(const LinkOptions& options = LinkOptions{});
    // Frees the object only; does not close the port.
    ~modbusbox();
    modbusbox(const modbusbox&) = delete;
    modbusbox& operator=(const modbusbox&) = delete;

    const LinkOptions& options() const { return m_options; }

    // ---- configuration --------------------------------------------------
    std::atomic<bool> abortFlag {false}; // set: a running or starting exchange stops with code 28
    std::atomic<bool> finishFlag {false}; // set: no further attempt starts (code 28); the one under way ends as it will
    int portNumber = 1;                  // COM port number for OpenComPort
    ComHandle handle = nullptr;     // open port or null (owner's handle when reopen is off)
    bool reopen = false;                 // each operation opens the port itself and closes it after
    uint8_t slaveAddress = 1;            // address of requests and expected in replies
    uint32_t baud = 1200;                // set on the port at the start of every attempt
    int32_t openTimeout = 1000;          // ms during which OpenPort keeps trying
    uint32_t byteTimeout = 100;          // ms: longest gap between two bytes of a reply
    uint32_t replyTimeout = 2000;        // ms: how long an attempt waits for a reply to begin
    int dataBits = 8;                    // serial format as for OpenComPort
    int parity = 0;                      // 0 none, 1 even, 2 odd
    int stopBits = 0;                    // 0 one, 1 one and a half, 2 two
    uint8_t retries = 2;                 // attempts per operation (0 counts as 1)
    int32_t pause = 0;                   // pauseAfterAttempt: ms slept after each written attempt
    bool RawCopy = false;                // function 3 default copy mode (see ReadRegisters)

    // Exchange log (option exchangeLog only). When ExchangeLogOn is set, every log
    // line goes to logSink as a complete line: the time ("H:mm:ss"), " - " and
    // the text. logSink is called on whichever thread runs the exchange, while
    // the object's lock is held: it must be thread-safe, quick, and must not
    // call into this object (hand the line to the GUI thread with a queued call).
    std::atomic<bool> ExchangeLogOn {false};
    std::function<void(const QString&)> logSink;

    // The clock of every time-out and pause of the link (see LinkClock); not
    // null. It must outlive the operations that use it.
    LinkClock* linkClock = &LinkClock::system();

    // ---- operations -----------------------------------------------------
    // Closes a held handle, then tries OpenComPort(portNumber, baud, format,
    // 64000, 64000, DTR on, RTS off) until openTimeout has passed; purges; no
    // handle: code 20, false; else raises DTR, waits 100 ms, true.
    bool OpenPort();
    // Closes and forgets the held handle (under the lock).
    void ClosePort();

    enum class Copy { Default, Values, Raw };   // Default: follow RawCopy
    // Function 3. Result registers: values, or raw byte pairs (see ModbusResult).
    bool ReadRegisters(uint16_t start, uint16_t count, ModbusResult& out, Copy copy = Copy::Default);
    // Function 16: writes count values from `values`.
    bool WriteRegisters(uint16_t start, uint16_t count, const uint16_t* values, ModbusResult& out);
    bool WriteRegisters(uint16_t start, const std::vector<uint16_t>& values, ModbusResult& out);
    // Function 20: record address in 16-bit words, count registers of data.
    // `hook`, when given, runs before each attempt outside the lock.
    bool ReadRecord(uint32_t recordAddress, uint16_t count, ModbusResult& out,
                    const std::function<void()>& hook = {});

    // Single-thread conveniences: the same operations, the result kept in the
    // object and read with the accessors below.
    bool ReadRegisters(uint16_t start, uint16_t count);
    bool WriteRegisters(uint16_t start, uint16_t count, const uint16_t* values);
    bool ReadRecord(uint32_t recordAddress, uint16_t count);

    // ---- the object's last operation (any thread's) ---------------------
    ModbusResult LastResult() const;      // a copy, taken under the lock
    int ResultCode() const;
    uint8_t LastFunction() const;
    uint16_t Reg(int i) const;            // register i of the last successful read (0 outside)
    std::vector<uint16_t> Registers() const;
    QString ErrorText() const;            // text of the last result code
    QString DumpText() const;             // text of the last hex dump

    // ---- helpers --------------------------------------------------------
    // "Команда выполнена" for 0; else "Команда чтения не выполнена." (function
    // 3 or 20) or "Команда записи не выполнена." (16), a blank and the code's
    // text; an unknown code gives the prefix and " ?".
    static QString ErrorText(int code, uint8_t function);
    static QString CodeText(int code);    // the bare text of a code ("" when unknown)
    // CRC-16/MODBUS (init 0xFFFF, reflected 0xA001, no final XOR); sent low byte first.
    // These and the request frames come from the plain C++ unit modbusframe.h.
    static uint16_t Crc16(const uint8_t* bytes, uint16_t length);
    static void PutWordBE(uint8_t* p, uint16_t v);
    static uint16_t GetWordBE(const uint8_t* p);
    static void PutLongBE(uint8_t* p, uint32_t v);
    // Two upper-case hex digits and a blank per byte ("01 03 00 ").
    static QString HexDump(const uint8_t* bytes, int length);
    static QString HexDump(const QByteArray& bytes);
    // Request frames with CRC, as sent.
    static QByteArray ReadRequest(uint8_t address, uint16_t start, uint16_t count);
    static QByteArray WriteRequest(uint8_t address, uint16_t start, const uint16_t* values, uint16_t count);
    static QByteArray RecordRequest(uint8_t address, uint32_t recordAddress, uint16_t count);
    // Computed RTS hold of a request of `length` bytes in the given format:
    // (data bits + parity code + stop code) x (length + 1) / 1200 s, any baud.
    static std::chrono::nanoseconds RtsHold(int dataBits, int parity, int stopBits, int length);

    enum : int { FrameSize = 256, MaxRegisters = 125 };

private:
    struct Settings;
    struct Attempt;
    bool operation(uint8_t function, const QByteArray& request, uint16_t start, uint16_t count,
                   Copy copy, ModbusResult& out, const std::function<void()>* hook);
    bool openPortLocked();
    bool transact(const Settings& s, const QByteArray& request, ModbusResult& out);
    void log(const QString& text);
    void logDump(const uint8_t* bytes, int length, ModbusResult& out);

    const LinkOptions m_options;
    mutable std::mutex m_mutex;
    int m_reopenUsers = 0;           // operations that opened the port themselves (reopen on)
    // Last stretch of the RTS hold that is spun rather than slept: 1.5 ms at
    // first, then following how late the link's sleeps wake (see transact()).
    std::chrono::nanoseconds m_spinTail {std::chrono::microseconds(1500)};
    ModbusResult m_last;             // last operation's result
    QString m_dumpText;              // last hex dump
};
