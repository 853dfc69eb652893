#include "locthread.h"

#include "modbusbox.h"

#include <chrono>

namespace svc {

std::atomic<int> UiBusy{0};
std::atomic<int> PollOff{0};

namespace {
constexpr uint16_t kStatusFirstRegister = 1058;   // block 13
constexpr int kStatusElementSize = 4;

// Held by the status thread from its flag test to the end of its read.
std::mutex g_pollGate;
// Steady-clock milliseconds until which polling is held.
std::atomic<int64_t> g_holdUntilMs{0};

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void HoldPolling(int ms)
{
    g_holdUntilMs.store(steadyMs() + ms);
}

bool PollingHeld()
{
    return steadyMs() < g_holdUntilMs.load();
}

UiBusyGuard::UiBusyGuard() : m_previous(UiBusy.exchange(1))
{
    std::lock_guard<std::mutex> waitForRunningPoll(g_pollGate);
}

TmyThread::TmyThread(modbusbox* link, QObject* parent) : QThread(parent), m_link(link)
{
    setObjectName("StatusThread");
}

TmyThread::~TmyThread()
{
    stopAndJoin();
}

void TmyThread::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_cv.notify_all();
}

void TmyThread::stopAndJoin()
{
    requestStop();
    if (QThread::currentThread() != this)
        wait();
}

std::array<uint32_t, 9> TmyThread::statusBuffer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

bool TmyThread::sleepMs(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool TmyThread::ReadBlock(int first, int count)
{
    // Every read starts at an even element.
    if (first & 1) {
        --first;
        ++count;
    }
    if (first < 0 || count <= 0 || first + count > 9 || !m_link)
        return false;
    ModbusResult r;
    const uint16_t start = uint16_t(kStatusFirstRegister + kStatusElementSize * first / 2);
    const uint16_t regs = uint16_t(kStatusElementSize * count / 2);
    if (!m_link->ReadRegisters(start, regs, r, modbusbox::Copy::Values) || int(r.regs.size()) < regs)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_status[size_t(first + i)] = uint32_t(r.regs[size_t(2 * i)]) | uint32_t(r.regs[size_t(2 * i + 1)]) << 16;
    return true;
}

void TmyThread::run()
{
    // Poll, report, sleep a second; while a command or the poll switch holds
    // the polling, wait in short steps. Every wait ends at once on a stop.
    while (!m_stop.load()) {
        bool ok;
        {
            std::unique_lock<std::mutex> gate(g_pollGate);
            if (UiBusy.load() || PollOff.load() || PollingHeld()) {
                gate.unlock();
                m_heldChecks.fetch_add(1);
                if (!sleepMs(kIdleStepMs))
                    return;
                continue;
            }
            ok = ReadBlock(0, 9);
        }
        if (m_stop.load())
            break;
        emit statusMessage(ok ? 0 : 1);
        if (!sleepMs(kPollPeriodMs))
            break;
    }
}

} // namespace svc
