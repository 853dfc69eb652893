#pragma once
// The service console's controller: everything of a session with one
// controller that is not a widget.
//
// It owns the Modbus link, the open COM port, the controller's register blocks
// with the data image (ControllerBlocks), the status thread (TmyThread), the
// settings records "connect.ini" and "rd_arh.ini", the PC clock it reads, the
// contract hour and the identification found by the start sequence, and it
// runs the start sequence, the status handling, the clock check and the small
// block commands.
//
// Threads. The controller lives on the GUI thread and never blocks it, nor
// does it run an event loop of its own. The status thread owns the link:
// every exchange runs there, as a job (onLink(), post()), one at a time, and
// between the jobs the status poll. A course of work (task.h) that asks for
// an exchange waits for its result and goes on from the event loop; the
// window stays live meanwhile. Courses run one at a time (run()): a command
// asked for while another runs begins after it, so a command's exchanges never
// run inside another's.
//
// What the controller shows goes through ConsoleUi, which the main window
// implements. What it asks goes out as signals that the window answers
// later: the connection dialog (connectionAsked → answerConnection), the
// clock correction (clockCorrectionAsked → answerClockCorrection), the
// import of a missing flag-description file (importAsked → answerImport)
// and the program's message dialog (questionAsked → answerQuestion; a message
// that asks nothing is answered when it has been closed). The retry question
// of a failed block operation is asked from the job on the status thread,
// which waits there for the answer.
#include "clockcheck.h"
#include "comport.h"
#include "identtexts.h"
#include "locthread.h"
#include "regblocks.h"
#include "settingsrec.h"
#include "task.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class IniFile;
class modbusbox;

namespace svc {

enum class StatusColour { Default, Red, Green };

// "Связаться" once the address is in the settings: the link settings take
// their fixed line fields (no reopen, open time-out 1000 ms, 8 data bits, no
// parity, one stop bit), the port of the settings is opened into `port`, and
// the link takes the port and the settings. False (and `port` untouched) when
// the port cannot be opened.
bool OpenLinkPort(ConnectSettings& settings, modbusbox* link, ComHandle& port);
// Status panel 0 text for the link settings: " COM%d,   %d бит/с".
QString PortText(const ConnectSettings& settings);

// What the controller shows in the window that shows it (GUI thread).
class ConsoleUi {
public:
    virtual ~ConsoleUi() = default;

    // Status bar panel 0..3; repaintNow repaints the bar at once (the block
    // operations report their progress that way).
    virtual void setStatusPanel(int panel, const QString& text, bool repaintNow) = 0;
    virtual void setStatusColour(StatusColour c) = 0;
    // Top-level menu items: hidden while the start sequence runs; shown, with
    // the controller commands enabled only for an identified controller.
    virtual void hideMenus() = 0;
    virtual void showMenus(bool identified) = 0;
    // The operating-mode text (Panel9) and its panel (Panel2).
    virtual void setModeText(const QString& text, const QString& background, const QString& foreground) = 0;
    virtual void setModeShown(bool shown) = 0;
    // The clock warning "Требуется коррекция времени" (Panel3).
    virtual void setClockWarning(bool shown) = 0;
    // The state buttons: one per name, their row (Panel4) sized to them and
    // shown; or none at all; their class (0..3; other values leave a button as
    // it is); their row shown or hidden.
    virtual void makeStateButtons(const QStringList& names) = 0;
    virtual void clearStateButtons() = 0;
    virtual void setStateButtonClass(int button, int cls) = 0;
    virtual void setStateButtonsShown(bool shown) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // One line of the exchange log.
    virtual void appendLog(const QString& line) = 0;
};

class ConsoleController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStateButtons = 10;
    static constexpr int kSettleMs = 300;   // pause after the port opens

    // Creates the folders below programDir (ends in '/'), reads the settings
    // records, makes the link and starts its thread.
    ConsoleController(const QString& programDir, ConsoleUi& ui, QObject* parent = nullptr);
    // close().
    ~ConsoleController() override;

    // ---- the session's state -----------------------------------------------
    modbusbox* link() const { return m_link.get(); }   // null after close()
    // The status thread, owner of the link (null after close()).
    TmyThread* statusThread() const { return m_thread.get(); }
    // The status poll runs (from the end of a complete start sequence on).
    bool polling() const { return m_polling; }
    QString programDir() const { return m_programDir; }
    QString iniDir() const { return m_programDir + "INI/"; }
    ConnectSettings& connectSettings() { return m_connect; }
    ArhSettings& arhSettings() { return m_arh; }
    int contractHour() const { return m_contractHour; }
    void setContractHour(int h) { m_contractHour = h; }
    const std::array<uint32_t, 9>& statusCopy() const { return m_statusCopy; }
    bool exchangeLogOn() const;
    void setExchangeLog(bool on);
    // The PC's clock of this console (the clock check, the momentary data).
    PcClock& clock() { return m_clock; }
    const PcClock& clock() const { return m_clock; }
    // The status bar, from any thread (the jobs report their progress there;
    // texts from the status thread reach it in their order).
    StatusSink statusSink();
    // The controller's register blocks and data image; their link is this
    // controller's (none after close()). Their operations run in jobs on the
    // status thread.
    ControllerBlocks& blocks() { return m_blocks; }
    const ControllerBlocks& blocks() const { return m_blocks; }

    // Identification found by the last start sequence.
    bool identified() const { return m_identified; }
    const IdentTexts& identTexts() const { return m_ident; }
    QString tableSuffix() const { return m_tableSuffix; }
    QString flagLocatorFile() const { return m_flagLocatorFile; }
    QString paramLocatorFile() const { return m_paramLocatorFile; }
    // A description file the operator chose later (an archive view asked for
    // one): it serves for the rest of the connection, until the next start
    // sequence looks for the controller's own files again.
    void setFlagLocatorFile(const QString& path) { m_flagLocatorFile = path; }
    void setParamLocatorFile(const QString& path) { m_paramLocatorFile = path; }
    QString flagDistributionFile() const { return m_flagDistributionFile; }
    bool distributionFound() const { return m_distributionFound; }
    int stateButtonCount() const { return m_stateButtonCount; }
    bool workLevelShown() const { return m_workLevelShown; }
    bool storageLevelShown() const { return m_storageLevelShown; }
    bool storagePressureShown() const { return m_storagePressureShown; }
    QString normUnitText() const { return m_normUnitText; }

    // ---- courses -------------------------------------------------------------------
    // Where the courses of this console (and of its window) go on.
    Resumer* resumer() { return &m_resumer; }
    // Runs a command's course: at once when none runs, else after the ones
    // asked for before it.
    void run(Courses::Course course);
    // A command runs, waits or is queued.
    bool busy() const { return m_courses.busy(); }
    // Holds the status poll for the hold's lifetime (a command that must not
    // be interleaved with status reads, its windows included).
    PollHold holdPolling() { return PollHold(m_thread.get()); }
    // Holds the status poll for the next `ms` milliseconds (a command that
    // has written settings gives the controller that time).
    void holdPollingFor(int ms);
    // "ThreadOff" toggles the poll switch; "Выход" sets it.
    void togglePolling();
    void setPollOff(bool off);

    // ---- exchanges -----------------------------------------------------------------
    // Runs `job` on the status thread, after the jobs before it and a status
    // read under way; the course goes on with its result. After close() the
    // course never goes on (it is given up with the console).
    // (A course names the job before it awaits it: a lambda written inside a
    // co_await expression is not destroyed reliably by every compiler.)
    template <typename R>
    Wait<R> onLink(const std::function<R()>& job)
    {
        TmyThread* thread = m_thread.get();
        return Wait<R>(&m_resumer, [thread, job](typename Wait<R>::Settle settle) {
            if (thread)
                thread->queue([job, settle] { settle(job()); });
        });
    }
    // The same for a caller that is no course: `done` gets the result on the
    // GUI thread, unless `receiver` is gone by then. False after close().
    template <typename R>
    bool post(std::function<R()> job, QObject* receiver, std::function<void(R)> done)
    {
        if (!m_thread)
            return false;
        // The result goes through the controller, which outlives the thread;
        // the receiver is looked at on the GUI thread only.
        QPointer<QObject> to(receiver);
        return m_thread->queue([this, job = std::move(job), to, done = std::move(done)]() {
            R r = job();
            QMetaObject::invokeMethod(
                this,
                [to, done, r = std::move(r)]() mutable {
                    if (to)
                        done(std::move(r));
                },
                Qt::QueuedConnection);
        });
    }
    // Runs `f` on the GUI thread from the event loop (called from any thread),
    // unless the console has closed by then.
    void onGui(std::function<void()> f);
    // A block read with the status bar and the retry question (raw: byte
    // pairs as they come), and a block write of count elements from the
    // image; true when done.
    Wait<bool> readBlock(uint8_t block, int first, int count, bool raw = false);
    Wait<bool> writeBlock(uint8_t block, uint8_t first, uint8_t count);

    // ---- questions ------------------------------------------------------------------
    // The program's message dialog of a kind (1..9): the course goes on once
    // it has been answered (true: a question answered "Да") or closed.
    Wait<bool> ask(int kind, const QString& line1, const QString& line2);
    // The same from a job on the status thread, which waits there for the
    // answer; false (no question) on any other thread, and once the console
    // closes.
    bool askFromLink(int kind, const QString& line1, const QString& line2);
    // The answers of the window (GUI thread). An answer to a question that
    // is no longer asked is ignored.
    void answerQuestion(quint64 id, bool yes);
    void answerConnection(quint64 id, bool connected);
    void answerClockCorrection(quint64 id, bool yes);
    // The file chosen for the import; empty: none (declined or cancelled).
    void answerImport(quint64 id, const QString& chosenFile);
    // What the connection dialog works on while the connection is asked (the
    // status thread is idle then): the link settings, the link, the port.
    struct ConnectionTargets {
        ConnectSettings& settings;
        modbusbox* link;
        ComHandle& port;
    };
    ConnectionTargets connectionTargets() { return {m_connect, m_link.get(), m_port}; }

    // ---- start sequence ----------------------------------------------------
    // Runs the start sequence as a command: polling stopped, menus hidden,
    // the connection asked; after a connection the rest follows kSettleMs
    // later from the event loop.
    void startSequence();
    bool startRunning() const { return m_starting; }
    // The pause after the port opens (kSettleMs unless set otherwise).
    void setSettlePause(int ms) { m_settleMs = ms; }

    // ---- status --------------------------------------------------------------
    // Handles a status message of the poll (0 read, 1 failed).
    void statusMessage(int wparam);
    void showStatusButtons();

    // ---- clock -----------------------------------------------------------------
    // Takes the status words in hand from the data image, then offers the
    // correction when the controller's clock is more than 30 s off.
    Task<> checkClock();
    // A click on the clock warning, as a command: status read, then the clock
    // check.
    void clockWarningClicked();

    // ---- block commands ---------------------------------------------------------
    // "Идентификация контроллера": reads blocks 10 and 11; none when the
    // first read failed.
    struct Identification {
        IdentTexts texts;
        std::array<uint32_t, 3> times{};
    };
    Task<std::optional<Identification>> identify();
    // An archive-state command's read: the 7 registers of the block; none
    // when the read failed (the retry question has been answered then).
    Task<std::optional<QByteArray>> readArchiveState(int block);

    // Gives up the courses, stops and joins the status thread, closes the
    // port, frees the link, clears the data image and writes both settings
    // records. Once.
    void close();
    bool closed() const { return m_closed; }
    void saveSettings();

signals:
    void controllerIdentified();
    void statusUpdated(int wparam);
    // The questions; the window answers each through the answer of its kind.
    void questionAsked(quint64 id, int kind, const QString& line1, const QString& line2);
    void connectionAsked(quint64 id);
    void clockCorrectionAsked(quint64 id, const QString& controllerText, const QString& pcText);
    // "Отсутствует файл ..." (kind 0 flag locators, 1 parameter locators, 2
    // flag distribution), with the title, folder and filter of the open
    // dialog that follows a "Yes".
    void importAsked(quint64 id, int kind, const QString& text, const QString& title, const QString& dir,
                     const QString& filter);
    // No command runs or waits any more.
    void idle();

private:
    Task<> startCourse();
    // readBlock() with the hourglass up.
    Task<bool> readBusy(uint8_t block, int first, int count, bool raw = false);
    Task<> clockWarningCourse();
    // A question: `show` emits it with its number; the course goes on with
    // the answer (an invalid value once the console closes).
    Wait<QVariant> awaitAnswer(const std::function<void(quint64)>& show);
    void settleAnswer(quint64 id, const QVariant& value);
    void startFailed();
    void startPolling();
    void stopPolling(bool cutShort);
    void copyStatusFromImage();
    uint32_t imageU32(int offset) const;
    void setImageU32(int offset, uint32_t v);
    std::array<uint32_t, 3> readVersionTimes() const;
    Task<> importMissing(int kind, QString importedName);
    void buildStateButtons();
    void setModeFromStatus();
    // The flag-distribution file as last read (read again when it changes).
    const IniFile& distribution();

    ConsoleUi& m_ui;
    Resumer m_resumer;
    Courses m_courses{&m_resumer};
    std::unique_ptr<modbusbox> m_link;
    ControllerBlocks m_blocks;
    std::unique_ptr<TmyThread> m_thread;
    ComHandle m_port = nullptr;
    PcClock m_clock;
    bool m_polling = false;
    quint64 m_pollGeneration = 0;
    bool m_starting = false;
    int m_settleMs = kSettleMs;
    QString m_programDir;
    ConnectSettings m_connect;
    ArhSettings m_arh;
    int m_contractHour = 9;
    bool m_closed = false;
    std::array<uint32_t, 9> m_statusCopy{};
    std::map<quint64, std::function<void(const QVariant&)>> m_answers;
    quint64 m_lastQuestion = 0;

    bool m_identified = false;
    IdentTexts m_ident;
    std::array<uint32_t, 3> m_versionTimes{};
    QString m_identLine;
    QString m_tableSuffix;
    QString m_flagLocatorFile, m_paramLocatorFile, m_flagDistributionFile;
    bool m_distributionFound = false;
    int m_stateButtonCount = 0;
    bool m_workLevelShown = true, m_storageLevelShown = true, m_storagePressureShown = true;
    QString m_normUnitText;
    std::unique_ptr<IniFile> m_distribution;
    QString m_distributionPath;
    QDateTime m_distributionModified;
    qint64 m_distributionSize = -1;
};

} // namespace svc
