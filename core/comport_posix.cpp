// Serial-port primitives over termios, with the Win32 meaning of their
// arguments (COMMTIMEOUTS, PurgeComm, EscapeCommFunction, ...).
//
// Exclusive open: a port is held by at most one handle. Two locks stand for
// Win32's "no sharing": flock() on the device, which every open of it takes
// anew, in this process as in others using the same convention (a symbolic
// link and its target are one device), also for root; and TIOCEXCL (other
// programs, except root).
#include "comport.h"
#include "comport_detail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// termios2 (arbitrary bit rates). glibc's <termios.h> and the kernel's
// <asm/termbits.h> cannot be included together, so the kernel layout is
// declared here; TCGETS2/TCSETS2 come with <sys/ioctl.h>.
#if defined(__linux__) && defined(TCGETS2)
#define VAX_HAVE_TERMIOS2 1
namespace {
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
#ifndef BOTHER
constexpr tcflag_t kBother = 0010000;
#else
constexpr tcflag_t kBother = BOTHER;
#endif
#ifndef CBAUD
constexpr tcflag_t kCbaud = 0010017;
#else
constexpr tcflag_t kCbaud = CBAUD;
#endif
#ifndef IBSHIFT
constexpr int kIbshift = 16;
#else
constexpr int kIbshift = IBSHIFT;
#endif
// The ioctl numbers encode sizeof(struct termios2); make sure ours matches.
static_assert(sizeof(KernelTermios2) == 44, "kernel termios2 layout");
constexpr unsigned long kTcgets2 = _IOR('T', 0x2A, char[44]);
constexpr unsigned long kTcsets2 = _IOW('T', 0x2B, char[44]);
} // namespace
#endif

struct ComPort {
    int fd = -1;
    std::string path;
    bool pty = false;        // a pseudo-terminal's slave side
    bool exclusive = false;  // TIOCEXCL set by this handle (cleared again on close)
    int baud = 0, dataBits = 8, parity = 0, stop = 0;
    int inQueue = 0, outQueue = 0;
    uint32_t rdInterval = 0, rdMultiplier = 0, rdConstant = 0;
    uint32_t wrMultiplier = 0, wrConstant = 0;
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kMaxDword = 0xFFFFFFFFu;
constexpr auto kCancelSlice = std::chrono::milliseconds(50);
// Longest total time-out taken literally (about 35 years): multiplier x n +
// constant can exceed what a clock time point holds.
constexpr uint64_t kMaxTotalMs = uint64_t(1) << 40;

// Deadline of a total time-out of multiplier x n + constant ms from `start`.
Clock::time_point totalDeadline(Clock::time_point start, uint32_t multiplier, uint32_t n, uint32_t constant)
{
    const uint64_t ms = std::min<uint64_t>(uint64_t(multiplier) * n + constant, kMaxTotalMs);
    return start + std::chrono::milliseconds(int64_t(ms));
}

speed_t standardSpeed(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

// A rate the driver reports within 3 % of the asked one counts as set (a UART
// rounds to its nearest divisor).
bool rateClose(int got, int want)
{
    return got > 0 && std::abs(got - want) * 100 <= want * 3;
}

// Sets the bit rate; true when the port reports it back.
bool applyBaud(int fd, int baud)
{
    const speed_t sp = standardSpeed(baud);
    if (sp != 0) {
        termios t {};
        if (::tcgetattr(fd, &t) != 0)
            return false;
        ::cfsetispeed(&t, sp);
        ::cfsetospeed(&t, sp);
        if (::tcsetattr(fd, TCSANOW, &t) != 0)
            return false;
        termios back {};
        if (::tcgetattr(fd, &back) != 0)
            return false;
        return ::cfgetospeed(&back) == sp;
    }
#ifdef VAX_HAVE_TERMIOS2
    KernelTermios2 t2 {};
    if (::ioctl(fd, kTcgets2, &t2) != 0)
        return false;
    t2.c_cflag &= ~(kCbaud | (kCbaud << kIbshift));
    t2.c_cflag |= kBother | (kBother << kIbshift);
    t2.c_ispeed = speed_t(baud);
    t2.c_ospeed = speed_t(baud);
    if (::ioctl(fd, kTcsets2, &t2) != 0)
        return false;
    KernelTermios2 back {};
    if (::ioctl(fd, kTcgets2, &back) != 0)
        return false;
    return rateClose(int(back.c_ospeed), baud);
#else
    return false;
#endif
}

// Input case folding and mark/space parity, where the system has them.
#ifdef IUCLC
constexpr tcflag_t kIucLc = IUCLC;
#else
constexpr tcflag_t kIucLc = 0;
#endif
#ifdef CMSPAR
constexpr tcflag_t kCmSpar = CMSPAR;
#else
constexpr tcflag_t kCmSpar = 0;
#endif

// Raw 8-bit line with the given format; false when the port cannot take it.
// Whatever another program left in the terminal's settings goes: no XON/XOFF
// either way, no hardware flow control, no stripping, mapping or case
// folding of input, no output processing, no line editing, echo or signals,
// and reads that return at once (the time-outs are ours).
bool applyFormat(int fd, int dataBits, int parity, int stop)
{
    tcflag_t size = 0;
    switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;          // 4 data bits: no termios form
    }
    bool twoStop = false;
    if (stop == 2)
        twoStop = true;
    else if (stop == 1) {
        if (dataBits != 5)          // 1.5 stop bits exist only with 5 data bits
            return false;
        twoStop = true;             // CSTOPB with CS5 is 1.5 stop bits on a UART
    }
    termios t {};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY
                           | INPCK | kIucLc);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | kCmSpar);
    t.c_cflag |= size | CLOCAL | CREAD;
    if (parity == 1)
        t.c_cflag |= PARENB;
    else if (parity == 2)
        t.c_cflag |= PARENB | PARODD;
    if (twoStop)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    termios back {};
    if (::tcgetattr(fd, &back) != 0)
        return false;
    const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
    return (back.c_cflag & mask) == (t.c_cflag & mask);
}

bool modemLine(int fd, int bit, bool on)
{
    int bits = bit;
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return true;
    // A pseudo-terminal has no modem lines; the port still works.
    return errno == ENOTTY || errno == EINVAL || errno == ENOTSUP;
}

void noteOpenFailure(ComOpenFailure kind, int code)
{
    comport_detail::noteOpenFailure(kind, code, code ? std::strerror(code) : std::string());
}

// The kind of a failed open() by its errno.
ComOpenFailure openFailureOf(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case EIO:
        return ComOpenFailure::NoDevice;
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return ComOpenFailure::Busy;
    case EACCES:
    case EPERM:
    case EROFS:
        return ComOpenFailure::AccessDenied;
    default:
        return ComOpenFailure::Other;
    }
}

void releasePort(ComPort* p)
{
    if (!p)
        return;
    const int savedErrno = errno;
    if (p->fd >= 0) {
        // Only a handle that set the exclusive flag may clear it: a refused
        // open must not lift the holder's guard.
        if (p->exclusive)
            ::ioctl(p->fd, TIOCNXCL);
        ::flock(p->fd, LOCK_UN);
        ::close(p->fd);
    }
    delete p;
    errno = savedErrno;
}

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return int((left + 999) / 1000);
}

// Waits for `events` up to `ms` (or forever when ms < 0); returns poll's revents, 0 on time-out, -1 on error.
int waitFd(int fd, short events, int ms)
{
    pollfd p { fd, events, 0 };
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        return r == 0 ? 0 : p.revents;
    }
}

} // namespace

std::string ComDevicePath(int portNumber)
{
    if (portNumber < 1)
        return std::string();      // no port has such a number: nothing to open
    const std::string name = "COM" + std::to_string(portNumber);
    const char* env = std::getenv(name.c_str());
    if (env && *env)
        return env;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

ComHandle OpenComDevice(const std::string& path, int baud, int dataBits, int parity, int stop,
                        int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable)
{
    comport_detail::clearOpenFailure();
    if (path.empty()) {
        noteOpenFailure(ComOpenFailure::NoDevice, ENOENT);
        return nullptr;
    }
    auto* p = new ComPort;
    p->path = path;
    p->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (p->fd < 0) {
        const int code = errno;
        delete p;
        noteOpenFailure(openFailureOf(code), code);
        errno = code;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(p->fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(p->fd)) {
        releasePort(p);
        noteOpenFailure(ComOpenFailure::NotAPort, ENOTTY);
        errno = ENOTTY;
        return nullptr;
    }
    p->pty = ::major(st.st_rdev) >= 136 && ::major(st.st_rdev) <= 143;
    if (::flock(p->fd, LOCK_EX | LOCK_NB) != 0) {
        // Held by another handle: told as a busy device (EBUSY), as a tty
        // held exclusively tells it.
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        releasePort(p);
        noteOpenFailure(code == EBUSY ? ComOpenFailure::Busy : ComOpenFailure::Other, code);
        errno = code;
        return nullptr;
    }
    p->exclusive = ::ioctl(p->fd, TIOCEXCL) == 0;

    p->baud = ClampBaud(baud);
    p->dataBits = ClampDataBits(dataBits);
    p->parity = (parity == 1 || parity == 2) ? parity : 0;
    p->stop = (stop == 1 || stop == 2) ? stop : 0;
    p->inQueue = ClampQueue(inQueue);
    p->outQueue = ClampQueue(outQueue);
    p->rdInterval = kOpenReadInterval;
    p->rdMultiplier = kOpenReadMultiplier;
    p->rdConstant = kOpenReadConstant;
    p->wrMultiplier = kOpenWriteMultiplier;
    p->wrConstant = kOpenWriteConstant;
    errno = 0;
    if (!applyFormat(p->fd, p->dataBits, p->parity, p->stop) || !applyBaud(p->fd, p->baud)) {
        const int code = errno;
        releasePort(p);
        // A device that has gone fails here with EIO.
        noteOpenFailure(code == EIO || code == ENXIO || code == ENODEV ? ComOpenFailure::NoDevice
                                                                       : ComOpenFailure::Setup,
                        code);
        return nullptr;
    }
    modemLine(p->fd, TIOCM_DTR, dtrEnable == 1);
    modemLine(p->fd, TIOCM_RTS, rtsEnable == 1);
    return p;
}

void CloseComPort(ComHandle h)
{
    releasePort(h);
}

bool SetBaudRate(ComHandle h, int baud)
{
    if (!h)
        return false;
    const int b = ClampBaud(baud);
    if (!applyBaud(h->fd, b))
        return false;
    h->baud = b;
    return true;
}

bool SetReadTimeouts(ComHandle h, uint32_t interval, uint32_t multiplier, uint32_t constant)
{
    if (!h)
        return false;
    h->rdInterval = interval;
    h->rdMultiplier = multiplier;
    h->rdConstant = constant;
    return true;
}

bool SetWriteTimeouts(ComHandle h, uint32_t multiplier, uint32_t constant)
{
    if (!h)
        return false;
    h->wrMultiplier = multiplier;
    h->wrConstant = constant;
    return true;
}

bool ClearComError(ComHandle h)
{
    // termios keeps no sticky error state that blocks the next call.
    return h != nullptr;
}

bool GetComInfo(ComHandle h, ComInfo* info)
{
    if (!h || !info)
        return false;
    info->path = h->path;
    info->baud = h->baud;
    info->dataBits = h->dataBits;
    info->parity = h->parity;
    info->stop = h->stop;
    info->inQueue = h->inQueue;
    info->outQueue = h->outQueue;
    info->readInterval = h->rdInterval;
    info->readMultiplier = h->rdMultiplier;
    info->readConstant = h->rdConstant;
    info->writeMultiplier = h->wrMultiplier;
    info->writeConstant = h->wrConstant;
    return true;
}

int ComInQueue(ComHandle h)
{
    int n = 0;
    if (!h || ::ioctl(h->fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

bool ReadComCancellable(ComHandle h, void* buf, uint32_t n, uint32_t* done,
                        const std::atomic<bool>* cancel)
{
    uint32_t got = 0;
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    auto* out = static_cast<uint8_t*>(buf);

    const uint32_t iv = h->rdInterval, mul = h->rdMultiplier, cst = h->rdConstant;
    // MAXDWORD, 0, 0: return at once with what has arrived.
    const bool immediate = iv == kMaxDword && mul == 0 && cst == 0;
    // MAXDWORD, MAXDWORD, c: return as soon as anything has arrived, else after c.
    const bool firstByteOnly = iv == kMaxDword && mul == kMaxDword && cst != 0 && cst != kMaxDword;
    const bool useTotal = !immediate && (firstByteOnly || mul != 0 || cst != 0);
    const bool useInterval = !immediate && !firstByteOnly && iv != 0;

    const auto start = Clock::now();
    const Clock::time_point total = !useTotal ? Clock::time_point::max()
                                    : firstByteOnly ? totalDeadline(start, 0, 0, cst)
                                                    : totalDeadline(start, mul, n, cst);
    Clock::time_point lastByte;
    auto fail = [&] {
        if (done)
            *done = got;
        return false;
    };

    while (got < n) {
        // Take whatever is there.
        const ssize_t r = ::read(h->fd, out + got, n - got);
        if (r > 0) {
            got += uint32_t(r);
            lastByte = Clock::now();
            if (firstByteOnly)
                break;
            continue;
        }
        // With VMIN = 0 an empty queue reads as 0 bytes; a hang-up shows in poll.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail();
        if (immediate)
            break;
        if (cancel && cancel->load())
            break;
        const auto now = Clock::now();
        Clock::time_point deadline = total;
        if (useInterval && got > 0)
            deadline = std::min(deadline, lastByte + std::chrono::milliseconds(iv));
        if (now >= deadline)
            break;
        int ms = deadline == Clock::time_point::max() ? -1 : msUntil(deadline);
        if (cancel) {
            const int slice = int(kCancelSlice.count());
            ms = (ms < 0) ? slice : std::min(ms, slice);
        }
        const int ev = waitFd(h->fd, POLLIN, ms);
        if (ev < 0 || (ev & (POLLERR | POLLNVAL)) || ((ev & POLLHUP) && !(ev & POLLIN)))
            return fail();
    }
    if (done)
        *done = got;
    return true;
}

bool ReadCom(ComHandle h, void* buf, uint32_t n, uint32_t* done)
{
    return ReadComCancellable(h, buf, n, done, nullptr);
}

bool WriteCom(ComHandle h, const void* buf, uint32_t n, uint32_t* done)
{
    uint32_t put = 0;
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    const auto* in = static_cast<const uint8_t*>(buf);
    const bool useTotal = h->wrMultiplier != 0 || h->wrConstant != 0;
    const auto deadline = useTotal ? totalDeadline(Clock::now(), h->wrMultiplier, n, h->wrConstant)
                                   : Clock::time_point::max();
    auto fail = [&] {
        if (done)
            *done = put;
        return false;
    };
    while (put < n) {
        const ssize_t r = ::write(h->fd, in + put, n - put);
        if (r > 0) {
            put += uint32_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail();
        if (Clock::now() >= deadline)
            break;
        const int ms = useTotal ? msUntil(deadline) : -1;
        const int ev = waitFd(h->fd, POLLOUT, ms);
        if (ev < 0 || (ev & (POLLERR | POLLNVAL | POLLHUP)))
            return fail();
    }
    if (done)
        *done = put;
    return true;
}

bool PurgeCom(ComHandle h)
{
    return h && ::tcflush(h->fd, TCIOFLUSH) == 0;
}

bool SetRts(ComHandle h, bool on)
{
    return h && modemLine(h->fd, TIOCM_RTS, on);
}

bool SetDtr(ComHandle h, bool on)
{
    return h && modemLine(h->fd, TIOCM_DTR, on);
}

bool DrainCom(ComHandle h)
{
    if (!h)
        return false;
    // Wait for the driver's queue to empty (bounded), then for the last byte
    // to leave the line. A pseudo-terminal has no line: tcdrain() on it would
    // wait for the other end to read.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        int queued = 0;
        if (::ioctl(h->fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (Clock::now() >= deadline)
            return false;
        waitFd(h->fd, POLLOUT, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (h->pty)
        return true;
    for (;;) {
        if (::tcdrain(h->fd) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

