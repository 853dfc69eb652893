#pragma once
// The controller of one loading post, without widgets: it connects the post,
// owns its worker and data image, runs the post's state machine
// (poststate.h) on the worker's reports, the operator's commands, the start
// timer and the settings, books runs and sessions in the post's tables and
// finds the controller's flag-description files.
//
// Every event goes through handle(), to the handler of its kind, which moves
// the stages; the public commands below are its events by name. What it does
// goes out as commands queued to the worker, rows written to the tables and
// the signals below, which the window shows. Questions go out as requests
// that the window answers later (answerImport()); nothing here blocks or
// waits on the GUI thread, so a question or a warning on the screen never
// holds the post's worker. The port and the worker come from the post's line
// (postline.h), the time from its clocks, so that both may be stood in for.
#include "ldnumbers.h"
#include "ldregmap.h"
#include "ldsettings.h"
#include "ldtables.h"
#include "locthread.h"
#include "postline.h"
#include "poststate.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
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

// What the state panel shows.
enum class PostShown { NoLink, Alarm, Warning, Normal };
// The three lamps and their colours.
enum class PostLamp { Mode, Odor, Ready };
enum class LampColour { Silver, BrightGreen, Yellow, Red };
// The post's controls the controller enables and disables.
enum class PostControl { Rec, Stop, WriteRate, Report, Rate, Plate };
// The post's fields the controller fills.
enum class PostField { Rate, Plate, Mass, OdorantMass, OdorantConc };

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
    using Environment = postevent::Start;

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

    // Every event that moves the post, to its handler.
    PostOutcome handle(const PostEvent& event);

    // ---- the events by name -------------------------------------------------
    // Starts connecting (every second until the port opens).
    void start(const Environment& env) { handle(env); }
    // Stops the worker, joins it and closes the port; nothing reconnects.
    void shutdown() { handle(postevent::Shutdown{}); }
    // The operator's fields as they are now (read when an event needs them).
    void setPlateText(const QString& text) { m_plateText = text; }
    void setMassText(const QString& text) { m_massText = text; }

    void startSession() { handle(postevent::StartSession{}); }   // "Начать сессию"
    void endSession() { handle(postevent::EndSession{}); }       // "Завершить сессию"
    // "Записать": false when the text is not a number (logged, nothing queued).
    bool writeRate(const QString& text) { return handle(postevent::WriteRate{text}).ok; }
    // The answer to importAsked: yes, and the file chosen (empty: none).
    void answerImport(ImportKind kind, bool yes, const QString& chosenFile)
    {
        handle(postevent::ImportAnswer{kind, yes, chosenFile});
    }

    // New link settings and title: a new port reconnects the post; the other
    // link values go to the running worker, which uses them from its next
    // exchange on. Before the start they are only taken.
    void setSettings(const PostSettings& settings) { handle(postevent::NewSettings{settings}); }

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
    int correctionsWaiting() const { return int(m_backlog.size()); }

    // Severity of the last status words by the distribution file (0..3). The
    // file is read once it is known (identification, import), and again when
    // its modification time or size has changed (looked at on every status
    // poll) or after reloadFlagFiles().
    int severity();
    // The flag-description files are read again when next needed (the
    // operator opened the state-flag window, and may have changed them).
    void reloadFlagFiles();

signals:
    void logged(const QString& text);
    void shown(ld::PostShown what);
    void lampShown(ld::PostLamp lamp, ld::LampColour colour);
    void messageShown(const QString& text);          // message panel
    void linkShown(const QString& text);             // link panel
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
    // ---- events: each moves the stages it concerns -------------------------------
    PostOutcome on(const postevent::Start& e);
    PostOutcome on(const postevent::Shutdown& e);
    PostOutcome on(const postevent::ConnectTick& e);
    PostOutcome on(const postevent::NewSettings& e);
    PostOutcome on(const postevent::Report& e);
    PostOutcome on(const postevent::StartSession& e);
    PostOutcome on(const postevent::EndSession& e);
    PostOutcome on(const postevent::WriteRate& e);
    PostOutcome on(const postevent::Correct& e);
    PostOutcome on(const postevent::ImportAnswer& e);
    PostOutcome on(const postevent::NextImport& e);

    // ---- the worker's reports, by command (parts of the report's handler) --------
    void reportFailed(const WorkerReport& r);
    void showLinkError(const WorkerReport& r);
    void statusPolled(const WorkerReport& r);
    void identified();
    void rateReadBack(const WorkerReport& r);
    void runStartConfirmed();
    void runRead(const WorkerReport& r);
    void runNotEnded();
    void runArchiveUnavailable(const WorkerReport& r);
    void rateWritten();
    void runStopped();
    void tagEntryWritten(const WorkerReport& r);
    void tagEntryReadBack(const WorkerReport& r);
    void sessionStartReadBack(const WorkerReport& r);
    void correctionReadBack();
    // The report chain, after a session's end entry was written (8, then 9):
    // read back, its time closes the session row and the diagnostics are
    // read (7); in the semi-automatic mode the flow follows (2); then the
    // report is complete: the post is free again (message cleared, rate
    // control enabled, the once-per-run messages cleared).
    void endEntryReadBack();
    void diagnosticsRead(const WorkerReport& r);
    void flowRead(const WorkerReport& r);
    void reportComplete();

    // ---- connecting -----------------------------------------------------------
    // Why the settings cannot connect the post (the refused values; empty:
    // they can), shown while it is held Refused.
    QString refusedText() const;
    void showRefused(const QString& why);
    bool connectPort(uint32_t address);
    // Stops the worker cooperatively, joins it and closes the port.
    void stopPost();
    // The worker stops; it is freed after its last report.
    void dropWorker();

    // ---- the run ------------------------------------------------------------------
    // The status poll's part: readiness, odorizing, the run's end.
    void followRun(bool ready, bool idle);
    // Queue the run's commands and give the stage they lead to: the start
    // (3), the stop (6) and the read (4) of the run.
    RunStage askRunStart();
    Stopping stopRun(const RunChain& chain);
    Reading readRun(const RunChain& chain, int tries, int delayMs, bool closeOpenRun = false);
    // The run once its read chain is over.
    static RunStage settled(const RunChain& chain);
    // The read chain under way, or the one a read or stop starts from the run
    // as it stands.
    RunChain chainNow() const;
    // The open session holds a run whose amounts were never read: its sums
    // become unknown (empty).
    void sessionAmountsUnknown();

    // ---- the controller's clock -----------------------------------------------------
    // A reading of the controller's clock (controller seconds, read at the
    // steady clock's readAtMs): the post follows it; a step of it is noted
    // in the bounds of the run under way and in the session's link.
    void readControllerClock(quint32 seconds, qint64 readAtMs);
    // The controller's clock now, as shown (the workstation's own clock
    // until the controller's is read).
    QDateTime controllerNow() const;
    // The end of a run closed now without an end record: the controller's
    // clock (the one the run began on: clockShift, the steps since), not
    // before the run's start.
    QDateTime runEndNow(const PostRow& run, qint64 clockShift) const;
    // The session ends at `end`, its end entry's time as the controller
    // booked it; only its own runs are put in order with it.
    void closeSessionRow(QSqlDatabase& d, const PostRow& session, const QDateTime& end);

    // ---- the session ---------------------------------------------------------------
    // Appends the session's row; its rowid (-1: not appended).
    qint64 openSessionRow();
    // The run way's close (the run's read has booked it): the session's
    // stage after it.
    SessionStage closeSessionAfterRun(const SessionData& session);
    void showSessionClosed(const QString& logText);
    // The session row is closed with the mass entered, and its end entry goes
    // to the controller's tag archive (8), run way or idle way; false when
    // there is no session row to close (nothing follows).
    bool writeEndEntry(bool runWay);

    // ---- identification files ------------------------------------------------------
    void identifyFiles();
    void importFile(ImportKind kind, bool yes, const QString& chosen);

    // ---- the controls ----------------------------------------------------------------
    // The idle controls, unless a session is under way.
    void showIdleWhenFree();
    // "Начать сессию" enabled unless a session is under way.
    void showStartWhenFree();
    void showCorrectedMass(const QString& massText);
    void showNoLink();
    void clearPerRun() { m_s.told.perRun = PostTold::PerRun{}; }

    // ---- effects -----------------------------------------------------------------------
    // Commands to the worker: while a report is handled, the next command of
    // its chain (after a newer request, when one waits); else a new request.
    void queue(uint8_t command, const CommandData& data = {});
    // The report's command is done (unless a newer request waits).
    void clearPending();
    // A correction waiting goes out (when no command is under way).
    void startBacklog();
    LinkParams linkParams() const;

    void show(PostShown what) { emit shown(what); }
    void lamp(PostLamp l, LampColour c) { emit lampShown(l, c); }
    void enable(PostControl c, bool on) { emit controlEnabled(c, on); }
    void setField(PostField f, const QString& text);
    void log(const QString& text) { emit logged(text); }
    void logDbError(const QString& error);
    // The new row's rowid, -1 when it could not be appended (told in the log).
    qint64 appendNumberedRow(int kind, PostRow row);
    QString failureText(int command) const;
    QSqlDatabase db();
    // Done after the current event (the worker goes on meanwhile).
    void later(std::function<void()> fn);

    const int m_post;
    PostSettings m_settings;
    Environment m_env;
    PostStage m_s;
    std::unique_ptr<PostLine> m_line;
    PostClock m_clock;
    PostWorker* m_worker = nullptr;
    DataImage m_image{kRegisters};
    QTimer* m_tmrStart = nullptr;
    QString m_plateText, m_massText;
    int m_reportsHandled = 0;
    // The request whose report is being handled.
    std::optional<quint64> m_handlingSeq;
    std::deque<CommandData> m_backlog;      // corrections still to write

    // Identification: the name part of new files and the questions still to ask.
    QString m_namePart;
    std::deque<ImportKind> m_imports;
    bool m_importAsked = false;

    struct SeverityCache {
        QString path;
        bool loaded = false;
        QDateTime modified;               // of the file as read
        qint64 size = -1;
        std::map<QString, int> classes;   // flag key -> largest class over Button1..3
    } m_sev;
};

} // namespace ld
