// comport.h over bytes in memory (see fakeport.h).
#include "fakeport.h"

#include <algorithm>
#include <vector>

// Every handle given out points at the one g_port; its field is never read.
struct ComPort {
    int unused = 0;
};

namespace {

ComPort g_port;
const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_pos = 0;
// SIZE_MAX stands for no pause and no failure; each position is reset to SIZE_MAX once it has
// stopped a read, so it acts only once.
size_t g_gapAt = SIZE_MAX;
size_t g_failAt = SIZE_MAX;
std::atomic<bool>* g_stop = nullptr;
VirtualLinkClock* g_clock = nullptr;
// Read time-outs as set (SetReadTimeouts).
uint32_t g_interval = 0, g_multiplier = 0, g_constant = 0;
FakeResponder g_responder;
// The responder's last reply; g_data points into it, so it must stay untouched until the next
// write replaces it.
std::vector<uint8_t> g_reply;

// Moves the clock on by the time-out that ends a read of n bytes that got
// `got` of them.
void readTimedOut(uint32_t n, size_t got)
{
    if (!g_clock)
        return;
    constexpr uint32_t kMax = 0xFFFFFFFFu;
    // Total read time-out as in Win32: multiplier per byte asked plus the constant, with a
    // multiplier of 0xFFFFFFFF counted as 0; for example multiplier 10, n 8, constant 100 gives
    // 180 ms.
    const uint64_t total = uint64_t(g_multiplier == kMax ? 0 : g_multiplier) * n + g_constant;
    uint64_t ms;
    if (g_interval == kMax && g_multiplier == 0 && g_constant == 0)
        ms = 0;                                  // returns at once with what has come
    else if (g_interval == kMax && g_multiplier == kMax)
        ms = g_constant;                         // returns as soon as anything has come
    else if (got > 0 && g_interval != 0)
        ms = total != 0 ? std::min<uint64_t>(g_interval, total) : g_interval;
    else
        ms = total;
    // All three time-outs zero means the read waits for its bytes, so a silent line costs an hour
    // of virtual time.
    if (ms == 0 && g_interval == 0 && g_multiplier == 0 && g_constant == 0)
        ms = 3600u * 1000u;                      // no time-outs: waits for the bytes
    // At least 1 ms, so that every short read moves virtual time and the master's own time-outs
    // can run out.
    g_clock->advance(std::chrono::milliseconds(std::max<uint64_t>(ms, 1)));
}

} // namespace

ComHandle FakePortHandle()
{
    return &g_port;
}

void FakePortFeed(const uint8_t* data, size_t size, VirtualLinkClock* clock, size_t gapAt, size_t failAt,
                  std::atomic<bool>* stopWhenUsedUp)
{
    g_clock = clock;
    // Each feed resets the time-outs and drops any responder; FakePortRespond sets its responder
    // only after this call.
    g_interval = g_multiplier = g_constant = 0;
    g_responder = nullptr;
    g_data = data;
    g_size = size;
    g_pos = 0;
    g_stop = stopWhenUsedUp;
    g_gapAt = gapAt;
    g_failAt = failAt;
}

void FakePortRespond(VirtualLinkClock* clock, FakeResponder responder)
{
    // No bytes until the first write, so reads before any request get nothing.
    FakePortFeed(nullptr, 0, clock);
    g_responder = std::move(responder);
}

std::string ComDevicePath(int portNumber)
{
    return "fake:" + std::to_string(portNumber);
}

ComHandle OpenComPort(int, int, int, int, int, int, int, uint8_t, uint8_t)
{
    return &g_port;
}

ComHandle OpenComDevice(const std::string&, int, int, int, int, int, int, uint8_t, uint8_t)
{
    return &g_port;
}

void CloseComPort(ComHandle) {}
ComOpenError LastComOpenError() { return {}; }
bool SetBaudRate(ComHandle h, int) { return h != nullptr; }
bool SetReadTimeouts(ComHandle h, uint32_t interval, uint32_t multiplier, uint32_t constant)
{
    if (!h)
        return false;
    g_interval = interval;
    g_multiplier = multiplier;
    g_constant = constant;
    return true;
}
bool SetWriteTimeouts(ComHandle h, uint32_t, uint32_t) { return h != nullptr; }
bool ClearComError(ComHandle h) { return h != nullptr; }

bool ReadComCancellable(ComHandle h, void* buf, uint32_t n, uint32_t* done, const std::atomic<bool>*)
{
    if (done)
        *done = 0;
    if (!h || (!buf && n > 0))
        return false;
    // Takes at most the bytes left; this needs g_pos never beyond g_size, which every assignment
    // of g_pos keeps.
    size_t end = g_pos + std::min<size_t>(n, g_size - g_pos);
    bool fail = false;
    // A failure position counts only within the bytes available and wins over a pause; a pause
    // counts anywhere within the n asked. With g_pos 4, n 10 and a pause at 7, three bytes are
    // read.
    if (g_failAt >= g_pos && g_failAt < end) {
        end = g_failAt;
        g_failAt = SIZE_MAX;
        fail = true;
    } else if (g_gapAt >= g_pos && g_gapAt < g_pos + n) {
        end = std::min(end, g_gapAt);
        g_gapAt = SIZE_MAX;
    }
    const size_t got = end - g_pos;
    if (got)
        std::copy(g_data + g_pos, g_data + end, static_cast<uint8_t*>(buf));
    g_pos = end;
    if (done)
        *done = uint32_t(got);
    // Only a short read that did not fail moves the clock, and only one that leaves no byte unread
    // raises the stop flag.
    if (!fail && got < n) {
        readTimedOut(n, got);
        if (g_pos >= g_size && g_stop)
            g_stop->store(true);
    }
    return !fail;
}

bool ReadCom(ComHandle h, void* buf, uint32_t n, uint32_t* done)
{
    return ReadComCancellable(h, buf, n, done, nullptr);
}

bool WriteCom(ComHandle h, const void* buf, uint32_t n, uint32_t* done)
{
    const bool ok = h && (buf || n == 0);
    if (done)
        *done = ok ? n : 0;
    if (ok && g_responder) {
        // The reply takes the place of whatever was still unread, and reading starts again from
        // its first byte.
        g_reply = g_responder(static_cast<const uint8_t*>(buf), n);
        g_data = g_reply.data();
        g_size = g_reply.size();
        g_pos = 0;
    }
    return ok;
}

bool GetComInfo(ComHandle h, ComInfo* info)
{
    if (!h || !info)
        return false;
    *info = ComInfo();
    info->path = ComDevicePath(1);
    return true;
}

int ComInQueue(ComHandle h) { return h ? int(g_size - g_pos) : -1; }
int ClampBaud(int baud) { return std::clamp(baud, 110, 256000); }
int ClampDataBits(int bits) { return std::clamp(bits, 4, 8); }
int ClampQueue(int size) { return std::clamp(size, 1000, 1000000); }
bool PurgeCom(ComHandle h) { return h != nullptr; }
bool SetRts(ComHandle h, bool) { return h != nullptr; }
bool SetDtr(ComHandle h, bool) { return h != nullptr; }
bool DrainCom(ComHandle h) { return h != nullptr; }
