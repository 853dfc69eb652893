#pragma once
// Serial-port primitives with the Win32 meaning of their arguments, in plain
// C++ (no Qt), so that the Windows back end and its test build without Qt.
//
// A thin, thread-neutral, blocking layer: a handle may be used from any one
// thread at a time. The back end is chosen by platform (serial.cmake):
// comport_win32.cpp calls the Win32 communications functions and keeps the
// system's own meaning of every time-out; comport_posix.cpp gives the same
// meaning over termios. On Windows port number n opens "\\.\COMn"; elsewhere
// the device named by the environment variable "COMn" when it is set, else
// /dev/ttyS<n-1>.
#include <atomic>
#include <cstdint>
#include <string>

struct ComPort;                 // opaque, owned by the caller
using ComHandle = ComPort*;     // null: no port

// Device path that port number n maps to on this system; empty for a number
// below 1 (no port has it).
std::string ComDevicePath(int portNumber);

// Opens and sets up a port; null on any failure, and then nothing stays open.
// Baud is clamped to 110..256000, data bits to 4..8, queues to 1000..1000000.
// Parity: 0 none, 1 even, 2 odd (other: none). Stop: 0 one, 1 one and a half,
// 2 two (other: one). A port already in use (also by this process) yields
// null: Win32 opens without sharing, and a named mutex per device holds where
// the system shares the device all the same (Wine); termios: flock() on the
// device, taken by every open anew, keeps a second handle out, in this
// process as in others and also for root (TIOCEXCL besides keeps out other
// programs that take no flock, except root's). A format the port cannot take
// yields null: Win32, whatever SetCommState refuses; termios, 4 data bits, 1.5
// stop bits other than with 5 data bits, a rate the driver refuses (rates
// without a termios constant, e.g. 14400 or 256000, are set as custom rates),
// on a pseudo-terminal anything but 8 bits without parity.
// Every open sets the whole line up, whatever another program left on the
// port: a raw 8-bit binary line without flow control of any kind (no
// XON/XOFF, no CTS/DSR handshake), nothing stripped, replaced or translated,
// errors not stopping the port; DTR and RTS plain lines (raised when their
// flag is 1) that the caller drives; and the time-outs below.
ComHandle OpenComPort(int portNumber, int baud, int dataBits, int parity, int stop,
                      int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable);
// Opens a device by path (bytes as the system takes them) with the same set-up.
ComHandle OpenComDevice(const std::string& path, int baud, int dataBits, int parity, int stop,
                        int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable);
void CloseComPort(ComHandle h);

// Why the last OpenComPort/OpenComDevice of the calling thread failed (kind
// None after a success), with the system's own code and text (errno and
// strerror, GetLastError and FormatMessage) of the call that failed.
enum class ComOpenFailure {
    None,
    NoDevice,       // no such device, or it does not answer (gone)
    Busy,           // in use by another handle or program
    AccessDenied,   // the system refuses access
    NotAPort,       // the path is not a serial port
    Setup,          // opened, but the format or the queues could not be set
    Other,
};
struct ComOpenError {
    ComOpenFailure kind = ComOpenFailure::None;
    int systemCode = 0;
    std::string systemText;
};
ComOpenError LastComOpenError();

// Time-outs of a freshly opened port (COMMTIMEOUTS meaning, see ReadCom): a
// read returns at once with what has arrived, a write may take 250 ms per byte
// plus 1000 ms (a byte at 110 baud takes at most 110 ms) and is never left
// without an end. Callers set their own before they exchange.
constexpr uint32_t kOpenReadInterval = 0xFFFFFFFFu;
constexpr uint32_t kOpenReadMultiplier = 0;
constexpr uint32_t kOpenReadConstant = 0;
constexpr uint32_t kOpenWriteMultiplier = 250;
constexpr uint32_t kOpenWriteConstant = 1000;

bool SetBaudRate(ComHandle h, int baud);
// COMMTIMEOUTS read members: interval between bytes, total = multiplier*n + constant.
bool SetReadTimeouts(ComHandle h, uint32_t interval, uint32_t multiplier, uint32_t constant);
bool SetWriteTimeouts(ComHandle h, uint32_t multiplier, uint32_t constant);
bool ClearComError(ComHandle h);

// ReadFile/WriteFile with the time-outs above: true unless the call failed;
// *done tells how many bytes moved (fewer than asked: a time-out ended it).
// Read: the interval counts only once a first byte has come; all three zero
// waits for n bytes; interval MAXDWORD with 0, 0 returns at once with what has
// arrived; MAXDWORD, MAXDWORD, c returns as soon as anything has arrived, else
// after c (Wine waits for c); a total beyond 32 bits is very long (Wine counts
// it in 32 bits). A hang-up of the other end fails the read (termios; Wine
// reads nothing from a hung-up pseudo-terminal until the time-outs end the
// read). Write: total time-out multiplier*n + constant (both zero: none).
bool ReadCom(ComHandle h, void* buf, uint32_t n, uint32_t* done);
// ReadCom that also looks at *cancel at least every 50 ms; once it is set the
// call returns true with the bytes read so far (the caller tests the flag).
// Win32 cancels the system's read (CancelSynchronousIo), which Wine cannot do
// for a serial read: there the read ends at its time-outs.
bool ReadComCancellable(ComHandle h, void* buf, uint32_t n, uint32_t* done,
                        const std::atomic<bool>* cancel);
bool WriteCom(ComHandle h, const void* buf, uint32_t n, uint32_t* done);
// The set-up a handle carries (for tests and diagnostics); Win32 reads the
// format and the time-outs back from the port (GetCommState, GetCommTimeouts).
struct ComInfo {
    std::string path;                   // device opened
    int baud = 0, dataBits = 0, parity = 0, stop = 0;
    int inQueue = 0, outQueue = 0;      // clamped queue sizes
    uint32_t readInterval = 0, readMultiplier = 0, readConstant = 0;
    uint32_t writeMultiplier = 0, writeConstant = 0;
};
bool GetComInfo(ComHandle h, ComInfo* info);
// Bytes received and not yet read (COMSTAT.cbInQue); -1 on failure.
int ComInQueue(ComHandle h);
// Clamping of OpenComPort/SetBaudRate arguments.
int ClampBaud(int baud);
int ClampDataBits(int bits);
int ClampQueue(int size);
// PurgeComm with both queues (abort and clear).
bool PurgeCom(ComHandle h);
// EscapeCommFunction SETRTS/CLRRTS/SETDTR/CLRDTR. A port that cannot set the
// lines (a pseudo-terminal) reports true with termios; Win32 reports what the
// system says (Wine over a pseudo-terminal: false).
bool SetRts(ComHandle h, bool on);
bool SetDtr(ComHandle h, bool on);
// Waits until the output queue has been sent (FlushFileBuffers).
bool DrainCom(ComHandle h);
