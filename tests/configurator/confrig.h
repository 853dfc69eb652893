#pragma once
// Test rig of the configurator frame: a simulated controller on its own
// pseudo-terminal, offered to the test case's session as COM1.
#include "boxcheck.h"
#include "confsim.h"
#include "sessionrig.h"
#include "msgservice.h"
#include "session.h"
#include "transport.h"
#include "treadportform.h"
#include "testwait.h"
#include "windowgate.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace conf;

// QVERIFY cannot be used in a constructor.
#define QVERIFY_RIG(x) do { if (!(x)) { ok = false; qWarning("rig: %s failed", #x); } } while (0)

// A simulated controller for the session of a test case, offered as COM1
// (the session's port list: "None", COM1; COM1 chosen).
struct ConfRig {
    confsim::ConfSim sim;
    // Every box is answered with OK (and recorded) unless a test says otherwise.
    ScopedResponder responder {[](const MsgRequest&) { return int(QMessageBox::Ok); }};
    Session& s;

    explicit ConfRig(Session& session, bool openLink = true)
        : s(session)
    {
        MessageService::clearHistory();
        QVERIFY_RIG(sim.start());
        qputenv("COM1", QFile::encodeName(sim.devicePath()));
        s.link.ComPorts = {0, 1};
        s.link.ComPortIndex = 1;
        if (openLink)
            ok = OpenDeviceLink(s);
    }
    ~ConfRig() { sim.stop(); }
    bool ok = true;

    // Request line of a read, as the simulator logs it.
    static QByteArray readLine(const char* cmd) { return QByteArray(ReadPrefix) + cmd; }
    void putRead(const char* cmd) { SetSendBuffer(s, QByteArray(ReadPrefix) + cmd + '\r'); }

    // Posts an Esc key press to `target` once the controller has got the
    // next request from now on, while the exchange waits for its reply.
    void escapeOnRequest(QWidget& target)
    {
        const int at = sim.requestCount() + 1;
        vaxtest::actWhen(
            &target, [this, at] { return sim.requestCount() >= at; },
            [&target] {
                QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            },
            QStringLiteral("the controller to get request %1").arg(at));
    }
    // A controller that holds its replies longer than the test runs, and an
    // exchange that waits for them as long: only Esc ends the exchange.
    void holdReplies()
    {
        confsim::Faults slow;
        slow.firstByteDelayMs = vaxtest::kHangMs;
        sim.setFaults(slow);
        s.exchange.timing.firstByteMs = vaxtest::kHangMs;
    }

    static double msBetween(confsim::Clock::time_point a, confsim::Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};

// A seam in a command's exchanges: the command stops when its exchange tells
// the `occurrence`-th step that matches (the start of attempt `attempt`, or
// the end of an exchange; reading or writing) and waits there, on its own
// thread, until the test lets it go on; the window's events go on meanwhile.
// So a key press or a closing lands exactly there, every time. Installed over
// the session's gate (after its window is made), and taken off again when it
// goes (before the window goes).
class HoldingGate : public UserGate {
public:
    HoldingGate(Session& s, ExchangeStep step, int attempt, bool writing, int occurrence = 1)
        : m_s(s), m_inner(s.gate), m_step(step), m_attempt(attempt), m_writing(writing), m_left(occurrence)
    {
        m_s.gate = this;
    }
    ~HoldingGate() override
    {
        release();
        if (m_s.gate == this)
            m_s.gate = m_inner;
    }
    BoxAnswer Ask(const BoxRequest& box) override { return m_inner ? m_inner->Ask(box) : BoxAnswer::Ok; }
    QString ChooseFile(FileChoice choice, const QString& proposed) override
    {
        return m_inner ? m_inner->ChooseFile(choice, proposed) : QString();
    }
    void Progress(ExchangeStep step, int attempt, bool writing) override
    {
        if (m_inner)
            m_inner->Progress(step, attempt, writing);
        if (step != m_step || (step == ExchangeStep::Attempt && attempt != m_attempt) || writing != m_writing)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_left <= 0 || --m_left > 0)
            return;
        m_held = true;
        m_go.wait(lock, [this] { return m_released; });
    }
    // The command waits at the seam.
    bool held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_go.notify_all();
    }

private:
    Session& m_s;
    UserGate* m_inner;
    const ExchangeStep m_step;
    const int m_attempt;
    const bool m_writing;
    mutable std::mutex m_mutex;
    std::condition_variable m_go;
    int m_left;
    bool m_held = false;
    bool m_released = false;
};

// Time-outs for tests whose controller fails on purpose: an attempt the
// simulator drops ends as soon as it has dropped it (time that must pass is
// not waited out), while an answer has all the time a loaded machine may take
// to come; a broken reply ends soon after its last byte (unless shortGap is
// false), and no pause follows a failure.
inline void QuickFailures(confsim::ConfSim& sim, Session& s, bool shortGap = true)
{
    sim.setDropHook([&s](int) { DeclareNoAnswer(s); });
    s.exchange.timing.firstByteMs = 10000;
    if (shortGap)
        s.exchange.timing.gapMs = 300;
    s.exchange.timing.failPauseMs = 0;
}

// Runs a menu command of `window` (on its command thread) and waits until it
// has ended, while the window's events go on; false when it did not start
// (the window was busy) or never ended.
inline bool RunMenuCommand(TReadPortForm& window, QAction* item)
{
    if (!item->isEnabled())
        return false;
    item->trigger();
    return WaitLive([&] { return !window.isBusy(); }, QStringLiteral("the end of the command ") + item->text());
}

// Texts of the boxes shown since the history was cleared.
inline QStringList shownTexts()
{
    QStringList out;
    for (const auto& r : MessageService::history())
        out << r.text;
    return out;
}
