#pragma once
// Work for the windows from the session's command thread. The windows' own
// objects (every widget of the main window and its forms) are touched on the
// window's thread only: a call from the command thread is handed over to it
// and the caller waits until it has run, while the window's event loop goes
// on (the progress window repaints, keys and timers work). A call made on
// the window's thread runs at once.
//
//   calls.run([&] { label->setText(text); });          // waits until done
//   bool ok = calls.ask<bool>([&](WindowCalls::Answer<bool> answer) {
//       dialog->show();                                 // returns at once
//       ... later, on the window's thread: answer(true);
//   }, false);                                          // waits for the answer
//
// Closing (the main window goes): every waiting caller is released at once
// (ask() gives its fallback), calls not yet run are dropped, and nothing more
// runs; the window side can be destroyed while the command ends.
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace conf {

class WindowCalls : public QObject {
public:
    explicit WindowCalls(QObject* parent = nullptr);
    ~WindowCalls() override;

    // Whether the caller runs on the window's thread.
    bool onWindowThread() const;

    // Runs `work` on the window's thread and returns once it has run (or at
    // once, without running it, after close()).
    void run(const std::function<void()>& work);

    // The answer to an ask(): given once, later, on any thread; a second
    // answer, or one after close(), is ignored.
    template <class T>
    class Answer {
    public:
        void operator()(T value) const
        {
            if (m_slot)
                m_slot->give(std::move(value));
        }
        explicit operator bool() const { return bool(m_slot); }

    private:
        friend class WindowCalls;
        struct Slot;
        std::shared_ptr<Slot> m_slot;
    };

    // Runs `begin` on the window's thread, which starts something (shows a
    // dialog) and keeps the answer to give later; waits for that answer. On
    // the window's thread itself (nothing could answer while it waits) and
    // after close(): `fallback` at once, `begin` not run.
    template <class T>
    T ask(const std::function<void(Answer<T>)>& begin, T fallback);

    // Releases every caller and refuses every later call (the window side
    // goes). Window's thread only.
    void close();
    bool closed() const;

private:
    struct Waiter {
        virtual ~Waiter() = default;
        virtual void release() = 0;
    };
    struct Job;
    void drain();
    void add(const std::shared_ptr<Waiter>& w);
    void remove(const std::shared_ptr<Waiter>& w);

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::set<std::shared_ptr<Waiter>> m_waiters;
    bool m_closed = false;
};

template <class T>
struct WindowCalls::Answer<T>::Slot : WindowCalls::Waiter {
    std::mutex mutex;
    std::condition_variable given;
    std::optional<T> value;
    bool released = false;
    void give(T v)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (value || released)
                return;
            value = std::move(v);
        }
        given.notify_all();
    }
    void release() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        given.notify_all();
    }
};

template <class T>
T WindowCalls::ask(const std::function<void(Answer<T>)>& begin, T fallback)
{
    if (onWindowThread() || closed())
        return fallback;
    Answer<T> answer;
    answer.m_slot = std::make_shared<typename Answer<T>::Slot>();
    add(answer.m_slot);
    run([&] { begin(answer); });
    std::optional<T> got;
    {
        std::unique_lock<std::mutex> lock(answer.m_slot->mutex);
        answer.m_slot->given.wait(lock, [&] { return answer.m_slot->value || answer.m_slot->released; });
        got = answer.m_slot->value;
    }
    remove(answer.m_slot);
    return got ? *got : fallback;
}

} // namespace conf
