#pragma once
// The controller of one loading post, without widgets: it connects the post,
// owns its worker thread, link and data image, runs the post's state machine
// on the worker's reports, books runs and sessions in the post's tables and
// finds the controller's flag-description files.
//
// The window only shows what the controller tells it (signals below) and
// hands it the operator's commands (the public commands). Questions go out
// as requests that the window answers later (answerImport()); nothing here
// blocks or waits on the GUI thread, so a question or a warning on the screen
// never holds the post's worker.
#include "ldregmap.h"
#include "ldsettings.h"
#include "ldtables.h"
#include "locthread.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class modbusbox;
class QTimer;

namespace ld {

// A number typed by the operator ("," or "." as the decimal separator); none
// when the text is not a finite number.
std::optional<double> parseNumber(const QString& text);

// A stored real value shown whole: the shortest text that reads back as the
// value (as the single-precision value it was, when it was stored from one);
// empty for an empty field.
QString wholeNumberText(const QVariant& value);
// The text a mass typed by the operator is written with into the
// controller's tag archive, with the precision it was typed with: the digits
// as typed (blanks trimmed, "," written "."); a number in another form (an
// exponent) whole. None when the text is not a number.
std::optional<QString> massEntryText(const QString& typed);

// The link panel's text: port and baud.
QString linkText(uint32_t port, uint32_t baud);

// What the state panel shows.
enum class PostShown { NoLink, Alarm, Warning, Normal };
// The three lamps and their colours.
enum class PostLamp { Mode, Odor, Ready };
enum class LampColour { Silver, BrightGreen, Yellow, Red };
// The post's controls the controller enables and disables.
enum class PostControl { Rec, Stop, WriteRate, Report, Rate, Plate };
// The post's fields the controller fills.
enum class PostField { Rate, Plate, Mass, OdorantMass, OdorantConc };
// The two flag-description files a post may import.
enum class ImportKind { Locators, Distribution };

struct OncePerRun {
    bool readyLogged = false, odorBegunLogged = false, unauthorisedLogged = false,
         readyRemovedLogged = false, sessionStartHandled = false, platePromptShown = false,
         plateReadLogged = false;
};

// The post's state (all zero, false or empty at start).
struct PostState {
    TmyThread* worker = nullptr;
    bool portOpen = false;
    int connectionFailure = 0;
    bool linkLost = true;
    std::array<bool, 10> failLogged{};
    bool pollFailLogged = false;
    bool odorStarted = false;
    uint8_t runPhase = 0;
    OncePerRun once;
    bool sessionOpen = false, sessionRequested = false, endRequested = false,
         endEntryQueued = false, correctionMark = false;
    uint8_t controllerMode = 0, sessionMode = 0;
    float rate = 0, flow = 0, lpgMass = 0;
    QDateTime tagTime;
    QString sessionPlate;
    std::array<uint32_t, 9> status{};
    QString locatorFile, distributionFile;
    bool reportAllowed = false;           // the session browser could be opened
    std::optional<quint64> handlingSeq;   // request whose report is being handled
    int reportsHandled = 0;
};

class PostController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        QString dbFile;             // the posts' database
        QString iniDir;             // folder of the flag-description files
        int replyTimeoutMs = 0;     // > 0: overrides the settings' reply time-out (tests)
    };

    PostController(int post, QObject* parent = nullptr);
    ~PostController() override;

    int post() const { return m_post; }
    PostState& state() { return m_s; }
    const PostState& state() const { return m_s; }
    // The post's link settings and title; the next connection takes them as
    // they are then.
    PostSettings& settings() { return m_settings; }
    const PostSettings& settings() const { return m_settings; }
    TmyThread* worker() const { return m_s.worker; }
    DataImage& image() { return m_image; }

    // ---- commands ---------------------------------------------------------
    // Starts connecting (every second until the port opens).
    void start(const Environment& env);
    // Stops the worker, joins it and closes the port; nothing reconnects.
    void shutdown();
    // Stops the worker cooperatively and closes the port.
    void stopPost();

    // The operator's fields as they are now.
    void setPlateText(const QString& text) { m_plateText = text; }
    void setMassText(const QString& text) { m_massText = text; }

    void startSession();                         // "Начать сессию"
    void endSession();                           // "Завершить сессию"
    // "Записать": false when the text is not a number (logged, nothing queued).
    bool writeRate(const QString& text);
    // The answer to importAsked: yes, and the file chosen (empty: none).
    void answerImport(ImportKind kind, bool yes, const QString& chosenFile);

    // The link settings were edited (before: as they were): a new port
    // reconnects the post; the other link values go to the running worker,
    // which uses them from its next exchange on.
    void settingsChanged(const PostSettings& before);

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
    // file is read once it is known (identification, import) and again only
    // after reloadFlagFiles(), never on each status poll.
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
    void setLinkParams();
    void tmrStartTimer();
    bool Connect(int address);
    void onReport(TmyThread* w, int result);
    void handleFailure(const WorkerReport& r);
    void showLinkError(const WorkerReport& r);
    void handleStatus(const WorkerReport& r);
    void handleIdent(const WorkerReport& r);
    void handleRunRead(const WorkerReport& r);
    void handleTagRead(const WorkerReport& r);
    void identifyFiles();
    void askNextImport();
    void closeSessionAfterRun();
    void finishSessionRow(bool runWay);
    void unstartedRunEnded();
    // The open session holds a run whose amounts were never read: its sums
    // become unknown (empty).
    void sessionAmountsUnknown();
    // No session is open, asked for or ending.
    bool sessionFree() const { return !m_s.sessionOpen && !m_s.sessionRequested && !m_s.endRequested; }
    // The idle controls, unless a session is open, asked for or ending.
    void showIdleWhenFree();
    // A session has been closed: logged with the text given, idle controls.
    void showSessionClosed(const QString& logText);
    // "Начать сессию" enabled unless a session is open, asked for or ending.
    void showStartWhenFree();
    void showCorrectedMass(const QString& massText);
    void clearOnce() { m_s.once = OncePerRun{}; }
    // The report chain has ended: the post is free again (message cleared,
    // rate control enabled, the run's once-flags reset).
    void endReportChain();

    void queue(uint8_t command, const CommandData& data = {});
    void clearPending();
    void queueStop();
    void queueRunRead(int delayMs, bool closeOpenRun = false);
    void startBacklog();
    void showNoLink();
    LinkParams linkParams() const;

    void show(PostShown what) { emit shown(what); }
    void lamp(PostLamp l, LampColour c) { emit lampShown(l, c); }
    void enable(PostControl c, bool on) { emit controlEnabled(c, on); }
    void setField(PostField f, const QString& text);
    void log(const QString& text) { emit logged(text); }
    void logDbError(const QString& error);
    void appendNumberedRow(int kind, PostRow row);
    QString failureText(int command) const;
    QSqlDatabase db();
    // Emitted after the current handler has returned (the worker goes on).
    void later(std::function<void()> fn);

    const int m_post;
    PostSettings m_settings;
    Environment m_env;
    PostState m_s;
    DataImage m_image;
    std::unique_ptr<modbusbox> m_link;
    QTimer* m_tmrStart = nullptr;
    bool m_closing = false;
    bool m_started = false;
    bool m_settingsRefused = false;         // a link value out of range keeps the post unconnected
    QString m_plateText, m_massText;

    // Controller clock of the last poll that found the controller idle, and
    // the bound it gave the run under way (an older end is not its end).
    quint32 m_lastIdleClock = 0, m_runNotBefore = 0;
    // The end of the run is not in the session archive yet: the read is tried
    // again between status polls.
    bool m_runWait = false;
    // A stop (6) or a run read (4) is queued or under way: a session ended
    // meanwhile is closed by that read, not at once.
    bool m_runChain = false;
    bool m_runWaitLogged = false;
    qint64 m_runWaitTried = 0;              // ms since epoch of the last try
    int m_runWaitTries = 0;                 // tries since the wait began
    bool m_linkTextShown = false;           // a link failure is told in the message panel
    bool m_unauthorised = false;            // a run without readiness goes on
    bool m_modeKnown = false;               // a poll of this connection told the controller's mode
    bool m_sessionModeLater = false;        // the open session takes the mode at the next poll
    std::deque<CommandData> m_backlog;      // corrections still to write

    // Identification: the name part of new files and the questions still to ask.
    QString m_namePart;
    std::deque<ImportKind> m_imports;
    bool m_importAsked = false;

    struct SeverityCache {
        QString path;
        bool loaded = false;
        std::map<QString, int> classes;   // flag key -> largest class over Button1..3
    } m_sev;
};

} // namespace ld
