#pragma once
// Courses of work on the GUI thread that wait without blocking it.
//
// A course is a coroutine (Task) that runs on the GUI thread until it awaits
// something that takes time: an exchange on the link's thread, the
// operator's answer to a question, a pause. Meanwhile the event loop runs on
// and the window stays live; when the awaited thing is there, the course goes
// on from the event loop. Nothing here blocks a thread or runs an event loop
// of its own.
//
// A Task begins when it is awaited, or when its owner starts it; when it ends
// it resumes the course that awaited it (or tells its owner). A course takes
// its parameters by value: it outlives the expression that began it. A course
// names a lambda before it awaits with it: GCC 12 destroys a lambda written
// inside a co_await expression twice.
//
// A Wait is settled once, from any thread, with its value; its course then
// goes on through a queued call on the thread of the Wait's Resumer. A course
// that its owner has given up (destroyed where it waited) is not resumed.
// The Resumer knows whether a course runs at the moment, so that an owner
// gives a course up only where it waits.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace svc {

template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation;   // the course that awaits this one
    std::function<void()> finished;         // a course nothing awaits: its owner's call

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
        {
            TaskPromiseBase& p = h.promise();
            if (p.continuation)
                return p.continuation;
            if (p.finished)
                p.finished();   // must not destroy the course here
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() const noexcept { std::terminate(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    void return_value(T v) { value = std::move(v); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object();
    void return_void() const noexcept {}
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_h(h) {}
    Task(Task&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Task& operator=(Task&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_h = std::exchange(o.m_h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Gives the course up (where it waits, or after its end).
    void reset()
    {
        if (m_h)
            m_h.destroy();
        m_h = {};
    }
    bool valid() const { return bool(m_h); }
    bool done() const { return !m_h || m_h.done(); }

    // A course nothing awaits: runs it (through the resumer, which counts it
    // as running) up to its first wait; `finished` is called once it has
    // ended (the owner destroys it later, not inside that call).
    template <typename R>
    void start(R* resumer, std::function<void()> finished)
    {
        m_h.promise().finished = std::move(finished);
        resumer->resume(m_h);
    }

    // Awaited by another course: begins it, and the other goes on at its end.
    bool await_ready() const noexcept { return !m_h || m_h.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_h.promise().continuation = awaiting;
        return m_h;
    }
    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_h.promise().value);
    }

private:
    Handle m_h;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object()
{
    return Task<T>(Task<T>::Handle::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object()
{
    return Task<void>(Task<void>::Handle::from_promise(*this));
}
} // namespace detail

// Where the courses of an owner go on: the queued calls that resume them are
// made on this object's thread, and it counts the courses that run at the
// moment (a course runs from its resumption until it waits again or ends).
class Resumer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A course runs now (on this thread).
    bool running() const { return m_depth > 0; }
    // Resumes a course here and now, counting it as running meanwhile.
    void resume(std::coroutine_handle<> h)
    {
        ++m_depth;
        h.resume();
        if (--m_depth == 0)
            emit settled();
    }

signals:
    // No course runs any more (after the last one running has waited again
    // or ended).
    void settled();

private:
    int m_depth = 0;
};

// A wait for a value of type T. The starter is called when the course
// suspends, with the function that settles the wait (any thread, once).
template <typename T>
class Wait {
    struct State {
        std::coroutine_handle<> handle;
        std::optional<T> value;
        bool alive = true;   // false once the waiting course is gone
    };

public:
    using Settle = std::function<void(T)>;
    using Starter = std::function<void(Settle)>;

    Wait(Resumer* resumer, Starter start)
        : m_resumer(resumer), m_start(std::move(start)), m_state(std::make_shared<State>())
    {
    }
    Wait(Wait&&) noexcept = default;
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    ~Wait()
    {
        if (m_state)
            m_state->alive = false;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        m_state->handle = h;
        Resumer* resumer = m_resumer;
        std::shared_ptr<State> state = m_state;
        // Called once, from any thread: the course goes on from the
        // resumer's event loop, when it is still there.
        Settle settle = [resumer, state](T value) {
            QMetaObject::invokeMethod(
                resumer,
                [resumer, state, v = std::move(value)]() mutable {
                    if (!state->alive || state->value)
                        return;
                    state->value = std::move(v);
                    resumer->resume(state->handle);
                },
                Qt::QueuedConnection);
        };
        m_start(std::move(settle));
    }
    T await_resume() { return std::move(*m_state->value); }

private:
    Resumer* m_resumer;
    Starter m_start;
    std::shared_ptr<State> m_state;
};

// Runs courses one at a time, in the order they are asked for: a course
// asked for while another runs (or waits) begins after it has ended, from the
// event loop.
class Courses : public QObject {
    Q_OBJECT
public:
    using Course = std::function<Task<>()>;

    explicit Courses(Resumer* resumer, QObject* parent = nullptr) : QObject(parent), m_resumer(resumer)
    {
        connect(m_resumer, &Resumer::settled, this, [this] {
            if (m_clearAsked)
                clear();
        });
    }
    ~Courses() override { m_queue.clear(); }

    // Begins the course now when none runs or waits, else queues it.
    void run(Course course)
    {
        if (m_closed)
            return;
        m_queue.push_back(std::move(course));
        if (!m_current.valid() && m_queue.size() == 1 && !m_resumer->running())
            next();
        else if (!m_current.valid())
            QTimer::singleShot(0, this, &Courses::next);
    }
    // A course runs or waits, or one is queued.
    bool busy() const { return m_current.valid() || !m_queue.empty(); }

    // Gives every course up, the queued ones and the one under way (where it
    // waits: a course that runs at the moment is given up when it next
    // waits or ends); none is begun after this.
    void clear()
    {
        m_closed = true;
        m_queue.clear();
        if (m_resumer->running()) {
            m_clearAsked = true;
            return;
        }
        m_clearAsked = false;
        m_current.reset();
    }

signals:
    // The last course has ended and none is queued.
    void idle();

private:
    void next()
    {
        if (m_current.valid()) {
            if (!m_current.done())
                return;
            m_current.reset();
        }
        if (m_queue.empty() || m_closed) {
            emit idle();
            return;
        }
        Course course = std::move(m_queue.front());
        m_queue.pop_front();
        m_current = course();
        m_current.start(m_resumer, [this] { QTimer::singleShot(0, this, &Courses::next); });
    }

    Resumer* m_resumer;
    std::deque<Course> m_queue;
    Task<> m_current;
    bool m_closed = false;
    bool m_clearAsked = false;
};

// The course of a command that has nothing to wait for: runs `f` and ends.
inline Task<> Now(std::function<void()> f)
{
    f();
    co_return;
}

// A pause of `ms` milliseconds on the resumer's thread (a timer, not a sleep).
inline Wait<bool> Pause(Resumer* resumer, int ms)
{
    return Wait<bool>(resumer, [resumer, ms](Wait<bool>::Settle settle) {
        QTimer::singleShot(ms, resumer, [settle] { settle(true); });
    });
}

} // namespace svc
