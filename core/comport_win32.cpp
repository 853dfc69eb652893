// Serial-port primitives over the Win32 communications interface.
//
// Every time-out keeps the meaning the system gives it: the values go to
// SetCommTimeouts unchanged and ReadFile/WriteFile end when the driver says so.
// Every open sets the whole line up (ComSetUpDcb, ComSetUpTimeouts): nothing
// that another program left in the port (flow control, XON/XOFF, NUL
// stripping, abort on error, time-outs) stays.
//
// The port is opened without sharing, so the system refuses a second open. A
// device that is shared all the same (Wine serves COM ports from Unix devices
// and shares them) is guarded by a named mutex per device as well, so that a
// port in use yields null there too.
#include "comport_win32.h"
#include "comport_detail.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

struct ComPort {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE guard = nullptr;        // named mutex that marks the device as in use
    std::string path;
    int inQueue = 0, outQueue = 0; // clamped queue sizes given to SetupComm
};

namespace {

constexpr auto kCancelSlice = std::chrono::milliseconds(50);

// Name of the mutex that stands for a device: "\\.\com1" and "\\.\COM1" are one port.
std::string guardName(const std::string& path)
{
    std::string key = path;
    if (key.rfind("\\\\.\\", 0) == 0)
        key.erase(0, 4);
    for (char& c : key) {
        if (c == '\\')
            c = '/';                 // a backslash would name a kernel namespace
        else
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return "VaxoSuite.ComPort." + key;
}

void releasePort(ComPort* p)
{
    if (!p)
        return;
    if (p->file != INVALID_HANDLE_VALUE)
        CloseHandle(p->file);
    if (p->guard)
        CloseHandle(p->guard);
    delete p;
}

void noteOpenFailure(ComOpenFailure kind, DWORD code)
{
    std::string text;
    if (code) {
        char buf[512] = {};
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                       buf, sizeof buf, nullptr);
        text.assign(buf, n);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
            text.pop_back();
    }
    comport_detail::noteOpenFailure(kind, int(code), std::move(text));
}

// The kind of a failed CreateFile by its GetLastError().
ComOpenFailure openFailureOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
        return ComOpenFailure::NoDevice;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return ComOpenFailure::Busy;
    case ERROR_ACCESS_DENIED:
        return ComOpenFailure::AccessDenied;
    default:
        return ComOpenFailure::Other;
    }
}

bool readState(ComHandle h, DCB* dcb)
{
    std::memset(dcb, 0, sizeof *dcb);
    dcb->DCBlength = sizeof *dcb;
    return GetCommState(h->file, dcb) != 0;
}

} // namespace

void ComSetUpDcb(DCB* dcb, int baud, int dataBits, int parity, int stop, uint8_t dtrEnable, uint8_t rtsEnable)
{
    dcb->DCBlength = sizeof *dcb;
    dcb->BaudRate = DWORD(ClampBaud(baud));
    dcb->ByteSize = BYTE(ClampDataBits(dataBits));
    dcb->Parity = parity == 1 ? EVENPARITY : parity == 2 ? ODDPARITY : NOPARITY;
    dcb->StopBits = stop == 1 ? ONE5STOPBITS : stop == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // Binary: no end-of-file character, every byte passes.
    dcb->fBinary = TRUE;
    dcb->fParity = dcb->Parity != NOPARITY;
    // No flow control: the output never waits for CTS, DSR or XON, the input
    // sends no XOFF, and 0x11/0x13 are data like any other byte.
    dcb->fOutxCtsFlow = FALSE;
    dcb->fOutxDsrFlow = FALSE;
    dcb->fDsrSensitivity = FALSE;
    dcb->fTXContinueOnXoff = TRUE;
    dcb->fOutX = FALSE;
    dcb->fInX = FALSE;
    // DTR and RTS are plain lines; the caller raises and drops RTS itself.
    dcb->fDtrControl = dtrEnable == 1 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb->fRtsControl = rtsEnable == 1 ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    // Nothing stripped or replaced; an error does not stop the port (the
    // caller clears errors after a failed read or write).
    dcb->fNull = FALSE;
    dcb->fErrorChar = FALSE;
    dcb->fAbortOnError = FALSE;
    dcb->fDummy2 = 0;
    // Unused without XON/XOFF, but the system refuses equal XON and XOFF
    // characters and limits that do not fit the smallest queue (1000 bytes).
    dcb->XonChar = 0x11;
    dcb->XoffChar = 0x13;
    dcb->XonLim = 256;
    dcb->XoffLim = 256;
    dcb->ErrorChar = 0;
    dcb->EofChar = 0;
    dcb->EvtChar = 0;
}

void ComSetUpTimeouts(COMMTIMEOUTS* t)
{
    t->ReadIntervalTimeout = kOpenReadInterval;
    t->ReadTotalTimeoutMultiplier = kOpenReadMultiplier;
    t->ReadTotalTimeoutConstant = kOpenReadConstant;
    t->WriteTotalTimeoutMultiplier = kOpenWriteMultiplier;
    t->WriteTotalTimeoutConstant = kOpenWriteConstant;
}

HANDLE ComNativeHandle(ComHandle h)
{
    return h ? h->file : INVALID_HANDLE_VALUE;
}

std::string ComDevicePath(int portNumber)
{
    if (portNumber < 1)
        return std::string();      // no port has such a number: nothing to open
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", portNumber);
    return name;
}

ComHandle OpenComDevice(const std::string& path, int baud, int dataBits, int parity, int stop,
                        int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable)
{
    comport_detail::clearOpenFailure();
    if (path.empty()) {
        noteOpenFailure(ComOpenFailure::NoDevice, ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Reading and writing, no sharing, an existing device, no overlapped I/O.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        noteOpenFailure(openFailureOf(code), code);
        return nullptr;
    }
    auto* p = new ComPort;
    p->file = file;
    p->path = path;
    SetLastError(0);
    p->guard = CreateMutexA(nullptr, FALSE, guardName(path).c_str());
    if (!p->guard || GetLastError() == ERROR_ALREADY_EXISTS) {
        releasePort(p);             // in use by another handle, here or in another program
        noteOpenFailure(ComOpenFailure::Busy, ERROR_SHARING_VIOLATION);
        return nullptr;
    }

    DCB dcb;
    if (!readState(p, &dcb)) {
        const DWORD code = GetLastError();
        releasePort(p);
        noteOpenFailure(ComOpenFailure::Setup, code);
        return nullptr;
    }
    ComSetUpDcb(&dcb, baud, dataBits, parity, stop, dtrEnable, rtsEnable);
    if (!SetCommState(p->file, &dcb)) {
        const DWORD code = GetLastError();
        releasePort(p);
        noteOpenFailure(ComOpenFailure::Setup, code);
        return nullptr;
    }
    p->inQueue = ClampQueue(inQueue);
    p->outQueue = ClampQueue(outQueue);
    if (!SetupComm(p->file, DWORD(p->inQueue), DWORD(p->outQueue))) {
        const DWORD code = GetLastError();
        releasePort(p);
        noteOpenFailure(ComOpenFailure::Setup, code);
        return nullptr;
    }
    COMMTIMEOUTS t {};
    ComSetUpTimeouts(&t);
    if (!SetCommTimeouts(p->file, &t)) {
        const DWORD code = GetLastError();
        releasePort(p);
        noteOpenFailure(ComOpenFailure::Setup, code);
        return nullptr;
    }
    // An error left pending by the port's last user would block the first
    // read or write.
    DWORD errors = 0;
    COMSTAT status {};
    ClearCommError(p->file, &errors, &status);
    return p;
}

void CloseComPort(ComHandle h)
{
    releasePort(h);
}

bool SetBaudRate(ComHandle h, int baud)
{
    DCB dcb;
    if (!h || !readState(h, &dcb))
        return false;
    dcb.BaudRate = DWORD(ClampBaud(baud));
    return SetCommState(h->file, &dcb) != 0;
}

bool SetReadTimeouts(ComHandle h, uint32_t interval, uint32_t multiplier, uint32_t constant)
{
    COMMTIMEOUTS t {};
    if (!h || !GetCommTimeouts(h->file, &t))
        return false;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    return SetCommTimeouts(h->file, &t) != 0;
}

bool SetWriteTimeouts(ComHandle h, uint32_t multiplier, uint32_t constant)
{
    COMMTIMEOUTS t {};
    if (!h || !GetCommTimeouts(h->file, &t))
        return false;
    t.WriteTotalTimeoutMultiplier = multiplier;
    t.WriteTotalTimeoutConstant = constant;
    return SetCommTimeouts(h->file, &t) != 0;
}

bool ClearComError(ComHandle h)
{
    DWORD errors = 0;
    COMSTAT status {};
    return h && ClearCommError(h->file, &errors, &status) != 0;
}

bool GetComInfo(ComHandle h, ComInfo* info)
{
    DCB dcb;
    COMMTIMEOUTS t {};
    if (!h || !info || !readState(h, &dcb) || !GetCommTimeouts(h->file, &t))
        return false;
    info->path = h->path;
    info->baud = int(dcb.BaudRate);
    info->dataBits = dcb.ByteSize;
    info->parity = dcb.Parity == EVENPARITY ? 1 : dcb.Parity == ODDPARITY ? 2 : 0;
    info->stop = dcb.StopBits == ONE5STOPBITS ? 1 : dcb.StopBits == TWOSTOPBITS ? 2 : 0;
    info->inQueue = h->inQueue;
    info->outQueue = h->outQueue;
    info->readInterval = t.ReadIntervalTimeout;
    info->readMultiplier = t.ReadTotalTimeoutMultiplier;
    info->readConstant = t.ReadTotalTimeoutConstant;
    info->writeMultiplier = t.WriteTotalTimeoutMultiplier;
    info->writeConstant = t.WriteTotalTimeoutConstant;
    return true;
}

int ComInQueue(ComHandle h)
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!h || !ClearCommError(h->file, &errors, &status))
        return -1;
    return int(status.cbInQue);
}

bool ReadCom(ComHandle h, void* buf, uint32_t n, uint32_t* done)
{
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    DWORD got = 0;
    const BOOL ok = ReadFile(h->file, buf, n, &got, nullptr);
    if (done)
        *done = got;
    return ok != 0;
}

bool ReadComCancellable(ComHandle h, void* buf, uint32_t n, uint32_t* done,
                        const std::atomic<bool>* cancel)
{
    if (!cancel)
        return ReadCom(h, buf, n, done);
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    if (cancel->load())
        return true;
    // The read itself is the system's; a watcher cancels it (CancelSynchronousIo)
    // once the flag is raised, looking at the flag every slice.
    const HANDLE self = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
    if (!self)
        return ReadCom(h, buf, n, done);
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread watcher;
    try {
        watcher = std::thread([&] {
            std::unique_lock<std::mutex> lock(m);
            while (!finished) {
                // Under the lock: the reader is still in ReadFile, or waits for
                // the lock before it does anything else.
                if (cancel->load())
                    CancelSynchronousIo(self);
                cv.wait_for(lock, kCancelSlice);
            }
        });
    } catch (...) {
        CloseHandle(self);
        return ReadCom(h, buf, n, done);
    }
    DWORD got = 0;
    const BOOL ok = ReadFile(h->file, buf, n, &got, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    cv.notify_one();
    watcher.join();
    CloseHandle(self);
    if (done)
        *done = got;
    if (!ok && error == ERROR_OPERATION_ABORTED && cancel->load())
        return true;
    return ok != 0;
}

bool WriteCom(ComHandle h, const void* buf, uint32_t n, uint32_t* done)
{
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    DWORD put = 0;
    const BOOL ok = WriteFile(h->file, buf, n, &put, nullptr);
    if (done)
        *done = put;
    return ok != 0;
}

bool PurgeCom(ComHandle h)
{
    return h && PurgeComm(h->file, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) != 0;
}

bool SetRts(ComHandle h, bool on)
{
    return h && EscapeCommFunction(h->file, on ? SETRTS : CLRRTS) != 0;
}

bool SetDtr(ComHandle h, bool on)
{
    return h && EscapeCommFunction(h->file, on ? SETDTR : CLRDTR) != 0;
}

bool DrainCom(ComHandle h)
{
    return h && FlushFileBuffers(h->file) != 0;
}
