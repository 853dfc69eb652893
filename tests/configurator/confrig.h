#pragma once
// Test rig of the configurator frame: a simulated controller on its own
// pseudo-terminal, offered to the program as COM1, and clean program state.
#include "confsim.h"
#include "sessionrig.h"
#include "msgservice.h"
#include "session.h"
#include "transport.h"
#include "treadportform.h"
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
        S().link.ComPorts = {0, 1};
        S().link.ComPortIndex = 1;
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
        Session& s = S();
        s.exchange.request.clear();
        ClearReply(s);
        s.exchange.timing = ExchangeTimeouts {};
        ResetExchangePacing(s);
        s.exchange.EscPressed = false;
        s.exchange.UserCancelled = false;
        s.exchange.LastTry = true;
        s.link.ComPorts.clear();
        s.link.ComPortIndex = 0;
        s.link.BaudRate = 0;
        s.link.MaxInputNumber = 15;
        s.link.ForgetController();
        s.program.DelayReq = 0;
        s.program.TypeMes = 0;
        s.program.DoCheck = 1;
        s.write.WriteInProgress = false;
        s.write.WriteAllMode = true;
        s.values.SettingsFromFile = false;
        MessageService::clearHistory();
    }

    // Request line of a read, as the simulator logs it.
    static QByteArray readLine(const char* cmd) { return QByteArray(ReadPrefix) + cmd; }
    static void putRead(const char* cmd) { SetSendBuffer(S(), QByteArray(ReadPrefix) + cmd + '\r'); }

    // Posts an Esc key press to `target` after `ms`, while an exchange waits.
    static void escapeLater(QWidget& target, int ms = 150)
    {
        QTimer::singleShot(ms, &target, [&target] {
            QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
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
    sim.setDropHook([](int) { DeclareNoAnswer(S()); });
    S().exchange.timing.firstByteMs = 10000;
    if (shortGap)
        S().exchange.timing.gapMs = 300;
    S().exchange.timing.failPauseMs = 0;
}

// Texts of the boxes shown since the history was cleared.
inline QStringList shownTexts()
{
    QStringList out;
    for (const auto& r : MessageService::history())
        out << r.text;
    return out;
}
