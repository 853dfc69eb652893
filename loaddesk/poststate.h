#pragma once
// The state of one loading post: one value, moved only by the post
// controller's transition function (PostController::handle), with the events
// that move it.
//
// The state has five parts that move together, each a stage with the data
// that belong to it:
//
//   link        Off -> Connecting -> (Refused) -> Lost <-> Working
//               The start timer connects the post every second until its port
//               opens; a link value the line cannot take holds the post Refused
//               until the link dialog stores one that passes. With a worker
//               running, every exchange makes the link Working or Lost.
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
//   correction  None -> Writing -> None
//               A correction from the session browser goes to the tag archive
//               (8, 9) when no command is under way.
//
// Besides the stages the state keeps the post's data (rate, flow, mode,
// status words, the controller's clock, the session's plate and tag time,
// the flag files) and what was told once (failure texts per series, messages
// once per run).
#include "ldsettings.h"
#include "locthread.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <variant>

namespace ld {

enum class LinkStage : uint8_t {
    Off,          // not started, or shut down: nothing connects
    Connecting,   // no worker: the start timer tries every second
    Refused,      // a link value the line cannot take: waits for the link dialog
    Lost,         // the worker runs; no exchange of it went through yet, or the last failed
    Working,      // the worker runs; its last exchange went through
};

enum class SessionStage : uint8_t {
    Free,         // no session: "Начать сессию" may start one
    Starting,     // the start entry goes to the tag archive (8) and is read back (9)
    Open,         // the session is open in the session table; its runs are odorized and booked
    Ending,       // the session ends: its run under way is stopped (6) and read (4) first
    Closing,      // the session row is closed; its end entry is written (8) and read back (9)
};

enum class RunStage : uint8_t {
    Idle,         // no run
    Stopped,      // no run; the last one was stopped (6): its flow still goes into the session row
    StartAsked,   // odorization asked for (3); the controller not yet seen odorizing
    Odorizing,    // the program's run: the controller is seen odorizing
    Unstarted,    // a run the program did not start: the controller is seen odorizing
    Stopping,     // the run is stopped (6); its read follows
    Reading,      // the run just ended is read from the session archive (4)
    AwaitingEnd,  // the archive holds no end of the run yet: it is read again between status polls
};

enum class ReportStep : uint8_t {
    None,         // no report chain under way
    Diagnostics,  // the diagnostics archive is copied into the diagnostics table (7)
    Flow,         // semi-automatic mode: the flow is read into the session row (2)
};

enum class CorrectionStage : uint8_t {
    None,
    Writing,      // a corrected entry goes to the tag archive (8) and is read back (9)
};

// The controller's clock as the post last read it (a status poll, a
// tag-archive entry read back), carried on by the workstation's steady clock:
// the time the controller books now, for what the controller's records do
// not give (a run it lost in a restart). The post follows the controller's
// clock wherever it goes (a restart may set it back or ahead: what the
// controller books afterwards carries its new clock); a reading that departs
// from the running clock by more than a few seconds is a step of the clock.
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
// command, a message once per run.
struct PostTold {
    std::array<bool, 10> failure{};       // commands 0 to 9
    bool pollFailure = false;             // the status poll
    bool linkText = false;                // a link failure is told in the message panel
    bool runEndMissing = false;           // "Конец налива в архиве сессий не найден: чтение будет повторено"
    bool settingsRefused = false;         // "Пост не подключен. ..."
    struct PerRun {
        bool ready = false, odorBegun = false, unauthorised = false, readyRemoved = false,
             platePrompt = false, plateRead = false;
    } perRun;
};

// The post's one state.
struct PostStage {
    LinkStage link = LinkStage::Off;
    SessionStage session = SessionStage::Free;
    RunStage run = RunStage::Idle;
    ReportStep report = ReportStep::None;
    CorrectionStage correction = CorrectionStage::None;

    // The link: a poll of this connection has told the controller's mode.
    bool modeKnown = false;

    // The session: its plate, its start in the controller's tag archive and
    // its mode; modeFromPoll: it began before any poll had told the mode, and
    // takes it (row included) at the next poll.
    QString plate;
    QDateTime tagTime;
    uint8_t sessionMode = 0;
    bool modeFromPoll = false;

    // The session's row (rowid) while it is open or closing, to note the
    // steps of the controller's clock in its link; the row of the ended
    // session whose report chain runs, to note its diagnostics.
    qint64 sessionRow = -1, reportRow = -1;

    // The run. lastIdleClock: the controller clock of the last poll that found
    // the controller idle; notBefore: the bound the run under way got from it
    // (an older end is not its end), brought back to a step back of the clock
    // during the run; endNotBefore: after a step of the clock during the run,
    // the run's end comes after the step; runClockShift: the steps of the
    // clock since the run's row was opened (seconds), so that a run the
    // controller lost is closed on the clock it began on. While a run's read
    // chain goes on (Stopping, Reading, AwaitingEnd): flowDue, the run was
    // stopped by command 6; unstartedSeen, a run the program did not start is
    // seen odorizing meanwhile; waitTries and lastTry, the reads while the
    // end is awaited (tries since the wait began, ms since the epoch of the
    // last).
    quint32 lastIdleClock = 0, notBefore = 0, endNotBefore = 0;
    qint64 runClockShift = 0;
    bool flowDue = false, unstartedSeen = false;
    std::optional<int> waitTries;
    qint64 lastTry = 0;
    // The controller odorizes without readiness.
    bool withoutReadiness = false;

    // What the controller told.
    ControllerClock clock;
    uint8_t controllerMode = 0;
    float rate = 0, flow = 0, lpgMass = 0;
    std::array<uint32_t, 9> status{};
    QString locatorFile, distributionFile;

    PostTold told;

    bool sessionFree() const { return session == SessionStage::Free; }
    bool sessionOpen() const { return session == SessionStage::Open || session == SessionStage::Ending; }
    // The program's run: asked for, or seen odorizing.
    bool runStarted() const { return run == RunStage::StartAsked || run == RunStage::Odorizing; }
    // A stop (6) or a run read (4) is queued or under way.
    bool runChain() const { return run == RunStage::Stopping || run == RunStage::Reading; }
    // The program's run is under way, up to its read (its row may be open).
    bool runUnderWay() const { return runStarted() || runChain() || run == RunStage::AwaitingEnd; }
    // 0 no run seen, 1 the controller seen odorizing, 2 stopped by command 6
    // and its flow still to be stored.
    int runPhase() const;
};

// What the post shows of its state (a copy, taken when asked for): the
// window and the tests read it.
struct PostState {
    TmyThread* worker = nullptr;
    bool linkLost = true;
    bool sessionOpen = false, sessionRequested = false, odorStarted = false, correctionMark = false;
    int runPhase = 0;
    uint8_t controllerMode = 0, sessionMode = 0;
    float rate = 0;
    std::array<uint32_t, 9> status{};
    QString locatorFile, distributionFile;
    int reportsHandled = 0;
};

// The two flag-description files a post may import.
enum class ImportKind { Locators, Distribution };

// What moves a post.
namespace postevent {
// The window has started: connect the post.
struct Start {
    QString dbFile;             // the posts' database
    QString iniDir;             // folder of the flag-description files
    int replyTimeoutMs = 0;     // > 0: overrides the settings' reply time-out (tests)
};
struct Shutdown {};                     // the window closes: stop the worker, connect no more
struct ConnectTick {};                  // the start timer
struct SettingsEdited { PostSettings before; };   // the link dialog stored the settings
struct Report { TmyThread* worker; int result; }; // the worker ended a step
struct StartSession {};                 // "Начать сессию"
struct EndSession {};                   // "Завершить сессию"
struct WriteRate { QString text; };     // "Записать"
struct Correct { int index; QString plate, massText; };   // the session browser's "Изменить"
struct ImportAnswer { ImportKind kind; bool yes; QString chosenFile; };
struct NextImport {};                   // the next flag-file question is due
} // namespace postevent

using PostEvent = std::variant<postevent::Start, postevent::Shutdown, postevent::ConnectTick,
                               postevent::SettingsEdited, postevent::Report, postevent::StartSession,
                               postevent::EndSession, postevent::WriteRate, postevent::Correct,
                               postevent::ImportAnswer, postevent::NextImport>;

// What an event led to: false with a text when it was refused.
struct PostOutcome {
    bool ok = true;
    QString error;
};

} // namespace ld
