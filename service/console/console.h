#pragma once
// The service console's controller: everything of a session with one
// controller that is not a widget.
//
// It owns the Modbus link, the open COM port, the controller's register blocks
// with the data image (ControllerBlocks, handed to the commands that read or
// write blocks), the status poll thread, the settings records "connect.ini"
// and "rd_arh.ini", the contract hour and the identification found by the
// start sequence, and it runs the start sequence, the status handling, the
// clock check and the small block commands. What it shows and what it asks
// goes through ConsoleUi, which the main window implements: texts and colours
// to show, and the modal questions (connection dialog, clock correction,
// import of a flag-description file) that the window answers. Messages of the
// program's message dialog go through the window's message() as well, and
// from there through the message service; so does the retry question of the
// block operations.
//
// The controller never sleeps on the GUI thread: the pause that lets the line
// settle after the port is opened is a timer, after which the start sequence
// goes on. Nor does it run the event loop: while one of its exchanges waits,
// the window gets its turn through ConsoleUi::giveWindowTurn().
#include "comport.h"
#include "identtexts.h"
#include "locthread.h"
#include "regblocks.h"
#include "settingsrec.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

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

// What the controller asks of the window that shows it.
class ConsoleUi {
public:
    virtual ~ConsoleUi() = default;

    // ---- display ---------------------------------------------------------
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
    // One line of the exchange log (called on the GUI thread).
    virtual void appendLog(const QString& line) = 0;

    // ---- questions the window answers ----------------------------------------
    // The connection dialog over the link settings; it opens the port into
    // `port` and hands it to the link. True when it connected.
    virtual bool runConnectDialog(ConnectSettings& settings, modbusbox* link, ComHandle& port) = 0;
    // The clock-correction dialog; true on "Да".
    virtual bool confirmClockCorrection(const QString& controllerText, const QString& pcText) = 0;
    // "Отсутствует файл ..." with its single "Yes"; true on "Yes".
    virtual bool confirmImport(const QString& text) = 0;
    // Open dialog for a flag-description file; "" when cancelled.
    virtual QString chooseFile(const QString& title, const QString& dir, const QString& filter) = 0;
    // The program's message dialog of a kind (1..9); true when a question was
    // answered "Да".
    virtual bool message(int kind, const QString& line1, const QString& line2) = 0;

    // ---- while an exchange waits ---------------------------------------------
    // The window handles what is pending for it (repaints, Esc in a progress
    // window); called on the GUI thread between the steps of an exchange.
    virtual void giveWindowTurn() = 0;
};

class ConsoleController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStateButtons = 10;
    static constexpr int kSettleMs = 300;   // pause after the port opens

    // Creates the folders below programDir (ends in '/'), reads the settings
    // records and makes the link.
    ConsoleController(const QString& programDir, ConsoleUi& ui, QObject* parent = nullptr);
    // close().
    ~ConsoleController() override;

    // ---- the session's state -----------------------------------------------
    modbusbox* link() const { return m_link.get(); }   // null after close()
    TmyThread* statusThread() const { return m_thread; }
    QString programDir() const { return m_programDir; }
    QString iniDir() const { return m_programDir + "INI/"; }
    ConnectSettings& connectSettings() { return m_connect; }
    ArhSettings& arhSettings() { return m_arh; }
    int contractHour() const { return m_contractHour; }
    void setContractHour(int h) { m_contractHour = h; }
    const std::array<uint32_t, 9>& statusCopy() const { return m_statusCopy; }
    bool exchangeLogOn() const;
    void setExchangeLog(bool on);
    StatusSink statusSink();
    // The controller's register blocks and data image; their link is this
    // controller's (none after close()).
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

    // ---- start sequence ----------------------------------------------------
    // Steps 1 to 4 (thread stopped, menus hidden, connection dialog); after a
    // connection the rest follows kSettleMs later from the event loop.
    void startSequence();
    bool startRunning() const { return m_startPending; }

    // ---- status --------------------------------------------------------------
    // Handles a status message of the running thread (0 read, 1 failed).
    void statusMessage(int wparam);
    void showStatusButtons();
    // Stops, joins and frees the status thread (if any).
    void stopStatusThread();
    // "ThreadOff": toggles the poll switch.
    void togglePolling();

    // ---- clock -----------------------------------------------------------------
    // Takes the status words in hand from the data image, then offers the
    // correction when the controller's clock is more than 30 s off.
    void checkClock();
    // A click on the clock warning: status read, then the clock check.
    void clockWarningClicked();

    // ---- block commands ---------------------------------------------------------
    // A block read with the status bar (raw: byte pairs as they come).
    bool readBlock(uint8_t block, int first, int count, bool raw = false);
    // "Идентификация контроллера": reads blocks 10 and 11; false when the
    // first read failed.
    bool identify(IdentTexts& texts, uint32_t times[3]);
    // An archive-state command's read: the 7 registers of the block.
    bool readArchiveState(int block, QByteArray& state);

    // Stops the thread, closes the port, frees the link, clears the data
    // image and writes both settings records. Once.
    void close();
    void saveSettings();

signals:
    void controllerIdentified();
    void statusUpdated(int wparam);

private:
    void continueStart(quint64 generation);
    void startFailed();
    void startStatusThread();
    void copyStatusFromImage();
    uint32_t imageU32(int offset) const;
    void setImageU32(int offset, uint32_t v);
    void readVersionTimes(uint32_t times[3]) const;
    void importMissing(int kind, const QString& importedName);
    void buildStateButtons();
    void setModeFromStatus();
    // The flag-distribution file as last read (read again when it changes).
    const IniFile& distribution();

    ConsoleUi& m_ui;
    std::unique_ptr<modbusbox> m_link;
    ControllerBlocks m_blocks;
    ComHandle m_port = nullptr;
    QPointer<TmyThread> m_thread;
    quint64 m_threadGeneration = 0;   // counts the status threads started
    quint64 m_startGeneration = 0;    // counts the start sequences
    bool m_startPending = false;
    QString m_programDir;
    ConnectSettings m_connect;
    ArhSettings m_arh;
    int m_contractHour = 9;
    bool m_closed = false;
    std::array<uint32_t, 9> m_statusCopy{};

    bool m_identified = false;
    IdentTexts m_ident;
    uint32_t m_versionTimes[3] = {0, 0, 0};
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
