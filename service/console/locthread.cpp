#include "locthread.h"

#include "modbusbox.h"
#include "regblocks.h"

namespace svc {

// The status buffer holds the status block's nine 32-bit words.
static_assert(RegBlockTable[BlockStatus].count == 9 && RegBlockTable[BlockStatus].size == 4);

TmyThread::TmyThread(modbusbox* link, QObject* parent) : QThread(parent), m_link(link)
{
    setObjectName("StatusThread");
}

TmyThread::~TmyThread()
{
    stopAndJoin();
}

bool TmyThread::queue(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop.load())
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_all();
    return true;
}

void TmyThread::startPolling()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_polling = true;
        ++m_generation;
        m_nextPoll = Clock::now();
    }
    m_cv.notify_all();
}

void TmyThread::stopPolling(bool cutShort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_polling = false;
    ++m_generation;
    if (cutShort && m_reading && m_link) {
        m_cutting = true;
        m_link->abortFlag.store(true);
    }
}

bool TmyThread::polling() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_polling;
}

quint64 TmyThread::pollGeneration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void TmyThread::setPollOff(bool off)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pollOff = off;
}

bool TmyThread::pollOff() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pollOff;
}

void TmyThread::hold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_holds;
}

void TmyThread::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_holds > 0)
        --m_holds;
}

void TmyThread::holdFor(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_heldUntil = Clock::now() + std::chrono::milliseconds(ms);
}

bool TmyThread::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return heldLocked(Clock::now());
}

int TmyThread::holds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holds;
}

bool TmyThread::heldLocked(Clock::time_point now) const
{
    return m_holds > 0 || m_pollOff || now < m_heldUntil;
}

std::array<uint32_t, 9> TmyThread::statusBuffer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void TmyThread::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
        m_jobs.clear();
        if (m_link)
            m_link->abortFlag.store(true);
    }
    m_cv.notify_all();
}

void TmyThread::stopAndJoin()
{
    requestStop();
    if (QThread::currentThread() == this) {
        // This thread cannot wait for itself: the job that asked goes on with
        // the abort raised, and run() lowers it as it ends.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lowerAbortAtEnd = true;
        return;
    }
    wait();
    lowerAbort();
}

void TmyThread::lowerAbort()
{
    // No exchange of this thread runs any more: the link is its owner's
    // again, without the abort that stopped the thread, so that whatever
    // uses it next (a new status thread of a console that starts again on
    // it) is not aborted at its first exchange.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_link)
        m_link->abortFlag.store(false);
}

bool TmyThread::ReadBlock(int first, int count)
{
    // Every read starts at an even element.
    if (first & 1) {
        --first;
        ++count;
    }
    if (first < 0 || count <= 0 || first + count > RegBlockTable[BlockStatus].count || !m_link)
        return false;
    ModbusResult r;
    const uint16_t start = Registers.startRegister(BlockStatus, first);
    const uint16_t regs = Registers.registerCount(BlockStatus, count);
    if (!m_link->ReadRegisters(start, regs, r, modbusbox::Copy::Values) || int(r.regs.size()) < regs)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_status[size_t(first + i)] = uint32_t(r.regs[size_t(2 * i)]) | uint32_t(r.regs[size_t(2 * i + 1)]) << 16;
    return true;
}

void TmyThread::run()
{
    // Jobs first, in their order; then the status read when it is due and
    // free; else wait for whichever comes first. Every wait ends at once on a
    // stop or a new job.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop.load()) {
        if (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;   // what the job holds goes on this thread
            lock.lock();
            continue;
        }
        if (!m_polling) {
            m_cv.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now < m_nextPoll) {
            m_cv.wait_until(lock, m_nextPoll);
            continue;
        }
        if (heldLocked(now)) {
            m_heldChecks.fetch_add(1);
            m_cv.wait_for(lock, std::chrono::milliseconds(kIdleStepMs));
            // A job that came meanwhile runs; the next look is a step later.
            m_nextPoll = std::max(m_nextPoll, now + std::chrono::milliseconds(kIdleStepMs));
            continue;
        }
        const quint64 generation = m_generation;
        m_reading = true;
        lock.unlock();
        const bool ok = ReadBlock(0, 9);
        lock.lock();
        m_reading = false;
        if (m_cutting) {
            m_cutting = false;
            if (!m_stop.load() && m_link)
                m_link->abortFlag.store(false);
        }
        if (m_stop.load())
            break;
        m_nextPoll = Clock::now() + std::chrono::milliseconds(kPollPeriodMs);
        if (m_polling && generation == m_generation) {
            lock.unlock();
            emit statusMessage(ok ? 0 : 1, generation);
            lock.lock();
        }
    }
    // Stopped and joined from a job of its own: nothing of this thread uses
    // the link after this.
    const bool lower = m_lowerAbortAtEnd;
    lock.unlock();
    if (lower)
        lowerAbort();
}

// ---------------------------------------------------------------------------

PollHold::PollHold(TmyThread* thread) : m_thread(thread)
{
    if (m_thread)
        m_thread->hold();
}

PollHold::PollHold(PollHold&& o) noexcept : m_thread(o.m_thread)
{
    o.m_thread = nullptr;
}

PollHold& PollHold::operator=(PollHold&& o) noexcept
{
    if (this != &o) {
        reset();
        m_thread = o.m_thread;
        o.m_thread = nullptr;
    }
    return *this;
}

void PollHold::reset()
{
    if (m_thread)
        m_thread->release();
    m_thread = nullptr;
}

} // namespace svc
