#pragma once
// Work for the windows from the session's command thread. The windows' own
// objects (every widget of the main window and its forms) are touched on the
// window's thread only: a call from the command thread is handed over to it.
// What is only shown (a log line, a progress step, a field's value) is handed
// over without waiting (post); what needs an answer (a control's text, a box,
// a dialog) is handed over and waited for (run, ask), while the window's
// event loop goes on (the progress window repaints, keys and timers work).
// Both run on the window's thread in the order they were handed over, so a
// read after a post sees what the post did. A call made on the window's
// thread runs at once.
//
//   calls.post([label, text] { label->setText(text); });   // returns at once
//   calls.run([&] { text = edit->text(); });               // waits until done
//   bool ok = calls.ask<bool>([&](WindowCalls::Answer<bool> answer) {
//       dialog->show();                                     // returns at once
//       answer.onClose([dialog] { dialog->reject(); });     // how it is closed
//       ... later, on the window's thread: answer(true);
//   }, false);                                              // waits for the answer
//
// A posted work runs after its caller has gone on: it takes what it needs by
// value, never a reference into the caller's frame.
//
// Closing (the main window goes): calls not yet begun are dropped and their
// callers released at once; a call that has begun (a box inside it waits for
// the operator) keeps its caller until it has returned, and an asked dialog
// is closed first (by the way its asker gave), so that its caller hears the
// answer the closing gives. Nothing more runs after that.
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

    // Hands `work` to the window's thread and returns at once; it runs there
    // after everything handed over before it. Dropped after close().
    void post(std::function<void()> work);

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
        // How the window side closes what waits for this answer (the dialog
        // it showed), when it goes before the answer came: `closer` runs on
        // the window's thread and gives the answer. Without one the caller
        // gets the fallback.
        void onClose(std::function<void()> closer) const
        {
            if (m_slot)
                m_slot->setCloser(std::move(closer));
        }

    private:
        friend class WindowCalls;
        struct Slot;
        std::shared_ptr<Slot> m_slot;
    };

    // Runs `begin` on the window's thread, which starts something (shows a
    // dialog) and keeps the answer to give later; waits for that answer. On
    // the window's thread itself (nothing could answer while it waits),
    // after close() and after endDialogs(): `fallback` at once, `begin` not
    // run.
    template <class T>
    T ask(const std::function<void(Answer<T>)>& begin, T fallback);

    // The window side is about to go: no dialog is shown any more for an
    // ask(). Those open are closed (their callers hear the answer that
    // gives), and every later ask() answers its fallback at once. Boxes
    // (run) still show. Window's thread only.
    void endDialogs();
    bool dialogsEnded() const;

    // Releases every caller and refuses every later call (the window side
    // goes). Window's thread only.
    void close();
    bool closed() const;

    // Called on the window's thread whenever an ask() is answered there (an
    // operator's action on a dialog a command waited for), before its caller
    // goes on.
    void setAnswerHook(std::function<void()> hook);

    // How many times a caller off the window's thread has waited for it
    // (run, ask) since the calls were made.
    long waits() const;

private:
    struct Waiter {
        virtual ~Waiter() = default;
        // The window side goes: close what waits (window's thread), then
        // release the caller if still unanswered.
        virtual void close() = 0;
    };
    struct Job;
    void drain();
    bool enqueue(const std::shared_ptr<Job>& job);
    void add(const std::shared_ptr<Waiter>& w);
    void remove(const std::shared_ptr<Waiter>& w);
    void answered();
    void countWait();
    template <class T>
    friend class Answer;

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::set<std::shared_ptr<Waiter>> m_waiters;
    bool m_drainPosted = false;
    bool m_closed = false;
    bool m_dialogsEnded = false;
    long m_waits = 0;
    std::function<void()> m_answerHook;
};

template <class T>
struct WindowCalls::Answer<T>::Slot : WindowCalls::Waiter {
    WindowCalls* calls = nullptr;
    std::mutex mutex;
    std::condition_variable given;
    std::optional<T> value;
    bool released = false;
    std::function<void()> closer;   // window's thread only
    void give(T v)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (value || released)
                return;
            // The hook has run before the caller can see the answer.
            if (calls && calls->onWindowThread())
                calls->answered();
            value = std::move(v);
        }
        given.notify_all();
    }
    void setCloser(std::function<void()> c) { closer = std::move(c); }
    void close() override
    {
        std::function<void()> c;
        c.swap(closer);
        if (c)
            c();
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
    answer.m_slot->calls = this;
    add(answer.m_slot);
    bool begun = false;
    run([&] {
        // Decided on the window's thread, in order with endDialogs().
        if (dialogsEnded())
            return;
        begun = true;
        begin(answer);
    });
    std::optional<T> got;
    if (begun) {
        std::unique_lock<std::mutex> lock(answer.m_slot->mutex);
        answer.m_slot->given.wait(lock, [&] { return answer.m_slot->value || answer.m_slot->released; });
        got = answer.m_slot->value;
    }
    remove(answer.m_slot);
    return got ? *got : fallback;
}

} // namespace conf
