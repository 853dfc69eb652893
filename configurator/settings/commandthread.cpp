/*
 * Runs commands one at a time on a single worker thread. start hands a command over under the
 * mutex and wakes the worker, which runs it outside the lock, clears the busy flag and emits
 * finished. The destructor sets the stop flag, wakes the worker and joins it.
 */
#include "commandthread.h"

namespace conf {

CommandThread::CommandThread(QObject* parent)
    : QObject(parent)
{
    m_thread = std::thread([this] { run(); });
}

CommandThread::~CommandThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CommandThread::start(std::function<void()> command)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy || m_stop || !command)
            return false;
        // Busy is set here rather than in the worker, so a second start right after this one is
        // refused before the worker has woken.
        m_busy = true;
        m_command = std::move(command);
    }
    m_wake.notify_all();
    return true;
}

bool CommandThread::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

bool CommandThread::isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

void CommandThread::run()
{
    for (;;) {
        std::function<void()> command;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers spurious wake-ups and a notify that came before the wait began.
            m_wake.wait(lock, [this] { return m_stop || m_command; });
            // A command that was started runs even when a stop follows: it
            // ends soon, as its owner has seen to.
            if (!m_command)
                return;
            command = std::move(m_command);
            m_command = nullptr;
        }
        command();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared before finished is emitted, so a receiver may start the next command at
            // once.
            m_busy = false;
        }
        emit finished();
    }
}

} // namespace conf
