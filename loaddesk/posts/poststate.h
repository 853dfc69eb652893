#pragma once
// The state of one loading post: one value, moved only by the post's
// transition functions (postmachine.h) on the post's events (postevents.h).
//
// The state has six parts that move together. Each part is one of its
// stages, and a stage holds the data that belong to it alone (a value of a
// std::variant): what a stage does not hold cannot be left over from an
// earlier one.
//
//   link        Off -> Connecting -> (Refused) -> Lost <-> Working -> (Finishing)
//               The start timer connects the post every second until its port
//               opens; a link value the line cannot take holds the post Refused
//               until the link dialog stores one that passes. With a worker
//               running, the link is Lost until the worker has identified the
//               controller; from then on every exchange makes it Working or
//               Lost. Only an identified controller takes the operator's
//               commands. A new port in the link dialog is the operator's own
//               step: the worker ends once the exchange under way is done and
//               reported (Finishing), and the post connects on the new port.
//
//   session     Free -> Starting -> Open -> Ending -> Closing -> Free
//               "Начать сессию" writes the session's start entry into the
//               controller's tag archive (8) and reads it back (9): the session
//               is Open, with its row in the session table. "Завершить сессию"
//               (or a change of the controller's mode) ends it: a run under way
//               is stopped (6) and read (4) first (Ending); then the session row
//               is closed and its end entry written and read back (Closing).
//               A post idle at the end goes from Open to Closing at once.
//
//   run         Idle / Stopped -> StartAsked -> Odorizing -> Reading -> Idle
//               With readiness and an open session a status poll asks the
//               controller to odorize (3); the polls follow the run; when it
//               has finished, the session archive is read for its amounts (4),
//               after a stop (6) when readiness dropped first (Stopping). An
//               archive that does not hold the run's end yet is read again
//               between status polls (AwaitingEnd). A run the program did not
//               start is followed as Unstarted.
//
//   report      None -> Diagnostics -> (Flow) -> None
//               The report chain of an ended session, after its end entry: the
//               diagnostics archive is copied (7) and, in the semi-automatic
//               mode, the flow read (2) into the session row; then the report
//               is complete and the post free again.
//
//   correction  None -> Waiting -> Writing -> None
//               Corrections from the session browser wait until a status poll
//               finds no command under way; each goes to the tag archive (8)
//               and is read back (9), one after the other.
//
//   rate        None -> Writing -> None
//               "Записать": the rate goes to the controller (5) and is read
//               back (1).
//
// A stage that waits for a command of the worker holds what it needs to ask
// for it again: when the post connects anew (a new port, a lost thread) the
// commands given to the earlier worker are gone, and the new worker is asked
// for them once it has identified the controller. A worker that ends is
// given nothing more: what a chain would give it next is asked of the next
// worker by the stage that waits for it.
//
// A tag entry is booked by the controller, not merely stored: it is never
// sent twice without a look first. Its write goes out in a single attempt;
// after a write that failed (a reply late or lost, on the same line), or one
// an earlier worker did not report, the entry is looked for (the newest entry
// of the tag archive read back) and written only when it is not there: it
// is there when the newest entry has its bytes and was booked no earlier
// than the controller's clock as the post knew it when the entry was given
// out. One found so is told as written.
//
// Besides the stages the state keeps the post's data, what the controller
// and the operator told whatever the stage (rate, flow, mode, status words,
// the controller's clock, the plate of the session started last and the time
// of the tag entry read back last, the flag files and their questions, the
// fields as typed), what was told once (failure texts per series, messages
// once per run), and the operator's requests that wait for the command under
// way.
#include "ldsettings.h"
#include "locthread.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <variant>
#include <vector>

namespace ld {

class PostWorker;

// The two flag-description files a post may import.
enum class ImportKind { Locators, Distribution };

// ---- link ----------------------------------------------------------------------
struct LinkOff {};            // not started, or shut down: nothing connects
struct Connecting {};         // no worker: the start timer tries every second
struct Refused {};            // a link value the line cannot take: waits for the link dialog
// The worker runs. modeKnown: a status poll of this connection has told the
// controller's mode.
struct Lost {                 // the worker identifies the controller, or its last exchange failed
    bool modeKnown = false;
    bool identified = false;  // the controller was identified on this connection
};
struct Working {              // the worker's last exchange went through (the controller identified)
    bool modeKnown = false;
};
// The port changes: the worker ends once the exchange under way is done and
// reported (its reports are taken as ever; it is given nothing more), then
// the post connects on the new port.
struct Finishing {
    bool modeKnown = false;
    bool identified = false;  // the worker had identified the controller: its reports are taken
};
using LinkStage = std::variant<LinkOff, Connecting, Refused, Lost, Working, Finishing>;

// ---- session -------------------------------------------------------------------
// A session that is open or ends: its mode, and its row in the session table
// (rowid; -1 until it is appended, or when it could not be), where the steps
// of the controller's clock are noted. (Its plate and start are the post's
// plate and tag time while it is open.)
struct SessionData {
    uint8_t mode = 0;
    qint64 row = -1;
};
struct SessionFree {};        // no session: "Начать сессию" may start one
// A tag entry (start, end, correction) not yet written as far as the post
// knows (written false) is looked for when read back: when it is not the
// newest entry of the tag archive, it is written then. notBefore: the
// controller's clock as the post knew it when the entry was given out (0:
// not read yet); the controller books the entry no earlier, so a newest
// entry with the same bytes booked before it is an older one (the same plate
// started before, or by another workstation), not this one.
struct SessionStarting {      // the start entry goes to the tag archive (8) and is read back (9)
    QString plate;            // as typed (at most 63 characters)
    bool written = false;     // the entry is in the tag archive: its read-back is due
    // "Завершить сессию" was pressed meanwhile: the start is given up, but an
    // entry in the controller's archive opens the session all the same (the
    // archive holds the start); one that is not there is not written.
    bool givenUp = false;
    quint32 notBefore = 0;
};
// Open and Ending: modeFromPoll, the session began before any poll of the
// connection had told the controller's mode, and takes it (row included) at
// the next poll.
struct SessionOpen {          // open in the session table; its runs are odorized and booked
    SessionData session;
    bool modeFromPoll = false;
};
struct SessionEnding {        // it ends: its run under way is stopped (6) and read (4) first
    SessionData session;
    bool modeFromPoll = false;
    QString mass;             // the LPG mass as typed when the session was ended
};
struct SessionClosing {       // its row is closed; its end entry is written (8) and read back (9)
    SessionData session;
    QByteArray entry;         // the end entry (the worker's write buffer)
    bool written = false;     // the entry is in the tag archive: its read-back is due
    quint32 notBefore = 0;    // as SessionStarting's
};
using SessionStage = std::variant<SessionFree, SessionStarting, SessionOpen, SessionEnding, SessionClosing>;

// ---- run -----------------------------------------------------------------------
// The program's run on the controller's clock: an end older than notBefore
// belongs to an earlier run (the clock of the last poll that found the
// controller idle before the start, brought back to a step back of the clock
// during the run); after a step of the clock during the run its end comes
// after endNotBefore; lastSeen, the controller's clock at the last poll that
// saw the run under way (0: none yet), on the clock it read then, so that a
// run the controller lost (a restart cut it, no end record) ends where the
// post last saw it odorize.
struct RunBounds {
    quint32 notBefore = 0, endNotBefore = 0;
    quint32 lastSeen = 0;
};
// A run's read chain (stop, read, awaiting its end): flowDue, the run was
// stopped by command 6 and its flow goes into the session row at the end of
// the report chain; unstartedSeen, a run the program did not start is seen
// odorizing meanwhile, followed on when the chain is over.
struct RunChain {
    RunBounds bounds;
    bool flowDue = false;
    bool unstartedSeen = false;
};
struct RunIdle {};            // no run
struct RunStopped {};         // no run; the last one was stopped (6): its flow still goes into the session row
struct StartAsked {           // odorization asked for (3); the controller not yet seen odorizing
    RunBounds bounds;
};
struct Odorizing {            // the program's run: the controller is seen odorizing
    RunBounds bounds;
};
struct Unstarted {};          // a run the program did not start: the controller is seen odorizing
struct Stopping {             // the run is stopped (6); its read follows
    RunChain chain;
};
// Reading and AwaitingEnd: tries, the reads since the session began to end
// while the run's end was awaited; askedAtMs, when the last read was asked
// for (the steady clock).
struct Reading {              // the run just ended is read from the session archive (4)
    RunChain chain;
    int tries = 0;
    qint64 askedAtMs = 0;
    bool closing = false;     // the session ends: a run without its end record is closed with what the archive holds
};
struct AwaitingEnd {          // the archive holds no end of the run yet: it is read again between status polls
    RunChain chain;
    int tries = 0;
    qint64 askedAtMs = 0;
};
using RunStage = std::variant<RunIdle, RunStopped, StartAsked, Odorizing, Unstarted, Stopping, Reading, AwaitingEnd>;

// ---- report chain ----------------------------------------------------------------
struct NoReport {};           // no report chain under way
struct ReportDiagnostics {    // the diagnostics archive is copied into the diagnostics table (7)
    qint64 sessionRow = -1;   // the ended session, whose diagnostics these are
    uint8_t mode = 0;         // its mode: the semi-automatic one reads the flow next
};
struct ReportFlow {           // semi-automatic mode: the flow is read into the session row (2)
    qint64 sessionRow = -1;   // the ended session's row
};
using ReportStage = std::variant<NoReport, ReportDiagnostics, ReportFlow>;

// ---- correction ------------------------------------------------------------------
// A correction's tag entry: the worker's write buffer (its first 26 bytes go
// to the controller).
struct NoCorrection {};
struct CorrectionsWaiting {   // corrections wait for a status poll with no command under way
    std::vector<QByteArray> entries;
};
struct CorrectionWriting {    // a corrected entry goes to the tag archive (8) and is read back (9)
    QByteArray entry;
    bool written = false;     // the entry is in the tag archive: its read-back is due
    std::vector<QByteArray> waiting;   // the corrections after it
    quint32 notBefore = 0;    // as SessionStarting's
};
using CorrectionStage = std::variant<NoCorrection, CorrectionsWaiting, CorrectionWriting>;

// ---- rate write ------------------------------------------------------------------------
struct NoRateWrite {};
struct RateWriting {          // "Записать": the rate goes to the controller (5); read back then (1)
    float times1000 = 0;      // the value written last asked for (rate x 1000)
    // A later value was asked for while an earlier write was under way: its
    // write waits; the earlier one's report does not end the stage.
    bool newer = false;
};
using RateStage = std::variant<NoRateWrite, RateWriting>;

// A command for the worker, with its data.
struct Order {
    uint8_t command = 0;
    CommandData data;
};

// The controller's flag-description files, found or imported at the
// identification, and the import questions still to ask (one stands at a
// time, asked once the event that found them is handled).
struct FlagFiles {
    QString locator, distribution;   // paths; empty: none
    QString namePart;                // the name part of a file imported for this controller
    std::vector<ImportKind> questions;
    bool asking = false;             // a question stands, or is about to be asked
};

// The controller's clock as the post last read it (a status poll, a
// tag-archive entry read back), carried on by the workstation's steady clock:
// the time the controller books now, for what the controller's records do
// not give. The post follows the controller's clock wherever it goes (a
// restart may set it back or ahead: what the controller books afterwards
// carries its new clock); a reading that departs from the running clock by
// more than a few seconds is a step of the clock.
struct ControllerClock {
    // Readings this far off the running clock are still the same clock (the
    // two clocks round their seconds each their own way, and a reading is
    // taken a moment before it is handled).
    static constexpr qint64 kStepSeconds = 5;

    // A step: the clock just before it (carried on to the reading that told
    // it) and the earliest time on the new clock at which the controller can
    // have booked anything after it (the step came at the earliest right
    // after the reading before, less the seconds' rounding).
    struct Step {
        quint32 before = 0, after = 0;
    };

    bool known = false;
    quint32 seconds = 0;        // controller seconds read
    qint64 readAtMs = 0;        // the workstation's steady clock then, ms

    // The controller's clock at the steady clock's nowMs.
    quint32 at(qint64 nowMs) const
    {
        const qint64 elapsed = std::max<qint64>(0, nowMs - readAtMs) / 1000;
        return quint32(std::min<qint64>(qint64(seconds) + elapsed, qint64(UINT32_MAX)));
    }
    // A reading taken at nowMs; the step it tells, if any.
    std::optional<Step> read(quint32 controllerSeconds, qint64 nowMs)
    {
        std::optional<Step> step;
        if (known) {
            const qint64 running = at(nowMs);
            if (std::abs(qint64(controllerSeconds) - running) > kStepSeconds) {
                const qint64 sinceLast = (std::max<qint64>(0, nowMs - readAtMs) + 999) / 1000;
                const qint64 earliest = qint64(controllerSeconds) - sinceLast - kStepSeconds;
                step = Step{quint32(running), quint32(std::clamp<qint64>(earliest, 0, controllerSeconds))};
            }
        }
        known = true;
        seconds = controllerSeconds;
        readAtMs = nowMs;
        return step;
    }
};

// What is told once: a failure text once per series of failures of its
// command, a message once per run. A transition tells what it turns on or
// off (effect::Tell); it reads them from the state it moves from.
enum class Told : uint8_t {
    Failure0, Failure1, Failure2, Failure3, Failure4, Failure5, Failure6, Failure7, Failure8, Failure9,
    PollFailure,         // the status poll
    LinkText,            // a link failure is told in the message panel
    RunEndMissing,       // "Конец налива в архиве сессий не найден: чтение будет повторено"
    SettingsRefused,     // "Пост не подключен. ..."
    WorkerNotStarted,    // "Не удалось запустить обмен с контроллером"
    // "Несанкционированное одорирование" stands in the message panel: the
    // controller odorizes without readiness (cleared when it is idle again).
    UnauthorisedShown,
    // Once per run (cleared together):
    Ready, OdorBegun, Unauthorised, ReadyRemoved, PlatePrompt, PlateRead,
    Count
};
inline constexpr Told failureTold(int command) { return Told(int(Told::Failure0) + command); }

struct PostTold {
    std::array<bool, size_t(Told::Count)> flags{};
    bool operator[](Told t) const { return flags[size_t(t)]; }
    void set(Told t, bool on) { flags[size_t(t)] = on; }
    // The messages once per run are told again.
    void newRun()
    {
        for (Told t : {Told::Ready, Told::OdorBegun, Told::Unauthorised, Told::ReadyRemoved, Told::PlatePrompt,
                       Told::PlateRead})
            set(t, false);
    }
};

// The post's one state.
struct PostStage {
    LinkStage link = LinkOff{};
    SessionStage session = SessionFree{};
    RunStage run = RunIdle{};
    ReportStage report = NoReport{};
    CorrectionStage correction = NoCorrection{};
    RateStage rateWrite = NoRateWrite{};

    // What the controller told, and what the post keeps whatever its stage:
    // the plate of the session started last (or found open), the time of the
    // tag entry read back last (a session's start, or its end), the clock of
    // the last poll that found the controller idle; whether the post's tables
    // take rows (told at the identification).
    ControllerClock clock;
    uint8_t controllerMode = 0;
    float rate = 0, flow = 0, lpgMass = 0;
    std::array<uint32_t, 9> status{};
    QString plate;
    QDateTime tagTime;
    quint32 lastIdleClock = 0;
    bool canBook = true;
    FlagFiles files;
    // The operator's fields as typed last: the plate (the plate prompt and a
    // session found open look at it) and the LPG mass (a session ended by a
    // change of the controller's mode takes it).
    QString typedPlate, typedMass;

    PostTold told;
    // The operator's requests (and those asked again of a new worker) that
    // wait for the command under way; the first goes to the worker when it
    // has none (postevent::WorkerIdle).
    std::vector<Order> waiting;

    template <class S> bool linkIs() const { return std::holds_alternative<S>(link); }
    template <class S> bool sessionIs() const { return std::holds_alternative<S>(session); }
    template <class S> bool runIs() const { return std::holds_alternative<S>(run); }
    template <class S> bool reportIs() const { return std::holds_alternative<S>(report); }
    template <class S> bool correctionIs() const { return std::holds_alternative<S>(correction); }
    template <class S> bool rateWriteIs() const { return std::holds_alternative<S>(rateWrite); }

    // ---- the link
    // The worker runs: a poll of this connection told the controller's mode.
    bool modeKnown() const;
    // The worker runs and has identified the controller: the operator's
    // commands may go to it.
    bool identified() const;
    // The worker's reports are taken: it has identified the controller (a
    // worker that ends after a port change included).
    bool reportsTaken() const;
    // A worker runs that is given commands (not one that ends).
    bool workerTakes() const { return linkIs<Lost>() || linkIs<Working>(); }
    // The controller is seen odorizing: a run the post follows, or one
    // without readiness.
    bool controllerOdorizing() const { return runSeen() || told[Told::UnauthorisedShown]; }

    // ---- the session
    bool sessionFree() const { return sessionIs<SessionFree>(); }
    // Open or ending (its run still booked).
    bool sessionOpen() const { return sessionIs<SessionOpen>() || sessionIs<SessionEnding>(); }
    // The session open, ending or closing, and its data.
    const SessionData* sessionData() const;
    // The mode the post books runs and sessions with: the session's, else the
    // controller's.
    uint8_t sessionMode() const;
    // A poll told a mode other than the open session's: the session ends.
    bool modeChangedUnderSession() const { return sessionIs<SessionOpen>() && sessionMode() != controllerMode; }

    // ---- the run
    // The program's run: asked for, or seen odorizing.
    bool runStarted() const { return runIs<StartAsked>() || runIs<Odorizing>(); }
    // A stop (6) or a run read (4) is queued or under way.
    bool runChain() const { return runIs<Stopping>() || runIs<Reading>(); }
    // The controller is seen odorizing in a run the post follows (the
    // program's, or one it did not start).
    bool runSeen() const;
    // The last run was stopped (6): its flow is still to go into the session row.
    bool flowDue() const;
    // The run's data are not stored yet: odorizing, or its stop and read
    // under way or awaited ("ОТЧЕТЫ" waits meanwhile).
    bool runUnbooked() const;
    // The run's bounds while it is under way.
    const RunBounds* runBounds() const;
    // The read chain under way (Stopping, Reading, AwaitingEnd).
    const RunChain* chain() const;
};

// The stages by name, as "link Working, session Open, run Odorizing" (the
// report chain and a correction only while under way): for the log of a
// post that did not get on, and for comparing stages.
QString describe(const PostStage& s);
// The same with every stage's data, as "link Working{modeKnown=1}, session
// Open{mode=0 row=3 modeFromPoll=0}, ...".
QString describeData(const PostStage& s);

// What the post shows of its state (a copy, taken when asked for): the
// window reads it.
struct PostState {
    const PostWorker* worker = nullptr;
    bool linkLost = true;
    bool sessionOpen = false, sessionRequested = false, odorStarted = false, correctionMark = false;
    bool runSeen = false;       // the controller is seen odorizing in a run the post follows
    bool flowDue = false;       // a stopped run's flow is still to be stored
    uint8_t controllerMode = 0, sessionMode = 0;
    float rate = 0;
    std::array<uint32_t, 9> status{};
    QString locatorFile, distributionFile;
    int reportsHandled = 0;
};

} // namespace ld
