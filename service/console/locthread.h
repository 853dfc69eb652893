#pragma once
// The status thread of the service console, owner of the link: every
// exchange with the controller runs on it, one at a time.
//
// It runs the jobs queued to it, in the order they were queued, and, between
// them, while the status poll is on, reads the status block (nine 32-bit
// words from register 1058) about once a second and tells the console whether
// the read succeeded. A job never runs inside another job or inside a status
// read, nor a status read inside a job: there is no other way to the link.
//
// Poll pacing: a status read, the message, then a second's pause; when the
// second has passed and the poll is held (a command holds it, the poll switch
// "ThreadOff"/"Выход" is on, or a command has held it for a while after its
// writes), the thread looks again every 100 ms and reads at the first look
// that finds it free. Jobs run at once, whatever the poll's state.
//
// Stopping is cooperative: requestStop() raises the link's abort flag (an
// exchange under way ends at its next look at it), drops the jobs not yet
// begun and wakes every wait; the owner joins the thread (stopAndJoin(),
// which lowers the abort flag again once the thread has ended) before it
// closes the port, frees the link or gives it to another thread. A job that
// calls stopAndJoin() goes on with the abort raised; the thread lowers it as
// it ends.
#include <QPointer>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class modbusbox;

namespace svc {

class TmyThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kPollPeriodMs = 1000;
    static constexpr int kIdleStepMs = 100;

    using Job = std::function<void()>;

    // The link is used on this thread only, from start() until the thread
    // has been joined.
    explicit TmyThread(modbusbox* link, QObject* parent = nullptr);
    // Stops and joins the thread.
    ~TmyThread() override;

    // ---- jobs (any thread) ------------------------------------------------------
    // Queues a job; false (the job dropped) once a stop has been asked.
    bool queue(Job job);
    // True on this thread (inside a job).
    bool onThisThread() const { return QThread::currentThread() == this; }

    // ---- the status poll (any thread) -----------------------------------------
    // Polling on: the first read at once, then once a second. Every start
    // begins a new generation of messages.
    void startPolling();
    // Polling off: no status read begins after this; cutShort also cuts a
    // read under way (through the link's abort flag, cleared again when the
    // read has ended), so that the next job does not wait out its time-outs.
    void stopPolling(bool cutShort = false);
    bool polling() const;
    quint64 pollGeneration() const;
    // The poll switch ("ThreadOff", "Выход").
    void setPollOff(bool off);
    bool pollOff() const;
    // Holds of the commands (counted) and a hold for a while from now (a
    // command that has written settings gives the controller that time).
    void hold();
    void release();
    void holdFor(int ms);
    bool held() const;
    // The holds of the commands at the moment.
    int holds() const;
    // Times the thread found the poll held when a read was due, and idled.
    int heldChecks() const { return m_heldChecks.load(); }
    // The nine status words of the last successful read.
    std::array<uint32_t, 9> statusBuffer() const;

    // ---- stop -----------------------------------------------------------------
    // Asks the thread to end; does not wait.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }
    // requestStop() and wait(); then the link's abort flag is lowered again.
    // Called on this thread (in a job), which cannot wait for itself, it
    // returns at once, and the flag is lowered as the thread ends.
    void stopAndJoin();

    // Silent read of `count` elements of the status block (block 13 of the
    // register table) from `first` into the status buffer (no status texts,
    // no questions); this thread only.
    bool ReadBlock(int first, int count);

signals:
    // Queued to the console: 0 = status read, 1 = read failed; the
    // generation of the polling that made the read.
    void statusMessage(int wparam, quint64 generation);

protected:
    void run() override;   // Execute

private:
    using Clock = std::chrono::steady_clock;
    bool heldLocked(Clock::time_point now) const;
    void lowerAbort();

    modbusbox* m_link;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_heldChecks{0};
    std::deque<Job> m_jobs;
    bool m_polling = false;
    bool m_pollOff = false;
    bool m_cutting = false;          // the read under way is being cut short
    bool m_reading = false;          // a status read is under way
    bool m_lowerAbortAtEnd = false;  // stopAndJoin() was called on this thread
    int m_holds = 0;
    quint64 m_generation = 0;
    Clock::time_point m_nextPoll{};
    Clock::time_point m_heldUntil{};
    std::array<uint32_t, 9> m_status{};
};

// A command's hold of the status poll, for its lifetime. Releases nothing once
// the thread is gone.
class PollHold {
public:
    PollHold() = default;
    explicit PollHold(TmyThread* thread);
    ~PollHold() { reset(); }
    PollHold(PollHold&& o) noexcept;
    PollHold& operator=(PollHold&& o) noexcept;
    PollHold(const PollHold&) = delete;
    PollHold& operator=(const PollHold&) = delete;
    void reset();
    bool holds() const { return bool(m_thread); }

private:
    QPointer<TmyThread> m_thread;
};

} // namespace svc
