// The post's state machine as a table: from a stage (reached by a path of
// events), one event leads to a stage and to the commands sent to the
// worker. The post runs on a line whose worker answers by hand (what is
// pending, as the worker would) and on clocks that move only when told; its
// tables are in a temporary folder. No serial line.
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
// "8 start", "done", "link values".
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
    void requestFinish() override
    {
        *m_sent << QStringLiteral("finish");
        m_finishing = true;
    }
    bool stopRequested() const override { return m_stopped; }
    void setLinkParams(const ld::LinkParams&) override { *m_sent << QStringLiteral("link values"); }
    bool running() const override { return !m_stopped; }

    ld::CommandMailbox::Request request() const { return m_mailbox.current(); }
    ld::WorkerReport m_report;
    bool m_waiting = false;
    bool m_finishing = false;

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
    // The worker has ended (after it was asked to finish).
    void ended() { m_onEnded(current); }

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

struct Rig {
    QTemporaryDir dir;
    QStringList sent;
    FakeLine* line = nullptr;
    qint64 steady = 100000;
    std::unique_ptr<ld::PostController> ctl;
    QString trouble;             // what went wrong on the path
    QString typedPlate, typedMass;   // the operator's fields

    Rig()
    {
        auto l = std::make_unique<FakeLine>(&sent);
        line = l.get();
        ld::PostClock clock{[this] { return steady; },
                            [] { return QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::LocalTime); }};
        ctl = std::make_unique<ld::PostController>(1, std::move(l), std::move(clock));
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
    }
    ~Rig()
    {
        ctl.reset();
        ld::closeThreadDb(dbFile());
    }
    QString dbFile() const { return ld::databaseFile(dir.path()); }
    quint32 controllerSeconds() const { return kT0 + quint32(steady / 1000); }

    // The worker answers what is pending (command `expected`; 99: nothing, a
    // status poll) with `result`, its report filled by `fill`.
    void answer(uint8_t expected, int result, const std::function<void(ld::WorkerReport&)>& fill = {})
    {
        FakeWorker* w = line->current;
        if (!w) {
            trouble += QStringLiteral("no worker to answer %1; ").arg(expected);
            return;
        }
        const ld::CommandMailbox::Request req = w->request();
        const uint8_t command = req.pending ? req.command : uint8_t(ld::CmdStatus);
        if (command != expected)
            trouble += QStringLiteral("%1 pending, not %2; ").arg(command).arg(expected);
        ld::WorkerReport& r = w->m_report;
        r = ld::WorkerReport();
        r.command = command;
        r.result = result;
        r.seq = req.pending ? req.seq : 0;
        r.tagPurpose = req.data.tagPurpose;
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
const Step newPort = [](Rig& r) { r.ctl->setSettings(settings(2)); };
const Step newTimeouts = [](Rig& r) {
    ld::PostSettings s = settings();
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
const Step pollFails = [](Rig& r) { r.answer(ld::CmdStatus, ld::ResFailed); };
Step done(uint8_t command)
{
    return [=](Rig& r) { r.answer(command, ld::ResDone); };
}
// The tag entry read back (9): booked now.
const Step readBack = [](Rig& r) {
    r.answer(ld::CmdReadTag, ld::ResDone, [&](ld::WorkerReport& w) {
        w.tagSeconds = r.controllerSeconds();
        w.tagTime = ld::shownDateTime(w.tagSeconds);
        w.clockReadAtMs = r.steady;
        w.plateFound = true;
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
        {"a new port reconnects", kWorking, W, newPort, "link Connecting, session Free, run Idle", {}},
        {"new time-outs go to the worker", kWorking, W, newTimeouts, W, {"link values"}},
        {"shut down", kOdorizing, "link Working, session Open, run Odorizing", shutdown,
         "link Off, session Open, run Odorizing", {}},

        // ---- session
        {"a plate starts a session", kWorking + Path{plate(QStringLiteral("А123ВС77"))}, W, startSession,
         "link Working, session Starting, run Idle", {"8 start"}},
        {"a short plate starts nothing", kWorking + Path{plate(QStringLiteral("А123"))}, W, startSession, W, {}},
        {"the start entry is read back", kStarting, "link Working, session Starting, run Idle",
         done(ld::CmdWriteTag), "link Working, session Starting, run Idle", {"9 start"}},
        {"read back, the session is open", kStarting + Path{done(ld::CmdWriteTag)},
         "link Working, session Starting, run Idle", readBack, "link Working, session Open, run Idle", {"done"}},
        {"a start given up", kStarting, "link Working, session Starting, run Idle", endSession, W, {}},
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
        {"a run the program did not start", kWorking, W, poll(true, false), "link Working, session Free, run Unstarted",
         {}},
        {"which ends", kWorking + Path{poll(true, false)}, "link Working, session Free, run Unstarted",
         poll(true, true), W, {}},
        {"odorizing without readiness is no run", kWorking, W, poll(false, false), W, {}},
        {"a reconnection takes up the open run", kOdorizing + Path{newPort, tick},
         "link Lost, session Open, run Odorizing", identified, "link Working, session Open, run Odorizing", {"1"}},
        {"a start that never reached the controller", kStartAsked + Path{newPort, tick},
         "link Lost, session Open, run StartAsked", identified, "link Working, session Open, run Idle", {"1"}},

        // ---- what goes to the controller while it cannot take it
        {"a start during a reconnection is refused", kWorking + Path{newPort, plate(QStringLiteral("А123ВС77"))},
         "link Connecting, session Free, run Idle", startSession, "link Connecting, session Free, run Idle", {}},
        {"and while the new worker identifies", kWorking + Path{newPort, tick, plate(QStringLiteral("А123ВС77"))},
         "link Lost, session Free, run Idle", startSession, "link Lost, session Free, run Idle", {}},
        {"a start entry cut by a reconnection goes again after the rate read",
         kStarting + Path{newPort, tick, identified}, "link Working, session Starting, run Idle", rateRead,
         "link Working, session Starting, run Idle", {"done", "8 start"}},
        {"its read-back, when the entry was written", kStarting + Path{done(ld::CmdWriteTag), newPort, tick, identified},
         "link Working, session Starting, run Idle", rateRead, "link Working, session Starting, run Idle",
         {"done", "9 start"}},
        {"an end entry cut by a reconnection goes again", kClosing + Path{newPort, tick, identified},
         "link Working, session Closing, run Idle", rateRead, "link Working, session Closing, run Idle",
         {"done", "8 end"}},
        {"the diagnostics cut by a reconnection are read again", kReporting + Path{newPort, tick, identified},
         "link Working, session Free, run Idle, report Diagnostics", rateRead,
         "link Working, session Free, run Idle, report Diagnostics", {"done", "7"}},
        {"a start while the diagnostics read fails waits for it",
         kReporting + Path{commandFails, plate(QStringLiteral("В456ОР77"))},
         "link Lost, session Free, run Idle, report Diagnostics", startSession,
         "link Lost, session Starting, run Idle, report Diagnostics", {}},
        {"the diagnostics read, the start entry follows",
         kReporting + Path{commandFails, plate(QStringLiteral("В456ОР77")), startSession},
         "link Lost, session Starting, run Idle, report Diagnostics", done(ld::CmdReadDiag),
         "link Working, session Starting, run Idle", {"done", "8 start"}},
        {"a rate written while the start entry fails waits for it", kStarting + Path{commandFails},
         "link Lost, session Starting, run Idle", [](Rig& r) { r.ctl->writeRate(QStringLiteral("26")); },
         "link Lost, session Starting, run Idle", {}},

        // ---- correction
        {"a correction waits for a poll", kReporting + Path{done(ld::CmdReadDiag)}, W, correct,
         "link Working, session Free, run Idle, correction Waiting", {}},
        {"the poll writes it", kReporting + Path{done(ld::CmdReadDiag), correct},
         "link Working, session Free, run Idle, correction Waiting", idlePoll,
         "link Working, session Free, run Idle, correction Writing", {"8 correction"}},
        {"read back, it is done",
         kReporting + Path{done(ld::CmdReadDiag), correct, idlePoll, done(ld::CmdWriteTag)},
         "link Working, session Free, run Idle, correction Writing", readBack, W, {"done"}},
    };
}

// ---- every (stage, event kind) pair ---------------------------------------------------------
//
// Each part's transition function taken alone: every stage of the part (with
// its data) meets every kind of event (with its data), the other parts in a
// stage of their own. The table lists the pairs that move: the stage they
// lead to, by name and data, and what goes to the worker, the tables, the
// connection and the operator; every other pair must be refused.

using namespace ld;

constexpr quint32 kT = 1736935200 + 3600;     // the controller's clock of the samples
constexpr qint64 kNowMs = 500000;             // the workstation's steady clock
const RunBounds kBounds{kT - 60, 0, kT - 5};
const RunChain kChain{kBounds, false, false};
const SessionData kSession{0, 5};
const QString kPlate = QStringLiteral("А123ВС77");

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

// The parts in the machine's order (PostPart: 1 << kind).
enum PartKind { LinkKind, ReportKind, SessionKind, RunKind, CorrectionKind };
const char* const kPartNames[] = {"link", "report", "session", "run", "correction"};

// The state the samples of a part meet events in: the other parts' stages,
// and the post's data.
PostStage base(PartKind part)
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
    switch (part) {
    case LinkKind: break;
    case ReportKind:
        s.session = SessionClosing{kSession, kEndEntry, true};
        s.run = RunStopped{};
        break;
    case SessionKind: break;
    case RunKind: s.session = SessionOpen{kSession, false}; break;
    case CorrectionKind: break;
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

        {ReportKind, "None", [](PostStage& s) { s.report = NoReport{}; }},
        {ReportKind, "Diagnostics", [](PostStage& s) { s.report = ReportDiagnostics{5, 0}; }},
        {ReportKind, "Diagnostics semi", [](PostStage& s) { s.report = ReportDiagnostics{5, 1}; }},
        {ReportKind, "Flow", [](PostStage& s) { s.report = ReportFlow{}; }},

        {SessionKind, "Free", [](PostStage& s) { s.session = SessionFree{}; }},
        {SessionKind, "Starting", [](PostStage& s) { s.session = SessionStarting{kPlate, false}; }},
        {SessionKind, "Starting written", [](PostStage& s) { s.session = SessionStarting{kPlate, true}; }},
        {SessionKind, "Open", [](PostStage& s) { s.session = SessionOpen{kSession, false}; }},
        {SessionKind, "Open before a poll", [](PostStage& s) { s.session = SessionOpen{kSession, true}; }},
        {SessionKind, "Ending", [](PostStage& s) { s.session = SessionEnding{kSession, false, QStringLiteral("12.5")}; }},
        {SessionKind, "Closing", [](PostStage& s) { s.session = SessionClosing{kSession, kEndEntry, false}; }},
        {SessionKind, "Closing written", [](PostStage& s) { s.session = SessionClosing{kSession, kEndEntry, true}; }},

        {RunKind, "Idle", [](PostStage& s) { s.run = RunIdle{}; }},
        {RunKind, "Stopped", [](PostStage& s) { s.run = RunStopped{}; }},
        {RunKind, "StartAsked", [](PostStage& s) { s.run = StartAsked{RunBounds{kT - 60, 0, 0}}; }},
        {RunKind, "Odorizing", [](PostStage& s) { s.run = Odorizing{kBounds}; }},
        {RunKind, "Unstarted", [](PostStage& s) { s.run = Unstarted{}; }},
        {RunKind, "Stopping", [](PostStage& s) { s.run = Stopping{kChain}; }},
        {RunKind, "Reading", [](PostStage& s) { s.run = Reading{kChain, 1, kNowMs - 3000}; }},
        {RunKind, "AwaitingEnd", [](PostStage& s) { s.run = AwaitingEnd{kChain, 1, kNowMs - 3000}; }},

        {CorrectionKind, "None", [](PostStage& s) { s.correction = NoCorrection{}; }},
        {CorrectionKind, "Waiting", [](PostStage& s) { s.correction = CorrectionsWaiting{{kCorrection}}; }},
        {CorrectionKind, "Writing", [](PostStage& s) { s.correction = CorrectionWriting{kCorrection, false, {kNextCorrection}}; }},
        {CorrectionKind, "Writing written", [](PostStage& s) { s.correction = CorrectionWriting{kCorrection, true, {}}; }},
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
    const TagTime tag{shownDateTime(kT + 1), kT + 1, kNowMs};
    const QString why = QStringLiteral("ключ Port: 'COM0' вне допустимого диапазона");
    return {
        {"Start", Start{{}, {}}},
        {"Start refused", Start{{}, why}},
        {"Shutdown", Shutdown{}},
        {"ConnectTick", ConnectTick{}},
        {"ConnectTick refused", ConnectTick{why}},
        {"NewSettings", NewSettings{settings, false}},
        {"NewSettings new port", NewSettings{settings, true}},
        {"NewSettings refused", NewSettings{refused, false}},
        {"Connected", Connected{Connection::Opened}},
        {"Connected address refused", Connected{Connection::AddressRefused}},
        {"Connected port unavailable", Connected{Connection::PortUnavailable}},
        {"Connected no worker", Connected{Connection::WorkerNotStarted}},
        {"FieldTyped", FieldTyped{PostField::Plate, QStringLiteral("В456ОР77")}},
        {"StartSession", StartSession{QStringLiteral("В456ОР77"), true, {}}},
        {"StartSession short plate", StartSession{QStringLiteral("В456"), true, {}}},
        {"StartSession database refused", StartSession{QStringLiteral("В456ОР77"), false, QStringLiteral("disk full")}},
        {"EndSession", EndSession{QStringLiteral("12.5"), tables(true, false), shownDateTime(kT), kNowMs}},
        {"EndSession no open row", EndSession{QStringLiteral("12.5"), tables(false, false), shownDateTime(kT), kNowMs}},
        {"WriteRate", WriteRate{QStringLiteral("18.5")}},
        {"WriteRate not a number", WriteRate{QStringLiteral("abc")}},
        {"Correct", Correct{2, kPlate, QStringLiteral("3.5"), sessionRow(false)}},
        {"Correct no row", Correct{7, kPlate, QStringLiteral("3.5"), std::nullopt}},
        {"ImportAnswer", ImportAnswer{ImportKind::Locators, false, {}}},
        {"NextImport", NextImport{}},
        {"CommandFailed 0", CommandFailed{CmdIdent, QStringLiteral("Нет связи с контроллером"), QStringLiteral("failure")}},
        {"CommandFailed 4", CommandFailed{CmdReadRun, QString(), QStringLiteral("failure")}},
        {"Polled ready idle", Polled{statusWords(true, true), kNowMs, 0}},
        {"Polled ready odorizing", Polled{statusWords(true, false), kNowMs, 0}},
        {"Polled idle", Polled{statusWords(false, true), kNowMs, 0}},
        {"Polled odorizing", Polled{statusWords(false, false), kNowMs, 0}},
        {"Polled semi", Polled{statusWords(false, true, true), kNowMs, 0}},
        {"Polled clock back", Polled{statusWords(true, true, false, kT - 3600), kNowMs, 0}},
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
        {"StartEntryRead", StartEntryRead{tag, true}},
        {"EndEntryRead", EndEntryRead{tag, tables(false, false)}},
        {"CorrectionRead", CorrectionRead{tag}},
        {"TagArchiveRefused", TagArchiveRefused{QStringLiteral("state refused")}},
        {"WorkerFree", WorkerFree{kNowMs}},
        {"RunClosed", RunClosed{tables(true, false), shownDateTime(kT)}},
        {"SessionRowAppended", SessionRowAppended{7}},
    };
}

// What a move tells besides the stage: the commands, the rows, the
// connection's steps, the events that follow, the boxes, and the operator's
// input not taken.
QStringList movedEffects(const Effects& effects, const QString& error)
{
    QStringList t;
    for (const Effect& fx : effects.list) {
        const bool shown = std::holds_alternative<effect::Log>(fx) || std::holds_alternative<effect::DbError>(fx)
                           || std::holds_alternative<effect::Message>(fx) || std::holds_alternative<effect::State>(fx)
                           || std::holds_alternative<effect::NoLink>(fx) || std::holds_alternative<effect::Lamp>(fx)
                           || std::holds_alternative<effect::Field>(fx)
                           || std::holds_alternative<effect::Focus>(fx) || std::holds_alternative<effect::RateCheck>(fx)
                           || std::holds_alternative<effect::Tell>(fx) || std::holds_alternative<effect::NewRun>(fx);
        if (!shown)
            t << effectText(fx);
    }
    if (!error.isEmpty())
        t << QStringLiteral("error ") + error;
    return t;
}

struct PairMove {
    bool refused = true;
    QString to;
    QStringList effects;
};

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
    }
    return m;
}

// A pair that moves: the part, its stage, the event, the stage it leads to
// with its data, and the effects.
struct Pair {
    const char* part;
    const char* from;
    const char* event;
    const char* to;
    QStringList effects;
};

std::vector<Pair> pairs()
{
    return {
        // ---- the link
        {"link", "Off", "Start", "Connecting{}", {"start timer"}},
        {"link", "Off", "Start refused", "Refused{}", {"refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Off", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Off", "ConnectTick", "Off{}", {"stop timer"}},
        {"link", "Off", "ConnectTick refused", "Off{}", {"stop timer"}},
        {"link", "Off", "NewSettings", "Off{}", {}},
        {"link", "Off", "NewSettings new port", "Off{}", {}},
        {"link", "Off", "NewSettings refused", "Off{}", {}},
        {"link", "Connecting", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Connecting", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "Connecting", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Connecting", "NewSettings", "Connecting{}", {}},
        {"link", "Connecting", "NewSettings new port", "Connecting{}", {}},
        {"link", "Connecting", "NewSettings refused", "Connecting{}", {}},
        {"link", "Connecting", "Connected", "Lost{modeKnown=0 identified=0}", {}},
        {"link", "Connecting", "Connected address refused", "Connecting{}", {"start timer"}},
        {"link", "Connecting", "Connected port unavailable", "Connecting{}", {"start timer"}},
        {"link", "Connecting", "Connected no worker", "Connecting{}", {"start timer"}},
        {"link", "Refused", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Refused", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "Refused", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Refused", "NewSettings", "Connecting{}", {"start timer"}},
        {"link", "Refused", "NewSettings new port", "Connecting{}", {"start timer"}},
        {"link", "Refused", "NewSettings refused", "Refused{}", {}},
        {"link", "Lost identifying", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Lost identifying", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "Lost identifying", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Lost identifying", "NewSettings", "Lost{modeKnown=0 identified=0}", {"link values"}},
        {"link", "Lost identifying", "NewSettings new port", "Connecting{}", {"drop worker", "start timer"}},
        {"link", "Lost identifying", "NewSettings refused", "Lost{modeKnown=0 identified=0}", {"link values"}},
        {"link", "Lost identifying", "CommandFailed 0", "Lost{modeKnown=0 identified=0}", {}},
        {"link", "Lost identifying", "Identified", "Working{modeKnown=0}", {"identify files", "1"}},
        {"link", "Lost identifying", "Identified open rows", "Working{modeKnown=0}", {"identify files", "1"}},
        {"link", "Lost identifying", "Identified database refused", "Working{modeKnown=0}", {"identify files", "1"}},
        {"link", "Lost", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Lost", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "Lost", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Lost", "NewSettings", "Lost{modeKnown=1 identified=1}", {"link values"}},
        {"link", "Lost", "NewSettings new port", "Connecting{}", {"drop worker", "start timer"}},
        {"link", "Lost", "NewSettings refused", "Lost{modeKnown=1 identified=1}", {"link values"}},
        {"link", "Lost", "WriteRate", "Lost{modeKnown=1 identified=1}", {"5 18500 (request)"}},
        {"link", "Lost", "WriteRate not a number", "Lost{modeKnown=1 identified=1}", {"error 'abc' не является числом"}},
        {"link", "Lost", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {}},
        {"link", "Lost", "Polled ready idle", "Working{modeKnown=1}", {}},
        {"link", "Lost", "Polled ready odorizing", "Working{modeKnown=1}", {}},
        {"link", "Lost", "Polled idle", "Working{modeKnown=1}", {}},
        {"link", "Lost", "Polled odorizing", "Working{modeKnown=1}", {}},
        {"link", "Lost", "Polled semi", "Working{modeKnown=1}", {}},
        {"link", "Lost", "Polled clock back", "Working{modeKnown=1}", {}},
        {"link", "Lost", "PollFailed", "Lost{modeKnown=1 identified=1}", {}},
        {"link", "Lost", "RateRead", "Working{modeKnown=1}", {"done"}},
        {"link", "Lost", "FlowRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "StartDone", "Working{modeKnown=1}", {}},
        {"link", "Lost", "RunRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "RunRead no end", "Working{modeKnown=1}", {}},
        {"link", "Lost", "RunNotEnded", "Working{modeKnown=1}", {}},
        {"link", "Lost", "RunUnavailable", "Working{modeKnown=1}", {}},
        {"link", "Lost", "RateWritten", "Working{modeKnown=1}", {"1"}},
        {"link", "Lost", "StopDone", "Working{modeKnown=1}", {}},
        {"link", "Lost", "DiagnosticsRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "DiagnosticsRead unavailable", "Working{modeKnown=1}", {}},
        {"link", "Lost", "StartEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "Lost", "EndEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "Lost", "CorrectionWritten", "Working{modeKnown=1}", {}},
        {"link", "Lost", "StartEntryRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "EndEntryRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "CorrectionRead", "Working{modeKnown=1}", {}},
        {"link", "Lost", "TagArchiveRefused", "Working{modeKnown=1}", {}},
        {"link", "Working", "Shutdown", "Off{}", {"stop timer", "stop post"}},
        {"link", "Working", "ConnectTick", "Connecting{}", {"stop timer", "drop worker", "connect"}},
        {"link", "Working", "ConnectTick refused", "Refused{}", {"stop timer", "drop worker", "refused ключ Port: 'COM0' вне допустимого диапазона"}},
        {"link", "Working", "NewSettings", "Working{modeKnown=1}", {"link values"}},
        {"link", "Working", "NewSettings new port", "Connecting{}", {"drop worker", "start timer"}},
        {"link", "Working", "NewSettings refused", "Working{modeKnown=1}", {"link values"}},
        {"link", "Working", "WriteRate", "Working{modeKnown=1}", {"5 18500 (request)"}},
        {"link", "Working", "WriteRate not a number", "Working{modeKnown=1}", {"error 'abc' не является числом"}},
        {"link", "Working", "CommandFailed 4", "Lost{modeKnown=1 identified=1}", {}},
        {"link", "Working", "Polled ready idle", "Working{modeKnown=1}", {}},
        {"link", "Working", "Polled ready odorizing", "Working{modeKnown=1}", {}},
        {"link", "Working", "Polled idle", "Working{modeKnown=1}", {}},
        {"link", "Working", "Polled odorizing", "Working{modeKnown=1}", {}},
        {"link", "Working", "Polled semi", "Working{modeKnown=1}", {}},
        {"link", "Working", "Polled clock back", "Working{modeKnown=1}", {}},
        {"link", "Working", "PollFailed", "Lost{modeKnown=1 identified=1}", {}},
        {"link", "Working", "RateRead", "Working{modeKnown=1}", {"done"}},
        {"link", "Working", "FlowRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "StartDone", "Working{modeKnown=1}", {}},
        {"link", "Working", "RunRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "RunRead no end", "Working{modeKnown=1}", {}},
        {"link", "Working", "RunNotEnded", "Working{modeKnown=1}", {}},
        {"link", "Working", "RunUnavailable", "Working{modeKnown=1}", {}},
        {"link", "Working", "RateWritten", "Working{modeKnown=1}", {"1"}},
        {"link", "Working", "StopDone", "Working{modeKnown=1}", {}},
        {"link", "Working", "DiagnosticsRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "DiagnosticsRead unavailable", "Working{modeKnown=1}", {}},
        {"link", "Working", "StartEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "Working", "EndEntryWritten", "Working{modeKnown=1}", {}},
        {"link", "Working", "CorrectionWritten", "Working{modeKnown=1}", {}},
        {"link", "Working", "StartEntryRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "EndEntryRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "CorrectionRead", "Working{modeKnown=1}", {}},
        {"link", "Working", "TagArchiveRefused", "Working{modeKnown=1}", {}},
        // ---- the report chain (the session Closing, the run Stopped)
        {"report", "None", "Identified", "None{}", {}},
        {"report", "None", "Identified open rows", "None{}", {}},
        {"report", "None", "Identified database refused", "None{}", {}},
        {"report", "None", "EndEntryRead", "Diagnostics{sessionRow=5 mode=0}", {"make diagnostics table", "7"}},
        {"report", "Diagnostics", "Identified", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "Diagnostics", "Identified open rows", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "Diagnostics", "Identified database refused", "Diagnostics{sessionRow=5 mode=0}", {"7 (again)"}},
        {"report", "Diagnostics", "DiagnosticsRead", "None{}", {"diagnostics of #5", "done"}},
        {"report", "Diagnostics", "DiagnosticsRead unavailable", "None{}", {"done", "done"}},
        {"report", "Diagnostics semi", "Identified", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "Diagnostics semi", "Identified open rows", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "Diagnostics semi", "Identified database refused", "Diagnostics{sessionRow=5 mode=1}", {"7 (again)"}},
        {"report", "Diagnostics semi", "DiagnosticsRead", "Flow{}", {"diagnostics of #5", "2"}},
        {"report", "Diagnostics semi", "DiagnosticsRead unavailable", "Flow{}", {"done", "2"}},
        {"report", "Flow", "Identified", "Flow{}", {"2 (again)"}},
        {"report", "Flow", "Identified open rows", "Flow{}", {"2 (again)"}},
        {"report", "Flow", "Identified database refused", "Flow{}", {"2 (again)"}},
        {"report", "Flow", "FlowRead", "None{}", {"update session #5 HRasx=6.5", "done"}},
        // ---- the session (the link Working, the run Idle)
        {"session", "Free", "StartSession", "Starting{plate=В456ОР77 written=0}", {"8 start 0:В456ОР77 (request)"}},
        {"session", "Free", "StartSession short plate", "Free{}", {"warning Введите госномер (не менее 5 символов)", "error Введите госномер (не менее 5 символов)"}},
        {"session", "Free", "StartSession database refused", "Free{}", {"box База данных недоступна, начать сессию нельзя", "error База данных недоступна, начать сессию нельзя"}},
        {"session", "Free", "Polled ready idle", "Free{}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Free", "Polled ready odorizing", "Free{}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Free", "Polled idle", "Free{}", {}},
        {"session", "Free", "Polled odorizing", "Free{}", {}},
        {"session", "Free", "Polled semi", "Free{}", {}},
        {"session", "Free", "Polled clock back", "Free{}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Free", "Identified", "Free{}", {"make session table"}},
        {"session", "Free", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "Free", "Identified database refused", "Free{}", {}},
        {"session", "Free", "StartEntryWritten", "Free{}", {"9 start"}},
        {"session", "Free", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "Free", "CorrectionRead", "Free{}", {}},
        {"session", "Free", "RunClosed", "Free{}", {"done"}},
        {"session", "Starting", "EndSession", "Free{}", {}},
        {"session", "Starting", "EndSession no open row", "Free{}", {}},
        {"session", "Starting", "Polled ready idle", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Polled ready odorizing", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Polled idle", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Polled odorizing", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Polled semi", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Polled clock back", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "Identified", "Starting{plate=А123ВС77 written=0}", {"make session table", "8 start 0:А123ВС77 (again)"}},
        {"session", "Starting", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "Starting", "Identified database refused", "Starting{plate=А123ВС77 written=0}", {"8 start 0:А123ВС77 (again)"}},
        {"session", "Starting", "StartEntryWritten", "Starting{plate=А123ВС77 written=1}", {"9 start"}},
        {"session", "Starting", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "Starting", "CorrectionRead", "Starting{plate=А123ВС77 written=0}", {}},
        {"session", "Starting", "RunClosed", "Starting{plate=А123ВС77 written=0}", {"done"}},
        {"session", "Starting written", "EndSession", "Free{}", {}},
        {"session", "Starting written", "EndSession no open row", "Free{}", {}},
        {"session", "Starting written", "Polled ready idle", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Polled ready odorizing", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Polled idle", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Polled odorizing", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Polled semi", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Polled clock back", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "Identified", "Starting{plate=А123ВС77 written=1}", {"make session table", "9 start (again)"}},
        {"session", "Starting written", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "Starting written", "Identified database refused", "Starting{plate=А123ВС77 written=1}", {"9 start (again)"}},
        {"session", "Starting written", "StartEntryWritten", "Starting{plate=А123ВС77 written=1}", {"9 start"}},
        {"session", "Starting written", "StartEntryRead", "Open{mode=0 row=-1 modeFromPoll=0}", {"append session 2025-01-15T11:00:01Z.. А123ВС77", "done"}},
        {"session", "Starting written", "CorrectionRead", "Starting{plate=А123ВС77 written=1}", {}},
        {"session", "Starting written", "RunClosed", "Starting{plate=А123ВС77 written=1}", {"done"}},
        {"session", "Open", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0}", {"8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5"}},
        {"session", "Open", "EndSession no open row", "Free{}", {}},
        {"session", "Open", "Polled ready idle", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "Polled ready odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "Polled idle", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "Polled odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "Polled semi", "Open{mode=0 row=5 modeFromPoll=0}", {"then EndSession"}},
        {"session", "Open", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "Open", "Identified", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "Open", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=0}", {"make session table"}},
        {"session", "Open", "Identified database refused", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "StartEntryRead", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "Open", "CorrectionRead", "Open{mode=0 row=5 modeFromPoll=0}", {}},
        {"session", "Open", "RunClosed", "Open{mode=0 row=5 modeFromPoll=0}", {"done"}},
        {"session", "Open", "SessionRowAppended", "Open{mode=0 row=7 modeFromPoll=0}", {}},
        {"session", "Open before a poll", "EndSession", "Closing{mode=0 row=5 entry=1736938200:;250.0000;12.5 written=0}", {"8 end 1736938200:;250.0000;12.5 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5"}},
        {"session", "Open before a poll", "EndSession no open row", "Free{}", {}},
        {"session", "Open before a poll", "Polled ready idle", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "Open before a poll", "Polled ready odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "Open before a poll", "Polled idle", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "Open before a poll", "Polled odorizing", "Open{mode=0 row=5 modeFromPoll=0}", {"update session #5 Regim=0"}},
        {"session", "Open before a poll", "Polled semi", "Open{mode=1 row=5 modeFromPoll=0}", {"update session #5 Regim=1"}},
        {"session", "Open before a poll", "Polled clock back", "Open{mode=0 row=5 modeFromPoll=0}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "update session #5 Regim=0"}},
        {"session", "Open before a poll", "Identified", "Open{mode=0 row=5 modeFromPoll=1}", {"make session table"}},
        {"session", "Open before a poll", "Identified open rows", "Open{mode=0 row=5 modeFromPoll=1}", {"make session table"}},
        {"session", "Open before a poll", "Identified database refused", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "Open before a poll", "StartEntryRead", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "Open before a poll", "CorrectionRead", "Open{mode=0 row=5 modeFromPoll=1}", {}},
        {"session", "Open before a poll", "RunClosed", "Open{mode=0 row=5 modeFromPoll=1}", {"done"}},
        {"session", "Open before a poll", "SessionRowAppended", "Open{mode=0 row=7 modeFromPoll=1}", {}},
        {"session", "Ending", "Polled ready idle", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "Polled ready odorizing", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "Polled idle", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "Polled odorizing", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "Polled semi", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "Polled clock back", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z"}},
        {"session", "Ending", "Identified", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"make session table"}},
        {"session", "Ending", "Identified open rows", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"make session table"}},
        {"session", "Ending", "Identified database refused", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "StartEntryRead", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {"done"}},
        {"session", "Ending", "CorrectionRead", "Ending{mode=0 row=5 modeFromPoll=0 mass=12.5}", {}},
        {"session", "Ending", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"8 end 1736938200:12.5;250.0 (request)", "update session #5 DTimeE=2025-01-15T11:00:00Z Mgas=12.5"}},
        {"session", "Closing", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing", "Polled idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {}},
        {"session", "Closing", "Polled odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {}},
        {"session", "Closing", "Polled semi", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {}},
        {"session", "Closing", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing", "Identified", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"make session table", "8 end 1736938200:12.5;250.0 (again)"}},
        {"session", "Closing", "Identified open rows", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"make session table", "8 end 1736938200:12.5;250.0 (again)"}},
        {"session", "Closing", "Identified database refused", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"8 end 1736938200:12.5;250.0 (again)"}},
        {"session", "Closing", "EndEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"9 end"}},
        {"session", "Closing", "StartEntryRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"done"}},
        {"session", "Closing", "EndEntryRead", "Free{}", {"update session #5 DTimeE=2025-01-15T11:00:01Z"}},
        {"session", "Closing", "CorrectionRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {}},
        {"session", "Closing", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=0}", {"done"}},
        {"session", "Closing written", "Polled ready idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing written", "Polled ready odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing written", "Polled idle", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {}},
        {"session", "Closing written", "Polled odorizing", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {}},
        {"session", "Closing written", "Polled semi", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {}},
        {"session", "Closing written", "Polled clock back", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"clock step #5 2025-01-15T11:00:00Z>2025-01-15T09:59:55Z", "warning Введите госномер и нажмите Начать сессию"}},
        {"session", "Closing written", "Identified", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"make session table", "9 end (again)"}},
        {"session", "Closing written", "Identified open rows", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"make session table", "9 end (again)"}},
        {"session", "Closing written", "Identified database refused", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"9 end (again)"}},
        {"session", "Closing written", "EndEntryWritten", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"9 end"}},
        {"session", "Closing written", "StartEntryRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"done"}},
        {"session", "Closing written", "EndEntryRead", "Free{}", {"update session #5 DTimeE=2025-01-15T11:00:01Z"}},
        {"session", "Closing written", "CorrectionRead", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {}},
        {"session", "Closing written", "RunClosed", "Closing{mode=0 row=5 entry=1736938200:12.5;250.0 written=1}", {"done"}},
        // ---- the run (the link Working, the session Open)
        {"run", "Idle", "EndSession", "Idle{}", {}},
        {"run", "Idle", "EndSession no open row", "Idle{}", {}},
        {"run", "Idle", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"3"}},
        {"run", "Idle", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"3"}},
        {"run", "Idle", "Polled idle", "Idle{}", {}},
        {"run", "Idle", "Polled odorizing", "Idle{}", {}},
        {"run", "Idle", "Polled semi", "Idle{}", {}},
        {"run", "Idle", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"3"}},
        {"run", "Idle", "Identified", "Idle{}", {}},
        {"run", "Idle", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "Idle", "Identified database refused", "Idle{}", {}},
        {"run", "Idle", "FlowRead", "Idle{}", {}},
        {"run", "Idle", "StartDone", "StartAsked{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "Idle", "StartEntryRead", "Idle{}", {}},
        {"run", "Idle", "EndEntryRead", "Idle{}", {}},
        {"run", "Idle", "CorrectionRead", "Idle{}", {}},
        {"run", "Idle", "WorkerFree", "Idle{}", {}},
        {"run", "Stopped", "EndSession", "Stopped{}", {}},
        {"run", "Stopped", "EndSession no open row", "Stopped{}", {}},
        {"run", "Stopped", "Polled ready idle", "StartAsked{notBefore=1736938800 endNotBefore=0 lastSeen=0}", {"3"}},
        {"run", "Stopped", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"3"}},
        {"run", "Stopped", "Polled idle", "Stopped{}", {}},
        {"run", "Stopped", "Polled odorizing", "Stopped{}", {}},
        {"run", "Stopped", "Polled semi", "Stopped{}", {}},
        {"run", "Stopped", "Polled clock back", "StartAsked{notBefore=1736935200 endNotBefore=0 lastSeen=0}", {"3"}},
        {"run", "Stopped", "Identified", "Stopped{}", {}},
        {"run", "Stopped", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "Stopped", "Identified database refused", "Stopped{}", {}},
        {"run", "Stopped", "FlowRead", "Idle{}", {}},
        {"run", "Stopped", "StartDone", "StartAsked{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "Stopped", "StartEntryRead", "Stopped{}", {}},
        {"run", "Stopped", "EndEntryRead", "Stopped{}", {}},
        {"run", "Stopped", "CorrectionRead", "Stopped{}", {}},
        {"run", "Stopped", "WorkerFree", "Stopped{}", {}},
        {"run", "StartAsked", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "StartAsked", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "StartAsked", "Polled ready idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {}},
        {"run", "StartAsked", "Polled idle", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "Polled odorizing", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "Polled semi", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "Polled clock back", "StartAsked{notBefore=1736935195 endNotBefore=1736935195 lastSeen=0}", {}},
        {"run", "StartAsked", "Identified", "Idle{}", {}},
        {"run", "StartAsked", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "Identified database refused", "Idle{}", {}},
        {"run", "StartAsked", "FlowRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "StartDone", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "StartAsked", "StartEntryRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "EndEntryRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "CorrectionRead", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "StartAsked", "WorkerFree", "StartAsked{notBefore=1736938740 endNotBefore=0 lastSeen=0}", {}},
        {"run", "Odorizing", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "Odorizing", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"6 (instead of the start)"}},
        {"run", "Odorizing", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000}", {"4"}},
        {"run", "Odorizing", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {}},
        {"run", "Odorizing", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0}", {"6"}},
        {"run", "Odorizing", "Polled odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {}},
        {"run", "Odorizing", "Polled semi", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000}", {"4"}},
        {"run", "Odorizing", "Identified", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "Identified database refused", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "FlowRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "StartDone", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "Odorizing", "StartEntryRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "EndEntryRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "CorrectionRead", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Odorizing", "WorkerFree", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Unstarted", "EndSession", "Unstarted{}", {}},
        {"run", "Unstarted", "EndSession no open row", "Unstarted{}", {}},
        {"run", "Unstarted", "Polled ready idle", "Stopping{notBefore=1736938800 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"3", "6"}},
        {"run", "Unstarted", "Polled ready odorizing", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938800}", {"3"}},
        {"run", "Unstarted", "Polled idle", "Idle{}", {}},
        {"run", "Unstarted", "Polled odorizing", "Unstarted{}", {}},
        {"run", "Unstarted", "Polled semi", "Unstarted{}", {}},
        {"run", "Unstarted", "Polled clock back", "Stopping{notBefore=1736935200 endNotBefore=0 lastSeen=0 flowDue=0 unstartedSeen=0}", {"3", "6"}},
        {"run", "Unstarted", "Identified", "Unstarted{}", {}},
        {"run", "Unstarted", "Identified open rows", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {}},
        {"run", "Unstarted", "Identified database refused", "Unstarted{}", {}},
        {"run", "Unstarted", "FlowRead", "Unstarted{}", {}},
        {"run", "Unstarted", "StartDone", "Odorizing{notBefore=0 endNotBefore=0 lastSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "Unstarted", "StartEntryRead", "Unstarted{}", {}},
        {"run", "Unstarted", "EndEntryRead", "Unstarted{}", {}},
        {"run", "Unstarted", "CorrectionRead", "Unstarted{}", {}},
        {"run", "Unstarted", "WorkerFree", "Unstarted{}", {}},
        {"run", "Stopping", "EndSession", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "EndSession no open row", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Polled ready idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Polled ready odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1}", {}},
        {"run", "Stopping", "Polled idle", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Polled odorizing", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Polled semi", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Polled clock back", "Stopping{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "Identified", "Idle{}", {}},
        {"run", "Stopping", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Stopping", "Identified database refused", "Idle{}", {}},
        {"run", "Stopping", "FlowRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "StartDone", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {"append run 2025-01-15T11:00:00Z.. А123ВС77", "done"}},
        {"run", "Stopping", "StopDone", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=1 unstartedSeen=0 tries=0 askedAtMs=500000}", {"4 after 300 ms"}},
        {"run", "Stopping", "StartEntryRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "EndEntryRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "CorrectionRead", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Stopping", "WorkerFree", "Stopping{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0}", {}},
        {"run", "Reading", "EndSession", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "EndSession no open row", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled ready idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled ready odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled idle", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled odorizing", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled semi", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Polled clock back", "Reading{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "Identified", "Idle{}", {}},
        {"run", "Reading", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "Reading", "Identified database refused", "Idle{}", {}},
        {"run", "Reading", "FlowRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "RunRead", "Idle{}", {"update run #9 DTimeB=2025-01-15T10:55:10Z DTimeE=2025-01-15T10:59:50Z HRasx=0 MOdor=12.5 Norma=16 Regim=0 Vgas=4", "update session #5 MOdor=262.5 Vgas=24", "then RunClosed"}},
        {"run", "Reading", "RunRead no end", "Idle{}", {"update run #9 DTimeE=2025-01-15T10:59:55Z HRasx=0 MOdor=null Norma=16 Regim=0 Vgas=null", "update session #5 MOdor=null Vgas=null", "then RunClosed"}},
        {"run", "Reading", "RunNotEnded", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {"done"}},
        {"run", "Reading", "RunUnavailable", "Idle{}", {"update run #9 DTimeE=2025-01-15T10:59:55Z", "update session #5 MOdor=null Vgas=null", "then RunClosed"}},
        {"run", "Reading", "StartEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "EndEntryRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "CorrectionRead", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "Reading", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "EndSession", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000}", {"4 closing the run (request)"}},
        {"run", "AwaitingEnd", "EndSession no open row", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=0 askedAtMs=500000}", {"4 closing the run (request)"}},
        {"run", "AwaitingEnd", "Polled ready idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Polled ready odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=1 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Polled idle", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Polled odorizing", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Polled semi", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Polled clock back", "AwaitingEnd{notBefore=1736935195 endNotBefore=1736935195 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "Identified", "Idle{}", {}},
        {"run", "AwaitingEnd", "Identified open rows", "Odorizing{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795}", {}},
        {"run", "AwaitingEnd", "Identified database refused", "Idle{}", {}},
        {"run", "AwaitingEnd", "FlowRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "StartEntryRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "EndEntryRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "CorrectionRead", "AwaitingEnd{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=497000}", {}},
        {"run", "AwaitingEnd", "WorkerFree", "Reading{notBefore=1736938740 endNotBefore=0 lastSeen=1736938795 flowDue=0 unstartedSeen=0 tries=1 askedAtMs=500000}", {"4"}},
        // ---- the correction (the link Working, the session Free)
        {"correction", "None", "Correct", "Waiting{entries=1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "None", "Correct no row", "None{}", {"error Сессия 7 не найдена"}},
        {"correction", "None", "Identified", "None{}", {}},
        {"correction", "None", "Identified open rows", "None{}", {}},
        {"correction", "None", "Identified database refused", "None{}", {}},
        {"correction", "None", "WorkerFree", "None{}", {}},
        {"correction", "Waiting", "Correct", "Waiting{entries=1736931600:В777ВВ77,1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "Waiting", "Correct no row", "Waiting{entries=1736931600:В777ВВ77}", {"error Сессия 7 не найдена"}},
        {"correction", "Waiting", "Identified", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "Waiting", "Identified open rows", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "Waiting", "Identified database refused", "Waiting{entries=1736931600:В777ВВ77}", {}},
        {"correction", "Waiting", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=}", {"8 correction 1736931600:В777ВВ77"}},
        {"correction", "Writing", "Correct", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5,1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "Writing", "Correct no row", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5}", {"error Сессия 7 не найдена"}},
        {"correction", "Writing", "Identified", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5}", {"8 correction 1736931600:В777ВВ77 (again)"}},
        {"correction", "Writing", "Identified open rows", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5}", {"8 correction 1736931600:В777ВВ77 (again)"}},
        {"correction", "Writing", "Identified database refused", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5}", {"8 correction 1736931600:В777ВВ77 (again)"}},
        {"correction", "Writing", "CorrectionWritten", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=1736931600:;3.5}", {"9 correction"}},
        {"correction", "Writing", "CorrectionRead", "Waiting{entries=1736931600:;3.5}", {"done"}},
        {"correction", "Writing", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=0 waiting=1736931600:;3.5}", {}},
        {"correction", "Writing written", "Correct", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=1736938200:;3.50}", {"update session #5 Mgas=3.5"}},
        {"correction", "Writing written", "Correct no row", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {"error Сессия 7 не найдена"}},
        {"correction", "Writing written", "Identified", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {"9 correction (again)"}},
        {"correction", "Writing written", "Identified open rows", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {"9 correction (again)"}},
        {"correction", "Writing written", "Identified database refused", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {"9 correction (again)"}},
        {"correction", "Writing written", "CorrectionWritten", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {"9 correction"}},
        {"correction", "Writing written", "CorrectionRead", "None{}", {"done"}},
        {"correction", "Writing written", "WorkerFree", "Writing{entry=1736931600:В777ВВ77 written=1 waiting=}", {}},
    };
}

} // namespace

class TstLdStages : public QObject {
    Q_OBJECT
private slots:
    void transition_data();
    void transition();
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

// Every part's every stage meets every kind of event: a pair of the table
// moves as the table says, every other pair is refused.
void TstLdStages::everyPair()
{
    const std::vector<StageSample> stages = stageSamples();
    const std::vector<EventSample> events = eventSamples();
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
                                                      : s.correction.index();
        stagesSeen.insert({st.part, index});
    }
    const size_t alternatives[] = {std::variant_size_v<LinkStage>, std::variant_size_v<ReportStage>,
                                   std::variant_size_v<SessionStage>, std::variant_size_v<RunStage>,
                                   std::variant_size_v<CorrectionStage>};
    for (int part = 0; part < 5; ++part)
        for (size_t i = 0; i < alternatives[part]; ++i)
            QVERIFY2(stagesSeen.count({part, i}), qPrintable(QStringLiteral("%1 stage %2 has no sample").arg(kPartNames[part]).arg(i)));
    for (const EventSample& ev : events)
        kindsSeen.insert(ev.event.index());
    for (size_t k = 0; k < kEventKinds; ++k)
        QVERIFY2(kindsSeen.count(k), eventName(k));

    const std::vector<Pair> table = pairs();
    std::map<QString, const Pair*> byKey;
    auto key = [](const char* part, const char* from, const char* event) {
        return QStringLiteral("%1 / %2 / %3").arg(QLatin1String(part), QString::fromUtf8(from), QString::fromUtf8(event));
    };
    for (const Pair& p : table)
        QVERIFY2(byKey.emplace(key(p.part, p.from, p.event), &p).second, qPrintable(key(p.part, p.from, p.event)));
    // LD_STAGES_DUMP=1: every pair that moves is printed as a row of the
    // table (for a change of the machine; each printed row is read before it
    // goes into the table).
    const bool dump = qEnvironmentVariableIsSet("LD_STAGES_DUMP");
    QStringList wrong;
    std::set<QString> used;
    for (const StageSample& st : stages) {
        for (const EventSample& ev : events) {
            PostStage s = base(st.part);
            st.set(s);
            const PairMove m = movePart(st.part, s, ev.event);
            const QString k = key(kPartNames[st.part], st.name, ev.name);
            if (dump && !m.refused) {
                QStringList quoted;
                for (const QString& e : m.effects)
                    quoted << QStringLiteral("\"%1\"").arg(e);
                qInfo().noquote() << QStringLiteral("{\"%1\", \"%2\", \"%3\", \"%4\", {%5}},")
                                         .arg(QLatin1String(kPartNames[st.part]), QString::fromUtf8(st.name),
                                              QString::fromUtf8(ev.name), m.to, quoted.join(QStringLiteral(", ")));
            }
            // A part moves only by the events the machine gives it.
            const unsigned bit = 1u << unsigned(st.part);
            if (!m.refused && !(partsOf(ev.event) & bit))
                wrong << QStringLiteral("%1: moves, but the event is not the %2's").arg(k, QLatin1String(kPartNames[st.part]));
            const auto it = byKey.find(k);
            if (it == byKey.end()) {
                if (!m.refused)
                    wrong << QStringLiteral("%1: moves to %2 (%3), not in the table").arg(k, m.to, m.effects.join(QStringLiteral("; ")));
                continue;
            }
            used.insert(k);
            const Pair& p = *it->second;
            if (m.refused)
                wrong << QStringLiteral("%1: refused, the table has %2").arg(k, QString::fromUtf8(p.to));
            else if (m.to != QString::fromUtf8(p.to) || m.effects != p.effects)
                wrong << QStringLiteral("%1: %2 (%3), the table has %4 (%5)")
                             .arg(k, m.to, m.effects.join(QStringLiteral("; ")), QString::fromUtf8(p.to),
                                  p.effects.join(QStringLiteral("; ")));
        }
    }
    for (const Pair& p : table)
        if (!used.count(key(p.part, p.from, p.event)))
            wrong << QStringLiteral("%1: no such stage or event sample").arg(key(p.part, p.from, p.event));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstLdStages)
#include "tst_ldstages.moc"
