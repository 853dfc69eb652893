// The Win32 serial back end on a COM port of the system.
//
// Built with the mingw-w64 cross-compiler and run by winepeer under Wine:
// COM1 leads to a pseudo-terminal whose other end the simulated odorization
// controller serves (address, texts and control registers: winepeer.h). The
// time-outs are the system's own; the checks on measured times are
// qualitative (the read ended with the bytes long before its total time-out,
// or it waited) with wide margins, so a slow machine does not fail them.
// Where Wine is known to differ from Windows the check says so and takes
// what Wine does.
#include "comport.h"
#include "comport_win32.h"
#include "modbusframe.h"
#include "winepeer.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kMaxDword = 0xFFFFFFFFu;
constexpr const char* kTryOpenArg = "--try-open";

// ---------------------------------------------------------------- checks

int g_failedChecks = 0;
std::string g_case;

bool check(bool ok, const char* what, const char* file, int line, const std::string& detail = std::string())
{
    if (!ok) {
        ++g_failedChecks;
        std::printf("  FAIL %s: %s%s%s (%s:%d)\n", g_case.c_str(), what, detail.empty() ? "" : " - ",
                    detail.c_str(), file, line);
        std::fflush(stdout);
    }
    return ok;
}
#define CHECK(cond) check((cond), #cond, __FILE__, __LINE__)
#define CHECK_MSG(cond, detail) check((cond), #cond, __FILE__, __LINE__, (detail))

std::string fmt(const char* f, long long a, long long b = 0, long long c = 0)
{
    char s[200];
    std::snprintf(s, sizeof s, f, a, b, c);
    return s;
}

long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void note(const std::string& text)
{
    std::printf("  note %s: %s\n", g_case.c_str(), text.c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the port

struct Port {
    ComHandle h = nullptr;
    explicit Port(int baud = 19200, int bits = 8, int parity = 0, int stop = 0, int queue = 64000)
        : h(OpenComPort(1, baud, bits, parity, stop, queue, queue, 1, 0))
    {
    }
    ~Port() { CloseComPort(h); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
};

bool writeFrame(ComHandle h, const Bytes& frame)
{
    uint32_t done = 0;
    return WriteCom(h, frame.data(), uint32_t(frame.size()), &done) && done == frame.size();
}

struct Read {
    bool ok = false;
    uint32_t got = 0;
    long long ms = 0;
};

Read timedRead(ComHandle h, uint8_t* buf, uint32_t n)
{
    Read r;
    const auto t0 = Clock::now();
    r.ok = ReadCom(h, buf, n, &r.got);
    r.ms = msSince(t0);
    return r;
}

std::string readText(const Read& r)
{
    return fmt("ok %lld, %lld bytes in %lld ms", r.ok, r.got, r.ms);
}

// Waits until `n` bytes wait in the input queue (or 3 s have passed).
bool waitInQueue(ComHandle h, int n)
{
    const auto t0 = Clock::now();
    while (ComInQueue(h) < n) {
        if (msSince(t0) > 3000)
            return false;
        sleepMs(5);
    }
    return true;
}

// ---------------------------------------------------------------- the controller's timing

struct Faults {
    int delayMs = 0, gapAfter = 0, gapMs = 0, cut = 0;
};
Faults g_faults;   // what the controller does now

// Writes the control block; the reply still comes with the old timing.
bool control(ComHandle h, const Faults& f, int muteMs = 0)
{
    uint16_t v[winepeer::CtlCount] = {};
    v[winepeer::CtlDelayMs] = uint16_t(f.delayMs);
    v[winepeer::CtlGapAfter] = uint16_t(f.gapAfter);
    v[winepeer::CtlGapMs] = uint16_t(f.gapMs);
    v[winepeer::CtlCut] = uint16_t(f.cut);
    v[winepeer::CtlMuteMs] = uint16_t(muteMs);
    PurgeCom(h);
    SetWriteTimeouts(h, 50, 50);
    SetReadTimeouts(h, 0, 0, uint32_t(g_faults.delayMs + g_faults.gapMs + 3000));
    if (!writeFrame(h, ModbusWriteRequest(winepeer::kSlave, winepeer::kRegControl, v, winepeer::CtlCount)))
        return false;
    uint8_t reply[8];
    const uint32_t want = uint32_t(8 - g_faults.cut);
    uint32_t got = 0;
    const bool ok = ReadCom(h, reply, want, &got) && got == want && reply[1] == 16;
    g_faults = f;
    sleepMs(30);        // the controller's frame gap
    PurgeCom(h);
    return ok;
}

void resetTiming(ComHandle h)
{
    control(h, Faults());
}

// ---------------------------------------------------------------- a master's attempt

// One exchange as the Modbus master makes it: the first-byte time-outs while
// the address and the function come, then the rest of the reply in one read.
struct Exchange {
    int code = -1;          // 0 done, 21 no reply, 24 read failed, 25 short, 27 CRC
    Bytes frame;            // what came
    Read head, rest;        // the first byte, and the rest-of-reply read
};

enum class Build { Vaxol22, LoadDesk };

Exchange transact(ComHandle h, const Bytes& request, uint32_t byteTimeout, uint32_t replyTimeout,
                  Build build = Build::Vaxol22)
{
    Exchange x;
    SetBaudRate(h, 19200);
    if (build == Build::Vaxol22) {
        SetWriteTimeouts(h, 50, 50);
        SetReadTimeouts(h, replyTimeout, 1000, byteTimeout);
    } else {
        SetReadTimeouts(h, byteTimeout, 1000, replyTimeout);
    }
    PurgeCom(h);
    SetDtr(h, true);
    SetRts(h, true);
    if (!writeFrame(h, request)) {
        ClearComError(h);
        SetRts(h, false);
        x.code = 23;
        return x;
    }
    DrainCom(h);
    SetRts(h, false);
    uint8_t frame[300] = {};
    x.head = timedRead(h, frame, 1);
    if (!x.head.ok || x.head.got != 1 || frame[0] != request[0]) {
        x.code = x.head.ok ? 21 : 24;
        return x;
    }
    if (build == Build::Vaxol22)
        SetReadTimeouts(h, byteTimeout, 100, replyTimeout);
    uint32_t got = 0;
    if (!ReadCom(h, frame + 1, 1, &got) || got != 1 || (frame[1] & 0x7F) != request[1]) {
        x.code = 21;
        x.frame.assign(frame, frame + 1 + got);
        return x;
    }
    int offset = 2, rest = 0, length = 0;
    if (frame[1] & 0x80) {
        rest = 3;
        length = 5;
    } else if (request[1] == 16) {
        rest = 6;
        length = 8;
    } else {
        if (!ReadCom(h, frame + 2, 1, &got) || got != 1) {
            x.code = 24;
            return x;
        }
        rest = frame[2] + 2;
        length = frame[2] + 5;
        offset = 3;
    }
    x.rest = timedRead(h, frame + offset, uint32_t(rest));
    x.frame.assign(frame, frame + offset + x.rest.got);
    if (!x.rest.ok)
        x.code = 24;
    else if (int(x.rest.got) < rest)
        x.code = 25;
    else if (Crc16(frame, size_t(length)) != 0)
        x.code = 27;
    else
        x.code = (frame[1] & 0x80) ? frame[2] : 0;
    PurgeCom(h);
    return x;
}

// ---------------------------------------------------------------- cases

void deviceNames()
{
    CHECK(ComDevicePath(1) == "\\\\.\\COM1");
    CHECK(ComDevicePath(12) == "\\\\.\\COM12");   // two digits need the \\.\ form
    CHECK(OpenComPort(12, 19200, 8, 0, 0, 64000, 64000, 1, 0) == nullptr);   // no such port here
    // Why: no such device, with the system's code and text.
    const ComOpenError gone = LastComOpenError();
    CHECK_MSG(gone.kind == ComOpenFailure::NoDevice, fmt("kind %lld, code %lld", (long long)gone.kind,
                                                         (long long)gone.systemCode));
    CHECK(gone.systemCode != 0);
    CHECK(!gone.systemText.empty());
    CHECK(OpenComDevice("", 19200, 8, 0, 0, 64000, 64000, 1, 0) == nullptr);
    CHECK(!ReadCom(nullptr, nullptr, 0, nullptr));
    CHECK(!WriteCom(nullptr, "x", 1, nullptr));
    CHECK(!PurgeCom(nullptr));
    CHECK(!SetRts(nullptr, true));
    CHECK(ComInQueue(nullptr) == -1);
}

// Exit code of this program started with kTryOpenArg: 0 when the open was refused.
int tryOpenInChild()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string cmd = std::string("\"") + self + "\" " + kTryOpenArg;
    STARTUPINFOA si {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi {};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        code = DWORD(-2);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

DWORD handleCount()
{
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
}

void exclusiveOpen()
{
    auto* first = new Port;
    CHECK(first->h);
    const DWORD before = handleCount();
    CHECK(OpenComPort(1, 19200, 8, 0, 0, 64000, 64000, 1, 0) == nullptr);
    CHECK(OpenComDevice("\\\\.\\com1", 19200, 8, 0, 0, 64000, 64000, 1, 0) == nullptr);
    const ComOpenError busy = LastComOpenError();
    CHECK_MSG(busy.kind == ComOpenFailure::Busy || busy.kind == ComOpenFailure::AccessDenied,
              fmt("kind %lld", (long long)busy.kind));
    CHECK_MSG(handleCount() == before, fmt("handles %lld -> %lld", before, handleCount()));
    CHECK_MSG(tryOpenInChild() == 0, "another program must not get the port");
    delete first;
    Port again;
    CHECK(again.h);
    CHECK(LastComOpenError().kind == ComOpenFailure::None);
}

// Clamped arguments as the port's state (GetCommState) shows them.
void clamping()
{
    struct Row {
        const char* name;
        int baud, bits, parity, stop, queue;
        int wantBaud, wantBits, wantParity, wantStop, wantQueue;
    };
    const Row rows[] = {
        { "baud 50", 50, 8, 0, 0, 64000, 110, 8, 0, 0, 64000 },
        { "baud 110", 110, 8, 0, 0, 64000, 110, 8, 0, 0, 64000 },
        { "baud 57600", 57600, 8, 0, 0, 64000, 57600, 8, 0, 0, 64000 },
        { "data bits 9", 19200, 9, 0, 0, 64000, 19200, 8, 0, 0, 64000 },
        { "parity 5", 19200, 8, 5, 0, 64000, 19200, 8, 0, 0, 64000 },
        { "stop 7", 19200, 8, 0, 7, 64000, 19200, 8, 0, 0, 64000 },
        { "queue 500", 19200, 8, 0, 0, 500, 19200, 8, 0, 0, 1000 },
        { "queue 2000000", 19200, 8, 0, 0, 2000000, 19200, 8, 0, 0, 1000000 },
    };
    for (const Row& r : rows) {
        Port p(r.baud, r.bits, r.parity, r.stop, r.queue);
        if (!CHECK_MSG(p.h, r.name))
            continue;
        ComInfo info;
        CHECK(GetComInfo(p.h, &info));
        CHECK_MSG(info.baud == r.wantBaud, fmt("baud %lld", info.baud) + " " + r.name);
        CHECK_MSG(info.dataBits == r.wantBits, fmt("bits %lld", info.dataBits) + " " + r.name);
        CHECK_MSG(info.parity == r.wantParity, r.name);
        CHECK_MSG(info.stop == r.wantStop, r.name);
        CHECK_MSG(info.inQueue == r.wantQueue && info.outQueue == r.wantQueue, r.name);
        CHECK(info.path == "\\\\.\\COM1");
    }
    // A later rate change clamps too. Windows keeps 256000; Wine over a
    // pseudo-terminal sets a rate without a termios constant as 38400.
    {
        Port p;
        CHECK(p.h);
        CHECK(SetBaudRate(p.h, 9600));
        ComInfo info;
        CHECK(GetComInfo(p.h, &info) && info.baud == 9600);
        CHECK(SetBaudRate(p.h, 300000));
        CHECK(GetComInfo(p.h, &info));
        CHECK_MSG(info.baud == 256000 || (underWine() && info.baud == 38400), fmt("baud %lld", info.baud));
        CHECK(SetBaudRate(p.h, 50));
        CHECK(GetComInfo(p.h, &info) && info.baud == 110);
    }
    CHECK(ClampBaud(300000) == 256000 && ClampBaud(50) == 110);
    CHECK(ClampDataBits(3) == 4 && ClampDataBits(9) == 8);
    CHECK(ClampQueue(500) == 1000 && ClampQueue(2000000) == 1000000);
    // 3 data bits become 4, which the port refuses: null, nothing left open.
    const DWORD before = handleCount();
    CHECK(OpenComPort(1, 19200, 3, 0, 0, 64000, 64000, 1, 0) == nullptr);
    CHECK_MSG(handleCount() == before, fmt("handles %lld -> %lld", before, handleCount()));
    Port again;
    CHECK(again.h);
}

void timeoutsKeptApart()
{
    Port p;
    CHECK(p.h);
    CHECK(SetWriteTimeouts(p.h, 50, 60));
    CHECK(SetReadTimeouts(p.h, 1, 2, 3));
    ComInfo info;
    CHECK(GetComInfo(p.h, &info));
    CHECK(info.writeMultiplier == 50 && info.writeConstant == 60);
    CHECK(SetWriteTimeouts(p.h, 7, 8));
    CHECK(GetComInfo(p.h, &info));
    CHECK(info.readInterval == 1 && info.readMultiplier == 2 && info.readConstant == 3);
    CHECK(info.writeMultiplier == 7 && info.writeConstant == 8);
}

// Function 3 and function 16 with CRC, and an exception reply.
void exchanges()
{
    Port p;
    if (!CHECK(p.h))
        return;
    resetTiming(p.h);
    // Serial number text: raw bytes in reading order.
    Exchange x = transact(p.h, ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 4), 100, 2000);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
    if (x.code == 0) {
        CHECK(x.frame.size() == 13 && x.frame[2] == 8);
        CHECK(std::string(x.frame.begin() + 3, x.frame.begin() + 11) == winepeer::kSerial);
    }
    // Write six registers, see them echoed, read them back.
    const uint16_t values[6] = { 0x1234, 0xABCD, 0x0001, 0x8000, 0xFFFF, 0x0000 };
    const Bytes write = ModbusWriteRequest(winepeer::kSlave, winepeer::kRegSettings, values, 6);
    CHECK(write.size() == 21 && Crc16(write.data(), write.size()) == 0);
    x = transact(p.h, write, 100, 2000);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
    if (x.code == 0)
        CHECK(GetWordBE(&x.frame[2]) == winepeer::kRegSettings && GetWordBE(&x.frame[4]) == 6);
    x = transact(p.h, ModbusReadRequest(winepeer::kSlave, winepeer::kRegSettings, 6), 100, 2000);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
    if (x.code == 0) {
        for (int i = 0; i < 6; ++i)
            CHECK_MSG(GetWordBE(&x.frame[3 + 2 * i]) == values[i], fmt("register %lld", i));
    }
    // An unmapped register: exception 2, CRC checked.
    x = transact(p.h, ModbusReadRequest(winepeer::kSlave, winepeer::kRegUnmapped, 1), 100, 2000);
    CHECK_MSG(x.code == 2, fmt("code %lld", x.code));
    CHECK(x.frame.size() == 5 && x.frame[1] == 0x83);
    // The same exchange through the LoadDesk build's time-outs.
    x = transact(p.h, ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 4), 100, 2000, Build::LoadDesk);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
    // The frame helpers agree with the known frame.
    const Bytes known = ModbusReadRequest(1, 0, 1);
    CHECK((known == Bytes { 0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A }));
    const uint8_t digits[] = "123456789";
    CHECK(Crc16(digits, 9) == 0x4B37);
}

// The first-byte and rest-of-reply time-outs that the master sets, measured.
void masterTimeouts()
{
    Port p;
    if (!CHECK(p.h))
        return;
    resetTiming(p.h);
    const Bytes read8 = ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 8);   // reply: 21 bytes

    // VAXOL22, first byte in silence: 1 x 1000 + next-byte time-out (200).
    {
        g_case = "first byte, silence";
        SetReadTimeouts(p.h, 2000, 1000, 200);
        uint8_t b;
        const Read r = timedRead(p.h, &b, 1);
        CHECK_MSG(r.ok && r.got == 0 && r.ms >= 1000 && r.ms < 6000, readText(r));
    }
    // A late reply: the byte ends the read long before its total time-out.
    {
        g_case = "first byte, late reply";
        control(p.h, Faults { 300, 0, 0, 0 });
        const Exchange x = transact(p.h, read8, 2000, 300);     // total 1 x 1000 + 2000
        CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
        CHECK_MSG(x.head.got == 1 && x.head.ms >= 200 && x.head.ms < 2500, readText(x.head));
        resetTiming(p.h);
    }
    // The rest of the reply stops at the next-byte time-out when the line
    // goes quiet after some bytes: interval 100, total 100 x 18 + 3000.
    {
        g_case = "rest of reply, gap";
        control(p.h, Faults { 0, 5, 2500, 0 });   // head (3 bytes), 2 more, then 2.5 s quiet
        const Exchange x = transact(p.h, read8, 100, 3000);
        CHECK_MSG(x.code == 25, fmt("code %lld", x.code));
        CHECK_MSG(x.rest.ok && x.rest.got == 2 && x.rest.ms < 1500, readText(x.rest));
        sleepMs(2600);
        resetTiming(p.h);
    }
    // The interval counts only once a byte has come: a pause before the first
    // byte of the read is waited out up to the total time-out.
    {
        g_case = "rest of reply, pause before it";
        control(p.h, Faults { 0, 3, 800, 0 });    // head (3 bytes), 0.8 s quiet, the rest
        const Exchange x = transact(p.h, read8, 100, 3000);
        CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
        CHECK_MSG(x.rest.got == 18 && x.rest.ms >= 600 && x.rest.ms < 4500, readText(x.rest));
        resetTiming(p.h);
    }
    // A reply that ends early: the next-byte time-out ends the read, short (25).
    {
        g_case = "rest of reply, cut";
        control(p.h, Faults { 0, 0, 0, 2 });
        const Exchange x = transact(p.h, read8, 100, 3000);
        CHECK_MSG(x.code == 25, fmt("code %lld", x.code));
        CHECK_MSG(x.rest.got == 16 && x.rest.ms < 2500, readText(x.rest));
        resetTiming(p.h);
    }
    // LoadDesk: one set of time-outs for the attempt (next-byte 100, 1000 ms
    // per byte, reply time-out 500).
    {
        g_case = "LoadDesk, silence";
        SetReadTimeouts(p.h, 100, 1000, 500);
        uint8_t b;
        const Read r = timedRead(p.h, &b, 1);
        CHECK_MSG(r.ok && r.got == 0 && r.ms >= 1300 && r.ms < 6500, readText(r));
    }
    {
        g_case = "LoadDesk, late reply and gap";
        control(p.h, Faults { 300, 5, 2500, 0 });
        const Exchange x = transact(p.h, read8, 100, 500, Build::LoadDesk);
        CHECK_MSG(x.code == 25, fmt("code %lld", x.code));
        CHECK_MSG(x.head.got == 1 && x.head.ms >= 200 && x.head.ms < 1300, readText(x.head));
        CHECK_MSG(x.rest.got == 2 && x.rest.ms < 1500, readText(x.rest));
        sleepMs(2600);
        resetTiming(p.h);
    }
    {
        g_case = "LoadDesk, whole reply";
        const Exchange x = transact(p.h, read8, 100, 500, Build::LoadDesk);
        CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
    }
}

// The special cases comport.h promises beyond what the master sets.
void specialTimeouts()
{
    Port p;
    if (!CHECK(p.h))
        return;
    resetTiming(p.h);
    const Bytes read1 = ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 1);    // reply: 7 bytes
    uint8_t buf[256];

    // All zero: wait for all n bytes, however long.
    {
        g_case = "all zero";
        control(p.h, Faults { 600, 0, 0, 0 });
        SetReadTimeouts(p.h, 0, 0, 0);
        CHECK(writeFrame(p.h, read1));
        const Read r = timedRead(p.h, buf, 7);
        CHECK_MSG(r.ok && r.got == 7 && r.ms >= 450, readText(r));
        CHECK(Crc16(buf, 7) == 0);
        resetTiming(p.h);
    }
    // MAXDWORD, 0, 0: at once with what has come.
    {
        g_case = "MAXDWORD 0 0";
        SetReadTimeouts(p.h, kMaxDword, 0, 0);
        Read r = timedRead(p.h, buf, 100);
        CHECK_MSG(r.ok && r.got == 0 && r.ms < 1000, readText(r));
        CHECK(writeFrame(p.h, read1));
        CHECK(waitInQueue(p.h, 7));
        r = timedRead(p.h, buf, 100);
        CHECK_MSG(r.ok && r.got == 7 && r.ms < 1000, readText(r));
    }
    // MAXDWORD, MAXDWORD, c: as soon as anything is there, else after c.
    {
        g_case = "MAXDWORD MAXDWORD c";
        SetReadTimeouts(p.h, kMaxDword, kMaxDword, 1500);
        Read r = timedRead(p.h, buf, 100);
        CHECK_MSG(r.ok && r.got == 0 && r.ms >= 1200 && r.ms < 6500, readText(r));
        CHECK(writeFrame(p.h, read1));
        CHECK(waitInQueue(p.h, 7));
        r = timedRead(p.h, buf, 100);
        CHECK_MSG(r.ok && r.got == 7, readText(r));
        if (underWine())
            note("Wine waits for the constant here (Windows returns at once): " + readText(r));
        else
            CHECK_MSG(r.ms < 750, readText(r));
    }
    // Totals beyond 32 bits (MAXDWORD x n + MAXDWORD): very long, not over.
    {
        g_case = "huge total";
        control(p.h, Faults { 400, 0, 0, 0 });
        SetReadTimeouts(p.h, 0, kMaxDword, kMaxDword);
        CHECK(writeFrame(p.h, read1));
        const Read r = timedRead(p.h, buf, 7);
        CHECK_MSG(r.ok && r.got == 7 && r.ms >= 300, readText(r));
        resetTiming(p.h);
    }
    // A cancellable read: a raised flag before the call returns at once; one
    // raised during the call ends it (Windows) or the time-out does (Wine has
    // no CancelSynchronousIo for a serial read).
    {
        g_case = "cancellable read";
        std::atomic<bool> cancel { true };
        SetReadTimeouts(p.h, 0, 0, 2000);
        uint32_t done = 9;
        auto t0 = Clock::now();
        CHECK(ReadComCancellable(p.h, buf, 4, &done, &cancel) && done == 0 && msSince(t0) < 1000);
        cancel = false;
        std::thread raiser([&] {
            sleepMs(200);
            cancel = true;
        });
        t0 = Clock::now();
        const bool ok = ReadComCancellable(p.h, buf, 4, &done, &cancel);
        const long long ms = msSince(t0);
        raiser.join();
        CHECK_MSG(ok && done == 0, fmt("ok %lld done %lld", ok, done));
        if (underWine())
            note(fmt("the raised flag ended the read after %lld ms", ms));
        else
            CHECK_MSG(ms < 1500, fmt("%lld ms", ms));
        // Without a flag raised it reads like ReadCom.
        cancel = false;
        SetReadTimeouts(p.h, 100, 100, 2000);
        CHECK(writeFrame(p.h, read1));
        CHECK(ReadComCancellable(p.h, buf, 7, &done, &cancel) && done == 7 && Crc16(buf, 7) == 0);
    }
}

// Write time-outs: the master's (50 ms per byte + 50 ms) send a request; a
// line nobody reads ends a write at its total time-out.
void writeTimeouts()
{
    Port p;
    if (!CHECK(p.h))
        return;
    resetTiming(p.h);
    const Bytes read1 = ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 1);
    SetWriteTimeouts(p.h, 50, 50);
    uint32_t done = 0;
    CHECK(WriteCom(p.h, read1.data(), uint32_t(read1.size()), &done) && done == read1.size());
    SetReadTimeouts(p.h, 100, 100, 2000);
    uint8_t buf[8];
    CHECK(ReadCom(p.h, buf, 7, &done) && done == 7);

    const int muteMs = 4500;
    CHECK(control(p.h, Faults(), muteMs));
    const auto muted = Clock::now();
    sleepMs(winepeer::kMuteStartMs + 150);
    std::vector<uint8_t> big(300000, 0);
    {
        g_case = "write, constant";
        SetWriteTimeouts(p.h, 0, 300);
        const auto t0 = Clock::now();
        const bool ok = WriteCom(p.h, big.data(), uint32_t(big.size()), &done);
        const long long ms = msSince(t0);
        CHECK_MSG(ok && done < big.size() && ms >= 240 && ms < 2500, fmt("ok %lld, %lld bytes in %lld ms", ok, done, ms));
    }
    {
        g_case = "write, multiplier";
        SetWriteTimeouts(p.h, 1, 0);           // 1000 bytes: 1 s
        const auto t0 = Clock::now();
        const bool ok = WriteCom(p.h, big.data(), 1000, &done);
        const long long ms = msSince(t0);
        CHECK_MSG(ok && done < 1000 && ms >= 800 && ms < 3000, fmt("ok %lld, %lld bytes in %lld ms", ok, done, ms));
    }
    // Until the controller reads again, and has thrown the rubbish away.
    const long long left = muteMs + winepeer::kMuteStartMs + 500 - msSince(muted);
    if (left > 0)
        sleepMs(int(left));
    PurgeCom(p.h);
    sleepMs(300);
    g_case = "write, after the jam";
    const Exchange x = transact(p.h, read1, 100, 2000);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
}

// A purge throws away what has come; the error state clears; lines and drain work.
void purgeAndLines()
{
    Port p;
    if (!CHECK(p.h))
        return;
    resetTiming(p.h);
    const Bytes read1 = ModbusReadRequest(winepeer::kSlave, winepeer::kRegSerial, 1);
    CHECK(writeFrame(p.h, read1));
    CHECK(DrainCom(p.h));
    CHECK(waitInQueue(p.h, 7));
    CHECK(ComInQueue(p.h) == 7);
    CHECK(PurgeCom(p.h));
    CHECK(ComInQueue(p.h) == 0);
    SetReadTimeouts(p.h, kMaxDword, 0, 0);
    uint8_t buf[8];
    uint32_t done = 9;
    CHECK(ReadCom(p.h, buf, 8, &done) && done == 0);
    CHECK(ClearComError(p.h));
    // DTR and RTS: Windows sets them; Wine cannot on a pseudo-terminal and says so.
    const bool rts = SetRts(p.h, true) && SetRts(p.h, false);
    const bool dtr = SetDtr(p.h, true);
    if (!underWine())
        CHECK(rts && dtr);
    else if (!rts || !dtr)
        note("EscapeCommFunction fails on a pseudo-terminal under Wine");
    // The port works on after all of it.
    const Exchange x = transact(p.h, read1, 100, 2000);
    CHECK_MSG(x.code == 0, fmt("code %lld", x.code));
}

// ---------------------------------------------------------------- a port left by another program

// Leaves in COM1 what another program may leave in a port: flow control of
// every kind, XON/XOFF both ways, NUL stripping, an error character, abort on
// error, non-binary mode, and time-outs that end neither a read nor a write.
void leaveForeignState()
{
    const HANDLE f = CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!CHECK(f != INVALID_HANDLE_VALUE))
        return;
    DCB d {};
    d.DCBlength = sizeof d;
    CHECK(GetCommState(f, &d));
    d.BaudRate = 9600;
    d.fBinary = FALSE;
    d.fParity = TRUE;
    d.fOutxCtsFlow = TRUE;
    d.fOutxDsrFlow = TRUE;
    d.fDtrControl = DTR_CONTROL_HANDSHAKE;
    d.fDsrSensitivity = TRUE;
    d.fTXContinueOnXoff = FALSE;
    d.fOutX = TRUE;
    d.fInX = TRUE;
    d.fErrorChar = TRUE;
    d.fNull = TRUE;
    d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    d.fAbortOnError = TRUE;
    d.XonLim = 100;
    d.XoffLim = 100;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    d.ErrorChar = '?';
    d.EofChar = 0x1A;
    CHECK_MSG(SetCommState(f, &d), fmt("error %lld", (long long)GetLastError()));
    COMMTIMEOUTS t {};              // all zero: a read waits for every byte, a write never ends
    CHECK(SetCommTimeouts(f, &t));
    DCB back {};
    back.DCBlength = sizeof back;
    CHECK(GetCommState(f, &back));
    // The port holds at least XON/XOFF and CTS flow (Wine keeps these in the
    // terminal's settings), else the exchanges below would prove nothing.
    CHECK_MSG(back.fOutX && back.fInX && back.fOutxCtsFlow,
              fmt("fOutX %lld, fInX %lld, fOutxCtsFlow %lld", back.fOutX, back.fInX, back.fOutxCtsFlow));
    CloseHandle(f);
}

// Another program's flow control, XON/XOFF and time-outs do not survive an
// open: frames holding 0x00, 0x11 (XON) and 0x13 (XOFF) pass both ways, and a
// write after a reply that ended in XOFF goes out at once.
void foreignState()
{
    // The set-up member by member, on a DCB with every bit set (a port under
    // Wine keeps only some members).
    {
        g_case = "foreign state, the set-up";
        DCB d;
        std::memset(&d, 0xFF, sizeof d);
        d.DCBlength = sizeof d;
        ComSetUpDcb(&d, 19200, 8, 0, 0, 1, 0);
        CHECK(d.BaudRate == 19200 && d.ByteSize == 8 && d.Parity == NOPARITY && d.StopBits == ONESTOPBIT);
        CHECK(d.fBinary == 1);
        CHECK(d.fParity == 0);
        CHECK(d.fOutxCtsFlow == 0 && d.fOutxDsrFlow == 0 && d.fDsrSensitivity == 0);
        CHECK(d.fOutX == 0 && d.fInX == 0);
        CHECK(d.fNull == 0 && d.fErrorChar == 0 && d.fAbortOnError == 0);
        CHECK(d.fDtrControl == DTR_CONTROL_ENABLE && d.fRtsControl == RTS_CONTROL_DISABLE);
        CHECK(d.XonChar != d.XoffChar);            // the system refuses equal ones
        CHECK(d.ErrorChar == 0 && d.EvtChar == 0);
        ComSetUpDcb(&d, 9600, 7, 1, 2, 0, 1);
        CHECK(d.BaudRate == 9600 && d.ByteSize == 7 && d.Parity == EVENPARITY && d.StopBits == TWOSTOPBITS);
        CHECK(d.fParity == 1);                     // checked when there is a parity bit
        CHECK(d.fDtrControl == DTR_CONTROL_DISABLE && d.fRtsControl == RTS_CONTROL_ENABLE);
        COMMTIMEOUTS t;
        std::memset(&t, 0, sizeof t);
        ComSetUpTimeouts(&t);
        CHECK(t.ReadIntervalTimeout == kOpenReadInterval && t.ReadTotalTimeoutMultiplier == kOpenReadMultiplier
              && t.ReadTotalTimeoutConstant == kOpenReadConstant);
        CHECK(t.WriteTotalTimeoutMultiplier == kOpenWriteMultiplier
              && t.WriteTotalTimeoutConstant == kOpenWriteConstant);
    }

    g_case = "foreign state, left on the port";
    leaveForeignState();
    Port p;
    if (!CHECK(p.h))
        return;
    {
        g_case = "foreign state, read back";
        DCB d {};
        d.DCBlength = sizeof d;
        CHECK(GetCommState(ComNativeHandle(p.h), &d));
        CHECK(d.BaudRate == 19200 && d.ByteSize == 8 && d.Parity == NOPARITY && d.StopBits == ONESTOPBIT);
        CHECK_MSG(d.fOutX == 0 && d.fInX == 0, fmt("fOutX %lld, fInX %lld", d.fOutX, d.fInX));
        CHECK_MSG(d.fOutxCtsFlow == 0 && d.fOutxDsrFlow == 0,
                  fmt("fOutxCtsFlow %lld, fOutxDsrFlow %lld", d.fOutxCtsFlow, d.fOutxDsrFlow));
        CHECK(d.fBinary == 1 && d.fNull == 0 && d.fErrorChar == 0 && d.fAbortOnError == 0);
        CHECK(d.fDsrSensitivity == 0);
        CHECK(d.fDtrControl != DTR_CONTROL_HANDSHAKE);
        CHECK_MSG(d.fRtsControl != RTS_CONTROL_HANDSHAKE && d.fRtsControl != RTS_CONTROL_TOGGLE,
                  fmt("fRtsControl %lld", d.fRtsControl));
        if (underWine()) {
            // Wine reports the lines of a pseudo-terminal, which has none, as enabled.
            note(fmt("fDtrControl %lld, fRtsControl %lld as Wine reads them", d.fDtrControl, d.fRtsControl));
        } else {
            CHECK(d.fDtrControl == DTR_CONTROL_ENABLE && d.fRtsControl == RTS_CONTROL_DISABLE);
        }
        COMMTIMEOUTS t {};
        CHECK(GetCommTimeouts(ComNativeHandle(p.h), &t));
        CHECK_MSG(t.ReadIntervalTimeout == kOpenReadInterval && t.ReadTotalTimeoutMultiplier == kOpenReadMultiplier
                      && t.ReadTotalTimeoutConstant == kOpenReadConstant
                      && t.WriteTotalTimeoutMultiplier == kOpenWriteMultiplier
                      && t.WriteTotalTimeoutConstant == kOpenWriteConstant,
                  fmt("read %lld/%lld/%lld", t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                      t.ReadTotalTimeoutConstant)
                      + fmt(", write %lld/%lld", t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant));
    }

    // The LoadDesk build's exchanges: it sets no write time-outs of its own.
    g_case = "foreign state, XON and XOFF in frames";
    resetTiming(p.h);
    const uint16_t values[6] = { 0x0011, 0x1300, 0x1113, 0x0000, 0x1311, 0x0013 };
    const Bytes write = ModbusWriteRequest(winepeer::kSlave, winepeer::kRegSettings, values, 6);
    const Bytes read = ModbusReadRequest(winepeer::kSlave, winepeer::kRegSettings, 6);
    // The reply expected: its last flow-control byte is XOFF, which would stop
    // the port's output under XON/XOFF.
    Bytes reply { winepeer::kSlave, 3, 12 };
    for (uint16_t v : values) {
        reply.push_back(uint8_t(v >> 8));
        reply.push_back(uint8_t(v));
    }
    const uint16_t crc = Crc16(reply.data(), reply.size());
    reply.push_back(uint8_t(crc));
    reply.push_back(uint8_t(crc >> 8));
    size_t lastXon = 0, lastXoff = 0;
    for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] == 0x11)
            lastXon = i;
        else if (reply[i] == 0x13)
            lastXoff = i;
    }
    CHECK(lastXoff > lastXon);
    for (int round = 0; round < 3; ++round) {
        Exchange x = transact(p.h, write, 100, 2000, Build::LoadDesk);
        CHECK_MSG(x.code == 0, fmt("round %lld, write: code %lld", round, x.code));
        x = transact(p.h, read, 100, 2000, Build::LoadDesk);
        CHECK_MSG(x.code == 0 && x.frame == reply,
                  fmt("round %lld, read: code %lld, %lld bytes", round, x.code, (long long)x.frame.size()));
        // Right after the XOFF of that reply: the request goes out whole, at once.
        const auto t0 = Clock::now();
        uint32_t done = 0;
        const bool ok = WriteCom(p.h, read.data(), uint32_t(read.size()), &done);
        const long long ms = msSince(t0);
        CHECK_MSG(ok && done == read.size() && ms < 500, fmt("ok %lld, %lld bytes in %lld ms", ok, done, ms));
        SetReadTimeouts(p.h, 100, 100, 2000);
        uint8_t buf[32];
        CHECK(ReadCom(p.h, buf, uint32_t(reply.size()), &done) && done == reply.size()
              && Bytes(buf, buf + done) == reply);
    }
    resetTiming(p.h);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kTryOpenArg) == 0) {
        const ComHandle h = OpenComPort(1, 19200, 8, 0, 0, 64000, 64000, 1, 0);
        CloseComPort(h);
        return h ? 1 : 0;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("Win32 serial back end%s\n", underWine() ? " under Wine" : "");
    const struct {
        const char* name;
        void (*run)();
    } cases[] = {
        { "device names", deviceNames },
        { "exclusive open", exclusiveOpen },
        { "clamping", clamping },
        { "time-outs kept apart", timeoutsKeptApart },
        { "function 3 and 16 exchanges", exchanges },
        { "master's read time-outs", masterTimeouts },
        { "special read time-outs", specialTimeouts },
        { "write time-outs", writeTimeouts },
        { "purge and lines", purgeAndLines },
        { "a port left by another program", foreignState },
    };
    int passed = 0, failed = 0;
    for (const auto& c : cases) {
        g_case = c.name;
        const int before = g_failedChecks;
        const auto t0 = Clock::now();
        c.run();
        const bool ok = g_failedChecks == before;
        std::printf("%s %s (%lld ms)\n", ok ? "PASS" : "FAIL", c.name, msSince(t0));
        (ok ? passed : failed)++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
