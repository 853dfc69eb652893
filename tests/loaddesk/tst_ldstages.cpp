// The post's state machine as a table: from a stage (reached by a path of
// events), one event leads to a stage and to the commands sent to the
// worker. The post runs on a line whose worker answers by hand (what is
// pending, as the worker would) and on clocks that move only when told; its
// tables are in a temporary folder. No serial line.
#include "ldtables.h"
#include "ldwalks.h"
#include "postcontroller.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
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
                                std::function<void(ld::PostWorker*, int)> onReport) override
    {
        m_workers.push_back(std::make_unique<FakeWorker>(m_sent));
        current = m_workers.back().get();
        m_onReport = std::move(onReport);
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

    bool portOpens = true;
    FakeWorker* current = nullptr;

private:
    QStringList* m_sent;
    std::vector<std::unique_ptr<FakeWorker>> m_workers;
    std::function<void(ld::PostWorker*, int)> m_onReport;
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
    return [=](Rig& r) { r.ctl->setPlateText(text); };
}
const Step startSession = [](Rig& r) { r.ctl->startSession(); };
const Step endSession = [](Rig& r) { r.ctl->endSession(); };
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
        {"a correction waits for a poll", kReporting + Path{done(ld::CmdReadDiag)}, W, correct, W, {}},
        {"the poll writes it", kReporting + Path{done(ld::CmdReadDiag), correct}, W, idlePoll,
         "link Working, session Free, run Idle, correction Writing", {"8 correction"}},
        {"read back, it is done",
         kReporting + Path{done(ld::CmdReadDiag), correct, idlePoll, done(ld::CmdWriteTag)},
         "link Working, session Free, run Idle, correction Writing", readBack, W, {"done"}},
    };
}

} // namespace

class TstLdStages : public QObject {
    Q_OBJECT
private slots:
    void transition_data();
    void transition();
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

QTEST_MAIN(TstLdStages)
#include "tst_ldstages.moc"
