// The post's state machine, in tables:
//  - what the operator sees (rows written from the operator's side: what may
//    be pressed, what the log says, what goes to the controller), and the
//    stages a path of events leads to, on the whole post (its controller on a
//    line whose worker answers by hand, on clocks that move only when told,
//    its tables in a temporary folder; no serial line);
//  - the controls a state enables;
//  - what the post's data take from an event;
//  - every part's every stage with every kind of event, in the other parts'
//    stages that the transition reads.
#include "ldtables.h"
#include "ldwalks.h"
#include "postcontroller.h"

#include "cp1251.h"
#include "postmachine.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// Every command and "done" the post sends, as text: "3", "4 after 300 ms",
// "8 start", "9 start looked for", "done", "link values", "finish".
QString commandText(uint8_t command, const ld::CommandData& d)
{
    QString t = QString::number(command);
    if (command == ld::CmdWriteTag || command == ld::CmdReadTag)
        t += d.tagPurpose == ld::TagPurpose::SessionStart ? QStringLiteral(" start")
             : d.tagPurpose == ld::TagPurpose::SessionEnd ? QStringLiteral(" end")
                                                          : QStringLiteral(" correction");
    if (d.delayMs > 0)
        t += QStringLiteral(" after %1 ms").arg(d.delayMs);
    if (d.closeOpenRun)
        t += QStringLiteral(" closing the run");
    if (d.mayBeMissing)
        t += QStringLiteral(" looked for");
    if (d.rateTimes1000)
        t += QStringLiteral(" %1").arg(double(*d.rateTimes1000));
    return t;
}

class FakeWorker : public ld::PostWorker {
public:
    explicit FakeWorker(QStringList* sent) : m_sent(sent) {}
    quint64 queueCommand(uint8_t command, const ld::CommandData& data) override
    {
        *m_sent << commandText(command, data);
        return PostWorker::queueCommand(command, data);
    }
    quint64 queueFollowUp(quint64 seq, uint8_t command, const ld::CommandData& data) override
    {
        *m_sent << commandText(command, data);
        return PostWorker::queueFollowUp(seq, command, data);
    }
    void clearPending(quint64 seq) override
    {
        *m_sent << QStringLiteral("done");
        PostWorker::clearPending(seq);
    }
    const ld::WorkerReport& report() const override { return m_report; }
    void reportHandled() override { m_waiting = false; }
    void requestStop() override { m_stopped = true; }
    void requestFinish() override { *m_sent << QStringLiteral("finish"); }
    bool stopRequested() const override { return m_stopped; }
    void setLinkParams(const ld::LinkParams&) override { *m_sent << QStringLiteral("link values"); }
    bool running() const override { return !m_stopped; }

    ld::CommandMailbox::Request request() const { return m_mailbox.current(); }
    ld::WorkerReport m_report;
    bool m_waiting = false;

private:
    QStringList* m_sent;
    bool m_stopped = false;
};

class FakeLine : public ld::PostLine {
public:
    explicit FakeLine(QStringList* sent) : m_sent(sent) {}
    bool open(uint32_t, uint32_t, const ld::LinkParams&) override { return portOpens; }
    ld::PostWorker* startWorker(int, DataImage*, const QString&, QObject*,
                                std::function<void(ld::PostWorker*, int)> onReport,
                                std::function<void(ld::PostWorker*)> onEnded) override
    {
        m_workers.push_back(std::make_unique<FakeWorker>(m_sent));
        current = m_workers.back().get();
        m_onReport = std::move(onReport);
        m_onEnded = std::move(onEnded);
        current->queueCommand(ld::CmdIdent, {});
        return current;
    }
    void stop(ld::PostWorker* w) override
    {
        if (w)
            w->requestStop();
    }
    void release(ld::PostWorker* w) override
    {
        if (w == current)
            current = nullptr;
    }
    void discard(ld::PostWorker* w) override { release(w); }

    // The worker's step ends: its report goes to the post.
    void report(int result) { m_onReport(current, result); }
    // The worker has ended (asked to finish).
    void ended()
    {
        if (current)
            m_onEnded(current);
    }

    bool portOpens = true;
    FakeWorker* current = nullptr;

private:
    QStringList* m_sent;
    std::vector<std::unique_ptr<FakeWorker>> m_workers;
    std::function<void(ld::PostWorker*, int)> m_onReport;
    std::function<void(ld::PostWorker*)> m_onEnded;
};

// The controller's clock on the day of the table (s), and the workstation's.
constexpr quint32 kT0 = 1736935200;

// The controls by the names the operator sees them under.
const std::pair<ld::PostControl, const char*> kControls[] = {
    {ld::PostControl::Rec, "Начать сессию"}, {ld::PostControl::Stop, "Завершить сессию"},
    {ld::PostControl::Plate, "Госномер"},    {ld::PostControl::Rate, "Степень"},
    {ld::PostControl::WriteRate, "Записать"}, {ld::PostControl::Report, "ОТЧЕТЫ"},
};

struct Rig {
    QTemporaryDir dir;
    QStringList sent;
    FakeLine* line = nullptr;
    qint64 steady = 100000;
    std::unique_ptr<ld::PostController> ctl;
    QString trouble;             // what went wrong on the path
    QString typedPlate, typedMass;   // the operator's fields
    // What the post shows: its log, its blinking warnings, the controls on.
    QStringList logged, warnings;
    std::set<ld::PostControl> on;

    Rig()
    {
        auto l = std::make_unique<FakeLine>(&sent);
        line = l.get();
        ld::PostClock clock{[this] { return steady; },
                            [] { return QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::LocalTime); }};
        ctl = std::make_unique<ld::PostController>(1, std::move(l), std::move(clock));
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
        QObject::connect(ctl.get(), &ld::PostController::logged, [this](const QString& t) { logged << t; });
        QObject::connect(ctl.get(), &ld::PostController::plateWarning, [this](const QString& t) { warnings << t; });
        QObject::connect(ctl.get(), &ld::PostController::controlEnabled, [this](ld::PostControl c, bool yes) {
            if (yes)
                on.insert(c);
            else
                on.erase(c);
        });
    }
    ~Rig()
    {
        ctl.reset();
        ld::closeThreadDb(dbFile());
    }
    QString dbFile() const { return ld::databaseFile(dir.path()); }
    quint32 controllerSeconds() const { return kT0 + quint32(steady / 1000); }
    QStringList controlsOn() const
    {
        QStringList t;
        for (const auto& [c, name] : kControls)
            if (on.count(c))
                t << QString::fromUtf8(name);
        return t;
    }

    // The worker answers what is pending (command `expected`; 99: nothing, a
    // status poll) with `result`, its report filled by `fill`.
    // pollUnderWay: a status poll the worker began before the command
    // pending now was queued.
    void answer(uint8_t expected, int result, const std::function<void(ld::WorkerReport&)>& fill = {},
                bool pollUnderWay = false)
    {
        FakeWorker* w = line->current;
        if (!w) {
            trouble += QStringLiteral("no worker to answer %1; ").arg(expected);
            return;
        }
        ld::CommandMailbox::Request req = w->request();
        if (pollUnderWay)
            req = ld::CommandMailbox::Request();
        const uint8_t command = req.pending ? req.command : uint8_t(ld::CmdStatus);
        if (command != expected)
            trouble += QStringLiteral("%1 pending, not %2; ").arg(command).arg(expected);
        ld::WorkerReport& r = w->m_report;
        r = ld::WorkerReport();
        r.command = command;
        r.result = result;
        r.seq = req.pending ? req.seq : 0;
        r.tagPurpose = req.data.tagPurpose;
        r.lateRead = req.data.lateRead;
        if (fill)
            fill(r);
        w->m_waiting = true;
        line->report(result);
        if (w->m_waiting)
            trouble += QStringLiteral("the report of %1 was not taken; ").arg(command);
    }
};

using Step = std::function<void(Rig&)>;
using Path = std::vector<Step>;

Path operator+(Path a, const Path& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the events -------------------------------------------------------------------

ld::PostSettings settings(int port = 1)
{
    ld::PostSettings s = ld::PostSettings::defaults(1);
    s.port = uint32_t(port);
    return s;
}

const Step start = [](Rig& r) {
    ld::PostController::Environment env;
    env.dbFile = r.dbFile();
    env.iniDir = r.dir.filePath(QStringLiteral("INI"));
    r.ctl->start(env);
};
const Step refusedSettings = [](Rig& r) {
    ld::PostSettings s = settings();
    s.refused.insert(QStringLiteral("Port"), QStringLiteral("COM0"));
    r.ctl->setSettings(s);
};
const Step passingSettings = [](Rig& r) { r.ctl->setSettings(settings()); };
int g_nextPort = 2;
// The link dialog stores another port (each time a new one).
const Step newPort = [](Rig& r) { r.ctl->setSettings(settings(++g_nextPort)); };
const Step newTimeouts = [](Rig& r) {
    ld::PostSettings s = r.ctl->settings();
    s.byteTimeout = 300;
    r.ctl->setSettings(s);
};
const Step tick = [](Rig& r) { r.ctl->handle(ld::postevent::ConnectTick{}); };
const Step tickNoPort = [](Rig& r) {
    r.line->portOpens = false;
    r.ctl->handle(ld::postevent::ConnectTick{});
    r.line->portOpens = true;
};
const Step shutdown = [](Rig& r) { r.ctl->shutdown(); };
const Step later = [](Rig& r) { r.steady += 1000; };
// The worker that was asked to finish has ended.
const Step ended = [](Rig& r) { r.line->ended(); };

// The worker's reports.
const Step identified = [](Rig& r) { r.answer(ld::CmdIdent, ld::ResDone); };
const Step identFails = [](Rig& r) { r.answer(ld::CmdIdent, ld::ResFailed); };
const Step rateRead = [](Rig& r) {
    r.answer(ld::CmdReadRate, ld::ResDone, [](ld::WorkerReport& w) { PutF32LE(w.firstValue.data(), 25.0f); });
};
// A status poll: external readiness, the controller idle (not odorizing), the
// semi-automatic mode.
Step poll(bool ready, bool idle, bool semi = false)
{
    return [=](Rig& r) {
        r.answer(ld::CmdStatus, ld::ResDone, [&](ld::WorkerReport& w) {
            const uint32_t w8 = (ready ? 1u << 22 : 0) | (idle ? 1u << 4 : 0) | (semi ? 1u << 5 : 0);
            PutU32LE(w.firstValue.data() + 4 * 6, r.controllerSeconds());
            PutU32LE(w.firstValue.data() + 4 * 8, w8);
            w.clockReadAtMs = r.steady;
        });
    };
}
const Step idlePoll = poll(false, true);
// The same poll, begun before the command pending now was queued.
Step pollUnderWay(bool ready, bool idle)
{
    return [=](Rig& r) {
        r.answer(
            ld::CmdStatus, ld::ResDone,
            [&](ld::WorkerReport& w) {
                PutU32LE(w.firstValue.data() + 4 * 6, r.controllerSeconds());
                PutU32LE(w.firstValue.data() + 4 * 8, (ready ? 1u << 22 : 0) | (idle ? 1u << 4 : 0));
                w.clockReadAtMs = r.steady;
            },
            true);
    };
}
const Step pollFails = [](Rig& r) { r.answer(ld::CmdStatus, ld::ResFailed); };
Step done(uint8_t command)
{
    return [=](Rig& r) { r.answer(command, ld::ResDone); };
}
// The tag entry read back (9): the newest entry, booked now, is the one
// looked for (or not).
Step readBackOf(bool found)
{
    return [=](Rig& r) {
        r.answer(ld::CmdReadTag, ld::ResDone, [&](ld::WorkerReport& w) {
            w.tagSeconds = r.controllerSeconds();
            w.tagTime = ld::shownDateTime(w.tagSeconds);
            w.clockReadAtMs = r.steady;
            w.plateFound = found;
            w.entryFound = found;
        });
    };
}
const Step readBack = readBackOf(true);
const Step readBackMissing = readBackOf(false);
// The newest entry has the bytes looked for, but was booked two hours ago:
// an older entry (the same plate started before).
const Step readBackOlder = [](Rig& r) {
    r.answer(ld::CmdReadTag, ld::ResDone, [&](ld::WorkerReport& w) {
        w.tagSeconds = r.controllerSeconds() - 7200;
        w.tagTime = ld::shownDateTime(w.tagSeconds);
        w.clockReadAtMs = r.steady;
        w.plateFound = true;
        w.entryFound = true;
    });
};
// The run read (4): the run found with its amounts; or no end yet; or the
// archive not available.
const Step runRead = [](Rig& r) {
    r.answer(ld::CmdReadRun, ld::ResDone, [&](ld::WorkerReport& w) {
        w.runStartFound = true;
        w.runStart = ld::shownDateTime(r.controllerSeconds() - 20);
        w.runEnd = ld::shownDateTime(r.controllerSeconds() - 1);
        w.amountsKnown = true;
        w.runMass = 12.5f;
        w.runVolume = 4.0f;
    });
};
const Step runNotEnded = [](Rig& r) {
    r.answer(ld::CmdReadRun, ld::ResFailed, [](ld::WorkerReport& w) { w.runNotEnded = true; });
};
const Step runUnavailable = [](Rig& r) { r.answer(ld::CmdReadRun, ld::ResUnavailable); };
const Step commandFails = [](Rig& r) {
    FakeWorker* w = r.line->current;
    const ld::CommandMailbox::Request req = w ? w->request() : ld::CommandMailbox::Request();
    r.answer(req.command, ld::ResFailed);
};

// The operator.
Step plate(const QString& text)
{
    return [=](Rig& r) {
        r.typedPlate = text;
        r.ctl->setPlateText(text);
    };
}
Step mass(const QString& text)
{
    return [=](Rig& r) {
        r.typedMass = text;
        r.ctl->setMassText(text);
    };
}
Step writeRate(const QString& text)
{
    return [=](Rig& r) { r.ctl->writeRate(text); };
}
const Step startSession = [](Rig& r) { r.ctl->startSession(r.typedPlate); };
const Step endSession = [](Rig& r) { r.ctl->endSession(r.typedMass); };
const Step correct = [](Rig& r) {
    if (!r.ctl->correctSession(0, QStringLiteral("В777ВВ77"), QStringLiteral("3.5")))
        r.trouble += QStringLiteral("the correction was refused; ");
};

// ---- the paths ----------------------------------------------------------------------

// Connected, the rate read, the controller idle without readiness.
const Path kWorking = {start, tick, identified, rateRead, idlePoll};
const Path kStarting = kWorking + Path{plate(QStringLiteral("А123ВС77")), startSession};
const Path kOpen = kStarting + Path{done(ld::CmdWriteTag), readBack, idlePoll};
const Path kStartAsked = kOpen + Path{poll(true, true)};
const Path kOdorizing = kStartAsked + Path{done(ld::CmdStart), poll(true, false)};
const Path kStopping = kOdorizing + Path{poll(false, true)};
const Path kReading = kOdorizing + Path{poll(true, true)};
const Path kAwaitingEnd = kReading + Path{runNotEnded};
const Path kClosing = kOpen + Path{endSession};
const Path kReporting = kClosing + Path{done(ld::CmdWriteTag), readBack};
const Path kSemiReporting = kWorking + Path{poll(false, true, true), plate(QStringLiteral("А123ВС77")), startSession,
                                            done(ld::CmdWriteTag), readBack, poll(false, true, true), endSession,
                                            done(ld::CmdWriteTag), readBack};
const Path kRefused = {refusedSettings, start};
// A correction of the ended session, its entry under way.
const Path kCorrectionWriting = kReporting + Path{done(ld::CmdReadDiag), correct, idlePoll};
// A vehicle's whole stay: readiness asks for the plate; the session runs one
// run and ends when readiness has dropped; its report completes.
const Path kVehicleServed = kWorking + Path{poll(true, true), plate(QStringLiteral("А123ВС77")), startSession,
                                            done(ld::CmdWriteTag), readBack, poll(true, true), done(ld::CmdStart),
                                            poll(true, false), poll(true, true), runRead, poll(false, true), endSession,
                                            done(ld::CmdWriteTag), readBack, done(ld::CmdReadDiag)};
// The session ended while its run's end is awaited: the archive is read
// again a second apart (one more read each).
const Path kEndingAwaitsEnd = kOdorizing + Path{endSession, done(ld::CmdStop), runNotEnded};
const Path kReadAgain = {later, idlePoll, runNotEnded};
// The port changed in the link dialog; the old worker ends; the post
// connects on the new port, and the new worker identifies the controller
// (its rate read comes next).
const Path kMoved = {newPort, ended, tick, identified};
// The session ended while the line was down during its run's start: the
// start (3) failed, "Завершить сессию" gave the stop (6), which failed too.
const Path kEndedOnDeadLine = kStartAsked + Path{commandFails, endSession, commandFails};

// ---- the stages a path leads to ------------------------------------------------------

struct Transition {
    const char* name;
    Path path;                   // from the post's start to the stage
    const char* from;
    Step event;
    const char* to;
    QStringList sent;            // commands sent while the event is handled
};

const char* const W = "link Working, session Free, run Idle";

std::vector<Transition> transitions()
{
    return {
        // ---- link
        {"the start connects", {}, "link Off, session Free, run Idle", start,
         "link Connecting, session Free, run Idle", {}},
        {"refused settings hold the post", {refusedSettings}, "link Off, session Free, run Idle", start,
         "link Refused, session Free, run Idle", {}},
        {"settings that pass release it", kRefused, "link Refused, session Free, run Idle", passingSettings,
         "link Connecting, session Free, run Idle", {}},
        {"the port opens: a worker identifies", {start}, "link Connecting, session Free, run Idle", tick,
         "link Lost, session Free, run Idle", {"0"}},
        {"the port does not open: tried again", {start}, "link Connecting, session Free, run Idle", tickNoPort,
         "link Connecting, session Free, run Idle", {}},
        {"identified: the rate is read", {start, tick}, "link Lost, session Free, run Idle", identified, W, {"1"}},
        {"identification fails: repeated", {start, tick}, "link Lost, session Free, run Idle", identFails,
         "link Lost, session Free, run Idle", {}},
        {"a poll fails", kWorking, W, pollFails, "link Lost, session Free, run Idle", {}},
        {"the next poll goes through", kWorking + Path{pollFails}, "link Lost, session Free, run Idle", idlePoll, W, {}},
        {"new time-outs go to the worker", kWorking, W, newTimeouts, W, {"link values"}},
        {"shut down", kOdorizing, "link Working, session Open, run Odorizing", shutdown,
         "link Off, session Open, run Odorizing", {}},

        // ---- a new port
        {"a new port while the worker only reads: it goes at once", kWorking, W, newPort,
         "link Connecting, session Free, run Idle", {}},
        {"and while it looks for a controller", {start, tick, identFails}, "link Lost, session Free, run Idle", newPort,
         "link Connecting, session Free, run Idle", {}},
        {"a new port while the worker holds a write: it finishes that exchange", kStarting,
         "link Working, session Starting, run Idle", newPort, "link Finishing, session Starting, run Idle", {"finish"}},
        {"its polls are not followed", kStarting + Path{newPort}, "link Finishing, session Starting, run Idle",
         pollUnderWay(true, false), "link Finishing, session Starting, run Idle", {}},
        {"it has ended: the post connects on the new port", kStarting + Path{newPort},
         "link Finishing, session Starting, run Idle", ended, "link Connecting, session Starting, run Idle", {}},
        {"the last report of a start entry is taken, and nothing more given", kStarting + Path{newPort},
         "link Finishing, session Starting, run Idle", done(ld::CmdWriteTag),
         "link Finishing, session Starting, run Idle", {}},
        {"nor after an end entry", kClosing + Path{newPort}, "link Finishing, session Closing, run Idle",
         done(ld::CmdWriteTag), "link Finishing, session Closing, run Idle", {}},
        {"nor after an entry not written", kStarting + Path{newPort}, "link Finishing, session Starting, run Idle",
         commandFails, "link Finishing, session Starting, run Idle", {}},
        {"a start entry given to the old worker is looked for after the rate read", kStarting + kMoved,
         "link Working, session Starting, run Idle", rateRead, "link Working, session Starting, run Idle",
         {"done", "9 start looked for"}},
        {"not there: it is written", kStarting + kMoved + Path{rateRead}, "link Working, session Starting, run Idle",
         readBackMissing, "link Working, session Starting, run Idle", {"8 start"}},
        {"there: the session opens on it", kStarting + kMoved + Path{rateRead},
         "link Working, session Starting, run Idle", readBack, "link Working, session Open, run Idle", {"done"}},
        {"its read-back, when the old worker wrote it", kStarting + Path{newPort, done(ld::CmdWriteTag), ended, tick, identified},
         "link Working, session Starting, run Idle", rateRead, "link Working, session Starting, run Idle",
         {"done", "9 start"}},
        {"an end entry given to the old worker is looked for", kClosing + kMoved,
         "link Working, session Closing, run Idle", rateRead, "link Working, session Closing, run Idle",
         {"done", "9 end looked for"}},
        {"not there: written, the report chain waits", kClosing + kMoved + Path{rateRead},
         "link Working, session Closing, run Idle", readBackMissing, "link Working, session Closing, run Idle",
         {"8 end"}},
        {"the diagnostics cut by a reconnection are read again", kReporting + kMoved,
         "link Working, session Free, run Idle, report Diagnostics", rateRead,
         "link Working, session Free, run Idle, report Diagnostics", {"done", "7"}},
        {"a stop given to the old worker is given again", kStopping + kMoved,
         "link Working, session Open, run Stopping", rateRead, "link Working, session Open, run Stopping",
         {"done", "6"}},
        {"a run's read given to the old worker is given again", kReading + kMoved,
         "link Working, session Open, run Reading", rateRead, "link Working, session Open, run Reading",
         {"done", "4"}},
        {"a session ended on a dead line ends on the new port: its stop", kEndedOnDeadLine + kMoved,
         "link Working, session Ending, run Stopping", rateRead, "link Working, session Ending, run Stopping",
         {"done", "6"}},
        {"then its run's read", kEndedOnDeadLine + kMoved + Path{rateRead},
         "link Working, session Ending, run Stopping", done(ld::CmdStop), "link Working, session Ending, run Reading",
         {"4 after 300 ms"}},
        {"which closes the session", kEndedOnDeadLine + kMoved + Path{rateRead, done(ld::CmdStop)},
         "link Working, session Ending, run Reading", runRead, "link Working, session Closing, run Stopped",
         {"8 end"}},
        {"a rate write given to the old worker is given again", kWorking + Path{writeRate(QStringLiteral("18.5"))} + kMoved,
         "link Working, session Free, run Idle, rate Writing", rateRead, "link Working, session Free, run Idle, rate Writing",
         {"done", "5 18500"}},
        {"an open run is taken up", kOdorizing + kMoved, "link Working, session Open, run Odorizing", rateRead,
         "link Working, session Open, run Odorizing", {"done"}},
        {"a start never confirmed is forgotten", kStartAsked + Path{newPort, ended, tick},
         "link Lost, session Open, run StartAsked", identified, "link Working, session Open, run Idle", {"1"}},
        {"a start during a reconnection is refused", kWorking + Path{newPort, ended, plate(QStringLiteral("А123ВС77"))},
         "link Connecting, session Free, run Idle", startSession, "link Connecting, session Free, run Idle", {}},
        {"and while the new worker identifies", kWorking + Path{newPort, ended, tick, plate(QStringLiteral("А123ВС77"))},
         "link Lost, session Free, run Idle", startSession, "link Lost, session Free, run Idle", {}},

        // ---- session
        {"a plate starts a session", kWorking + Path{plate(QStringLiteral("А123ВС77"))}, W, startSession,
         "link Working, session Starting, run Idle", {"8 start"}},
        {"a short plate starts nothing", kWorking + Path{plate(QStringLiteral("А123"))}, W, startSession, W, {}},
        {"the start entry is read back", kStarting, "link Working, session Starting, run Idle",
         done(ld::CmdWriteTag), "link Working, session Starting, run Idle", {"9 start"}},
        {"read back, the session is open", kStarting + Path{done(ld::CmdWriteTag)},
         "link Working, session Starting, run Idle", readBack, "link Working, session Open, run Idle", {"done"}},
        {"a start given up: its entry still under way", kStarting, "link Working, session Starting, run Idle",
         endSession, "link Working, session Starting, run Idle", {}},
        {"written: the entry opens the session all the same", kStarting + Path{endSession, done(ld::CmdWriteTag)},
         "link Working, session Starting, run Idle", readBack, "link Working, session Open, run Idle", {"done"}},
        {"also when the newest entry read back is not its own", kStarting + Path{endSession, done(ld::CmdWriteTag)},
         "link Working, session Starting, run Idle", readBackMissing, "link Working, session Open, run Idle", {"done"}},
        {"its write failed and the entry is not there: nothing opens", kStarting + Path{endSession, commandFails},
         "link Lost, session Starting, run Idle", readBackMissing, "link Working, session Free, run Idle", {"done"}},
        {"a start entry whose reply is late or lost is looked for", kStarting,
         "link Working, session Starting, run Idle", commandFails, "link Lost, session Starting, run Idle",
         {"9 start looked for"}},
        {"there: the session opens on it", kStarting + Path{commandFails}, "link Lost, session Starting, run Idle",
         readBack, "link Working, session Open, run Idle", {"done"}},
        {"not there: written again", kStarting + Path{commandFails}, "link Lost, session Starting, run Idle",
         readBackMissing, "link Working, session Starting, run Idle", {"8 start"}},
        {"an end entry whose reply is late or lost is looked for", kClosing, "link Working, session Closing, run Idle",
         commandFails, "link Lost, session Closing, run Idle", {"9 end looked for"}},
        {"there: the report chain follows", kClosing + Path{commandFails}, "link Lost, session Closing, run Idle",
         readBack, "link Working, session Free, run Idle, report Diagnostics", {"7"}},
        {"an idle session ends at once", kOpen, "link Working, session Open, run Idle", endSession,
         "link Working, session Closing, run Idle", {"8 end"}},
        {"the end entry is read back", kClosing, "link Working, session Closing, run Idle", done(ld::CmdWriteTag),
         "link Working, session Closing, run Idle", {"9 end"}},
        {"read back: the diagnostics", kClosing + Path{done(ld::CmdWriteTag)},
         "link Working, session Closing, run Idle", readBack, "link Working, session Free, run Idle, report Diagnostics",
         {"7"}},
        {"the diagnostics complete the report", kReporting, "link Working, session Free, run Idle, report Diagnostics",
         done(ld::CmdReadDiag), W, {"done"}},
        {"semi-automatic: the flow follows", kSemiReporting,
         "link Working, session Free, run Idle, report Diagnostics", done(ld::CmdReadDiag),
         "link Working, session Free, run Idle, report Flow", {"2"}},
        {"the flow completes the report", kSemiReporting + Path{done(ld::CmdReadDiag)},
         "link Working, session Free, run Idle, report Flow", done(ld::CmdReadFlow), W, {"done"}},
        {"the controller's mode changes: the session ends", kOpen, "link Working, session Open, run Idle",
         poll(false, true, true), "link Working, session Closing, run Idle", {"8 end"}},

        // ---- run
        {"readiness: the run is asked for", kOpen, "link Working, session Open, run Idle", poll(true, true),
         "link Working, session Open, run StartAsked", {"3"}},
        {"the start confirmed", kStartAsked, "link Working, session Open, run StartAsked", done(ld::CmdStart),
         "link Working, session Open, run StartAsked", {"done"}},
        {"odorizing", kStartAsked + Path{done(ld::CmdStart)}, "link Working, session Open, run StartAsked",
         poll(true, false), "link Working, session Open, run Odorizing", {}},
        {"the run ends with readiness: read", kOdorizing, "link Working, session Open, run Odorizing",
         poll(true, true), "link Working, session Open, run Reading", {"4"}},
        {"readiness dropped first: stopped", kOdorizing, "link Working, session Open, run Odorizing",
         poll(false, true), "link Working, session Open, run Stopping", {"6"}},
        {"stopped: read a moment later", kStopping, "link Working, session Open, run Stopping", done(ld::CmdStop),
         "link Working, session Open, run Reading", {"4 after 300 ms"}},
        {"read: idle", kReading, "link Working, session Open, run Reading", runRead,
         "link Working, session Open, run Idle", {"done"}},
        {"read after a stop: its flow still due", kStopping + Path{done(ld::CmdStop)},
         "link Working, session Open, run Reading", runRead, "link Working, session Open, run Stopped", {"done"}},
        {"no end yet: awaited", kReading, "link Working, session Open, run Reading", runNotEnded,
         "link Working, session Open, run AwaitingEnd", {"done"}},
        {"awaited: no read within a second", kAwaitingEnd, "link Working, session Open, run AwaitingEnd",
         poll(true, true), "link Working, session Open, run AwaitingEnd", {}},
        {"awaited: read again after a second", kAwaitingEnd + Path{later},
         "link Working, session Open, run AwaitingEnd", poll(true, true), "link Working, session Open, run Reading",
         {"4"}},
        {"the archive not available: the run closed", kReading, "link Working, session Open, run Reading",
         runUnavailable, "link Working, session Open, run Idle", {"done"}},
        {"the session ends during a run: stopped", kOdorizing, "link Working, session Open, run Odorizing",
         endSession, "link Working, session Ending, run Stopping", {"6"}},
        {"the run read closes the ending session", kOdorizing + Path{endSession, done(ld::CmdStop)},
         "link Working, session Ending, run Reading", runRead, "link Working, session Closing, run Stopped",
         {"8 end"}},
        {"the session ends while the end is awaited", kAwaitingEnd, "link Working, session Open, run AwaitingEnd",
         endSession, "link Working, session Ending, run Reading", {"4 closing the run"}},
        {"a command that fails stays pending", kStartAsked, "link Working, session Open, run StartAsked",
         commandFails, "link Lost, session Open, run StartAsked", {}},
        {"the stop takes the place of a start not done", kStartAsked + Path{commandFails},
         "link Lost, session Open, run StartAsked", endSession, "link Lost, session Ending, run Stopping", {"6"}},
        {"a run the program did not start", kWorking, W, poll(true, false), "link Working, session Free, run Unstarted",
         {}},
        {"which ends", kWorking + Path{poll(true, false)}, "link Working, session Free, run Unstarted",
         poll(true, true), W, {}},
        {"odorizing without readiness is no run", kWorking, W, poll(false, false), W, {}},

        // ---- what waits for the command under way
        {"a start while the diagnostics read fails waits for it",
         kReporting + Path{commandFails, plate(QStringLiteral("В456ОР77"))},
         "link Lost, session Free, run Idle, report Diagnostics", startSession,
         "link Lost, session Starting, run Idle, report Diagnostics", {}},
        {"the diagnostics read, the start entry follows",
         kReporting + Path{commandFails, plate(QStringLiteral("В456ОР77")), startSession},
         "link Lost, session Starting, run Idle, report Diagnostics", done(ld::CmdReadDiag),
         "link Working, session Starting, run Idle", {"done", "8 start"}},
        {"a rate written while the start entry is looked for waits for it", kStarting + Path{commandFails},
         "link Lost, session Starting, run Idle", writeRate(QStringLiteral("26")),
         "link Lost, session Starting, run Idle, rate Writing", {}},
        {"a second rate while the first is written waits for it", kWorking + Path{writeRate(QStringLiteral("20"))},
         "link Working, session Free, run Idle, rate Writing", writeRate(QStringLiteral("30")),
         "link Working, session Free, run Idle, rate Writing", {}},
        {"the first written: read back", kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30"))},
         "link Working, session Free, run Idle, rate Writing", done(ld::CmdWriteRate),
         "link Working, session Free, run Idle, rate Writing", {"1"}},
        {"then the second follows", kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30")), done(ld::CmdWriteRate)},
         "link Working, session Free, run Idle, rate Writing", rateRead,
         "link Working, session Free, run Idle, rate Writing", {"done", "5 30000"}},
        {"the second written: read back", kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30")), done(ld::CmdWriteRate), rateRead},
         "link Working, session Free, run Idle, rate Writing", done(ld::CmdWriteRate), W, {"1"}},
        {"the first reported by a worker that ends: the second is asked of the new one",
         kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30")), newPort, done(ld::CmdWriteRate)} + Path{ended, tick, identified},
         "link Working, session Free, run Idle, rate Writing", rateRead, "link Working, session Free, run Idle, rate Writing",
         {"done", "5 30000"}},
        {"neither reported: the last is asked of the new one",
         kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30"))} + kMoved,
         "link Working, session Free, run Idle, rate Writing", rateRead, "link Working, session Free, run Idle, rate Writing",
         {"done", "5 30000"}},

        // ---- correction
        {"a correction waits for a poll", kReporting + Path{done(ld::CmdReadDiag)}, W, correct,
         "link Working, session Free, run Idle, correction Waiting", {}},
        {"the poll writes it", kReporting + Path{done(ld::CmdReadDiag), correct},
         "link Working, session Free, run Idle, correction Waiting", idlePoll,
         "link Working, session Free, run Idle, correction Writing", {"8 correction"}},
        {"read back, it is done",
         kReporting + Path{done(ld::CmdReadDiag), correct, idlePoll, done(ld::CmdWriteTag)},
         "link Working, session Free, run Idle, correction Writing", readBack, W, {"done"}},
        {"a correction given to the old worker is looked for",
         kReporting + Path{done(ld::CmdReadDiag), correct, idlePoll} + kMoved,
         "link Working, session Free, run Idle, correction Writing", rateRead,
         "link Working, session Free, run Idle, correction Writing", {"done", "9 correction looked for"}},
        {"not a poll of a worker that ends",
         kReporting + Path{done(ld::CmdReadDiag), correct, writeRate(QStringLiteral("18.5")), newPort},
         "link Finishing, session Free, run Idle, correction Waiting, rate Writing", pollUnderWay(false, true),
         "link Finishing, session Free, run Idle, correction Waiting, rate Writing", {}},
        {"a correction whose reply is late or lost is looked for", kCorrectionWriting,
         "link Working, session Free, run Idle, correction Writing", commandFails,
         "link Lost, session Free, run Idle, correction Writing", {"9 correction looked for"}},
        {"there: it is done", kCorrectionWriting + Path{commandFails},
         "link Lost, session Free, run Idle, correction Writing", readBack, W, {"done"}},
        {"not there: written again", kCorrectionWriting + Path{commandFails},
         "link Lost, session Free, run Idle, correction Writing", readBackMissing,
         "link Working, session Free, run Idle, correction Writing", {"8 correction"}},
    };
}

// ---- what the operator sees ------------------------------------------------------------
//
// Written from the operator's side: after a path of events, one more, and
// then what may be pressed, what the log says (the lines the event added,
// in order), the blinking warnings, and what goes to the controller.

const QStringList kIdle {"Начать сессию", "Госномер", "Степень", "Записать", "ОТЧЕТЫ"};
const QStringList kNone {};

struct Seen {
    const char* name;
    Path path;
    Step event;
    QStringList controls;        // on after the event
    QStringList logged;          // the log lines the event added
    QStringList sent;            // to the controller
    QStringList warnings = {};   // blinking warnings shown
};

std::vector<Seen> seen()
{
    const QString prompt = QStringLiteral("Введите госномер и нажмите Начать сессию");
    return {
        {"the post connects: nothing to press until the controller is known", {start}, tick, kNone,
         {"Идентификация контроллера"}, {"0"}},
        {"identified: the idle post's controls, the rate read", {start, tick}, identified, kIdle,
         {"Идентификация контроллера произведена", "Зав.№:   ", "Версия ПО: ", "Чтение степени одоризации"}, {"1"}},
        {"no link: the controls stay as they were, the failure told once", kWorking + Path{pollFails}, pollFails,
         kIdle, {}, {}},
        {"readiness without a session: the plate is asked for", kWorking, poll(true, true), kIdle,
         {"Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"}, {}, {prompt}},
        {"a plate of four characters starts nothing", kWorking + Path{plate(QStringLiteral("А123"))}, startSession,
         kIdle, {}, {}, {"Введите госномер (не менее 5 символов)"}},
        {"a plate of five: the start entry goes out", kWorking + Path{plate(QStringLiteral("А123В"))}, startSession,
         {"Завершить сессию", "ОТЧЕТЫ"}, {}, {"8 start"}},
        {"a start before the controller's clock was ever read waits for it",
         {start, tick, identified, plate(QStringLiteral("А123ВС77")), startSession}, rateRead,
         {"Завершить сессию", "ОТЧЕТЫ"}, {"Степень одоризации прочитана"}, {"done"}},
        {"the first poll reads it: the entry goes out",
         {start, tick, identified, plate(QStringLiteral("А123ВС77")), startSession, rateRead}, idlePoll,
         {"Завершить сессию", "ОТЧЕТЫ"}, {}, {"8 start"}},
        {"its write failed, the newest entry an older start of the plate: written again",
         {start, tick, identified, plate(QStringLiteral("А123ВС77")), startSession, rateRead, idlePoll, commandFails},
         readBackOlder, {"Завершить сессию", "ОТЧЕТЫ"}, {}, {"8 start"}},
        {"written: read back", kStarting, done(ld::CmdWriteTag), {"Завершить сессию", "ОТЧЕТЫ"},
         {"Госномер записан в архив"}, {"9 start"}},
        {"read back: the session runs", kStarting + Path{done(ld::CmdWriteTag)}, readBack,
         {"Завершить сессию", "ОТЧЕТЫ"}, {"Госномер прочитан из архива", "Запуск сессии"}, {"done"}},
        {"with readiness the run is asked for", kOpen, poll(true, true), {"Завершить сессию", "ОТЧЕТЫ"},
         {"Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "Запуск одоризации"}, {"3"}},
        {"odorizing: the reports wait", kStartAsked + Path{done(ld::CmdStart)}, poll(true, false),
         {"Завершить сессию"}, {"Одорирование начато"}, {}},
        {"the run ends with readiness: its data read at once", kOdorizing, poll(true, true), {"Завершить сессию"},
         {"Одорирование завершено", "Чтение архива сессий контроллера"}, {"4"}},
        {"its data read: the reports may be made", kReading, runRead, {"Завершить сессию", "ОТЧЕТЫ"},
         {"Данные из контроллера прочитаны"}, {"done"}},
        {"readiness dropped during the run: stopped", kOdorizing, poll(false, true), {"Завершить сессию"},
         {"Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "Одорирование завершено"}, {"6"}},
        {"stopped: the data a moment later", kStopping, done(ld::CmdStop), {"Завершить сессию"},
         {"Одоризация остановлена", "Чтение архива сессий контроллера"}, {"4 after 300 ms"}},
        {"odorizing without readiness: no session may start", kWorking, poll(false, false),
         {"Госномер", "Степень", "Записать", "ОТЧЕТЫ"}, {"Несанкционированное одорирование"}, {}},
        {"told once", kWorking + Path{poll(false, false)}, poll(false, false),
         {"Госномер", "Степень", "Записать", "ОТЧЕТЫ"}, {}, {}},
        {"the controller idle again: a session may start", kWorking + Path{poll(false, false)}, idlePoll, kIdle, {},
         {}},
        {"an idle session ended: its end entry, the plate free", kOpen + Path{mass(QStringLiteral("12.5"))}, endSession,
         {"Госномер", "ОТЧЕТЫ"}, {"Сеcсия завершена", "Масса СУГ введена"}, {"8 end"}},
        {"ended without a mass", kOpen, endSession, {"Госномер", "ОТЧЕТЫ"},
         {"Сеcсия завершена", "Масса СУГ не введена"}, {"8 end"}},
        {"the end entry read back: the diagnostics", kClosing + Path{done(ld::CmdWriteTag)}, readBack,
         {"Начать сессию", "Госномер", "ОТЧЕТЫ"}, {"Формирование отчета", "Чтение диагностики"}, {"7"}},
        {"the report complete: the rate may be written again", kReporting, done(ld::CmdReadDiag), kIdle,
         {"Диагностика прочитана", "Формирование отчета завершено"}, {"done"}},
        {"ended during a run: stopped and read first, nothing to press", kOdorizing, endSession, kNone, {}, {"6"}},
        {"the run's data close the session", kOdorizing + Path{endSession, done(ld::CmdStop)}, runRead,
         {"Госномер", "ОТЧЕТЫ"},
         {"Данные из контроллера прочитаны", "Сессия завершена", "Масса СУГ не введена"}, {"8 end"}},
        {"the controller's mode changed under the session: it ends", kOpen, poll(false, true, true),
         {"Госномер", "ОТЧЕТЫ"}, {"Сеcсия завершена", "Масса СУГ не введена"}, {"8 end"}},
        {"a start that fails: told once, repeated", kStartAsked, commandFails, {"Завершить сессию", "ОТЧЕТЫ"},
         {"Не удалось начать одоризацию"}, {}},
        {"a start entry's reply late or lost: told, the entry looked for, not written again", kStarting, commandFails,
         {"Завершить сессию", "ОТЧЕТЫ"}, {"Не удалось записать данные в архив тегов"}, {"9 start looked for"}},
        {"found there: told written, the session runs", kStarting + Path{commandFails}, readBack,
         {"Завершить сессию", "ОТЧЕТЫ"}, {"Госномер записан в архив", "Госномер прочитан из архива", "Запуск сессии"},
         {"done"}},
        {"the newest entry an older start of the plate: the start is written", kStarting + Path{commandFails},
         readBackOlder, {"Завершить сессию", "ОТЧЕТЫ"}, {}, {"8 start"}},
        {"and opens the session when read back", kStarting + Path{commandFails, readBackOlder, done(ld::CmdWriteTag)},
         readBack, {"Завершить сессию", "ОТЧЕТЫ"}, {"Госномер прочитан из архива", "Запуск сессии"}, {"done"}},
        {"an end entry's reply late or lost: looked for", kClosing, commandFails, {"Госномер", "ОТЧЕТЫ"},
         {"Не удалось записать данные в архив тегов"}, {"9 end looked for"}},
        {"found there: told written, the report follows", kClosing + Path{commandFails}, readBack,
         {"Начать сессию", "Госномер", "ОТЧЕТЫ"},
         {"Данные записаны в архив тегов", "Формирование отчета", "Чтение диагностики"}, {"7"}},
        {"a correction's reply late or lost: looked for", kCorrectionWriting, commandFails, kIdle,
         {"Не удалось записать данные в архив тегов"}, {"9 correction looked for"}},
        {"found there: told written", kCorrectionWriting + Path{commandFails}, readBack, kIdle,
         {"Данные записаны в архив тегов"}, {"done"}},
        {"the next entry that fails is told again", kClosing + Path{commandFails, readBack, done(ld::CmdReadDiag),
                                                                 plate(QStringLiteral("В456ОР77")), startSession},
         commandFails, {"Завершить сессию", "ОТЧЕТЫ"}, {"Не удалось записать данные в архив тегов"},
         {"9 start looked for"}},
        {"a start given up while its entry is under way: nothing to press until it is settled", kStarting, endSession,
         {"ОТЧЕТЫ"}, {"Сеcсия завершена"}, {}},
        {"its entry written: the session opens all the same", kStarting + Path{endSession, done(ld::CmdWriteTag)},
         readBackMissing, {"Завершить сессию", "ОТЧЕТЫ"}, {"Запуск сессии"}, {"done"}},
        {"a mass the end entry cannot hold whole is booked as the entry has it",
         kReading + Path{runRead, mass(QStringLiteral("1234.567891234"))}, endSession, {"Госномер", "ОТЧЕТЫ"},
         {"Сеcсия завершена", "Масса СУГ введена",
          "Масса СУГ записана как 1234.56789123: запись архива тегов вмещает 22 знака"},
         {"8 end"}},
        {"a mass the end entry could hold only cut is refused: nothing written, the session open",
         kOpen + Path{mass(QStringLiteral("123456789012345"))}, endSession, {"Завершить сессию", "ОТЧЕТЫ"},
         {"Масса СУГ '123456789012345' не помещается в запись архива тегов контроллера (не более 14 знаков)"}, {}},
        {"a change of the controller's mode ends the session all the same, the mass left out of its entry",
         kOpen + Path{mass(QStringLiteral("123456789012345"))}, poll(false, true, true), {"Госномер", "ОТЧЕТЫ"},
         {"Сеcсия завершена", "Масса СУГ введена",
          "Масса СУГ '123456789012345' не помещается в запись архива тегов контроллера (не более 14 знаков) и в нее "
          "не записана"},
         {"8 end"}},
        {"a rate that is not a number is not written", kWorking, writeRate(QStringLiteral("abc")), kIdle,
         {"Ошибка ввода степени одоризации"}, {}},
        {"a rate written, read back", kWorking + Path{writeRate(QStringLiteral("18.5"))}, done(ld::CmdWriteRate),
         kIdle, {"Степень одоризации записана"}, {"1"}},
        {"a second rate pressed meanwhile: written after the read-back", kWorking + Path{writeRate(QStringLiteral("20")), writeRate(QStringLiteral("30")), done(ld::CmdWriteRate)},
         rateRead, kIdle, {"Степень одоризации прочитана"}, {"done", "5 30000"}},
        {"the next vehicle: readiness told again, the plate asked for again", kVehicleServed, poll(true, true), kIdle,
         {"Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"}, {}, {prompt}},
        {"its run begins: told again", kVehicleServed + Path{plate(QStringLiteral("В456ОР77")), startSession,
                                                           done(ld::CmdWriteTag), readBack, poll(true, true),
                                                           done(ld::CmdStart)},
         poll(true, false), {"Завершить сессию"}, {"Одорирование начато"}, {}},
        {"the session ended while its run's end is awaited: read again a second later",
         kEndingAwaitsEnd + Path{later}, idlePoll, kNone, {"Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"}, {"4"}},
        {"the fourth read again is one more read",
         kEndingAwaitsEnd + kReadAgain + kReadAgain + kReadAgain + Path{later}, idlePoll, kNone, {}, {"4"}},
        {"the fifth closes the run with what the archive holds",
         kEndingAwaitsEnd + kReadAgain + kReadAgain + kReadAgain + kReadAgain + Path{later}, idlePoll, kNone, {},
         {"4 closing the run"}},
        {"a new port: nothing to press while the post connects anew", kOpen, newPort, kNone, {}, {}},
        {"nor while a worker holding a write finishes it", kStarting, newPort, kNone, {}, {"finish"}},
        {"and while the new worker identifies", kOpen + Path{newPort, ended}, tick, kNone,
         {"Идентификация контроллера"}, {"0"}},
        {"a session ended on a dead line: the new port's worker stops the run", kEndedOnDeadLine + kMoved, rateRead,
         kNone, {"Степень одоризации прочитана"}, {"done", "6"}},
        {"and the session ends with its end entry", kEndedOnDeadLine + kMoved + Path{rateRead, done(ld::CmdStop)},
         runRead, {"Госномер", "ОТЧЕТЫ"}, {"Данные из контроллера прочитаны", "Сессия завершена", "Масса СУГ не введена"},
         {"8 end"}},
        {"a start entry the old worker may have written is looked for: there", kStarting + kMoved + Path{rateRead},
         readBack, {"Завершить сессию", "ОТЧЕТЫ"},
         {"Госномер записан в архив", "Госномер прочитан из архива", "Запуск сессии"}, {"done"}},
        {"a rate written on the old port is written on the new", kWorking + Path{writeRate(QStringLiteral("18.5"))} + kMoved
                                                                     + Path{rateRead},
         done(ld::CmdWriteRate), kIdle, {"Степень одоризации записана"}, {"1"}},
    };
}

// ---- the machine's parts alone ----------------------------------------------------------------

using namespace ld;

constexpr quint32 kT = 1736935200 + 3600;     // the controller's clock of the samples
constexpr qint64 kNowMs = 500000;             // the workstation's steady clock
const RunBounds kBounds{kT - 60, 0, kT - 5};
const RunChain kChain{kBounds, false, false};
const SessionData kSession{0, 5};
const QString kPlate = QStringLiteral("А123ВС77");
// The controller's clock as the post knew it when the samples' entries were
// given out.
constexpr quint32 kGivenOut = kT - 60;

QByteArray entryOf(quint32 key, const QString& text)
{
    QByteArray buf(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(buf.data()), key);
    const QByteArray t = toCp1251(text);
    buf.replace(4, t.size(), t);
    return buf;
}
const QByteArray kEndEntry = entryOf(kT - 600, QStringLiteral("12.5;250.0"));
const QByteArray kCorrection = entryOf(kT - 7200, QStringLiteral("В777ВВ77"));
const QByteArray kNextCorrection = entryOf(kT - 7200, QStringLiteral(";3.5"));

PostRow sessionRow(bool open)
{
    PostRow r;
    r.rowid = 5;
    r.index = 2;
    r.dTimeB = shownDateTime(kT - 600);
    if (!open)
        r.dTimeE = shownDateTime(kT - 60);
    r.gosNumb = kPlate;
    r.norma = 16.0;
    r.mgas = open ? QVariant() : QVariant(12.5);
    r.mOdor = 250.0;
    r.vgas = 20.0;
    r.regim = 0;
    return r;
}

PostRow runRow(bool open)
{
    PostRow r;
    r.rowid = 9;
    r.index = 4;
    r.dTimeB = shownDateTime(kT - 300);
    if (!open)
        r.dTimeE = shownDateTime(kT - 200);
    r.gosNumb = kPlate;
    r.regim = 0;
    return r;
}

TableFacts tables(bool sessionOpen, bool runOpen)
{
    TableFacts t;
    t.runTable = t.sessionTable = true;
    t.lastSession = sessionRow(sessionOpen);
    t.lastRun = runRow(runOpen);
    return t;
}

std::array<uint32_t, 9> statusWords(bool ready, bool idle, bool semi = false, quint32 clock = kT)
{
    std::array<uint32_t, 9> w{};
    w[6] = clock;
    w[8] = (ready ? 1u << 22 : 0) | (idle ? 1u << 4 : 0) | (semi ? 1u << 5 : 0);
    return w;
}

// The post's data and stages the samples start from: working, idle.
PostStage idleState()
{
    PostStage s;
    s.clock.read(kT, kNowMs);
    s.rate = 16.0f;
    s.plate = kPlate;
    s.tagTime = shownDateTime(kT - 600);
    s.lastIdleClock = kT - 60;
    s.status = statusWords(false, true);
    s.typedMass = QStringLiteral("12.5");     // the plate field is empty
    s.link = Working{true};
    return s;
}

template <class... T> void tell(PostStage& s, T... what)
{
    (s.told.set(what, true), ...);
}

// ---- the controls ----

struct ControlsRow {
    const char* name;
    std::function<void(PostStage&)> set;
    QStringList on;
};

QStringList controlNames(const Controls& c)
{
    QStringList t;
    const bool on[] = {c.rec, c.stop, c.plate, c.rate, c.writeRate, c.report};
    for (size_t i = 0; i < std::size(kControls); ++i)
        if (on[i])
            t << QString::fromUtf8(kControls[i].second);
    return t;
}

std::vector<ControlsRow> controlsRows()
{
    const QStringList running {"Завершить сессию", "ОТЧЕТЫ"};
    const QStringList noStart {"Госномер", "Степень", "Записать", "ОТЧЕТЫ"};
    return {
        {"not started", [](PostStage& s) { s.link = LinkOff{}; }, kNone},
        {"connecting", [](PostStage& s) { s.link = Connecting{}; }, kNone},
        {"settings refused", [](PostStage& s) { s.link = Refused{}; }, kNone},
        {"the controller being identified", [](PostStage& s) { s.link = Lost{false, false}; }, kNone},
        {"identified, the controller idle", [](PostStage&) {}, kIdle},
        {"the link lost after the identification", [](PostStage& s) { s.link = Lost{true, true}; }, kIdle},
        {"a new port: the worker finishes", [](PostStage& s) { s.link = Finishing{true, true}; }, kNone},
        {"the database takes no rows", [](PostStage& s) { s.canBook = false; }, {"Степень", "Записать", "ОТЧЕТЫ"}},
        {"odorizing without readiness", [](PostStage& s) { tell(s, Told::UnauthorisedShown, Told::Unauthorised); },
         noStart},
        {"a run of the controller's own: the reports wait", [](PostStage& s) { s.run = Unstarted{}; },
         {"Госномер", "Степень", "Записать"}},
        {"its data read, it went on odorizing",
         [](PostStage& s) {
             s.session = SessionOpen{kSession, false};
             s.run = Reading{RunChain{kBounds, false, true}, 0, kNowMs, false};
         },
         {"Завершить сессию"}},
        {"a start entry under way", [](PostStage& s) { s.session = SessionStarting{kPlate, false}; }, running},
        {"a session open, the controller idle", [](PostStage& s) { s.session = SessionOpen{kSession, false}; }, running},
        {"its run asked for",
         [](PostStage& s) {
             s.session = SessionOpen{kSession, false};
             s.run = StartAsked{kBounds};
         },
         running},
        {"its run odorizing: the reports wait",
         [](PostStage& s) {
             s.session = SessionOpen{kSession, false};
             s.run = Odorizing{kBounds};
         },
         {"Завершить сессию"}},
        {"its run's end awaited",
         [](PostStage& s) {
             s.session = SessionOpen{kSession, false};
             s.run = AwaitingEnd{kChain, 0, kNowMs};
         },
         {"Завершить сессию"}},
        {"ending: its run stopped, nothing to press",
         [](PostStage& s) {
             s.session = SessionEnding{kSession, false, QString()};
             s.run = Stopping{kChain};
         },
         kNone},
        {"closing: the next plate may be typed",
         [](PostStage& s) {
             s.session = SessionClosing{kSession, kEndEntry, false};
             s.run = RunStopped{};
         },
         {"Госномер", "ОТЧЕТЫ"}},
        {"the report chain: no rate written meanwhile", [](PostStage& s) { s.report = ReportDiagnostics{5, 0}; },
         {"Начать сессию", "Госномер", "ОТЧЕТЫ"}},
        {"the flow read", [](PostStage& s) { s.report = ReportFlow{5}; }, {"Начать сессию", "Госномер", "ОТЧЕТЫ"}},
        {"a correction waiting", [](PostStage& s) { s.correction = CorrectionsWaiting{{kCorrection}}; }, kIdle},
        {"a rate being written", [](PostStage& s) { s.rateWrite = RateWriting{18500}; }, kIdle},
    };
}

// ---- what the post's data take from an event ----

struct DataRow {
    const char* name;
    std::function<void(PostStage&)> set;
    PostEvent event;
    QStringList changes;         // the data that changed: "name=value" (dataText's fields)
    QStringList effects = {};    // an event that moves no part: its effects
};

std::map<QString, QString> dataFields(const PostStage& s)
{
    std::map<QString, QString> f;
    for (const QString& field : dataText(s).split(QStringLiteral("; "))) {
        const int eq = field.indexOf(QLatin1Char('='));
        f[field.left(eq)] = field.mid(eq + 1);
    }
    return f;
}

QStringList dataChanges(const PostStage& before, const PostStage& after)
{
    const auto a = dataFields(before), b = dataFields(after);
    QStringList t;
    for (const QString& key : dataText(after).split(QStringLiteral("; "))) {
        const QString k = key.left(key.indexOf(QLatin1Char('=')));
        if (a.at(k) != b.at(k))
            t << k + QLatin1Char('=') + b.at(k);
    }
    return t;
}

std::vector<DataRow> dataRows()
{
    using namespace postevent;
    const TagTime now{shownDateTime(kT + 1), kT + 1, kNowMs + 1000, false};
    const TagTime booked{shownDateTime(kT - 30), kT - 30, kNowMs + 1000, true};
    const QString namePart = QStringLiteral("PS-1 ! PostOdor ! 3.1.7 ! [15_01_2025_12_00_00].ini");
    Order rate{CmdWriteRate, {}};
    rate.data.rateTimes1000 = 18500;
    const Order start{CmdWriteTag, startEntry(kPlate)};
    auto waiting = [=](PostStage& s) { s.waiting = {rate, start}; };
    return {
        {"a poll: the clock, the mode, the status words", [](PostStage&) {},
         Polled{statusWords(false, true, true, kT + 2), kNowMs + 2000, 0},
         {"clock=1736938802", "mode=1", "status8=30", "idleClock=1736938802"}},
        {"odorizing without readiness is told", [](PostStage&) {},
         Polled{statusWords(false, false, false, kT + 1), kNowMs + 1000, 0},
         {"clock=1736938801", "status8=0", "told=UnauthorisedShown,Unauthorised"}},
        {"idle again: no more", [](PostStage& s) { tell(s, Told::UnauthorisedShown, Told::Unauthorised); },
         Polled{statusWords(false, true, false, kT + 1), kNowMs + 1000, 0},
         {"clock=1736938801", "idleClock=1736938801", "told="}},
        {"readiness: told once per run, the plate asked for once", [](PostStage&) {},
         Polled{statusWords(true, true, false, kT + 1), kNowMs + 1000, 0},
         {"clock=1736938801", "status8=400010", "idleClock=1736938801", "told=Ready,PlatePrompt"}},
        {"the plate typed", [](PostStage&) {}, FieldTyped{PostField::Plate, QStringLiteral("В456ОР77")},
         {"typed=В456ОР77/12.5"}, {}},
        {"the rate read", [](PostStage&) {}, RateRead{18.5f}, {"rate=18.5"}},
        {"identified: a session found open gives its plate and start",
         [](PostStage& s) {
             s.link = Lost{false, false};
             s.plate.clear();
             s.tagTime = {};
         },
         Identified{true, {}, tables(true, false)},
         {"plate=А123ВС77", "tag=2025-01-15T10:50:00Z", "typed=А123ВС77/12.5"}},
        {"identified: the database takes no rows", [](PostStage& s) { s.link = Lost{false, false}; },
         Identified{false, QStringLiteral("disk full"), {}}, {"canBook=0"}},
        {"a session started: its plate, its entry waits", [](PostStage&) {},
         StartSession{QStringLiteral("В456ОР77"), true, {}}, {"plate=В456ОР77", "waiting=8 start 0:В456ОР77"}},
        {"its entry read back: the session's start, the clock",
         [](PostStage& s) { s.session = SessionStarting{kPlate, true}; }, StartEntryRead{now, true, true},
         {"clock=1736938801", "tag=2025-01-15T11:00:01Z", "typed=/", "told=PlateRead"}},
        {"an entry looked for and not there: nothing of it taken",
         [](PostStage& s) { s.session = SessionStarting{kPlate, false}; }, StartEntryRead{booked, false, false}, {}},
        {"an entry booked before: its time, not the clock",
         [](PostStage& s) { s.session = SessionStarting{kPlate, false}; }, StartEntryRead{booked, true, true},
         {"tag=2025-01-15T10:59:30Z", "typed=/", "told=PlateRead"}},
        {"an older entry with its bytes, booked before this one was given out: nothing of it taken",
         [](PostStage& s) { s.session = SessionStarting{kPlate, false, false, kT - 10}; },
         StartEntryRead{booked, true, true}, {}},
        {"an end entry read back: the session's end", [](PostStage& s) {
             s.session = SessionClosing{kSession, kEndEntry, true};
         },
         EndEntryRead{now, tables(true, false), true}, {"clock=1736938801", "tag=2025-01-15T11:00:01Z"}},
        {"a rate written waits for the command under way", [](PostStage&) {}, WriteRate{QStringLiteral("18.5")},
         {"waiting=5 18500"}},
        {"the worker free: the first request goes to it", waiting, WorkerIdle{},
         {"waiting=8 start 0:А123ВС77"}, {"5 18500 (waited)"}},
        {"a tag entry waits until the controller's clock is read",
         [](PostStage& s) {
             s.waiting = {Order{CmdWriteTag, startEntry(kPlate)}};
             s.clock = ControllerClock{};
         },
         WorkerIdle{}, {}, {}},
        {"a worker that ends is given nothing",
         [=](PostStage& s) {
             waiting(s);
             s.link = Finishing{true, true};
         },
         WorkerIdle{}, {}, {}},
        {"the worker gone: the stages ask again what waited",
         [=](PostStage& s) {
             waiting(s);
             s.link = Finishing{true, true};
         },
         WorkerEnded{}, {"waiting="}},
        {"the flag files: one found, the other asked for",
         [](PostStage&) {},
         FlagFilesFound{QStringLiteral("PS-1"), QStringLiteral("3.1.7"), QString(),
                        QStringLiteral("/ini/Распределение признаков ! PS-1.ini"), namePart},
         {"files=|/ini/Распределение признаков ! PS-1.ini|" + namePart, "questions=locators", "asking=1"},
         {"log Зав.№:   PS-1", "log Версия ПО: 3.1.7", "later NextImport"}},
        {"the question asked",
         [](PostStage& s) {
             s.files.questions = {ImportKind::Locators};
             s.files.asking = true;
         },
         NextImport{}, {}, {"ask Отсутствует файл расшифровки локаторов признаков"}},
        {"yes with a file: imported under the controller's name, the next question",
         [=](PostStage& s) {
             s.files.namePart = namePart;
             s.files.questions = {ImportKind::Locators, ImportKind::Distribution};
             s.files.asking = true;
         },
         ImportAnswer{ImportKind::Locators, true, QStringLiteral("/src/loc.ini"), QStringLiteral("/ini")},
         {"files=/ini/Локаторы признаков ! " + namePart + "||" + namePart, "questions=distribution"},
         {"log Отсутствует файл локаторов признаков",
          "copy /src/loc.ini > /ini/Локаторы признаков ! " + namePart, "log Отсутствует файл распределения признаков",
          "ask Отсутствует файл распределения признаков"}},
        {"the distribution file chosen: it is the post's at once",
         [=](PostStage& s) {
             s.files.namePart = namePart;
             s.files.questions = {ImportKind::Distribution};
             s.files.asking = true;
         },
         ImportAnswer{ImportKind::Distribution, true, QStringLiteral("/src/d.ini"), QStringLiteral("/ini")},
         {"files=|/src/d.ini|" + namePart, "questions=", "asking=0"},
         {"copy /src/d.ini > /ini/Распределение признаков ! " + namePart}},
        {"no: nothing imported",
         [=](PostStage& s) {
             s.files.questions = {ImportKind::Distribution};
             s.files.asking = true;
         },
         ImportAnswer{ImportKind::Distribution, false, QString(), QStringLiteral("/ini")},
         {"questions=", "asking=0"}, {}},
        {"an answer to no question", [](PostStage&) {}, ImportAnswer{ImportKind::Locators, true, QString(), QString()},
         {}, {}},
        {"shut down: no more questions",
         [](PostStage& s) {
             s.link = LinkOff{};
             s.files.questions = {ImportKind::Distribution};
             s.files.asking = true;
         },
         NextImport{}, {"questions=", "asking=0"}, {}},
        {"an idle session ended: its entry waits, the plate field cleared",
         [](PostStage& s) {
             s.session = SessionOpen{kSession, false};
             s.typedPlate = kPlate;
         },
         EndSession{QStringLiteral("12.5"), tables(true, false), shownDateTime(kT), kNowMs},
         {"typed=/12.5", "waiting=8 end 1736938200:;250.0000;12.5"}},
    };
}

// ---- every (stage, event kind) pair, in the stages of the others ----------------------------
//
// Each part's transition function taken alone: every stage of the part (with
// its data) meets every kind of event (with its data), the other parts in a
// stage of their own. The table lists the pairs that move: the stage they
// lead to, by name and data, and every effect; every other pair must be
// refused. Where a transition reads the other parts or the post's data, the
// same pairs meet again in those other stages (contexts): the table lists
// what moves otherwise there, and every other pair must move as without it.

// The parts in the machine's order (PostPart: 1 << kind).
enum PartKind { LinkKind, ReportKind, SessionKind, RunKind, CorrectionKind, RateKind };
const char* const kPartNames[] = {"link", "report", "session", "run", "correction", "rate"};

// The state the samples of a part meet events in: the other parts' stages,
// and the post's data.
PostStage base(PartKind part)
{
    PostStage s = idleState();
    switch (part) {
    case LinkKind: break;
    case ReportKind:
        s.session = SessionClosing{kSession, kEndEntry, true, kGivenOut};
        s.run = RunStopped{};
        break;
    case SessionKind: break;
    case RunKind: s.session = SessionOpen{kSession, false}; break;
    case CorrectionKind: break;
    case RateKind: break;
    }
    return s;
}

struct StageSample {
    PartKind part;
    const char* name;
    std::function<void(PostStage&)> set;
};

std::vector<StageSample> stageSamples()
{
    return {
        {LinkKind, "Off", [](PostStage& s) { s.link = LinkOff{}; }},
        {LinkKind, "Connecting", [](PostStage& s) { s.link = Connecting{}; }},
        {LinkKind, "Refused", [](PostStage& s) { s.link = Refused{}; }},
        {LinkKind, "Lost identifying", [](PostStage& s) { s.link = Lost{false, false}; }},
        {LinkKind, "Lost", [](PostStage& s) { s.link = Lost{true, true}; }},
        {LinkKind, "Working", [](PostStage& s) { s.link = Working{true}; }},
        {LinkKind, "Finishing identifying", [](PostStage& s) { s.link = Finishing{false, false}; }},
        {LinkKind, "Finishing", [](PostStage& s) { s.link = Finishing{true, true}; }},

        {ReportKind, "None", [](PostStage& s) { s.report = NoReport{}; }},
        {ReportKind, "Diagnostics", [](PostStage& s) { s.report = ReportDiagnostics{5, 0}; }},
        {ReportKind, "Diagnostics semi", [](PostStage& s) { s.report = ReportDiagnostics{5, 1}; }},
        {ReportKind, "Flow", [](PostStage& s) { s.report = ReportFlow{5}; }},

        {SessionKind, "Free", [](PostStage& s) { s.session = SessionFree{}; }},
        {SessionKind, "Starting", [](PostStage& s) { s.session = SessionStarting{kPlate, false, false, kGivenOut}; }},
        {SessionKind, "Starting written", [](PostStage& s) { s.session = SessionStarting{kPlate, true, false, kGivenOut}; }},
        {SessionKind, "Starting given up", [](PostStage& s) { s.session = SessionStarting{kPlate, false, true, kGivenOut}; }},
        {SessionKind, "Starting given up written", [](PostStage& s) { s.session = SessionStarting{kPlate, true, true, kGivenOut}; }},
        {SessionKind, "Open", [](PostStage& s) { s.session = SessionOpen{kSession, false}; }},
        {SessionKind, "Open before a poll", [](PostStage& s) { s.session = SessionOpen{kSession, true}; }},
        {SessionKind, "Ending", [](PostStage& s) { s.session = SessionEnding{kSession, false, QStringLiteral("12.5")}; }},
        {SessionKind, "Closing", [](PostStage& s) { s.session = SessionClosing{kSession, kEndEntry, false, kGivenOut}; }},
        {SessionKind, "Closing written", [](PostStage& s) { s.session = SessionClosing{kSession, kEndEntry, true, kGivenOut}; }},

        {RunKind, "Idle", [](PostStage& s) { s.run = RunIdle{}; }},
        {RunKind, "Stopped", [](PostStage& s) { s.run = RunStopped{}; }},
        {RunKind, "StartAsked", [](PostStage& s) { s.run = StartAsked{RunBounds{kT - 60, 0, 0}}; }},
        {RunKind, "Odorizing", [](PostStage& s) { s.run = Odorizing{kBounds}; }},
        {RunKind, "Unstarted", [](PostStage& s) { s.run = Unstarted{}; }},
        {RunKind, "Stopping", [](PostStage& s) { s.run = Stopping{kChain}; }},
        {RunKind, "Reading", [](PostStage& s) { s.run = Reading{kChain, 1, kNowMs - 3000, false}; }},
        {RunKind, "Reading closing", [](PostStage& s) { s.run = Reading{kChain, 0, kNowMs - 3000, true}; }},
        {RunKind, "AwaitingEnd", [](PostStage& s) { s.run = AwaitingEnd{kChain, 1, kNowMs - 3000}; }},

        {CorrectionKind, "None", [](PostStage& s) { s.correction = NoCorrection{}; }},
        {CorrectionKind, "Waiting", [](PostStage& s) { s.correction = CorrectionsWaiting{{kCorrection}}; }},
        {CorrectionKind, "Writing", [](PostStage& s) { s.correction = CorrectionWriting{kCorrection, false, {kNextCorrection}, kGivenOut}; }},
        {CorrectionKind, "Writing written", [](PostStage& s) { s.correction = CorrectionWriting{kCorrection, true, {}, kGivenOut}; }},

        {RateKind, "None", [](PostStage& s) { s.rateWrite = NoRateWrite{}; }},
        {RateKind, "Writing", [](PostStage& s) { s.rateWrite = RateWriting{18500}; }},
        {RateKind, "Writing, a newer value waiting", [](PostStage& s) { s.rateWrite = RateWriting{18500, true}; }},
    };
}

// The other parts' stages and the post's data a part's transitions read.
struct Context {
    PartKind part;
    const char* name;
    std::function<void(PostStage&)> set;
};

std::vector<Context> contexts()
{
    return {
        {LinkKind, "told",
         [](PostStage& s) {
             tell(s, Told::LinkText, Told::PollFailure, failureTold(CmdIdent), failureTold(CmdReadRun),
                  failureTold(CmdWriteTag), failureTold(CmdReadTag), Told::SettingsRefused, Told::WorkerNotStarted);
         }},
        {ReportKind, "flow not due", [](PostStage& s) { s.run = RunIdle{}; }},
        {ReportKind, "entry not known written", [](PostStage& s) { s.session = SessionClosing{kSession, kEndEntry, false, kGivenOut}; }},
        {ReportKind, "diagnostics failed", [](PostStage& s) { tell(s, failureTold(CmdReadDiag)); }},
        {SessionKind, "identifying", [](PostStage& s) { s.link = Lost{false, false}; }},
        {SessionKind, "mode unknown", [](PostStage& s) { s.link = Working{false}; }},
        {SessionKind, "run odorizing", [](PostStage& s) { s.run = Odorizing{kBounds}; }},
        {SessionKind, "plate typed", [](PostStage& s) { s.typedPlate = QStringLiteral("В456ОР77"); }},
        {SessionKind, "told", [](PostStage& s) { tell(s, Told::PlatePrompt, Told::PlateRead); }},
        {SessionKind, "clock not read", [](PostStage& s) { s.clock = ControllerClock{}; }},
        {RunKind, "session free", [](PostStage& s) { s.session = SessionFree{}; }},
        {RunKind, "session ending", [](PostStage& s) { s.session = SessionEnding{kSession, false, QString()}; }},
        {RunKind, "told",
         [](PostStage& s) {
             tell(s, Told::UnauthorisedShown, Told::Unauthorised, Told::Ready, Told::OdorBegun, Told::RunEndMissing,
                  failureTold(CmdReadRun));
         }},
        {RunKind, "correction waiting", [](PostStage& s) { s.correction = CorrectionsWaiting{{kCorrection}}; }},
        {RunKind, "finishing", [](PostStage& s) { s.link = Finishing{true, true}; }},
        {RunKind, "flow read", [](PostStage& s) { s.report = ReportFlow{5}; }},
        {CorrectionKind, "session open", [](PostStage& s) { s.session = SessionOpen{kSession, false}; }},
        {CorrectionKind, "finishing", [](PostStage& s) { s.link = Finishing{true, true}; }},
        {RateKind, "identifying", [](PostStage& s) { s.link = Lost{false, false}; }},
    };
}

struct EventSample {
    const char* name;
    PostEvent event;
};

std::vector<EventSample> eventSamples()
{
    using namespace postevent;
    PostSettings settings = PostSettings::defaults(1);
    PostSettings refused = settings;
    refused.refused.insert(QStringLiteral("Port"), QStringLiteral("COM0"));
    RunFound found;
    found.runStart = shownDateTime(kT - 290);
    found.runEnd = shownDateTime(kT - 10);
    found.runStartFound = true;
    found.amountsKnown = true;
    found.runMass = 12.5f;
    found.runVolume = 4.0f;
    RunFound lost;                               // closed without an end record
    lost.runEndFound = false;
    const TagTime tag{shownDateTime(kT + 1), kT + 1, kNowMs, false};
    const TagTime booked{shownDateTime(kT - 30), kT - 30, kNowMs, true};
    // An older entry with the bytes looked for: booked before the entry was given out.
    const TagTime older{shownDateTime(kT - 7200), kT - 7200, kNowMs, true};
    // A session whose odorant mass leaves the mass few characters in the end
    // entry, and a mass that only a cut would fit there.
    TableFacts bigOdorant = tables(true, false);
    bigOdorant.lastSession->mOdor = 12345.6;
    const QString cutMass = QStringLiteral("123456789012345678");
    const QString why = QStringLiteral("ключ Port: 'COM0' вне допустимого диапазона");
    return {
        {"Start", Start{{}, {}}},
        {"Start refused", Start{{}, why}},
        {"Shutdown", Shutdown{}},
        {"ConnectTick", ConnectTick{}},
        {"ConnectTick refused", ConnectTick{why}},
        {"NewSettings", NewSettings{settings, false}},
        {"NewSettings new port", NewSettings{settings, true}},
        {"NewSettings new port write held", NewSettings{settings, true, true}},
        {"NewSettings refused", NewSettings{refused, false}},
        {"Connected", Connected{Connection::Opened}},
        {"Connected address refused", Connected{Connection::AddressRefused}},
        {"Connected port unavailable", Connected{Connection::PortUnavailable}},
        {"Connected no worker", Connected{Connection::WorkerNotStarted}},
        {"WorkerEnded", WorkerEnded{}},
        {"FieldTyped", FieldTyped{PostField::Plate, QStringLiteral("В456ОР77")}},
        {"StartSession", StartSession{QStringLiteral("В456ОР77"), true, {}}},
        {"StartSession short plate", StartSession{QStringLiteral("В456"), true, {}}},
        {"StartSession database refused", StartSession{QStringLiteral("В456ОР77"), false, QStringLiteral("disk full")}},
        {"EndSession", EndSession{QStringLiteral("12.5"), tables(true, false), shownDateTime(kT), kNowMs, false}},
        {"EndSession start queued", EndSession{QStringLiteral("12.5"), tables(true, false), shownDateTime(kT), kNowMs, true}},
        {"EndSession mass too long", EndSession{QStringLiteral("1234.567891234"), tables(true, false), shownDateTime(kT), kNowMs, false}},
        {"EndSession no open row", EndSession{QStringLiteral("12.5"), tables(false, false), shownDateTime(kT), kNowMs, false}},
        {"EndSession mass only cut", EndSession{cutMass, bigOdorant, shownDateTime(kT), kNowMs, false}},
        {"EndSession mass only cut mode changed", EndSession{cutMass, bigOdorant, shownDateTime(kT), kNowMs, false, true}},
        {"WriteRate", WriteRate{QStringLiteral("18.5")}},
        {"WriteRate not a number", WriteRate{QStringLiteral("abc")}},
        {"Correct", Correct{2, kPlate, QStringLiteral("3.5"), sessionRow(false)}},
        {"Correct no row", Correct{7, kPlate, QStringLiteral("3.5"), std::nullopt}},
        {"FlagFilesFound", FlagFilesFound{}},
        {"ImportAnswer", ImportAnswer{ImportKind::Locators, false, {}, {}}},
        {"NextImport", NextImport{}},
        {"CommandFailed 0", CommandFailed{CmdIdent, QStringLiteral("Нет связи с контроллером"), QStringLiteral("failure")}},
        {"CommandFailed 4", CommandFailed{CmdReadRun, QString(), QStringLiteral("failure")}},
        {"EntryWriteFailed start", EntryWriteFailed{TagPurpose::SessionStart, QString(), QStringLiteral("failure")}},
        {"EntryWriteFailed end", EntryWriteFailed{TagPurpose::SessionEnd, QString(), QStringLiteral("failure")}},
        {"EntryWriteFailed correction", EntryWriteFailed{TagPurpose::Correction, QString(), QStringLiteral("failure")}},
        {"Polled ready idle", Polled{statusWords(true, true), kNowMs, 0}},
        {"Polled ready odorizing", Polled{statusWords(true, false), kNowMs, 0}},
        {"Polled idle", Polled{statusWords(false, true), kNowMs, 0}},
        {"Polled odorizing", Polled{statusWords(false, false), kNowMs, 0}},
        {"Polled semi", Polled{statusWords(false, true, true), kNowMs, 0}},
        {"Polled clock back", Polled{statusWords(true, true, false, kT - 3600), kNowMs, 0}},
        {"Polled warning", Polled{statusWords(false, true), kNowMs, 2}},
        {"PollFailed", PollFailed{QString()}},
        {"Identified", Identified{true, {}, tables(false, false)}},
        {"Identified open rows", Identified{true, {}, tables(true, true)}},
        {"Identified database refused", Identified{false, QStringLiteral("disk full"), {}}},
        {"RateRead", RateRead{18.5f}},
        {"FlowRead", FlowRead{6.5f}},
        {"StartDone", StartDone{shownDateTime(kT)}},
        {"RunRead", RunRead{found, tables(true, true), shownDateTime(kT)}},
        {"RunRead no end", RunRead{lost, tables(true, true), shownDateTime(kT)}},
        {"RunNotEnded", RunNotEnded{}},
        {"RunUnavailable", RunUnavailable{QString(), tables(true, true), shownDateTime(kT)}},
        {"RateWritten", RateWritten{}},
        {"StopDone", StopDone{1, kNowMs}},
        {"DiagnosticsRead", DiagnosticsRead{false, {}, {}}},
        {"DiagnosticsRead unavailable", DiagnosticsRead{true, {}, {}}},
        {"StartEntryWritten", StartEntryWritten{}},
        {"EndEntryWritten", EndEntryWritten{}},
        {"CorrectionWritten", CorrectionWritten{}},
        {"StartEntryRead", StartEntryRead{tag, true, true}},
        {"StartEntryRead not there", StartEntryRead{booked, false, false}},
        {"StartEntryRead older", StartEntryRead{older, true, true}},
        {"EndEntryRead", EndEntryRead{tag, tables(false, false), true}},
        {"EndEntryRead not there", EndEntryRead{booked, tables(false, false), false}},
        {"EndEntryRead older", EndEntryRead{older, tables(false, false), true}},
        {"CorrectionRead", CorrectionRead{tag, true}},
        {"CorrectionRead not there", CorrectionRead{booked, false}},
        {"CorrectionRead older", CorrectionRead{older, true}},
        {"TagArchiveRefused", TagArchiveRefused{QStringLiteral("state refused")}},
        {"WorkerFree", WorkerFree{kNowMs}},
        {"WorkerIdle", WorkerIdle{}},
        {"RunClosed", RunClosed{tables(true, false), shownDateTime(kT)}},
        {"SessionRowAppended", SessionRowAppended{7}},
    };
}

struct PairMove {
    bool refused = true;
    QString to;
    QStringList effects;
    bool operator==(const PairMove&) const = default;
};

// What a move tells besides the stage: every effect, and the operator's
// input not taken.
QStringList movedEffects(const Effects& effects, const QString& error)
{
    QStringList t;
    for (const Effect& fx : effects.list)
        t << effectText(fx);
    if (!error.isEmpty())
        t << QStringLiteral("error ") + error;
    return t;
}

PairMove movePart(PartKind part, const PostStage& s, const PostEvent& e)
{
    PairMove m;
    auto take = [&](const auto& result) {
        if (!result)
            return;
        m.refused = false;
        m.to = QStringLiteral("%1{%2}").arg(QLatin1String(stageName(result->stage)), stageData(result->stage));
        m.effects = movedEffects(result->effects, result->error);
    };
    switch (part) {
    case LinkKind: take(linkStep(s, e)); break;
    case ReportKind: take(reportStep(s, e)); break;
    case SessionKind: take(sessionStep(s, e)); break;
    case RunKind: take(runStep(s, e)); break;
    case CorrectionKind: take(correctionStep(s, e)); break;
    case RateKind: take(rateStep(s, e)); break;
    }
    return m;
}

// A pair that moves: the part, the context ("": the part's base), its
// stage, the event, the stage it leads to with its data, and the effects.
// In a context only what moves otherwise than in the base: a pair refused
// there has the stage "refused".
struct Pair {
    const char* part;
    const char* context;
    const char* from;
    const char* event;
    const char* to;
    QStringList effects;
};

std::vector<Pair> pairs()
{
    return {
        // ---- the link
        {"link", "", "Off", "Start", "Connecting{}", {"start timer"}},
        {"link", "told", "Off", "Start", "Connecting{}", {"tell SettingsRefused off", "start timer"}},
        {"link", "", "Off", "Start refused", "Refused{}", {"refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Off", "Start refused", "Refused{}", {"refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Off", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Off", "ConnectTick", "Off{}", {"stop timer"}},
        {"link", "", "Off", "ConnectTick refused", "Off{}", {"stop timer"}},
        {"link", "", "Off", "NewSettings", "Off{}", {}},
        {"link", "", "Off", "NewSettings new port", "Off{}", {}},
        {"link", "", "Off", "NewSettings new port write held", "Off{}", {}},
        {"link", "", "Off", "NewSettings refused", "Off{}", {}},
        {"link", "", "Connecting", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Connecting", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "told", "Connecting", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "tell SettingsRefused off", "connect"}},
        {"link", "", "Connecting", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Connecting", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Connecting", "NewSettings", "Connecting{}", {}},
        {"link", "", "Connecting", "NewSettings new port", "Connecting{}", {}},
        {"link", "", "Connecting", "NewSettings new port write held", "Connecting{}", {}},
        {"link", "", "Connecting", "NewSettings refused", "Connecting{}", {}},
        {"link", "", "Connecting", "Connected", "Lost{modeKnown=0 identified=0}", {"log Идентификация контроллера"}},
        {"link", "told", "Connecting", "Connected", "Lost{modeKnown=0 identified=0}", {"tell WorkerNotStarted off", "message ", "log Идентификация контроллера"}},
        {"link", "", "Connecting", "Connected address refused", "Connecting{}", {"start timer"}},
        {"link", "", "Connecting", "Connected port unavailable", "Connecting{}", {"start timer"}},
        {"link", "", "Connecting", "Connected no worker", "Connecting{}", {"message Не удалось запустить обмен с контроллером", "log Не удалось запустить обмен с контроллером", "tell WorkerNotStarted", "start timer"}},
        {"link", "told", "Connecting", "Connected no worker", "Connecting{}", {"message Не удалось запустить обмен с контроллером", "start timer"}},
        {"link", "", "Refused", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Refused", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "told", "Refused", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "tell SettingsRefused off", "connect"}},
        {"link", "", "Refused", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Refused", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Refused", "NewSettings", "Connecting{}", {"start timer"}},
        {"link", "", "Refused", "NewSettings new port", "Connecting{}", {"start timer"}},
        {"link", "", "Refused", "NewSettings new port write held", "Connecting{}", {"start timer"}},
        {"link", "", "Refused", "NewSettings refused", "Refused{}", {}},
        {"link", "", "Lost identifying", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Lost identifying", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "told", "Lost identifying", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "tell SettingsRefused off", "connect"}},
        {"link", "", "Lost identifying", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Lost identifying", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Lost identifying", "NewSettings", "Lost{modeKnown=0 identified=0}", {"link values"}},
        {"link", "", "Lost identifying", "NewSettings new port", "Connecting{}", {"drop worker", "no link", "start timer"}},
        {"link", "", "Lost identifying", "NewSettings new port write held", "Finishing{modeKnown=0 identified=0}", {"no link", "finish worker"}},
        {"link", "", "Lost identifying", "NewSettings refused", "Lost{modeKnown=0 identified=0}", {"link values"}},
        {"link", "", "Lost identifying", "CommandFailed 0", "Lost{modeKnown=0 identified=0}", {"no link", "tell LinkText", "message Нет связи с контроллером", "log failure", "tell Failure0"}},
        {"link", "told", "Lost identifying", "CommandFailed 0", "Lost{modeKnown=0 identified=0}", {"no link", "tell LinkText", "message Нет связи с контроллером"}},
        {"link", "", "Lost identifying", "Identified", "Working{modeKnown=0}", {"log Идентификация контроллера произведена", "message ", "identify files", "log Чтение степени одоризации", "1"}},
        {"link", "told", "Lost identifying", "Identified", "Working{modeKnown=0}", {"tell LinkText off", "message ", "tell Failure0 off", "log Идентификация контроллера произведена", "message ", "identify files", "log Чтение степени одоризации", "1"}},
        {"link", "", "Lost identifying", "Identified open rows", "Working{modeKnown=0}", {"log Идентификация контроллера произведена", "message ", "identify files", "log Чтение степени одоризации", "1"}},
        {"link", "told", "Lost identifying", "Identified open rows", "Working{modeKnown=0}", {"tell LinkText off", "message ", "tell Failure0 off", "log Идентификация контроллера произведена", "message ", "identify files", "log Чтение степени одоризации", "1"}},
        {"link", "", "Lost identifying", "Identified database refused", "Working{modeKnown=0}", {"log Идентификация контроллера произведена", "message ", "identify files", "log База данных недоступна, начать сессию нельзя: disk full", "log Чтение степени одоризации", "1"}},
        {"link", "told", "Lost identifying", "Identified database refused", "Working{modeKnown=0}", {"tell LinkText off", "message ", "tell Failure0 off", "log Идентификация контроллера произведена", "message ", "identify files", "log База данных недоступна, начать сессию нельзя: disk full", "log Чтение степени одоризации", "1"}},
        {"link", "", "Lost", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Lost", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "told", "Lost", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "tell SettingsRefused off", "connect"}},
        {"link", "", "Lost", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Lost", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Lost", "NewSettings", "Lost{modeKnown=1 identified=1}", {"link values"}},
        {"link", "", "Lost", "NewSettings new port", "Connecting{}", {"drop worker", "no link", "start timer"}},
        {"link", "", "Lost", "NewSettings new port write held", "Finishing{modeKnown=1 identified=1}", {"no link", "finish worker"}},
        {"link", "", "Lost", "NewSettings refused", "Lost{modeKnown=1 identified=1}", {"link values"}},
        {"link", "", "Lost", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure4"}},
        {"link", "told", "Lost", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Lost", "EntryWriteFailed start", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Lost", "EntryWriteFailed start", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Lost", "EntryWriteFailed end", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Lost", "EntryWriteFailed end", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Lost", "EntryWriteFailed correction", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Lost", "EntryWriteFailed correction", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Lost", "Polled ready idle", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled ready idle", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Lost", "Polled ready odorizing", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled ready odorizing", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Lost", "Polled idle", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled idle", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Lost", "Polled odorizing", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled odorizing", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Lost", "Polled semi", "Working{modeKnown=1}", {"state normal", "lamp mode green"}},
        {"link", "told", "Lost", "Polled semi", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode green"}},
        {"link", "", "Lost", "Polled clock back", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled clock back", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Lost", "Polled warning", "Working{modeKnown=1}", {"state warning", "lamp mode silver"}},
        {"link", "told", "Lost", "Polled warning", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state warning", "lamp mode silver"}},
        {"link", "", "Lost", "PollFailed", "Lost{modeKnown=1 identified=1}", {"no link", "log Не удалось прочитать состояние контроллера", "tell PollFailure"}},
        {"link", "told", "Lost", "PollFailed", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Lost", "RateRead", "Working{modeKnown=1}", {"field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "told", "Lost", "RateRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "", "Lost", "FlowRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "FlowRead", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Lost", "StartDone", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StartDone", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Lost", "RunRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "RunRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Lost", "RunRead no end", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "RunRead no end", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Lost", "RunNotEnded", "Working{modeKnown=1}", {}},
        {"link", "", "Lost", "RunUnavailable", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "RunUnavailable", "Working{modeKnown=1}", {"tell Failure4 off"}},
        {"link", "", "Lost", "RateWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "RateWritten", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Lost", "StopDone", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StopDone", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Lost", "DiagnosticsRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "DiagnosticsRead", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Lost", "DiagnosticsRead unavailable", "Working{modeKnown=1}", {}},
        {"link", "", "Lost", "StartEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StartEntryWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Lost", "EndEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "EndEntryWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Lost", "CorrectionWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "CorrectionWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Lost", "StartEntryRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StartEntryRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "StartEntryRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StartEntryRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Lost", "StartEntryRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "StartEntryRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "EndEntryRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "EndEntryRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "EndEntryRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "EndEntryRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Lost", "EndEntryRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "EndEntryRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "CorrectionRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "CorrectionRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "CorrectionRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "CorrectionRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Lost", "CorrectionRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Lost", "CorrectionRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Lost", "TagArchiveRefused", "Working{modeKnown=1}", {"tell Failure9", "log Архив тегов недоступен", "log state refused", "tell LinkText", "message state refused"}},
        {"link", "told", "Lost", "TagArchiveRefused", "Working{modeKnown=1}", {"tell LinkText", "message state refused"}},
        {"link", "", "Working", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Working", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "told", "Working", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "tell SettingsRefused off", "connect"}},
        {"link", "", "Working", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона", "log Пост не подключен. ключ Port: 'COM0' вне допустимого диапазона", "tell SettingsRefused"}},
        {"link", "told", "Working", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "", "Working", "NewSettings", "Working{modeKnown=1}", {"link values"}},
        {"link", "", "Working", "NewSettings new port", "Connecting{}", {"drop worker", "no link", "start timer"}},
        {"link", "", "Working", "NewSettings new port write held", "Finishing{modeKnown=1 identified=1}", {"no link", "finish worker"}},
        {"link", "", "Working", "NewSettings refused", "Working{modeKnown=1}", {"link values"}},
        {"link", "", "Working", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure4"}},
        {"link", "told", "Working", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Working", "EntryWriteFailed start", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Working", "EntryWriteFailed start", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Working", "EntryWriteFailed end", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Working", "EntryWriteFailed end", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Working", "EntryWriteFailed correction", "Lost{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Working", "EntryWriteFailed correction", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Working", "Polled ready idle", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Working", "Polled ready idle", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Working", "Polled ready odorizing", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Working", "Polled ready odorizing", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Working", "Polled idle", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Working", "Polled idle", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Working", "Polled odorizing", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Working", "Polled odorizing", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Working", "Polled semi", "Working{modeKnown=1}", {"state normal", "lamp mode green"}},
        {"link", "told", "Working", "Polled semi", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode green"}},
        {"link", "", "Working", "Polled clock back", "Working{modeKnown=1}", {"state normal", "lamp mode silver"}},
        {"link", "told", "Working", "Polled clock back", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state normal", "lamp mode silver"}},
        {"link", "", "Working", "Polled warning", "Working{modeKnown=1}", {"state warning", "lamp mode silver"}},
        {"link", "told", "Working", "Polled warning", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell PollFailure off", "log Состояние контроллера прочитано", "state warning", "lamp mode silver"}},
        {"link", "", "Working", "PollFailed", "Lost{modeKnown=1 identified=1}", {"no link", "log Не удалось прочитать состояние контроллера", "tell PollFailure"}},
        {"link", "told", "Working", "PollFailed", "Lost{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Working", "RateRead", "Working{modeKnown=1}", {"field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "told", "Working", "RateRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "", "Working", "FlowRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "FlowRead", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Working", "StartDone", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StartDone", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Working", "RunRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "RunRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Working", "RunRead no end", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "RunRead no end", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Working", "RunNotEnded", "Working{modeKnown=1}", {}},
        {"link", "", "Working", "RunUnavailable", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "RunUnavailable", "Working{modeKnown=1}", {"tell Failure4 off"}},
        {"link", "", "Working", "RateWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "RateWritten", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Working", "StopDone", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StopDone", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Working", "DiagnosticsRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "DiagnosticsRead", "Working{modeKnown=1}", {"tell LinkText off", "message "}},
        {"link", "", "Working", "DiagnosticsRead unavailable", "Working{modeKnown=1}", {}},
        {"link", "", "Working", "StartEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StartEntryWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Working", "EndEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "EndEntryWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Working", "CorrectionWritten", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "CorrectionWritten", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Working", "StartEntryRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StartEntryRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "StartEntryRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StartEntryRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Working", "StartEntryRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "StartEntryRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "EndEntryRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "EndEntryRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "EndEntryRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "EndEntryRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Working", "EndEntryRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "EndEntryRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "CorrectionRead", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "CorrectionRead", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "CorrectionRead not there", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "CorrectionRead not there", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Working", "CorrectionRead older", "Working{modeKnown=1}", {}},
        {"link", "told", "Working", "CorrectionRead older", "Working{modeKnown=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Working", "TagArchiveRefused", "Working{modeKnown=1}", {"tell Failure9", "log Архив тегов недоступен", "log state refused", "tell LinkText", "message state refused"}},
        {"link", "told", "Working", "TagArchiveRefused", "Working{modeKnown=1}", {"tell LinkText", "message state refused"}},
        {"link", "", "Finishing identifying", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Finishing identifying", "ConnectTick", "Finishing{modeKnown=0 identified=0}", {"stop timer"}},
        {"link", "", "Finishing identifying", "ConnectTick refused", "Finishing{modeKnown=0 identified=0}", {"stop timer"}},
        {"link", "", "Finishing identifying", "NewSettings", "Finishing{modeKnown=0 identified=0}", {}},
        {"link", "", "Finishing identifying", "NewSettings new port", "Finishing{modeKnown=0 identified=0}", {}},
        {"link", "", "Finishing identifying", "NewSettings new port write held", "Finishing{modeKnown=0 identified=0}", {}},
        {"link", "", "Finishing identifying", "NewSettings refused", "Finishing{modeKnown=0 identified=0}", {}},
        {"link", "", "Finishing identifying", "WorkerEnded", "Connecting{}", {"drop worker", "no link", "start timer"}},
        {"link", "", "Finishing", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "", "Finishing", "ConnectTick", "Finishing{modeKnown=1 identified=1}", {"stop timer"}},
        {"link", "", "Finishing", "ConnectTick refused", "Finishing{modeKnown=1 identified=1}", {"stop timer"}},
        {"link", "", "Finishing", "NewSettings", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "NewSettings new port", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "NewSettings new port write held", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "NewSettings refused", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "WorkerEnded", "Connecting{}", {"drop worker", "no link", "start timer"}},
        {"link", "", "Finishing", "CommandFailed 4", "Finishing{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure4"}},
        {"link", "told", "Finishing", "CommandFailed 4", "Finishing{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Finishing", "EntryWriteFailed start", "Finishing{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Finishing", "EntryWriteFailed start", "Finishing{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Finishing", "EntryWriteFailed end", "Finishing{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Finishing", "EntryWriteFailed end", "Finishing{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Finishing", "EntryWriteFailed correction", "Finishing{modeKnown=1 identified=1}", {"no link", "log failure", "tell Failure8"}},
        {"link", "told", "Finishing", "EntryWriteFailed correction", "Finishing{modeKnown=1 identified=1}", {"no link"}},
        {"link", "", "Finishing", "RateRead", "Finishing{modeKnown=1 identified=1}", {"field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "told", "Finishing", "RateRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "field rate =            18.500", "log Степень одоризации прочитана", "done", "rate check"}},
        {"link", "", "Finishing", "FlowRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "FlowRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message "}},
        {"link", "", "Finishing", "StartDone", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StartDone", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message "}},
        {"link", "", "Finishing", "RunRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "RunRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Finishing", "RunRead no end", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "RunRead no end", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure4 off"}},
        {"link", "", "Finishing", "RunNotEnded", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "RunUnavailable", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "RunUnavailable", "Finishing{modeKnown=1 identified=1}", {"tell Failure4 off"}},
        {"link", "", "Finishing", "RateWritten", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "RateWritten", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message "}},
        {"link", "", "Finishing", "StopDone", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StopDone", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message "}},
        {"link", "", "Finishing", "DiagnosticsRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "DiagnosticsRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message "}},
        {"link", "", "Finishing", "DiagnosticsRead unavailable", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "", "Finishing", "StartEntryWritten", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StartEntryWritten", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Finishing", "EndEntryWritten", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "EndEntryWritten", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Finishing", "CorrectionWritten", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "CorrectionWritten", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure8 off"}},
        {"link", "", "Finishing", "StartEntryRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StartEntryRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "StartEntryRead not there", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StartEntryRead not there", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Finishing", "StartEntryRead older", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "StartEntryRead older", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "EndEntryRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "EndEntryRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "EndEntryRead not there", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "EndEntryRead not there", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Finishing", "EndEntryRead older", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "EndEntryRead older", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "CorrectionRead", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "CorrectionRead", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "CorrectionRead not there", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "CorrectionRead not there", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off"}},
        {"link", "", "Finishing", "CorrectionRead older", "Finishing{modeKnown=1 identified=1}", {}},
        {"link", "told", "Finishing", "CorrectionRead older", "Finishing{modeKnown=1 identified=1}", {"tell LinkText off", "message ", "tell Failure9 off", "tell Failure8 off"}},
        {"link", "", "Finishing", "TagArchiveRefused", "Finishing{modeKnown=1 identified=1}", {"tell Failure9", "log Архив тегов недоступен", "log state refused", "tell LinkText", "message state refused"}},
        {"link", "told", "Finishing", "TagArchiveRefused", "Finishing{modeKnown=1 identified=1}", {"tell LinkText", "message state refused"}},
        // ---- the report chain (the session Closing written, the run Stopped)
        {"report", "", "None", "Identified", "None{}", {}},
        {"report", "", "None", "Identified open rows", "None{}", {}},
        {"report", "", "None", "Identified database refused", "None{}", {}},
        {"report", "", "None", "EndEntryRead", "Diagnostics{sessionRow=5 mode=0}", {"log Формирование отчета", "message Чтение диагностики", "make diagnostics table", "7", "log Чтение диагностики"}},
        {"report", "", "None", "EndEntryRead not there", "Diagnostics{sessionRow=5 mode=0}", {"log Формирование отчета", "message Чтение диагностики", "make diagnostics table", "7", "log Чтение диагностики"}},
        {"report", "entry not known written", "None", "EndEntryRead not there", "None{}", {}},
        {"report", "", "None", "EndEntryRead older", "Diagnostics{sessionRow=5 mode=0}", {"log Формирование отчета", "message Чтение диагностики", "make diagnostics table", "7", "log Чтение диагностики"}},
        {"report", "entry not known written", "None", "EndEntryRead older", "None{}", {}},
        {"report", "", "Diagnostics", "Identified", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "", "Diagnostics", "Identified open rows", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "", "Diagnostics", "Identified database refused", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "", "Diagnostics", "DiagnosticsRead", "None{}", {"log Диагностика прочитана", "diagnostics of #5", "log Формирование отчета завершено", "message ", "done", "rate check", "new run"}},
        {"report", "diagnostics failed", "Diagnostics", "DiagnosticsRead", "None{}", {"log Диагностика прочитана", "diagnostics of #5", "tell Failure7 off", "log Формирование отчета завершено", "message ", "done", "rate check", "new run"}},
        {"report", "", "Diagnostics", "DiagnosticsRead unavailable", "None{}", {"done", "log Архив диагностики недоступен", "log Формирование отчета завершено", "message ", "done", "rate check", "new run"}},
        {"report", "diagnostics failed", "Diagnostics", "DiagnosticsRead unavailable", "None{}", {"done", "log Архив диагностики недоступен", "tell Failure7 off", "log Формирование отчета завершено", "message ", "done", "rate check", "new run"}},
        {"report", "entry not known written", "Diagnostics", "EndEntryRead not there", "Diagnostics{sessionRow=5 mode=0}", {}},
        {"report", "entry not known written", "Diagnostics", "EndEntryRead older", "Diagnostics{sessionRow=5 mode=0}", {}},
        {"report", "", "Diagnostics semi", "Identified", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "", "Diagnostics semi", "Identified open rows", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "", "Diagnostics semi", "Identified database refused", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "", "Diagnostics semi", "DiagnosticsRead", "Flow{sessionRow=5}", {"log Диагностика прочитана", "diagnostics of #5", "log Режим ПОЛУАВТОМАТ. Чтение расхода", "2"}},
        {"report", "", "Diagnostics semi", "DiagnosticsRead unavailable", "Flow{sessionRow=5}", {"done", "log Архив диагностики недоступен", "log Режим ПОЛУАВТОМАТ. Чтение расхода", "2"}},
        {"report", "entry not known written", "Diagnostics semi", "EndEntryRead not there", "Diagnostics{sessionRow=5 mode=1}", {}},
        {"report", "entry not known written", "Diagnostics semi", "EndEntryRead older", "Diagnostics{sessionRow=5 mode=1}", {}},
        {"report", "", "Flow", "Identified", "Flow{sessionRow=5}", {"2 (again)"}},
        {"report", "", "Flow", "Identified open rows", "Flow{sessionRow=5}", {"2 (again)"}},
        {"report", "", "Flow", "Identified database refused", "Flow{sessionRow=5}", {"2 (again)"}},
        {"report", "", "Flow", "FlowRead", "None{}", {"log Режим ПОЛУАВТОМАТ.  Расход прочитан", "log Формирование отчета завершено", "update session #5 HRasx=6.5", "message ", "done", "rate check", "new run"}},
        {"report", "flow not due", "Flow", "FlowRead", "None{}", {"log Режим ПОЛУАВТОМАТ.  Расход прочитан", "log Формирование отчета завершено", "message ", "done", "rate check", "new run"}},
        {"report", "entry not known written", "Flow", "EndEntryRead not there", "Flow{sessionRow=5}", {}},
        {"report", "entry not known written", "Flow", "EndEntryRead older", "Flow{sessionRow=5}", {}},
        // ---- the session (the link Working, the run Idle)
        {"session", "", "Free", "StartSession", "Starting{plate=В456ОР77 written=0 givenUp=0 notBefore=1736938800}", {"8 start 0:В456ОР77 (request)"}},
        {"session", "identifying", "Free", "StartSession", "refused", {}},
        {"session", "clock not read", "Free", "StartSession", "Starting{plate=В456ОР77 written=0 givenUp=0 notBefore=0}", {"8 start 0:В456ОР77 (request)"}},
        {"session", "", "Free", "StartSession short plate", "Free{}", {"warning Введите госномер (не менее 5 символов)", "rate check", "focus plate", "error Введите госномер (не менее 5 символов)"}},
        {"session", "identifying", "Free", "StartSession short plate", "refused", {}},
        {"session", "", "Free", "StartSession database refused", "Free{}", {"log База данных недоступна, начать сессию нельзя: disk full", "box База данных недоступна, начать сессию нельзя", "error База данных недоступна, начать сессию нельзя"}},
        {"session", "identifying", "Free", "StartSession database refused", "refused", {}},
        {"session", "", "Free", "EntryWriteFailed start", "Free{}", {"done"}},
        {"session", "", "Free", "EntryWriteFailed end", "Free{}", {"done"}},
        {"session", "", "Free", "EntryWriteFailed correction", "Free{}", {}},
        {"session", "", "Free", "Polled ready idle", "Free{}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Free", "Polled ready idle", "Free{}", {"tell PlatePrompt"}},
        {"session", "told", "Free", "Polled ready idle", "Free{}", {}},
        {"session", "", "Free", "Polled ready odorizing", "Free{}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Free", "Polled ready odorizing", "Free{}", {"tell PlatePrompt"}},
        {"session", "told", "Free", "Polled ready odorizing", "Free{}", {}},
        {"session", "", "Free", "Polled idle", "Free{}", {}},
        {"session", "", "Free", "Polled odorizing", "Free{}", {}},
        {"session", "", "Free", "Polled semi", "Free{}", {}},
        {"session", "", "Free", "Polled clock back", "Free{}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Free", "Polled clock back", "Free{}", {"tell PlatePrompt"}},
        {"session", "told", "Free", "Polled clock back", "Free{}", {}},
        {"session", "", "Free", "Polled warning", "Free{}", {}},
        {"session", "", "Free", "Identified", "Free{}", {"make session table"}},
        {"session", "", "Free", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Free", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Free", "Identified database refused", "Free{}", {}},
        {"session", "", "Free", "StartEntryWritten", "Free{}", {"done"}},
        {"session", "", "Free", "StartEntryRead", "Free{}", {"done"}},
        {"session", "", "Free", "StartEntryRead not there", "Free{}", {"done"}},
        {"session", "", "Free", "StartEntryRead older", "Free{}", {"done"}},
        {"session", "", "Free", "CorrectionRead", "Free{}", {}},
        {"session", "", "Free", "CorrectionRead not there", "Free{}", {}},
        {"session", "", "Free", "CorrectionRead older", "Free{}", {}},
        {"session", "", "Free", "RunClosed", "Free{}", {"done"}},
        {"session", "", "Starting", "EndSession", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession", "refused", {}},
        {"session", "", "Starting", "EndSession start queued", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession start queued", "refused", {}},
        {"session", "", "Starting", "EndSession mass too long", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession mass too long", "refused", {}},
        {"session", "", "Starting", "EndSession no open row", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession no open row", "refused", {}},
        {"session", "", "Starting", "EndSession mass only cut", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession mass only cut", "refused", {}},
        {"session", "", "Starting", "EndSession mass only cut mode changed", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting", "EndSession mass only cut mode changed", "refused", {}},
        {"session", "", "Starting", "EntryWriteFailed start", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing"}},
        {"session", "", "Starting", "EntryWriteFailed end", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting", "EntryWriteFailed correction", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting", "Polled ready idle", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled ready idle", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Polled ready odorizing", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled ready odorizing", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Polled idle", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled idle", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Polled odorizing", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled odorizing", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Polled semi", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled semi", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Polled clock back", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled clock back", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736935200}", {}},
        {"session", "", "Starting", "Polled warning", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting", "Polled warning", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938800}", {}},
        {"session", "", "Starting", "Identified", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"make session table", "9 start for 0:А123ВС77 late or missing (again)"}},
        {"session", "", "Starting", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Starting", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Starting", "Identified database refused", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing (again)"}},
        {"session", "", "Starting", "StartEntryWritten", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"log Госномер записан в архив", "9 start for 0:А123ВС77"}},
        {"session", "", "Starting", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "told", "Starting", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "", "Starting", "StartEntryRead not there", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"8 start 0:А123ВС77"}},
        {"session", "", "Starting", "StartEntryRead older", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"8 start 0:А123ВС77"}},
        {"session", "", "Starting", "CorrectionRead", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting", "CorrectionRead not there", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting", "CorrectionRead older", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting", "RunClosed", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting written", "EndSession", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession", "refused", {}},
        {"session", "", "Starting written", "EndSession start queued", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession start queued", "refused", {}},
        {"session", "", "Starting written", "EndSession mass too long", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession mass too long", "refused", {}},
        {"session", "", "Starting written", "EndSession no open row", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession no open row", "refused", {}},
        {"session", "", "Starting written", "EndSession mass only cut", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession mass only cut", "refused", {}},
        {"session", "", "Starting written", "EndSession mass only cut mode changed", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Starting written", "EndSession mass only cut mode changed", "refused", {}},
        {"session", "", "Starting written", "EntryWriteFailed start", "Starting{plate=А123ВС77 written=0 givenUp=0 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing"}},
        {"session", "", "Starting written", "EntryWriteFailed end", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting written", "EntryWriteFailed correction", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled ready idle", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled ready odorizing", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled idle", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled odorizing", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled semi", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled clock back", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Polled warning", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "Identified", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"make session table", "9 start for 0:А123ВС77 late (again)"}},
        {"session", "", "Starting written", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Starting written", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Starting written", "Identified database refused", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"9 start for 0:А123ВС77 late (again)"}},
        {"session", "", "Starting written", "StartEntryWritten", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"log Госномер записан в архив", "9 start for 0:А123ВС77"}},
        {"session", "", "Starting written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "told", "Starting written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "", "Starting written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "", "Starting written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "told", "Starting written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "", "Starting written", "CorrectionRead", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "CorrectionRead not there", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "CorrectionRead older", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {}},
        {"session", "", "Starting written", "RunClosed", "Starting{plate=А123ВС77 written=1 givenUp=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting given up", "EntryWriteFailed start", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing"}},
        {"session", "", "Starting given up", "EntryWriteFailed end", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting given up", "EntryWriteFailed correction", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up", "Polled ready idle", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled ready idle", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Polled ready odorizing", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled ready odorizing", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Polled idle", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled idle", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Polled odorizing", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled odorizing", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Polled semi", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled semi", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Polled clock back", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled clock back", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736935200}", {}},
        {"session", "", "Starting given up", "Polled warning", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "clock not read", "Starting given up", "Polled warning", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938800}", {}},
        {"session", "", "Starting given up", "Identified", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"make session table", "9 start for 0:А123ВС77 late or missing (again)"}},
        {"session", "", "Starting given up", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Starting given up", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Starting given up", "Identified database refused", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing (again)"}},
        {"session", "", "Starting given up", "StartEntryWritten", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Госномер записан в архив", "9 start for 0:А123ВС77"}},
        {"session", "", "Starting given up", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting given up", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting given up", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "told", "Starting given up", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "", "Starting given up", "StartEntryRead not there", "Free{}", {"done"}},
        {"session", "", "Starting given up", "StartEntryRead older", "Free{}", {"done"}},
        {"session", "", "Starting given up", "CorrectionRead", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up", "CorrectionRead not there", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up", "CorrectionRead older", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up", "RunClosed", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting given up written", "EntryWriteFailed start", "Starting{plate=А123ВС77 written=0 givenUp=1 notBefore=1736938740}", {"9 start for 0:А123ВС77 late or missing"}},
        {"session", "", "Starting given up written", "EntryWriteFailed end", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Starting given up written", "EntryWriteFailed correction", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled ready idle", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled ready odorizing", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled idle", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled odorizing", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled semi", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled clock back", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Polled warning", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "Identified", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"make session table", "9 start for 0:А123ВС77 late (again)"}},
        {"session", "", "Starting given up written", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Starting given up written", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Starting given up written", "Identified database refused", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"9 start for 0:А123ВС77 late (again)"}},
        {"session", "", "Starting given up written", "StartEntryWritten", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"log Госномер записан в архив", "9 start for 0:А123ВС77"}},
        {"session", "", "Starting given up written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting given up written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting given up written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "told", "Starting given up written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "", "Starting given up written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting given up written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting given up written", "StartEntryRead not there", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T10:59:30Z.. А123ВС77", "done"}},
        {"session", "", "Starting given up written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "identifying", "Starting given up written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "mode unknown", "Starting given up written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=1}", {"log Госномер прочитан из архива", "tell PlateRead", "log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "told", "Starting given up written", "StartEntryRead older", "Open{mode=0 row=-1 modeFromPoll=0}", {"log Запуск сессии", "field mass = ", "field odorant conc = ", "field odorant mass = ", "append session 2025-01-15T09:00:00Z.. А123ВС77", "done"}},
        {"session", "", "Starting given up written", "CorrectionRead", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "CorrectionRead not there", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "CorrectionRead older", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {}},
        {"session", "", "Starting given up written", "RunClosed", "Starting{plate=А123ВС77 written=1 givenUp=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Open", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "identifying", "Open", "EndSession", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "clock not read", "Open", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "", "Open", "EndSession start queued", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "identifying", "Open", "EndSession start queued", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession start queued", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "clock not read", "Open", "EndSession start queued", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "", "Open", "EndSession mass too long", "Closing{mode=0 row=5 entry=1736938200:;250.0000;1234.5678912 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 0.203", "log Масса СУГ введена", "field mass = 1234.5678912", "log Масса СУГ записана как 1234.5678912: запись архива тегов вмещает 22 знака", "8 end 1736938200:;250.0000;1234.5678912 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=1234.5678912", "field plate = "}},
        {"session", "identifying", "Open", "EndSession mass too long", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession mass too long", "Ending{mode=0 row=5 modeFromPoll=0 mass=1234.567891234}", {}},
        {"session", "clock not read", "Open", "EndSession mass too long", "Closing{mode=0 row=5 entry=1736938200:;250.0000;1234.5678912 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 0.203", "log Масса СУГ введена", "field mass = 1234.5678912", "log Масса СУГ записана как 1234.5678912: запись архива тегов вмещает 22 знака", "8 end 1736938200:;250.0000;1234.5678912 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=1234.5678912", "field plate = "}},
        {"session", "", "Open", "EndSession no open row", "Free{}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Open", "EndSession no open row", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession no open row", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Open", "EndSession mass only cut", "Open{mode=0 row=5 modeFromPoll=0}", {"log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)", "box Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)", "focus mass", "error Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)"}},
        {"session", "identifying", "Open", "EndSession mass only cut", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession mass only cut", "Open{mode=0 row=5 modeFromPoll=0}", {"log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)", "box Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)", "focus mass", "error Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)"}},
        {"session", "", "Open", "EndSession mass only cut mode changed", "Closing{mode=0 row=5 entry=1736938200:;12345.6000 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 12345.600", "field odorant conc = 0.000", "log Масса СУГ введена", "log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков) и в нее не записана", "8 end 1736938200:;12345.6000 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=123456789012345680", "field plate = "}},
        {"session", "identifying", "Open", "EndSession mass only cut mode changed", "refused", {}},
        {"session", "run odorizing", "Open", "EndSession mass only cut mode changed", "Ending{mode=0 row=5 modeFromPoll=0 mass=123456789012345678}", {}},
        {"session", "clock not read", "Open", "EndSession mass only cut mode changed", "Closing{mode=0 row=5 entry=1736938200:;12345.6000 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 12345.600", "field odorant conc = 0.000", "log Масса СУГ введена", "log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков) и в нее не записана", "8 end 1736938200:;12345.6000 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=123456789012345680", "field plate = "}},
        {"session", "", "Open", "EntryWriteFailed start", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "EntryWriteFailed end", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "EntryWriteFailed correction", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled ready idle", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled ready odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled idle", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled semi", "Open{mode=0 row=5 modeFromPoll=0}", {"then EndSession"}},
        {"session", "", "Open", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "clock not read", "Open", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Polled warning", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "Identified", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Open", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Open", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "", "Open", "Identified database refused", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "StartEntryWritten", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "StartEntryRead", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "StartEntryRead not there", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "StartEntryRead older", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "CorrectionRead", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "CorrectionRead not there", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "CorrectionRead older", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "", "Open", "RunClosed", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "", "Open", "SessionRowAppended", "Open{mode=0 row=7 modeFromPoll=0}", {}},
        {"session", "", "Open before a poll", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "identifying", "Open before a poll", "EndSession", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession", "Ending{mode=0 row=5 modeFromPoll=1 mass=12.5}", {}},
        {"session", "clock not read", "Open before a poll", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "", "Open before a poll", "EndSession start queued", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "identifying", "Open before a poll", "EndSession start queued", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession start queued", "Ending{mode=0 row=5 modeFromPoll=1 mass=12.5}", {}},
        {"session", "clock not read", "Open before a poll", "EndSession start queued", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "", "Open before a poll", "EndSession mass too long", "Closing{mode=0 row=5 entry=1736938200:;250.0000;1234.5678912 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 0.203", "log Масса СУГ введена", "field mass = 1234.5678912", "log Масса СУГ записана как 1234.5678912: запись архива тегов вмещает 22 знака", "8 end 1736938200:;250.0000;1234.5678912 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=1234.5678912", "field plate = "}},
        {"session", "identifying", "Open before a poll", "EndSession mass too long", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession mass too long", "Ending{mode=0 row=5 modeFromPoll=1 mass=1234.567891234}", {}},
        {"session", "clock not read", "Open before a poll", "EndSession mass too long", "Closing{mode=0 row=5 entry=1736938200:;250.0000;1234.5678912 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 250.000", "field odorant conc = 0.203", "log Масса СУГ введена", "field mass = 1234.5678912", "log Масса СУГ записана как 1234.5678912: запись архива тегов вмещает 22 знака", "8 end 1736938200:;250.0000;1234.5678912 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=1234.5678912", "field plate = "}},
        {"session", "", "Open before a poll", "EndSession no open row", "Free{}", {"log Сеcсия завершена"}},
        {"session", "identifying", "Open before a poll", "EndSession no open row", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession no open row", "Ending{mode=0 row=5 modeFromPoll=1 mass=12.5}", {}},
        {"session", "", "Open before a poll", "EndSession mass only cut", "Open{mode=0 row=5 modeFromPoll=1}", {"log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)", "box Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)", "focus mass", "error Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков)"}},
        {"session", "identifying", "Open before a poll", "EndSession mass only cut", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession mass only cut", "Open{mode=0 row=5 modeFromPoll=1}", {"log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)", "box Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)", "focus mass", "error Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 14 знаков)"}},
        {"session", "", "Open before a poll", "EndSession mass only cut mode changed", "Closing{mode=0 row=5 entry=1736938200:;12345.6000 written=0 notBefore=1736938800}", {"log Сеcсия завершена", "field odorant mass = 12345.600", "field odorant conc = 0.000", "log Масса СУГ введена", "log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков) и в нее не записана", "8 end 1736938200:;12345.6000 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=123456789012345680", "field plate = "}},
        {"session", "identifying", "Open before a poll", "EndSession mass only cut mode changed", "refused", {}},
        {"session", "run odorizing", "Open before a poll", "EndSession mass only cut mode changed", "Ending{mode=0 row=5 modeFromPoll=1 mass=123456789012345678}", {}},
        {"session", "clock not read", "Open before a poll", "EndSession mass only cut mode changed", "Closing{mode=0 row=5 entry=1736938200:;12345.6000 written=0 notBefore=0}", {"log Сеcсия завершена", "field odorant mass = 12345.600", "field odorant conc = 0.000", "log Масса СУГ введена", "log Масса СУГ '123456789012345678' не помещается в запись архива тегов контроллера (не более 10 знаков) и в нее не записана", "8 end 1736938200:;12345.6000 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=123456789012345680", "field plate = "}},
        {"session", "", "Open before a poll", "EntryWriteFailed start", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "EntryWriteFailed end", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "EntryWriteFailed correction", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "", "Open before a poll", "Polled ready idle", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Polled ready odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Polled idle", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Polled odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Polled semi", "Open{mode=1 row=5 modeFromPoll=0}", {"update session #5 Regim=1"}},
        {"session", "", "Open before a poll", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "update session #5 Regim=0"}},
        {"session", "clock not read", "Open before a poll", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Polled warning", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "", "Open before a poll", "Identified", "Open{mode=0 row=5 modeFromPoll=1}", {"make session table"}},
        {"session", "", "Open before a poll", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=1}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Open before a poll", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=1}", {"make session table"}},
        {"session", "", "Open before a poll", "Identified database refused", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "", "Open before a poll", "StartEntryWritten", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "StartEntryRead", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "StartEntryRead not there", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "StartEntryRead older", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "CorrectionRead", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "", "Open before a poll", "CorrectionRead not there", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "", "Open before a poll", "CorrectionRead older", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "", "Open before a poll", "RunClosed", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "", "Open before a poll", "SessionRowAppended", "Open{mode=0 row=7 modeFromPoll=1}", {}},
        {"session", "", "Ending", "EntryWriteFailed start", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "EntryWriteFailed end", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "EntryWriteFailed correction", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled ready idle", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled ready odorizing", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled idle", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled odorizing", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled semi", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled clock back", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "clock not read", "Ending", "Polled clock back", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Polled warning", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "Identified", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"make session table"}},
        {"session", "", "Ending", "Identified open rows", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"make session table", "field plate = А123ВС77"}},
        {"session", "plate typed", "Ending", "Identified open rows", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"make session table"}},
        {"session", "", "Ending", "Identified database refused", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "StartEntryWritten", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "StartEntryRead", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "StartEntryRead not there", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "StartEntryRead older", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "", "Ending", "CorrectionRead", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "CorrectionRead not there", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "CorrectionRead older", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "", "Ending", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {"log Сессия завершена", "focus plate", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:12.5;250.0", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "clock not read", "Ending", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=0}", {"log Сессия завершена", "focus plate", "field odorant mass = 250.000", "field odorant conc = 20.000", "log Масса СУГ введена", "8 end 1736938200:12.5;250.0", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5", "field plate = "}},
        {"session", "", "Closing", "EntryWriteFailed start", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing", "EntryWriteFailed end", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"9 end for 1736938200:12.5;250.0 late or missing"}},
        {"session", "", "Closing", "EntryWriteFailed correction", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "", "Closing", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"tell PlatePrompt"}},
        {"session", "told", "Closing", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "", "Closing", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"tell PlatePrompt"}},
        {"session", "told", "Closing", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "", "Closing", "Polled idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {}},
        {"session", "", "Closing", "Polled odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {}},
        {"session", "", "Closing", "Polled semi", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled semi", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {}},
        {"session", "", "Closing", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "tell PlatePrompt"}},
        {"session", "told", "Closing", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "clock not read", "Closing", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736935200}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "", "Closing", "Polled warning", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "clock not read", "Closing", "Polled warning", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938800}", {}},
        {"session", "", "Closing", "Identified", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"make session table", "9 end for 1736938200:12.5;250.0 late or missing (again)"}},
        {"session", "", "Closing", "Identified open rows", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"make session table", "9 end for 1736938200:12.5;250.0 late or missing (again)"}},
        {"session", "", "Closing", "Identified database refused", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"9 end for 1736938200:12.5;250.0 late or missing (again)"}},
        {"session", "", "Closing", "StartEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing", "EndEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"log Данные записаны в архив тегов", "9 end for 1736938200:12.5;250.0"}},
        {"session", "", "Closing", "StartEntryRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing", "StartEntryRead not there", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing", "StartEntryRead older", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing", "EndEntryRead", "Free{}", {"update session #5 DTimeE=2025-01-15T11:00:01Z"}},
        {"session", "", "Closing", "EndEntryRead not there", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"8 end 1736938200:12.5;250.0"}},
        {"session", "", "Closing", "EndEntryRead older", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"8 end 1736938200:12.5;250.0"}},
        {"session", "", "Closing", "CorrectionRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "", "Closing", "CorrectionRead not there", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "", "Closing", "CorrectionRead older", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {}},
        {"session", "", "Closing", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "EntryWriteFailed start", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "EntryWriteFailed end", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0 notBefore=1736938740}", {"9 end for 1736938200:12.5;250.0 late or missing"}},
        {"session", "", "Closing written", "EntryWriteFailed correction", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing written", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"tell PlatePrompt"}},
        {"session", "told", "Closing written", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing written", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"tell PlatePrompt"}},
        {"session", "told", "Closing written", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled semi", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "plate typed", "Closing written", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "tell PlatePrompt"}},
        {"session", "told", "Closing written", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "clock not read", "Closing written", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"tell PlatePrompt", "warning Введите госномер и нажмите Начать сессию", "focus plate"}},
        {"session", "", "Closing written", "Polled warning", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "Identified", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"make session table", "9 end for 1736938200:12.5;250.0 late (again)"}},
        {"session", "", "Closing written", "Identified open rows", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"make session table", "9 end for 1736938200:12.5;250.0 late (again)"}},
        {"session", "", "Closing written", "Identified database refused", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"9 end for 1736938200:12.5;250.0 late (again)"}},
        {"session", "", "Closing written", "StartEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "EndEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"log Данные записаны в архив тегов", "9 end for 1736938200:12.5;250.0"}},
        {"session", "", "Closing written", "StartEntryRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "StartEntryRead not there", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "StartEntryRead older", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        {"session", "", "Closing written", "EndEntryRead", "Free{}", {"update session #5 DTimeE=2025-01-15T11:00:01Z"}},
        {"session", "", "Closing written", "EndEntryRead not there", "Free{}", {"update session #5 DTimeE=2025-01-15T10:59:30Z"}},
        {"session", "", "Closing written", "EndEntryRead older", "Free{}", {"update session #5 DTimeE=2025-01-15T09:00:00Z"}},
        {"session", "", "Closing written", "CorrectionRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "CorrectionRead not there", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "CorrectionRead older", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {}},
        {"session", "", "Closing written", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1 notBefore=1736938740}", {"done"}},
        // ---- the run (the link Working, the session Open)
        {"run", "", "Idle", "EndSession", "Idle{}", {}},
        {"run", "", "Idle", "EndSession start queued", "Idle{}", {}},
        {"run", "", "Idle", "EndSession mass too long", "Idle{}", {}},
        {"run", "", "Idle", "EndSession no open row", "Idle{}", {}},
        {"run", "", "Idle", "EndSession mass only cut", "Idle{}", {}},
        {"run", "", "Idle", "EndSession mass only cut mode changed", "Idle{}", {}},
        {"run", "", "Idle", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Idle", "Polled ready idle", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Idle", "Polled ready idle", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Idle", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "", "Idle", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session free", "Idle", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session ending", "Idle", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Idle", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Idle", "Polled idle", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Idle", "Polled idle", "Idle{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Idle", "Polled odorizing", "Idle{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Idle", "Polled odorizing", "Idle{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Idle", "Polled semi", "Idle{}", {}},
        {"run", "session free", "Idle", "Polled semi", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Idle", "Polled semi", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Idle", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Idle", "Polled clock back", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Idle", "Polled clock back", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Idle", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "", "Idle", "Polled warning", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Idle", "Polled warning", "Idle{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Idle", "Identified", "Idle{}", {}},
        {"run", "", "Idle", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "Idle", "Identified database refused", "Idle{}", {}},
        {"run", "", "Idle", "FlowRead", "Idle{}", {}},
        {"run", "", "Idle", "StartDone", "StartAsked{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "Idle", "StartEntryRead", "Idle{}", {}},
        {"run", "", "Idle", "StartEntryRead not there", "Idle{}", {}},
        {"run", "", "Idle", "StartEntryRead older", "Idle{}", {}},
        {"run", "", "Idle", "EndEntryRead", "Idle{}", {}},
        {"run", "", "Idle", "EndEntryRead not there", "Idle{}", {}},
        {"run", "", "Idle", "EndEntryRead older", "Idle{}", {}},
        {"run", "", "Idle", "CorrectionRead", "Idle{}", {}},
        {"run", "", "Idle", "CorrectionRead not there", "Idle{}", {}},
        {"run", "", "Idle", "CorrectionRead older", "Idle{}", {}},
        {"run", "", "Idle", "WorkerFree", "Idle{}", {}},
        {"run", "", "Stopped", "EndSession", "Stopped{}", {}},
        {"run", "", "Stopped", "EndSession start queued", "Stopped{}", {}},
        {"run", "", "Stopped", "EndSession mass too long", "Stopped{}", {}},
        {"run", "", "Stopped", "EndSession no open row", "Stopped{}", {}},
        {"run", "", "Stopped", "EndSession mass only cut", "Stopped{}", {}},
        {"run", "", "Stopped", "EndSession mass only cut mode changed", "Stopped{}", {}},
        {"run", "", "Stopped", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Stopped", "Polled ready idle", "Stopped{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Stopped", "Polled ready idle", "Stopped{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Stopped", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "", "Stopped", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session free", "Stopped", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session ending", "Stopped", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Stopped", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Stopped", "Polled idle", "Stopped{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Stopped", "Polled idle", "Stopped{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Stopped", "Polled odorizing", "Stopped{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Stopped", "Polled odorizing", "Stopped{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Stopped", "Polled semi", "Stopped{}", {}},
        {"run", "session free", "Stopped", "Polled semi", "Stopped{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Stopped", "Polled semi", "Stopped{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Stopped", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Stopped", "Polled clock back", "Stopped{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Stopped", "Polled clock back", "Stopped{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Stopped", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "lamp odor yellow", "message Готов"}},
        {"run", "", "Stopped", "Polled warning", "Stopped{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Stopped", "Polled warning", "Stopped{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Stopped", "Identified", "Stopped{}", {}},
        {"run", "", "Stopped", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "Stopped", "Identified database refused", "Stopped{}", {}},
        {"run", "", "Stopped", "FlowRead", "Stopped{}", {}},
        {"run", "flow read", "Stopped", "FlowRead", "Idle{}", {}},
        {"run", "", "Stopped", "StartDone", "StartAsked{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "Stopped", "StartEntryRead", "Stopped{}", {}},
        {"run", "", "Stopped", "StartEntryRead not there", "Stopped{}", {}},
        {"run", "", "Stopped", "StartEntryRead older", "Stopped{}", {}},
        {"run", "", "Stopped", "EndEntryRead", "Stopped{}", {}},
        {"run", "", "Stopped", "EndEntryRead not there", "Stopped{}", {}},
        {"run", "", "Stopped", "EndEntryRead older", "Stopped{}", {}},
        {"run", "", "Stopped", "CorrectionRead", "Stopped{}", {}},
        {"run", "", "Stopped", "CorrectionRead not there", "Stopped{}", {}},
        {"run", "", "Stopped", "CorrectionRead older", "Stopped{}", {}},
        {"run", "", "Stopped", "WorkerFree", "Stopped{}", {}},
        {"run", "", "StartAsked", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "StartAsked", "EndSession", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session ending", "StartAsked", "EndSession", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndSession start queued", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "session free", "StartAsked", "EndSession start queued", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session ending", "StartAsked", "EndSession start queued", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndSession mass too long", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "StartAsked", "EndSession mass too long", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session ending", "StartAsked", "EndSession mass too long", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "StartAsked", "EndSession no open row", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session ending", "StartAsked", "EndSession no open row", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndSession mass only cut", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndSession mass only cut mode changed", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "StartAsked", "EndSession mass only cut mode changed", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session ending", "StartAsked", "EndSession mass only cut mode changed", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "Polled ready idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "StartAsked", "Polled ready idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "StartAsked", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "StartAsked", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "StartAsked", "Polled idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "StartAsked", "Polled idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "StartAsked", "Polled odorizing", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "StartAsked", "Polled odorizing", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "StartAsked", "Polled semi", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "session free", "StartAsked", "Polled semi", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "StartAsked", "Polled semi", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "StartAsked", "Polled clock back", "StartAsked{notBefore=1736935195 endNotBefore=1736935195 lastSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "StartAsked", "Polled clock back", "StartAsked{notBefore=1736935195 endNotBefore=1736935195 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "StartAsked", "Polled warning", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "StartAsked", "Polled warning", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "StartAsked", "Identified", "Idle{}", {}},
        {"run", "", "StartAsked", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "Identified database refused", "Idle{}", {}},
        {"run", "", "StartAsked", "FlowRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "StartDone", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "StartAsked", "StartEntryRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "StartEntryRead not there", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "StartEntryRead older", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndEntryRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndEntryRead not there", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "EndEntryRead older", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "CorrectionRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "CorrectionRead not there", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "CorrectionRead older", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "StartAsked", "WorkerFree", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "Odorizing", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "Odorizing", "EndSession", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session ending", "Odorizing", "EndSession", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndSession start queued", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "session free", "Odorizing", "EndSession start queued", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session ending", "Odorizing", "EndSession start queued", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndSession mass too long", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "Odorizing", "EndSession mass too long", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session ending", "Odorizing", "EndSession mass too long", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "Odorizing", "EndSession no open row", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session ending", "Odorizing", "EndSession no open row", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndSession mass only cut", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndSession mass only cut mode changed", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (request)"}},
        {"run", "session free", "Odorizing", "EndSession mass only cut mode changed", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session ending", "Odorizing", "EndSession mass only cut mode changed", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "log Одорирование завершено", "log Чтение архива сессий контроллера", "4", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Odorizing", "Polled ready idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Odorizing", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "log Одорирование завершено", "log Чтение архива сессий контроллера", "4", "lamp odor yellow", "message Готов"}},
        {"run", "", "Odorizing", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Odorizing", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Odorizing", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver", "log Одорирование завершено", "6", "new run"}},
        {"run", "told", "Odorizing", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен", "log Одорирование завершено", "6", "new run"}},
        {"run", "", "Odorizing", "Polled odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Odorizing", "Polled odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Odorizing", "Polled semi", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "session free", "Odorizing", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver", "log Одорирование завершено", "6", "new run"}},
        {"run", "session ending", "Odorizing", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver", "log Одорирование завершено", "6", "new run"}},
        {"run", "", "Odorizing", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "log Одорирование завершено", "log Чтение архива сессий контроллера", "4", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Odorizing", "Polled clock back", "Stopping{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Odorizing", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "log Одорирование завершено", "log Чтение архива сессий контроллера", "4", "lamp odor yellow", "message Готов"}},
        {"run", "", "Odorizing", "Polled warning", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver", "log Одорирование завершено", "6", "new run"}},
        {"run", "told", "Odorizing", "Polled warning", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен", "log Одорирование завершено", "6", "new run"}},
        {"run", "", "Odorizing", "Identified", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "Identified database refused", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "FlowRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "StartDone", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "Odorizing", "StartEntryRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "StartEntryRead not there", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "StartEntryRead older", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndEntryRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndEntryRead not there", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "EndEntryRead older", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "CorrectionRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "CorrectionRead not there", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "CorrectionRead older", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Odorizing", "WorkerFree", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "", "Unstarted", "EndSession", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndSession start queued", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndSession mass too long", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndSession no open row", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndSession mass only cut", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndSession mass only cut mode changed", "Unstarted{}", {}},
        {"run", "", "Unstarted", "Polled ready idle", "Stopping{notBefore=1736938800 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Unstarted", "Polled ready idle", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Unstarted", "Polled ready idle", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Unstarted", "Polled ready idle", "Stopping{notBefore=1736938800 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "", "Unstarted", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session free", "Unstarted", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "session ending", "Unstarted", "Polled ready odorizing", "Unstarted{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Unstarted", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"lamp ready green", "3", "log Запуск одоризации", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Unstarted", "Polled idle", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Unstarted", "Polled idle", "Idle{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Unstarted", "Polled odorizing", "Unstarted{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Unstarted", "Polled odorizing", "Unstarted{}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Unstarted", "Polled semi", "Unstarted{}", {}},
        {"run", "session free", "Unstarted", "Polled semi", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Unstarted", "Polled semi", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Unstarted", "Polled clock back", "Stopping{notBefore=1736935200 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "3", "log Запуск одоризации", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "session free", "Unstarted", "Polled clock back", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "session ending", "Unstarted", "Polled clock back", "Idle{}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Unstarted", "Polled clock back", "Stopping{notBefore=1736935200 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "3", "log Запуск одоризации", "log Одорирование завершено", "6", "lamp odor yellow", "message Готов"}},
        {"run", "", "Unstarted", "Polled warning", "Idle{}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Unstarted", "Polled warning", "Idle{}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Unstarted", "Identified", "Unstarted{}", {}},
        {"run", "", "Unstarted", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "", "Unstarted", "Identified database refused", "Unstarted{}", {}},
        {"run", "", "Unstarted", "FlowRead", "Unstarted{}", {}},
        {"run", "", "Unstarted", "StartDone", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "Unstarted", "StartEntryRead", "Unstarted{}", {}},
        {"run", "", "Unstarted", "StartEntryRead not there", "Unstarted{}", {}},
        {"run", "", "Unstarted", "StartEntryRead older", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndEntryRead", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndEntryRead not there", "Unstarted{}", {}},
        {"run", "", "Unstarted", "EndEntryRead older", "Unstarted{}", {}},
        {"run", "", "Unstarted", "CorrectionRead", "Unstarted{}", {}},
        {"run", "", "Unstarted", "CorrectionRead not there", "Unstarted{}", {}},
        {"run", "", "Unstarted", "CorrectionRead older", "Unstarted{}", {}},
        {"run", "", "Unstarted", "WorkerFree", "Unstarted{}", {}},
        {"run", "", "Stopping", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndSession start queued", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndSession mass too long", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndSession mass only cut", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndSession mass only cut mode changed", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "Polled ready idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Stopping", "Polled ready idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Stopping", "Polled ready odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Stopping", "Polled ready odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Stopping", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Stopping", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Stopping", "Polled odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Stopping", "Polled odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Stopping", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "session free", "Stopping", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Stopping", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Stopping", "Polled clock back", "Stopping{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Stopping", "Polled clock back", "Stopping{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Stopping", "Polled warning", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Stopping", "Polled warning", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Stopping", "Identified", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (again)"}},
        {"run", "", "Stopping", "Identified open rows", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (again)"}},
        {"run", "", "Stopping", "Identified database refused", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (again)"}},
        {"run", "", "Stopping", "FlowRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "StartDone", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "", "Stopping", "StopDone", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0 tries=0 askedAtMs=500000 closing=0}", {"log Одоризация остановлена", "message Чтение архива сессий контроллера 1 ", "log Чтение архива сессий контроллера", "4 after 300 ms"}},
        {"run", "", "Stopping", "StartEntryRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "StartEntryRead not there", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "StartEntryRead older", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndEntryRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndEntryRead not there", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "EndEntryRead older", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "CorrectionRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "CorrectionRead not there", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "CorrectionRead older", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Stopping", "WorkerFree", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "", "Reading", "EndSession", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndSession start queued", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndSession mass too long", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndSession no open row", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndSession mass only cut", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndSession mass only cut mode changed", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Reading", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Reading", "Polled ready odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000 closing=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Reading", "Polled ready odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000 closing=0}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Reading", "Polled idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Reading", "Polled idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Reading", "Polled odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Reading", "Polled odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Reading", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "session free", "Reading", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Reading", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Reading", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Reading", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Reading", "Polled warning", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Reading", "Polled warning", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Reading", "Identified", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"4 (again)"}},
        {"run", "", "Reading", "Identified open rows", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"4 (again)"}},
        {"run", "", "Reading", "Identified database refused", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {"4 (again)"}},
        {"run", "", "Reading", "FlowRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "RunRead", "Idle{}", {"update run #9 DTimeB=2025-01-15T10:55:10Z DTimeE=2025-01-15T10:59:50Z HRasx=0 MOdor=12.5 Norma=16 Regim=0 Vgas=4", "update session #5 MOdor=262.5 Vgas=24", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "told", "Reading", "RunRead", "Idle{}", {"tell RunEndMissing off", "update run #9 DTimeB=2025-01-15T10:55:10Z DTimeE=2025-01-15T10:59:50Z HRasx=0 MOdor=12.5 Norma=16 Regim=0 Vgas=4", "update session #5 MOdor=262.5 Vgas=24", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "", "Reading", "RunRead no end", "Idle{}", {"log Конец налива в архиве сессий не найден: налив закрыт по данным архива", "update run #9 DTimeE=2025-01-15T10:59:55Z HRasx=0 MOdor=null Norma=16 Regim=0 Vgas=null", "update session #5 MOdor=null Vgas=null", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "told", "Reading", "RunRead no end", "Idle{}", {"tell RunEndMissing off", "log Конец налива в архиве сессий не найден: налив закрыт по данным архива", "update run #9 DTimeE=2025-01-15T10:59:55Z HRasx=0 MOdor=null Norma=16 Regim=0 Vgas=null", "update session #5 MOdor=null Vgas=null", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "", "Reading", "RunNotEnded", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"log Конец налива в архиве сессий не найден: чтение будет повторено", "tell RunEndMissing", "done"}},
        {"run", "told", "Reading", "RunNotEnded", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"tell Failure4 off", "done"}},
        {"run", "", "Reading", "RunUnavailable", "Idle{}", {"log Архив сессий недоступен", "update run #9 DTimeE=2025-01-15T10:59:55Z", "update session #5 MOdor=null Vgas=null", "then RunClosed"}},
        {"run", "", "Reading", "StartEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "StartEntryRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "StartEntryRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndEntryRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "EndEntryRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "CorrectionRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "CorrectionRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "CorrectionRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000 closing=0}", {}},
        {"run", "", "Reading closing", "EndSession", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndSession start queued", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndSession mass too long", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndSession no open row", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndSession mass only cut", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndSession mass only cut mode changed", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Reading closing", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Reading closing", "Polled ready odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=0 askedAtMs=497000 closing=1}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "Reading closing", "Polled ready odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=0 askedAtMs=497000 closing=1}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "Reading closing", "Polled idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Reading closing", "Polled idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Reading closing", "Polled odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "Reading closing", "Polled odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "Reading closing", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "session free", "Reading closing", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "Reading closing", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "Reading closing", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "Reading closing", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "Reading closing", "Polled warning", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "Reading closing", "Polled warning", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "Reading closing", "Identified", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"4 closing the run (again)"}},
        {"run", "", "Reading closing", "Identified open rows", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"4 closing the run (again)"}},
        {"run", "", "Reading closing", "Identified database refused", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {"4 closing the run (again)"}},
        {"run", "", "Reading closing", "FlowRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "RunRead", "Idle{}", {"update run #9 DTimeB=2025-01-15T10:55:10Z DTimeE=2025-01-15T10:59:50Z HRasx=0 MOdor=12.5 Norma=16 Regim=0 Vgas=4", "update session #5 MOdor=262.5 Vgas=24", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "told", "Reading closing", "RunRead", "Idle{}", {"tell RunEndMissing off", "update run #9 DTimeB=2025-01-15T10:55:10Z DTimeE=2025-01-15T10:59:50Z HRasx=0 MOdor=12.5 Norma=16 Regim=0 Vgas=4", "update session #5 MOdor=262.5 Vgas=24", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "", "Reading closing", "RunRead no end", "Idle{}", {"log Конец налива в архиве сессий не найден: налив закрыт по данным архива", "update run #9 DTimeE=2025-01-15T10:59:55Z HRasx=0 MOdor=null Norma=16 Regim=0 Vgas=null", "update session #5 MOdor=null Vgas=null", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "told", "Reading closing", "RunRead no end", "Idle{}", {"tell RunEndMissing off", "log Конец налива в архиве сессий не найден: налив закрыт по данным архива", "update run #9 DTimeE=2025-01-15T10:59:55Z HRasx=0 MOdor=null Norma=16 Regim=0 Vgas=null", "update session #5 MOdor=null Vgas=null", "log Данные из контроллера прочитаны", "then RunClosed"}},
        {"run", "", "Reading closing", "RunNotEnded", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000}", {"log Конец налива в архиве сессий не найден: чтение будет повторено", "tell RunEndMissing", "done"}},
        {"run", "told", "Reading closing", "RunNotEnded", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000}", {"tell Failure4 off", "done"}},
        {"run", "", "Reading closing", "RunUnavailable", "Idle{}", {"log Архив сессий недоступен", "update run #9 DTimeE=2025-01-15T10:59:55Z", "update session #5 MOdor=null Vgas=null", "then RunClosed"}},
        {"run", "", "Reading closing", "StartEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "StartEntryRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "StartEntryRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndEntryRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "EndEntryRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "CorrectionRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "CorrectionRead not there", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "CorrectionRead older", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "Reading closing", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=497000 closing=1}", {}},
        {"run", "", "AwaitingEnd", "EndSession", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=1}", {"4 closing the run (request)"}},
        {"run", "session free", "AwaitingEnd", "EndSession", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session ending", "AwaitingEnd", "EndSession", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndSession start queued", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=1}", {"4 closing the run (request)"}},
        {"run", "session free", "AwaitingEnd", "EndSession start queued", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session ending", "AwaitingEnd", "EndSession start queued", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndSession mass too long", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=1}", {"4 closing the run (request)"}},
        {"run", "session free", "AwaitingEnd", "EndSession mass too long", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session ending", "AwaitingEnd", "EndSession mass too long", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndSession no open row", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=1}", {"4 closing the run (request)"}},
        {"run", "session free", "AwaitingEnd", "EndSession no open row", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session ending", "AwaitingEnd", "EndSession no open row", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndSession mass only cut", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndSession mass only cut mode changed", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000 closing=1}", {"4 closing the run (request)"}},
        {"run", "session free", "AwaitingEnd", "EndSession mass only cut mode changed", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session ending", "AwaitingEnd", "EndSession mass only cut mode changed", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "Polled ready idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "AwaitingEnd", "Polled ready idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "AwaitingEnd", "Polled ready odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor green", "message Одоризация...", "log Одорирование начато", "tell OdorBegun"}},
        {"run", "told", "AwaitingEnd", "Polled ready odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000}", {"lamp ready green", "lamp odor green", "message Одоризация..."}},
        {"run", "", "AwaitingEnd", "Polled idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "AwaitingEnd", "Polled idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "AwaitingEnd", "Polled odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование", "log Несанкционированное одорирование", "tell Unauthorised"}},
        {"run", "told", "AwaitingEnd", "Polled odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor red", "lamp ready silver", "tell UnauthorisedShown", "message Несанкционированное одорирование"}},
        {"run", "", "AwaitingEnd", "Polled semi", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "session free", "AwaitingEnd", "Polled semi", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "session ending", "AwaitingEnd", "Polled semi", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "", "AwaitingEnd", "Polled clock back", "AwaitingEnd{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp ready green", "log Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "tell Ready", "lamp odor yellow", "message Готов"}},
        {"run", "told", "AwaitingEnd", "Polled clock back", "AwaitingEnd{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp ready green", "lamp odor yellow", "message Готов"}},
        {"run", "", "AwaitingEnd", "Polled warning", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"lamp odor silver", "lamp ready silver"}},
        {"run", "told", "AwaitingEnd", "Polled warning", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"tell UnauthorisedShown off", "tell Unauthorised off", "message ", "lamp odor silver", "lamp ready silver", "tell ReadyRemoved", "log Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ", "message Свободен"}},
        {"run", "", "AwaitingEnd", "Identified", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "Identified open rows", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "Identified database refused", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "FlowRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "StartEntryRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "StartEntryRead not there", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "StartEntryRead older", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndEntryRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndEntryRead not there", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "EndEntryRead older", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "CorrectionRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "CorrectionRead not there", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "CorrectionRead older", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "", "AwaitingEnd", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=500000 closing=0}", {"4"}},
        {"run", "session ending", "AwaitingEnd", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=2 askedAtMs=500000 closing=0}", {"4"}},
        {"run", "correction waiting", "AwaitingEnd", "WorkerFree", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "finishing", "AwaitingEnd", "WorkerFree", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        // ---- the correction (the link Working, the session Free)
        {"correction", "", "None", "Correct", "Waiting{entries=1736938200:;3.50}", {"update session #5 Mgas=3.5", "field mass = 3.5"}},
        {"correction", "session open", "None", "Correct", "Waiting{entries=1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "", "None", "Correct no row", "None{}", {"error Сессия 7 не найдена"}},
        {"correction", "", "None", "EntryWriteFailed start", "None{}", {}},
        {"correction", "", "None", "EntryWriteFailed end", "None{}", {}},
        {"correction", "", "None", "EntryWriteFailed correction", "None{}", {"done"}},
        {"correction", "", "None", "Identified", "None{}", {}},
        {"correction", "", "None", "Identified open rows", "None{}", {}},
        {"correction", "", "None", "Identified database refused", "None{}", {}},
        {"correction", "", "None", "WorkerFree", "None{}", {}},
        {"correction", "", "Waiting", "Correct", "Waiting{entries=1736931600:В777ВВ77,1736938200:;3.50}", {"update session #5 Mgas=3.5", "field mass = 3.5"}},
        {"correction", "session open", "Waiting", "Correct", "Waiting{entries=1736931600:В777ВВ77,1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "", "Waiting", "Correct no row", "Waiting{entries=1736931600:В777ВВ77}", {"error Сессия 7 не найдена"}},
        {"correction", "", "Waiting", "EntryWriteFailed start", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Waiting", "EntryWriteFailed end", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Waiting", "EntryWriteFailed correction", "Waiting{entries=1736931600:В777ВВ77}", {"done"}},
        {"correction", "", "Waiting", "Identified", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Waiting", "Identified open rows", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Waiting", "Identified database refused", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Waiting", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=0 waiting= notBefore=1736938800}", {"8 correction 1736931600:В777ВВ77"}},
        {"correction", "finishing", "Waiting", "WorkerFree", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "", "Writing", "Correct", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5,1736938200:;3.50 notBefore=1736938740}", {"update session #5 Mgas=3.5", "field mass = 3.5"}},
        {"correction", "session open", "Writing", "Correct", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5,1736938200:;3.50 notBefore=1736938740}", {"update session #5 Mgas=3.5"}},
        {"correction", "", "Writing", "Correct no row", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"error Сессия 7 не найдена"}},
        {"correction", "", "Writing", "EntryWriteFailed start", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {}},
        {"correction", "", "Writing", "EntryWriteFailed end", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {}},
        {"correction", "", "Writing", "EntryWriteFailed correction", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late or missing"}},
        {"correction", "", "Writing", "Identified", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late or missing (again)"}},
        {"correction", "", "Writing", "Identified open rows", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late or missing (again)"}},
        {"correction", "", "Writing", "Identified database refused", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late or missing (again)"}},
        {"correction", "", "Writing", "CorrectionWritten", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=1736931600:;3.5 notBefore=1736938740}", {"log Данные записаны в архив тегов", "9 correction for 1736931600:В777ВВ77"}},
        {"correction", "", "Writing", "CorrectionRead", "Waiting{entries=1736931600:;3.5}", {"done"}},
        {"correction", "", "Writing", "CorrectionRead not there", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"8 correction 1736931600:В777ВВ77"}},
        {"correction", "", "Writing", "CorrectionRead older", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {"8 correction 1736931600:В777ВВ77"}},
        {"correction", "", "Writing", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5 notBefore=1736938740}", {}},
        {"correction", "", "Writing written", "Correct", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=1736938200:;3.50 notBefore=1736938740}", {"update session #5 Mgas=3.5", "field mass = 3.5"}},
        {"correction", "session open", "Writing written", "Correct", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=1736938200:;3.50 notBefore=1736938740}", {"update session #5 Mgas=3.5"}},
        {"correction", "", "Writing written", "Correct no row", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {"error Сессия 7 не найдена"}},
        {"correction", "", "Writing written", "EntryWriteFailed start", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {}},
        {"correction", "", "Writing written", "EntryWriteFailed end", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {}},
        {"correction", "", "Writing written", "EntryWriteFailed correction", "Writing{entry=1736931600:В777ВВ77 written=0 waiting= notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late or missing"}},
        {"correction", "", "Writing written", "Identified", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late (again)"}},
        {"correction", "", "Writing written", "Identified open rows", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late (again)"}},
        {"correction", "", "Writing written", "Identified database refused", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {"9 correction for 1736931600:В777ВВ77 late (again)"}},
        {"correction", "", "Writing written", "CorrectionWritten", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {"log Данные записаны в архив тегов", "9 correction for 1736931600:В777ВВ77"}},
        {"correction", "", "Writing written", "CorrectionRead", "None{}", {"done"}},
        {"correction", "", "Writing written", "CorrectionRead not there", "None{}", {"done"}},
        {"correction", "", "Writing written", "CorrectionRead older", "None{}", {"done"}},
        {"correction", "", "Writing written", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=1 waiting= notBefore=1736938740}", {}},
        // ---- the rate write (the link Working)
        {"rate", "", "None", "WriteRate", "Writing{value=18500 newer=0}", {"5 18500 (request)"}},
        {"rate", "identifying", "None", "WriteRate", "refused", {}},
        {"rate", "", "None", "WriteRate not a number", "None{}", {"log Ошибка ввода степени одоризации", "focus rate", "error 'abc' не является числом"}},
        {"rate", "identifying", "None", "WriteRate not a number", "refused", {}},
        {"rate", "", "None", "Identified", "None{}", {}},
        {"rate", "", "None", "Identified open rows", "None{}", {}},
        {"rate", "", "None", "Identified database refused", "None{}", {}},
        {"rate", "", "None", "RateWritten", "None{}", {"log Степень одоризации записана", "1"}},
        {"rate", "", "Writing", "WriteRate", "Writing{value=18500 newer=1}", {"5 18500 (request)"}},
        {"rate", "identifying", "Writing", "WriteRate", "refused", {}},
        {"rate", "", "Writing", "WriteRate not a number", "Writing{value=18500 newer=0}", {"log Ошибка ввода степени одоризации", "focus rate", "error 'abc' не является числом"}},
        {"rate", "identifying", "Writing", "WriteRate not a number", "refused", {}},
        {"rate", "", "Writing", "Identified", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing", "Identified open rows", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing", "Identified database refused", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing", "RateWritten", "None{}", {"log Степень одоризации записана", "1"}},
        {"rate", "", "Writing, a newer value waiting", "WriteRate", "Writing{value=18500 newer=1}", {"5 18500 (request)"}},
        {"rate", "identifying", "Writing, a newer value waiting", "WriteRate", "refused", {}},
        {"rate", "", "Writing, a newer value waiting", "WriteRate not a number", "Writing{value=18500 newer=1}", {"log Ошибка ввода степени одоризации", "focus rate", "error 'abc' не является числом"}},
        {"rate", "identifying", "Writing, a newer value waiting", "WriteRate not a number", "refused", {}},
        {"rate", "", "Writing, a newer value waiting", "Identified", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing, a newer value waiting", "Identified open rows", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing, a newer value waiting", "Identified database refused", "Writing{value=18500 newer=0}", {"5 18500 (again)"}},
        {"rate", "", "Writing, a newer value waiting", "RateWritten", "Writing{value=18500 newer=0}", {"log Степень одоризации записана", "1"}},
    };
}

} // namespace

class TstLdStages : public QObject {
    Q_OBJECT
private slots:
    void transition_data();
    void transition();
    void operatorSees_data();
    void operatorSees();
    void controls_data();
    void controls();
    void dataUpdates_data();
    void dataUpdates();
    void everyPair();
};

void TstLdStages::transition_data()
{
    QTest::addColumn<int>("row");
    const std::vector<Transition> table = transitions();
    for (int i = 0; i < int(table.size()); ++i)
        QTest::newRow(table[size_t(i)].name) << i;
}

void TstLdStages::transition()
{
    QFETCH(int, row);
    const Transition t = transitions()[size_t(row)];
    Rig rig;
    QVERIFY(rig.dir.isValid());
    for (const Step& s : t.path)
        s(rig);
    QVERIFY2(rig.trouble.isEmpty(), qPrintable(QStringLiteral("on the way: ") + rig.trouble));
    QCOMPARE(ld::describe(rig.ctl->stage()), QString::fromUtf8(t.from));
    rig.sent.clear();
    t.event(rig);
    QVERIFY2(rig.trouble.isEmpty(), qPrintable(rig.trouble));
    QCOMPARE(ld::describe(rig.ctl->stage()), QString::fromUtf8(t.to));
    QCOMPARE(rig.sent, t.sent);
}

void TstLdStages::operatorSees_data()
{
    QTest::addColumn<int>("row");
    const std::vector<Seen> table = seen();
    for (int i = 0; i < int(table.size()); ++i)
        QTest::newRow(table[size_t(i)].name) << i;
}

void TstLdStages::operatorSees()
{
    QFETCH(int, row);
    const Seen t = seen()[size_t(row)];
    Rig rig;
    QVERIFY(rig.dir.isValid());
    // What the post shows once the event is handled (the blinking warning)
    // is shown with the event.
    for (const Step& s : t.path) {
        s(rig);
        QCoreApplication::sendPostedEvents(rig.ctl.get());
    }
    QVERIFY2(rig.trouble.isEmpty(), qPrintable(QStringLiteral("on the way: ") + rig.trouble));
    rig.sent.clear();
    rig.logged.clear();
    rig.warnings.clear();
    t.event(rig);
    QCoreApplication::sendPostedEvents(rig.ctl.get());
    QVERIFY2(rig.trouble.isEmpty(), qPrintable(rig.trouble));
    QCOMPARE(rig.controlsOn(), t.controls);
    QCOMPARE(rig.logged, t.logged);
    QCOMPARE(rig.sent, t.sent);
    QCOMPARE(rig.warnings, t.warnings);
}

void TstLdStages::controls_data()
{
    QTest::addColumn<int>("row");
    const std::vector<ControlsRow> table = controlsRows();
    for (int i = 0; i < int(table.size()); ++i)
        QTest::newRow(table[size_t(i)].name) << i;
}

void TstLdStages::controls()
{
    QFETCH(int, row);
    const ControlsRow t = controlsRows()[size_t(row)];
    PostStage s = idleState();
    t.set(s);
    QCOMPARE(controlNames(controlsOf(s)), t.on);
}

void TstLdStages::dataUpdates_data()
{
    QTest::addColumn<int>("row");
    const std::vector<DataRow> table = dataRows();
    for (int i = 0; i < int(table.size()); ++i)
        QTest::newRow(table[size_t(i)].name) << i;
}

void TstLdStages::dataUpdates()
{
    QFETCH(int, row);
    const DataRow t = dataRows()[size_t(row)];
    PostStage s = idleState();
    t.set(s);
    QString why;
    const std::optional<Moved> m = step(s, t.event, &why);
    QVERIFY2(m, qPrintable(why));
    QCOMPARE(dataChanges(s, m->state), t.changes);
    if (partsOf(t.event) == 0)
        QCOMPARE(movedEffects(m->effects, m->error), t.effects);
}

// Every part's every stage meets every kind of event, in the part's base and
// in its contexts: a pair of the table moves as the table says; in a
// context, a pair the table does not list moves as in the base; every other
// pair is refused.
void TstLdStages::everyPair()
{
    const std::vector<StageSample> stages = stageSamples();
    const std::vector<EventSample> events = eventSamples();
    const std::vector<Context> ctxs = contexts();
    // Every stage of every part, every kind of event has a sample.
    std::set<std::pair<int, size_t>> stagesSeen;
    std::set<size_t> kindsSeen;
    for (const StageSample& st : stages) {
        PostStage s = base(st.part);
        st.set(s);
        const size_t index = st.part == LinkKind      ? s.link.index()
                             : st.part == ReportKind  ? s.report.index()
                             : st.part == SessionKind ? s.session.index()
                             : st.part == RunKind     ? s.run.index()
                             : st.part == CorrectionKind ? s.correction.index()
                                                      : s.rateWrite.index();
        stagesSeen.insert({st.part, index});
    }
    const size_t alternatives[] = {std::variant_size_v<LinkStage>, std::variant_size_v<ReportStage>,
                                   std::variant_size_v<SessionStage>, std::variant_size_v<RunStage>,
                                   std::variant_size_v<CorrectionStage>, std::variant_size_v<RateStage>};
    for (int part = 0; part < 6; ++part)
        for (size_t i = 0; i < alternatives[part]; ++i)
            QVERIFY2(stagesSeen.count({part, i}), qPrintable(QStringLiteral("%1 stage %2 has no sample").arg(kPartNames[part]).arg(i)));
    for (const EventSample& ev : events)
        kindsSeen.insert(ev.event.index());
    for (size_t k = 0; k < kEventKinds; ++k)
        QVERIFY2(kindsSeen.count(k), eventName(k));

    const std::vector<Pair> table = pairs();
    std::map<QString, const Pair*> byKey;
    auto key = [](const char* part, const char* context, const char* from, const char* event) {
        return QStringLiteral("%1%2 / %3 / %4")
            .arg(QLatin1String(part), *context ? QStringLiteral(" (%1)").arg(QString::fromUtf8(context)) : QString(),
                 QString::fromUtf8(from), QString::fromUtf8(event));
    };
    for (const Pair& p : table)
        QVERIFY2(byKey.emplace(key(p.part, p.context, p.from, p.event), &p).second,
                 qPrintable(key(p.part, p.context, p.from, p.event)));
    // LD_STAGES_DUMP=1: every pair that moves (in a context: otherwise) is
    // printed as a row of the table (for a change of the machine; each
    // printed row is read before it goes into the table).
    const bool dump = qEnvironmentVariableIsSet("LD_STAGES_DUMP");
    auto print = [](const char* part, const char* context, const char* from, const char* event, const PairMove& m) {
        QStringList quoted;
        for (const QString& e : m.effects)
            quoted << QStringLiteral("\"%1\"").arg(QString(e).replace(QLatin1Char('"'), QLatin1String("\\\"")));
        qInfo().noquote() << QStringLiteral("{\"%1\", \"%2\", \"%3\", \"%4\", \"%5\", {%6}},")
                                 .arg(QLatin1String(part), QString::fromUtf8(context), QString::fromUtf8(from),
                                      QString::fromUtf8(event), m.refused ? QStringLiteral("refused") : m.to,
                                      quoted.join(QStringLiteral(", ")));
    };
    QStringList wrong;
    std::set<QString> used;
    for (const StageSample& st : stages) {
        std::vector<const Context*> mine{nullptr};
        for (const Context& c : ctxs)
            if (c.part == st.part)
                mine.push_back(&c);
        for (const EventSample& ev : events) {
            PostStage s0 = base(st.part);
            st.set(s0);
            const PairMove plain = movePart(st.part, s0, ev.event);
            for (const Context* c : mine) {
                PostStage s = base(st.part);
                if (c)
                    c->set(s);
                st.set(s);
                const PairMove m = c ? movePart(st.part, s, ev.event) : plain;
                const char* context = c ? c->name : "";
                const QString k = key(kPartNames[st.part], context, st.name, ev.name);
                const bool listed = !c ? !m.refused : !(m == plain);
                if (dump && listed)
                    print(kPartNames[st.part], context, st.name, ev.name, m);
                // A part moves only by the events the machine gives it.
                const unsigned bit = 1u << unsigned(st.part);
                if (!m.refused && !(partsOf(ev.event) & bit))
                    wrong << QStringLiteral("%1: moves, but the event is not the %2's").arg(k, QLatin1String(kPartNames[st.part]));
                const auto it = byKey.find(k);
                if (it == byKey.end()) {
                    if (listed)
                        wrong << QStringLiteral("%1: %2 %3 (%4), not in the table")
                                     .arg(k, c ? QStringLiteral("otherwise than in the base:") : QStringLiteral("moves to"),
                                          m.refused ? QStringLiteral("refused") : m.to, m.effects.join(QStringLiteral("; ")));
                    continue;
                }
                used.insert(k);
                const Pair& p = *it->second;
                const bool refusedRow = QByteArray(p.to) == "refused";
                if (m.refused != refusedRow || (!m.refused && (m.to != QString::fromUtf8(p.to) || m.effects != p.effects)))
                    wrong << QStringLiteral("%1: %2 (%3), the table has %4 (%5)")
                                 .arg(k, m.refused ? QStringLiteral("refused") : m.to, m.effects.join(QStringLiteral("; ")),
                                      QString::fromUtf8(p.to), p.effects.join(QStringLiteral("; ")));
                else if (!listed)
                    wrong << QStringLiteral("%1: in the table, but moves as in the base").arg(k);
            }
        }
    }
    for (const Pair& p : table)
        if (!used.count(key(p.part, p.context, p.from, p.event)))
            wrong << QStringLiteral("%1: no such stage, context or event sample").arg(key(p.part, p.context, p.from, p.event));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstLdStages)
#include "tst_ldstages.moc"
