#pragma once
// Status poll thread of the service program: reads the status block (nine
// 32-bit words from register 1058) about once a second through the shared
// link and tells the main window whether the read succeeded.
//
// The thread and the GUI share the link (whose operations never interleave),
// the status buffer (guarded here) and the flags UiBusy and PollOff. While
// either flag is set the thread idles in 100 ms steps. Stopping is
// cooperative: requestStop() wakes every wait at once, the thread leaves after
// the exchange it may be in, and the owner joins it (wait()) before it closes
// the port or frees the link.
#include <QThread>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class modbusbox;

namespace svc {

// Raised by a command around its own exchanges; the status thread idles.
extern std::atomic<int> UiBusy;
// Status polling held ("Выход", "ThreadOff").
extern std::atomic<int> PollOff;

// Holds the status polling for the next `ms` milliseconds (the thread idles
// as it does for UiBusy), without blocking the caller: a command that has
// written settings gives the controller that time before the next status read.
void HoldPolling(int ms);
bool PollingHeld();

// Raises UiBusy for its lifetime; every way out restores the value it found,
// so a guard inside another command's guard leaves the flag raised. The
// constructor returns once no status read is running: the thread tests the
// flags and makes its read under one gate, which the constructor passes after
// raising the flag, so no poll runs between a command's exchanges.
class UiBusyGuard {
public:
    UiBusyGuard();
    ~UiBusyGuard() { UiBusy.store(m_previous); }
    UiBusyGuard(const UiBusyGuard&) = delete;
    UiBusyGuard& operator=(const UiBusyGuard&) = delete;

private:
    int m_previous;
};

class TmyThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kStatusMessage = 1124;   // user message base 1024 + 100
    static constexpr int kPollPeriodMs = 1000;
    static constexpr int kIdleStepMs = 100;

    explicit TmyThread(modbusbox* link, QObject* parent = nullptr);
    // Requests the stop and joins the thread.
    ~TmyThread() override;

    // Asks the loop to end; wakes its waits at once. Does not wait.
    void requestStop();
    // requestStop() and wait().
    void stopAndJoin();

    // The nine status words of the last successful read.
    std::array<uint32_t, 9> statusBuffer() const;
    // Times the loop found the polling held and idled instead of polling.
    int heldChecks() const { return m_heldChecks.load(); }

    // Silent read of `count` elements of the status block from `first` into
    // the status buffer (no status texts, no questions).
    bool ReadBlock(int first, int count);

signals:
    // Posted (queued) to the main window: 0 = status read, 1 = read failed.
    void statusMessage(int wparam);

protected:
    void run() override;   // Execute

private:
    // Sleeps up to ms; false when a stop was asked meanwhile.
    bool sleepMs(int ms);

    modbusbox* m_link;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_heldChecks{0};
    std::array<uint32_t, 9> m_status{};
};

} // namespace svc
