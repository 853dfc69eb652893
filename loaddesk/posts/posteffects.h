#pragma once
// What a post's transition leads to besides its new stage: commands to the
// worker, rows for the post's tables, what the window shows, what the post
// tells once, the connection's steps, and the events that follow. A
// transition returns them in the order they happen; the post controller
// carries them out in that order, after the post has taken its new stage.
// What an effect changes of the post's own state (what is told once, the
// fields as typed, the requests that wait) is taken by the machine's step()
// with the new stage; the controller only shows it.
#include "locthread.h"
#include "postevents.h"
#include "poststate.h"

#include <QString>
#include <QVariantMap>
#include <variant>
#include <vector>

namespace ld {

namespace effect {

// ---- the worker ----------------------------------------------------------------
// How a command goes to the worker.
enum class Send {
    // The next command of the chain whose report is being handled (after a
    // newer request, when one waits).
    Next,
    // The operator's request: it waits in the state (PostStage::waiting)
    // until the worker has no command (never taking the place of a step of a
    // chain, nor of one being repeated).
    Request,
    // A stop that takes the place of a start the worker holds and has not
    // reported.
    InsteadOfStart,
    // Asked again of a new worker: it waits like a request, after the
    // worker's first command of its own (the rate read).
    Again,
    // A request that waited, given to the worker now.
    Waited,
};
struct Command { uint8_t command = 0; CommandData data; Send how = Send::Next; };
struct Done {};                          // the report's command is done (unless a newer request waits)
struct LinkValues {};                    // the link values go to the running worker

// ---- what the window shows -------------------------------------------------------------
struct Log { QString text; };
struct DbError { QString text; };        // "Ошибка базы данных: ..."
struct Message { QString text; };        // the message panel
struct State { PostShown shown = PostShown::NoLink; };   // the state panel
struct NoLink {};                        // the state panel "Нет связи", the lamps silver
struct Lamp { PostLamp lamp = PostLamp::Mode; LampColour colour = LampColour::Silver; };
struct Field { PostField field = PostField::Rate; QString text; };
struct Focus { PostField field = PostField::Plate; };
struct PlateWarning { QString text; };  // the blinking warning (shown after the event; not waited for)
struct RateCheck {};                    // the rate field is compared with the rate read again
struct Refusal { QString text, detail; };   // a box the operator must see

// ---- what is told once ----------------------------------------------------------------
struct Tell { Told what = Told::Count; bool on = true; };
struct NewRun {};                       // the messages once per run are told again

// ---- the connection ----------------------------------------------------------------------
struct StartTimer {};
struct StopTimer {};
struct DropWorker {};                   // the worker stops, and is freed after its last report
struct StopPost {};                     // the worker stops, is joined, and the port is closed
// The worker ends once the exchange under way is done and reported
// (postevent::WorkerEnded follows; a worker that overstays is stopped).
struct FinishWorker {};
struct Connect {};                      // open the port, start a worker on it (postevent::Connected follows)
struct ShowRefused { QString why; };    // the settings cannot connect the post: why
struct IdentifyFiles {};                // the controller's flag-description files are looked for (postevent::FlagFilesFound follows)
struct AskImport { ImportKind kind = ImportKind::Locators; QString text; };   // a flag-file question (answered later)
// A flag file imported: copied, or converted from a flag list; the outcome logged.
struct CopyFlagFile { QString from, to; bool convert = false; };

// ---- rows ---------------------------------------------------------------------------------
enum class Table { Runs, Sessions, Diagnostics };
struct AppendRun { PostRow row; };      // numbered (the next Index), the run table made when missing
// The session's row, numbered, with its link (what is booked from now on is
// the session's); postevent::SessionRowAppended follows.
struct AppendSession { PostRow row; };
struct Update { Table table = Table::Runs; qint64 rowid = -1; QVariantMap columns; };
struct NoteClockStep { qint64 sessionRow = -1; ClockStep step; };   // in the session's link
struct DiagnosticsDone { qint64 sessionRow = -1; };   // the session's diagnostic rows are the ones copied now
struct MakeTable { Table table = Table::Runs; };   // made when missing

// ---- what follows -------------------------------------------------------------------------
struct Then { PostEvent event; };       // handled once these effects are carried out
struct Later { PostEvent event; };      // handled once the event loop comes back

} // namespace effect

using Effect = std::variant<effect::Command, effect::Done, effect::LinkValues, effect::Log, effect::DbError,
                            effect::Message, effect::State, effect::NoLink, effect::Lamp, effect::Field,
                            effect::Focus, effect::PlateWarning, effect::RateCheck, effect::Refusal,
                            effect::Tell, effect::NewRun, effect::StartTimer, effect::StopTimer, effect::DropWorker,
                            effect::StopPost, effect::FinishWorker, effect::Connect, effect::ShowRefused,
                            effect::IdentifyFiles, effect::AskImport, effect::CopyFlagFile, effect::AppendRun,
                            effect::AppendSession, effect::Update, effect::NoteClockStep, effect::DiagnosticsDone,
                            effect::MakeTable, effect::Then, effect::Later>;

// Effects in the order they happen.
class Effects {
public:
    std::vector<Effect> list;

    Effects& operator<<(Effect e)
    {
        list.push_back(std::move(e));
        return *this;
    }
    Effects& operator+=(const Effects& more)
    {
        list.insert(list.end(), more.list.begin(), more.list.end());
        return *this;
    }
    bool empty() const { return list.empty(); }

    // Shorthands.
    Effects& log(const QString& text) { return *this << effect::Log{text}; }
    Effects& message(const QString& text) { return *this << effect::Message{text}; }
    Effects& send(uint8_t command, effect::Send how = effect::Send::Next, const CommandData& data = {})
    {
        return *this << effect::Command{command, data, how};
    }
    Effects& done() { return *this << effect::Done{}; }
    Effects& field(PostField f, const QString& text) { return *this << effect::Field{f, text}; }
    Effects& tell(Told what, bool on = true) { return *this << effect::Tell{what, on}; }
    // The text once: logged and told, unless it was told already.
    Effects& logOnce(const PostTold& told, Told what, const QString& text)
    {
        if (!told[what])
            log(text).tell(what);
        return *this;
    }
};

// An effect as text, for comparing transitions: "8 start", "done", "log
// Запуск сессии", "append session ...".
QString effectText(const Effect& e);

} // namespace ld
