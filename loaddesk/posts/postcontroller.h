#pragma once
// The controller of one loading post, without widgets: it connects the post,
// owns its worker and data image, runs the post's state machine
// (postmachine.h) on the worker's steps, the operator's commands, the start
// timer and the settings, books runs and sessions in the post's tables and
// finds the controller's flag-description files.
//
// Every event goes through handle(): the controller adds what the event's
// transitions look at (the tables' last rows, the clocks), the machine gives
// the post's new state and the effects, and the controller takes the state
// and carries the effects out: commands queued to the worker, rows written to
// the tables, and the signals below, which the window shows. Which controls
// are enabled is computed from the state after every event. Questions go out
// as requests that the window answers later (answerImport()); nothing here
// blocks or waits on the GUI thread, and no box or warning is shown while an
// event is handled, so a question on the screen never holds the post's
// worker. The port and the worker come from the post's line (postline.h), the
// time from its clocks, so that both may be stood in for.
//
// The controller's units: postcontroller.cpp (events in, effects out, the
// worker's steps as events), postconnection.cpp (the link), postruns.cpp
// (runs), postsession.cpp (the session and its report chain),
// postcorrections.cpp (corrections), postflagfiles.cpp (the flag-description
// files and the severity).
#include "ldnumbers.h"
#include "ldregmap.h"
#include "ldsettings.h"
#include "ldtables.h"
#include "locthread.h"
#include "posteffects.h"
#include "postevents.h"
#include "postline.h"
#include "postmachine.h"
#include "poststate.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace ld {

// The link panel's text: port and baud.
QString linkText(uint32_t port, uint32_t baud);
// The same with the port ("COM7") and the rate as written.
QString linkText(const QString& port, const QString& baud);

// The clocks a post reads: the workstation's steady clock (ms, never set
// back) and its wall clock (local time).
struct PostClock {
    std::function<qint64()> steadyMs;
    std::function<QDateTime()> now;
    static PostClock system();
};

class PostController : public QObject {
    Q_OBJECT
public:
    using Environment = PostEnvironment;

    // The post on a serial port of this machine, on the system's clocks.
    explicit PostController(int post, QObject* parent = nullptr);
    PostController(int post, std::unique_ptr<PostLine> line, PostClock clock, QObject* parent = nullptr);
    ~PostController() override;

    int post() const { return m_post; }
    // The post's state, and what it shows of it (a copy).
    const PostStage& stage() const { return m_s; }
    PostState state() const;
    // The post's link settings and title as the post holds them; new ones
    // come as an event (setSettings()).
    const PostSettings& settings() const { return m_settings; }
    const PostWorker* worker() const { return m_worker; }
    // Asks the worker to stop without waiting for it (both posts of a
    // window stop at once; shutdown() joins).
    void requestStop()
    {
        if (m_worker)
            m_worker->requestStop();
    }

    // Every event that moves the post. An event given while another is
    // handled (a signal's receiver gives one) is handled right after it.
    PostOutcome handle(const PostEvent& event);

    // ---- the events by name -------------------------------------------------
    // Starts connecting (every second until the port opens).
    void start(const Environment& env) { handle(postevent::Start{env, {}}); }
    // Stops the worker, joins it and closes the port; nothing reconnects.
    void shutdown() { handle(postevent::Shutdown{}); }
    // The operator's fields as typed (the plate prompt, a session found open
    // and a session ended by a change of the controller's mode look at them).
    void setPlateText(const QString& text) { handle(postevent::FieldTyped{PostField::Plate, text}); }
    void setMassText(const QString& text) { handle(postevent::FieldTyped{PostField::Mass, text}); }

    // "Начать сессию" with the plate typed; "Завершить сессию" with the LPG
    // mass typed.
    PostOutcome startSession(const QString& plate) { return handle(postevent::StartSession{plate, true, {}}); }
    PostOutcome endSession(const QString& mass) { return handle(postevent::EndSession{mass, {}, {}, 0}); }
    // "Записать": false when the text is not a number (logged, nothing queued).
    bool writeRate(const QString& text) { return handle(postevent::WriteRate{text}).ok; }
    // The answer to importAsked: yes, and the file chosen (empty: none).
    void answerImport(ImportKind kind, bool yes, const QString& chosenFile)
    {
        handle(postevent::ImportAnswer{kind, yes, chosenFile, {}});
    }

    // New link settings and title: a new port reconnects the post; the other
    // link values go to the running worker, which uses them from its next
    // exchange on. Before the start they are only taken.
    void setSettings(const PostSettings& settings) { handle(postevent::NewSettings{settings, false}); }

    // A correction of a finished session (the row whose Index is given): a
    // new plate and a new LPG mass (text). A mass text as the browser shows
    // the stored mass, or one of the same value, is no change of the mass.
    // The row is rewritten at once (the mass only when it changed); the tag
    // entry goes to the controller after the command under way and its
    // chain. Its 22 text bytes carry the mass whole as typed: a plate too long
    // for both is shortened there (on a character; the table keeps it
    // whole). False with *error when the mass is not a number, too long for
    // the entry, or the row is not found (then nothing changes).
    bool correctSession(int index, const QString& plate, const QString& massText, QString* error = nullptr);
    // Corrections not yet sent to the controller.
    int correctionsWaiting() const;

    // Severity of status words by the distribution file (0..3; the post's
    // last ones when none are given). The file is read once it is known
    // (identification, import), and again when its modification time or size
    // has changed (looked at on every status poll) or after reloadFlagFiles().
    int severity();
    int severity(const std::array<uint32_t, 9>& status);
    // The flag-description files are read again when next needed (the
    // operator opened the state-flag window, and may have changed them).
    void reloadFlagFiles();

signals:
    void logged(const QString& text);
    void shown(ld::PostShown what);
    void lampShown(ld::PostLamp lamp, ld::LampColour colour);
    void messageShown(const QString& text);          // message panel
    void linkShown(const QString& text);             // link panel
    // A control's state changed (computed from the post's state after every
    // event). WriteRate: "Записать" may be pressed (the window also compares
    // the rate typed with the one read).
    void controlEnabled(ld::PostControl control, bool on);
    void fieldSet(ld::PostField field, const QString& text);
    void focusWanted(ld::PostField field);
    void rateRead();                                  // a new rate: re-check "Записать"
    // The blinking warning; the answer is not waited for.
    void plateWarning(const QString& text);
    // A question with a single "Да"; answer with answerImport().
    void importAsked(ld::ImportKind kind, const QString& text);
    // A box with an error the operator must see.
    void refused(const QString& text, const QString& detail);

private:
    // ---- events in, effects out (postcontroller.cpp) ----------------------------
    // The event and the events it leads to.
    PostOutcome take(PostEvent event);
    // What the event's transitions look at: the tables, the clocks, the settings.
    void gatherFacts(PostEvent& event);
    TableFacts tableFacts();
    void apply(const Effects& effects);
    // The controls as the state has them, told when they changed.
    void showControls();
    // A step of the worker ended: its report as the post's event.
    void onReport(PostWorker* worker, int result);
    void takeReport(PostWorker* worker, int result);
    // What came while an event was handled.
    void drain();
    // A request waits and worker w (the post's) has no command.
    bool mayGive(const PostWorker* w) const;
    // Then the first request waiting goes to it.
    void giveWaiting();
    std::optional<PostEvent> eventOf(const WorkerReport& r);
    QString failureText(int command) const;
    QString linkErrorText(const WorkerReport& r) const;

    // ---- commands to the worker (postcontroller.cpp) -----------------------------
    void send(uint8_t command, const CommandData& data, effect::Send how);
    // The report's command is done (unless a newer request waits).
    void clearPending();

    // ---- rows (postcontroller.cpp) -------------------------------------------------
    QSqlDatabase db();
    void logDbError(const QString& error);
    // The new row's rowid, -1 when it could not be appended (told in the log).
    qint64 appendNumberedRow(int kind, PostRow row);
    // Appends the session's row with its link; its rowid (-1: not appended).
    qint64 openSessionRow(const PostRow& row);
    // The controller's clock now, as shown (the workstation's own clock
    // until the controller's is read).
    QDateTime controllerNow() const;

    // ---- connecting (postconnection.cpp) ---------------------------------------------
    // Why the settings cannot connect the post (the refused values; empty:
    // they can), shown while it is held Refused.
    QString refusedText() const;
    void showRefused(const QString& why);
    // Opens the port and starts a worker on it.
    postevent::Connection connectLine();
    bool connectPort(uint32_t address);
    // Stops the worker cooperatively, joins it and closes the port.
    void stopPost();
    // The worker stops; it is freed after its last report.
    void dropWorker();
    // The worker ends after the step under way (stopped when it overstays).
    void finishWorker();
    LinkParams linkParams() const;
    void showNoLink();

    // ---- identification files (postflagfiles.cpp) --------------------------------------
    // The controller's identity read and its files looked for: the event.
    postevent::FlagFilesFound identifyFiles();
    // A flag file imported (copied, or converted from a flag list); the outcome logged.
    void copyFlagFile(const QString& from, const QString& to, bool convert);

    // ---- signals in short ------------------------------------------------------------------
    void show(PostShown what) { emit shown(what); }
    void lamp(PostLamp l, LampColour c) { emit lampShown(l, c); }
    void log(const QString& text) { emit logged(text); }
    // Done after the current event (the worker goes on meanwhile).
    void later(std::function<void()> fn);

    const int m_post;
    PostSettings m_settings;
    Environment m_env;
    PostStage m_s;
    std::unique_ptr<PostLine> m_line;
    PostClock m_clock;
    PostWorker* m_worker = nullptr;
    // The link values the worker runs with (given at the connection, and
    // with every later change of them that went to it).
    LinkParams m_workerParams;
    DataImage m_image{kRegisters};
    QTimer* m_tmrStart = nullptr;
    QTimer* m_finishDeadline = nullptr;     // a worker that ends overstays: it is stopped
    int m_reportsHandled = 0;
    // The request whose report is being handled.
    std::optional<quint64> m_handlingSeq;
    // An event is being handled; what comes meanwhile waits here.
    bool m_handling = false;
    std::deque<std::function<void()>> m_queued;
    // A table write of the event failed (its text, for the event's outcome).
    QString m_effectError;
    // The controls as last told (none yet: as the window starts, all off).
    Controls m_controls;

    struct SeverityCache {
        QString path;
        bool loaded = false;
        QDateTime modified;               // of the file as read
        qint64 size = -1;
        std::map<QString, int> classes;   // flag key -> largest class over Button1..3
    } m_sev;
};

} // namespace ld
