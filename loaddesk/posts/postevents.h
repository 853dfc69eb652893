#pragma once
// What moves a loading post (poststate.h): the window's and the operator's
// events, the start timer and the connection, each finished step of the
// post's worker as an event of its own, and the events a transition itself
// leads to. Every event carries its data: what the operator typed, what the
// worker read, and what the post's tables and clocks hold that the event's
// transitions look at (filled in by the post controller before the event is
// handled).
#include "ldsettings.h"
#include "ldtables.h"
#include "ldwalks.h"
#include "poststate.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace ld {

// What the window shows of a post: the state panel, the three lamps and
// their colours, the controls the post enables and disables, and the fields
// it fills (the operator types the plate and the LPG mass).
enum class PostShown { NoLink, Alarm, Warning, Normal };
enum class PostLamp { Mode, Odor, Ready };
enum class LampColour { Silver, BrightGreen, Yellow, Red };
enum class PostControl { Rec, Stop, WriteRate, Report, Rate, Plate };
enum class PostField { Rate, Plate, Mass, OdorantMass, OdorantConc };

// Where the post works: its database and the folder of the flag-description
// files.
struct PostEnvironment {
    QString dbFile;             // the posts' database
    QString iniDir;             // folder of the flag-description files
    int replyTimeoutMs = 0;     // > 0: overrides the settings' reply time-out
};

// What the post's tables hold when an event is handled: whether its run and
// session tables exist, and their last rows.
struct TableFacts {
    bool runTable = false, sessionTable = false;
    std::optional<PostRow> lastRun, lastSession;
    // The last session row, when its session is still open (no end).
    const PostRow* openSession() const
    {
        return lastSession && lastSession->dTimeB.isValid() && !lastSession->dTimeE.isValid() ? &*lastSession : nullptr;
    }
    // The last run row, when its run is still open (no end).
    const PostRow* openRun() const
    {
        return lastRun && lastRun->dTimeB.isValid() && !lastRun->dTimeE.isValid() ? &*lastRun : nullptr;
    }
};

namespace postevent {

// ---- the window, the timer and the link ----------------------------------------------
// The window has started: connect the post. refused: why its settings cannot
// connect it (empty: they can).
struct Start { PostEnvironment env; QString refused; };
struct Shutdown {};                     // the window closes: stop the worker, connect no more
struct WorkerEnded {};                  // the worker has ended (after a port change)
struct ConnectTick { QString refused; };   // the start timer: connect now
// New link settings and title (read from the settings file, stored by the
// link dialog): a new port reconnects the post, the other link values go to
// the running worker.
// writeHeld: the worker holds a write (3, 5, 6, 8) that may be under way.
struct NewSettings { PostSettings settings; bool portChanged = false; bool writeHeld = false; };
// How a connection attempt ended.
enum class Connection { Opened, AddressRefused, PortUnavailable, WorkerNotStarted };
struct Connected { Connection outcome = Connection::Opened; };

// ---- the operator -----------------------------------------------------------------------
struct FieldTyped { PostField field = PostField::Plate; QString text; };   // the plate or the LPG mass field
// "Начать сессию" with the plate typed; whether the database takes rows.
struct StartSession { QString plate; bool dbWritable = true; QString dbError; };
// "Завершить сессию" with the LPG mass typed (also when the controller's
// mode changed under the session: modeChanged, the session ends whatever
// the mass); startQueued: the worker holds a start (3) it has not reported
// yet (a stop takes its place).
struct EndSession {
    QString mass;
    TableFacts tables;
    QDateTime controllerNow;
    qint64 nowMs = 0;
    bool startQueued = false;
    bool modeChanged = false;
};
struct WriteRate { QString text; };     // "Записать"
// The session browser's "Изменить": the session whose Index is given (the
// last row of that number, none when there is none).
struct Correct { int index = 0; QString plate, massText; std::optional<PostRow> row; };
// The flag-description files of the identified controller (no stage
// moves): its serial number and build, the files found for it (empty: none)
// and the name part of a file imported for it.
struct FlagFilesFound { QString serial, build, locator, distribution, namePart; };
// The answer to a flag-file question: yes, and the file chosen (empty:
// none); iniDir, the folder an imported file goes to.
struct ImportAnswer { ImportKind kind = ImportKind::Locators; bool yes = false; QString chosenFile; QString iniDir; };
struct NextImport {};                   // the next flag-file question is due

// ---- the worker: one event per finished step ----------------------------------------------
// Every failed step but the status poll's: the command stays pending and is
// repeated. linkText: what failed, for the message panel (empty: nothing);
// failure: the command's failure text for the log.
struct CommandFailed { uint8_t command = 0; QString linkText, failure; };
// 8 failed: the entry may be booked all the same (a reply late or lost), so
// it is not simply written again: its stage looks for it first.
struct EntryWriteFailed { TagPurpose purpose = TagPurpose::SessionStart; QString linkText, failure; };
// 99: the status words, the steady clock when they were read, and the
// severity of the flags set by the post's distribution file (0..3).
struct Polled { std::array<uint32_t, 9> status{}; qint64 readAtMs = 0; int severity = 0; };
struct PollFailed { QString linkText; };
// 0: identified; whether the database takes rows, and the tables.
struct Identified { bool dbWritable = true; QString dbError; TableFacts tables; };
struct RateRead { float rate = 0; };   // 1: the rate read (g/m3)
struct FlowRead { float flow = 0; };   // 2
struct StartDone { QDateTime controllerNow; };   // 3
// 4: the run read from the session archive.
struct RunRead { RunFound found; TableFacts tables; QDateTime controllerNow; };
struct RunNotEnded {};                  // 4: the archive holds no end of the run yet
struct RunUnavailable { QString stateError; TableFacts tables; QDateTime controllerNow; };   // 4: result 2
struct RateWritten {};                  // 5
struct StopDone { int slaveAddress = 0; qint64 nowMs = 0; };   // 6
// 7: read, or the archive not available (result 2; dbError: the table refused a row).
struct DiagnosticsRead { bool unavailable = false; QString dbError, stateError; };
// 8, by what the entry was for.
struct StartEntryWritten {};
struct EndEntryWritten {};
struct CorrectionWritten {};
// 9, by what the entry was for: the newest entry's time as the controller
// booked it; late, it was booked before (the read was asked of a worker that
// did not write it): no reading of the controller's clock now.
struct TagTime {
    QDateTime time;
    quint32 seconds = 0;
    qint64 readAtMs = 0;
    bool late = false;
};
// entryFound: the newest entry is the one looked for.
struct StartEntryRead { TagTime tag; bool plateFound = false; bool entryFound = true; };
struct EndEntryRead { TagTime tag; TableFacts tables; bool entryFound = true; };
struct CorrectionRead { TagTime tag; bool entryFound = true; };
// 9: the tag ring's state cannot be read from (the link works); repeated.
struct TagArchiveRefused { QString stateError; };

// ---- what a transition leads to ---------------------------------------------------------------
// A status poll that queued nothing, with no command under way.
struct WorkerFree { qint64 nowMs = 0; };
// The worker has no command: the first request waiting goes to it.
struct WorkerIdle {};
// A run's read is booked (or its row closed without it): the tables as they are now.
struct RunClosed { TableFacts tables; QDateTime controllerNow; };
// The open session's row was appended (rowid; -1: it could not be).
struct SessionRowAppended { qint64 rowid = -1; };

} // namespace postevent

using PostEvent = std::variant<
    postevent::Start, postevent::Shutdown, postevent::ConnectTick, postevent::NewSettings, postevent::Connected,
    postevent::WorkerEnded,
    postevent::FieldTyped, postevent::StartSession, postevent::EndSession, postevent::WriteRate, postevent::Correct,
    postevent::FlagFilesFound, postevent::ImportAnswer, postevent::NextImport,
    postevent::CommandFailed, postevent::EntryWriteFailed, postevent::Polled, postevent::PollFailed, postevent::Identified, postevent::RateRead,
    postevent::FlowRead, postevent::StartDone, postevent::RunRead, postevent::RunNotEnded, postevent::RunUnavailable,
    postevent::RateWritten, postevent::StopDone, postevent::DiagnosticsRead, postevent::StartEntryWritten,
    postevent::EndEntryWritten, postevent::CorrectionWritten, postevent::StartEntryRead, postevent::EndEntryRead,
    postevent::CorrectionRead, postevent::TagArchiveRefused,
    postevent::WorkerFree, postevent::WorkerIdle, postevent::RunClosed, postevent::SessionRowAppended>;

// The kind of an event by name ("StartSession"), as the variant's index tells it.
const char* eventName(const PostEvent& e);
const char* eventName(size_t kind);
inline constexpr size_t kEventKinds = std::variant_size_v<PostEvent>;

// What an event led to: false with a text when it was refused (the stage
// takes no such event, or the operator's input was not taken).
struct PostOutcome {
    bool ok = true;
    QString error;
};

} // namespace ld
