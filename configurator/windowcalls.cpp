#include "windowcalls.h"

#include <QMetaObject>
#include <QThread>

namespace conf {

struct WindowCalls::Job {
    std::function<void()> work;
    bool done = false;   // under the calls' mutex
};

WindowCalls::WindowCalls(QObject* parent)
    : QObject(parent)
{
}

WindowCalls::~WindowCalls() { close(); }

bool WindowCalls::onWindowThread() const { return QThread::currentThread() == thread(); }

bool WindowCalls::closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void WindowCalls::run(const std::function<void()>& work)
{
    if (onWindowThread()) {
        if (!closed())
            work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = work;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_jobs.push_back(job);
    }
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return job->done || m_closed; });
}

void WindowCalls::drain()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closed || m_jobs.empty())
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        job->work();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            job->done = true;
        }
        m_done.notify_all();
    }
}

void WindowCalls::add(const std::shared_ptr<Waiter>& w)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        w->release();
        return;
    }
    m_waiters.insert(w);
}

void WindowCalls::remove(const std::shared_ptr<Waiter>& w)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(w);
}

void WindowCalls::close()
{
    std::set<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_jobs.clear();
        waiters.swap(m_waiters);
    }
    for (const auto& w : waiters)
        w->release();
    m_done.notify_all();
}

} // namespace conf
