#pragma once
// The thread a session's commands run on, off the window's thread: one
// command at a time, from its start to its end (its exchanges, and the
// boxes, dialogs and forms it waits for). The window starts a command and
// hears when it has ended; while one runs, the window stays live and refuses
// to start another.
//
// Stopping: the owner first makes the command under way end soon (the
// session's Esc and closing flags end its exchanges, and the window side
// answers what the command still waits for), then destroys the thread, which
// waits for that end.
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace conf {

class CommandThread : public QObject {
    Q_OBJECT
public:
    explicit CommandThread(QObject* parent = nullptr);
    ~CommandThread() override;
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Starts `command` on the thread; false (nothing started) while another
    // one runs.
    bool start(std::function<void()> command);
    // A command has been started and has not ended.
    bool busy() const;
    // Whether the caller runs on this thread (inside a command).
    bool isCurrent() const;

signals:
    // A command has ended (emitted on the command thread; a receiver on the
    // window's thread gets it queued).
    void finished();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_command;   // waiting to be run
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace conf
