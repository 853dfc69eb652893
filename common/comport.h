#pragma once
// Serial-port primitives with the Win32 meaning of their arguments.
//
// A thin, thread-neutral, blocking layer: a handle may be used from any one
// thread at a time; nothing here keeps global state. Outside Windows, port
// number n opens the device named by the environment variable "COMn" when it is
// set, else /dev/ttyS<n-1>.
#include <QString>
#include <cstdint>

namespace vax {

struct ComPort;                 // opaque, owned by the caller
using ComHandle = ComPort*;     // null: no port

// Device path that port number n maps to on this system.
QString ComDevicePath(int portNumber);

// Opens and sets up a port; null on any failure, and then nothing stays open.
// Baud is clamped to 110..256000, data bits to 4..8, queues to 1000..1000000.
// Parity: 0 none, 1 even, 2 odd (other: none). Stop: 0 one, 1 one and a half,
// 2 two (other: one). A port already in use (also by this process) yields null.
ComHandle OpenComPort(int portNumber, int baud, int dataBits, int parity, int stop,
                      int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable);
// Opens a device by path with the same set-up (tests and the Win32 seam).
ComHandle OpenComDevice(const QString& path, int baud, int dataBits, int parity, int stop,
                        int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable);
void CloseComPort(ComHandle h);

bool SetBaudRate(ComHandle h, int baud);
// COMMTIMEOUTS read members: interval between bytes, total = multiplier*n + constant.
bool SetReadTimeouts(ComHandle h, uint32_t interval, uint32_t multiplier, uint32_t constant);
bool SetWriteTimeouts(ComHandle h, uint32_t multiplier, uint32_t constant);
bool ClearComError(ComHandle h);

// ReadFile/WriteFile with the time-outs above: true unless the call failed;
// *done tells how many bytes moved (fewer than asked: a time-out ended it).
bool ReadCom(ComHandle h, void* buf, uint32_t n, uint32_t* done);
bool WriteCom(ComHandle h, const void* buf, uint32_t n, uint32_t* done);
// PurgeComm with both queues (abort and clear).
bool PurgeCom(ComHandle h);
// EscapeCommFunction SETRTS/CLRRTS/SETDTR/CLRDTR. A port that cannot set the
// lines (a pseudo-terminal) still reports true.
bool SetRts(ComHandle h, bool on);
bool SetDtr(ComHandle h, bool on);
// Waits until the output queue has been sent (FlushFileBuffers).
bool DrainCom(ComHandle h);

} // namespace vax
