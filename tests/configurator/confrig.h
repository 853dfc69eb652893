#pragma once
// Test rig of the configurator frame: a simulated controller on its own
// pseudo-terminal, offered to the program as COM1, and clean program state.
#include "boxcheck.h"
#include "confsim.h"
#include "sessionrig.h"
#include "msgservice.h"
#include "session.h"
#include "transport.h"
#include "treadportform.h"
#include "testwait.h"
#include "windowgate.h"

#include <QByteArray>
#include <QString>
#include <QtTest>

#include <chrono>

using namespace conf;

// QVERIFY cannot be used in a constructor.
#define QVERIFY_RIG(x) do { if (!(x)) { ok = false; qWarning("rig: %s failed", #x); } } while (0)

struct ConfRig {
    confsim::ConfSim sim;
    // Every box is answered with OK (and recorded) unless a test says otherwise.
    ScopedResponder responder {[](const MsgRequest&) { return int(QMessageBox::Ok); }};

    explicit ConfRig(bool openLink = true)
    {
        ResetProgramState();
        QVERIFY_RIG(sim.start());
        qputenv("COM1", QFile::encodeName(sim.devicePath()));
        S().ComPorts = {0, 1};
        S().ComPortIndex = 1;
        if (openLink)
            ok = OpenDeviceLink(S());
    }
    ~ConfRig()
    {
        ClosePort(S());
        sim.stop();
    }
    bool ok = true;

    static void ResetProgramState()
    {
        ClosePort(S());
        S().Reset();
        MessageService::clearHistory();
    }

    // Request line of a read, as the simulator logs it.
    static QByteArray readLine(const char* cmd) { return QByteArray(ReadPrefix) + cmd; }
    static void putRead(const char* cmd) { SetSendBuffer(S(), QByteArray(ReadPrefix) + cmd + '\r'); }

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
        S().ExchangeTiming.firstByteMs = vaxtest::kHangMs;
    }

    static double msBetween(confsim::Clock::time_point a, confsim::Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};

// Time-outs for tests whose controller fails on purpose: an attempt the
// simulator drops ends as soon as it has dropped it (time that must pass is
// not waited out), while an answer has all the time a loaded machine may take
// to come; a broken reply ends soon after its last byte (unless shortGap is
// false), and no pause follows a failure.
inline void QuickFailures(confsim::ConfSim& sim, bool shortGap = true)
{
    sim.setDropHook([](int) { DeclareNoAnswer(); });
    S().ExchangeTiming.firstByteMs = 10000;
    if (shortGap)
        S().ExchangeTiming.gapMs = 300;
    S().ExchangeTiming.failPauseMs = 0;
}

// Texts of the boxes shown since the history was cleared.
inline QStringList shownTexts()
{
    QStringList out;
    for (const auto& r : MessageService::history())
        out << r.text;
    return out;
}
