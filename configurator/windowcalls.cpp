/*
 * Hands work from other threads to the window's thread through one job queue, drained by a single
 * queued call on this object's thread. Each job carries begun and done flags under the shared
 * mutex: run() waits on m_done until its job is done, or until close() has dropped it unbegun,
 * while post() never waits. Registered waiters (the asked dialogs) are closed by endDialogs() and
 * close(), and close() also empties the queue and wakes every waiting caller.
 */
#include "windowcalls.h"

#include <QMetaObject>
#include <QThread>

namespace conf {

// Held by shared_ptr in both the caller and the queue, so the job outlives whichever side lets go
// first; begun tells close() whether the caller may be released.
struct WindowCalls::Job {
    std::function<void()> work;
    bool begun = false;   // under the calls' mutex
    bool done = false;    // under the calls' mutex
};

WindowCalls::WindowCalls(QObject* parent)
    : QObject(parent)
{
}

WindowCalls::~WindowCalls() { close(); }

// thread() is the thread this object lives on, taken from its parent when it was made there.
bool WindowCalls::onWindowThread() const { return QThread::currentThread() == thread(); }

bool WindowCalls::closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

bool WindowCalls::dialogsEnded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialogsEnded || m_closed;
}

long WindowCalls::waits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits;
}

void WindowCalls::setAnswerHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerHook = std::move(hook);
}

// The hook is copied under the lock and called outside it, so a hook that calls back into these
// calls (waits(), closed()) does not block on the non-recursive mutex.
void WindowCalls::answered()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_answerHook;
    }
    if (hook)
        hook();
}

// Returns false once closed: nothing is queued and run() then returns without waiting. Three posts
// made before drain() starts queue one event only, and that drain takes all three jobs.
bool WindowCalls::enqueue(const std::shared_ptr<Job>& job)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        m_jobs.push_back(job);
        // One hand-over event drains every job queued until it runs.
        if (!m_drainPosted) {
            m_drainPosted = true;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    return true;
}

void WindowCalls::run(const std::function<void()>& work)
{
    // Queuing and waiting here would never end: the loop that drains the queue is this same
    // thread.
    if (onWindowThread()) {
        if (!closed())
            work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = work;
    if (!enqueue(job))
        return;
    // The lock is taken after enqueue(), so drain() may already have finished the job; the wait's
    // predicate sees done first, so no wakeup is missed.
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waits;
    // A job that has begun is waited for to its end, also after close(): it
    // may still write into this caller's frame.
    m_done.wait(lock, [&] { return job->done || (m_closed && !job->begun); });
}

void WindowCalls::post(std::function<void()> work)
{
    if (onWindowThread()) {
        if (!closed())
            work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    enqueue(job);
}

// Work runs without the lock, so it may post or ask again. The empty check and clearing
// m_drainPosted share one lock, so a job queued just after that check posts a fresh drain.
void WindowCalls::drain()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closed || m_jobs.empty()) {
                m_drainPosted = false;
                return;
            }
            job = m_jobs.front();
            m_jobs.pop_front();
            // Marked begun before the lock is released, so close() cannot release the caller of a
            // job already taken.
            job->begun = true;
        }
        job->work();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            job->done = true;
        }
        m_done.notify_all();
    }
}

// After close() a new waiter is closed at once, which releases its caller with the fallback.
void WindowCalls::add(const std::shared_ptr<Waiter>& w)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_closed) {
            m_waiters.insert(w);
            return;
        }
    }
    w->close();
}

void WindowCalls::remove(const std::shared_ptr<Waiter>& w)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(w);
}

// The set is copied, not swapped: waiters stay registered so close() reaches them again, and
// Slot::close() swaps its closer out, so a second close does not run it twice.
void WindowCalls::endDialogs()
{
    std::set<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dialogsEnded = true;
        waiters = m_waiters;
    }
    for (const auto& w : waiters)
        w->close();
}

// Waiters are closed outside the lock: a closer may reject a dialog, whose answer reaches
// answered() and takes the mutex again.
void WindowCalls::close()
{
    std::set<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_dialogsEnded = true;
        // Jobs not begun are dropped; their callers go on at once.
        m_jobs.clear();
        waiters.swap(m_waiters);
    }
    for (const auto& w : waiters)
        w->close();
    m_done.notify_all();
}

} // namespace conf
