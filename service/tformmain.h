#pragma once
// Main window of the service program VAXOL22.
//
// The window shows a session with one controller and commands it; the
// session itself (link, COM port, status thread, settings records, start
// sequence, status handling, clock check) is the widget-free
// ConsoleController, for which the window is the ConsoleUi: it shows the
// texts and colours the controller gives, and answers the controller's
// questions (signals) with its dialogs, one by one as they come. The start
// sequence runs from the one-shot timer TimerStart 100 ms after the window
// starts and again from "Связь".
//
// Every menu command runs as a course of the console (console().run()): one
// at a time, a command asked for while another runs beginning after it. Its
// exchanges run on the console's status thread; the window stays live
// meanwhile (repaints, the status bar, the progress window's Esc).
//
// Hooks for further commands (e.g. the archives):
//  - every menu item is reachable by its objectName: `menuAction("N12")`;
//  - commands that are not built stay disabled: a module that implements one
//    connects to its action's triggered() and calls setCommandAvailable();
//  - `controllerIdentified()` is emitted by the start sequence once the
//    identification texts and the table suffix are known;
//  - the status bar takes texts through `statusSink()` (panels 1..3, from any
//    thread) and `setStatusPanel()`; a command that must not meet a status
//    read holds the poll with `console().holdPolling()`;
//  - blocks are read and written through the controller's `readBlock()`,
//    `writeBlock()` and `onLink()`, and their values taken from
//    `console().blocks()`;
//  - `programDir()` is the folder below which the program keeps its folders.
// The constructor ends by creating the archive commands (ArchiveCommands)
// and the report commands (ReportCommands) on a context of what they use
// (cmdcontext.h: the console, this window, its status bar), and wiring its
// archive and report menus to them.
#include "comport.h"
#include "console.h"
#include "task.h"
#include "ident.h"
#include "locthread.h"
#include "regblocks.h"
#include "settingsrec.h"

#include <QMainWindow>
#include <QSet>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class modbusbox;

namespace svc {

class ArchiveCommands;
class ReportCommands;

class TFormMain : public QMainWindow, private ConsoleUi {
    Q_OBJECT
public:
    // programDir: the folder below which the program keeps its folders
    // (empty: the program file's folder).
    explicit TFormMain(QWidget* parent = nullptr, const QString& programDir = QString());
    ~TFormMain() override;

    static constexpr const char* kProgramVersion = "2.9.2.1";
    static constexpr int kMaxStateButtons = ConsoleController::kMaxStateButtons;

    ConsoleController& console() { return *m_console; }
    const ConsoleController& console() const { return *m_console; }

    // ---- the session's state (the controller's) --------------------------
    modbusbox* link() const { return m_console->link(); }      // null after close
    TmyThread* statusThread() const { return m_console->statusThread(); }   // null after close
    bool polling() const { return m_console->polling(); }
    // A command runs, waits or is queued.
    bool commandRunning() const { return m_console->busy(); }
    QString programDir() const { return m_console->programDir(); }   // ends in '/'
    QString iniDir() const { return m_console->iniDir(); }
    ArhSettings& arhSettings() { return m_console->arhSettings(); }
    int contractHour() const { return m_console->contractHour(); }
    void setContractHour(int h) { m_console->setContractHour(h); }
    const std::array<uint32_t, 9>& statusCopy() const { return m_console->statusCopy(); }
    bool exchangeLogOn() const { return m_console->exchangeLogOn(); }

    // Identification found by the last start sequence.
    bool identified() const { return m_console->identified(); }
    const IdentTexts& identTexts() const { return m_console->identTexts(); }
    QString tableSuffix() const { return m_console->tableSuffix(); }   // see IdentTexts::tableSuffix; empty: none
    QString flagLocatorFile() const { return m_console->flagLocatorFile(); }
    QString paramLocatorFile() const { return m_console->paramLocatorFile(); }
    void setFlagLocatorFile(const QString& path) { m_console->setFlagLocatorFile(path); }
    void setParamLocatorFile(const QString& path) { m_console->setParamLocatorFile(path); }
    QString flagDistributionFile() const { return m_console->flagDistributionFile(); }
    bool distributionFound() const { return m_console->distributionFound(); }
    int stateButtonCount() const { return m_console->stateButtonCount(); }
    bool workLevelShown() const { return m_console->workLevelShown(); }
    bool storageLevelShown() const { return m_console->storageLevelShown(); }
    bool storagePressureShown() const { return m_console->storagePressureShown(); }
    QString normUnitText() const { return m_console->normUnitText(); }

    // ---- menus and status bar -----------------------------------------
    QAction* menuAction(const QString& objectName) const;
    // Marks a command as built; commands that are not stay disabled.
    void setCommandAvailable(const QString& objectName, bool available);
    void ShowMenus(bool identified);
    QString statusPanel(int i) const;
    void setStatusPanel(int i, const QString& text);
    using StatusColour = svc::StatusColour;
    void setStatusColour(StatusColour c) override;
    StatusColour statusColour() const { return m_statusColour; }
    StatusSink statusSink() { return m_console->statusSink(); }
    QTimer* timerMessage() const { return TimerMessage; }

    // The archive and report commands (children of this window).
    ArchiveCommands* archiveCommands() const { return m_archiveCommands; }
    ReportCommands* reportCommands() const { return m_reportCommands; }

    // Archive-state commands ("Состояние часового архива" and its siblings):
    // the window reads the archive's state block (7 registers) and hands it to
    // the viewer with the archive-state kind (1 hourly, 2 daily, 3 diagnostics,
    // 4 interventions, 5 sessions, 6 tags). The commands stay disabled until a
    // viewer is set.
    using ArchiveStateViewer = std::function<void(int kind, const QByteArray& state)>;
    void setArchiveStateViewer(ArchiveStateViewer v);
    // Runs one archive-state command (as a command).
    void archiveStateCommand(int block, int kind);

    // File choice of the flag-description import (title, folder, filter ->
    // path, "" = none); none given: nothing is chosen.
    using FileChooser = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void setFileChooser(FileChooser f) { m_fileChooser = std::move(f); }

    // ---- operations (menu handlers and the start sequence) ------------
    void TimerStartTimer();
    // The state-button panels (1..count).
    QLabel* stateButton(int n) const;

public slots:
    void N1Click();          // "Отображать обмен"
    void ThreadOff1Click();  // "ThreadOff"
    void NconnectClick();    // "Связь"
    void NexitClick();       // "Выход"
    void N23Click();         // "Идентификация контроллера"
    void N36Click();         // "Мгновенные и другие данные"
    void N2Click();          // "Оперативные параметры настройкм"
    void N27Click();         // "Реквизиты"
    void NaboutClick();      // "О программе"
    void Panel3Click();
    void TimerMessageTimer();
    void appendLog(const QString& line) override;

signals:
    void controllerIdentified();
    void statusUpdated(int wparam);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // A command without exchanges, run as a command all the same (after the
    // one under way).
    void runNow(std::function<void()> command);
    Task<> N2Course();
    Task<> N36Course();
    Task<> N23Course();
    Task<> archiveStateCourse(int block, int kind);
    // The controller's questions.
    void showQuestion(quint64 id, int kind, const QString& line1, const QString& line2);
    void runConnectDialog(quint64 id);
    void askClockCorrection(quint64 id, const QString& controllerText, const QString& pcText);
    void askImport(quint64 id, int kind, const QString& text, const QString& title, const QString& dir,
                   const QString& filter);

    // ConsoleUi
    void setStatusPanel(int panel, const QString& text, bool repaintNow) override;
    void hideMenus() override;
    void showMenus(bool identified) override { ShowMenus(identified); }
    void setModeText(const QString& text, const QString& background, const QString& foreground) override;
    void setModeShown(bool shown) override;
    void setClockWarning(bool shown) override;
    void makeStateButtons(const QStringList& names) override;
    void clearStateButtons() override;
    void setStateButtonClass(int button, int cls) override;
    void setStateButtonsShown(bool shown) override;
    void setBusyCursor(bool busy) override;

    void buildUi();
    void buildMenus();
    // The archive and report commands on their context, and their menus.
    void createCommands();
    void FormCreate();
    void FormClose();
    void buttonClick(int tag);
    QAction* addItem(QMenu* menu, const char* name, const QString& text);

    std::unique_ptr<ConsoleController> m_console;
    int m_programYear = 0;
    bool m_closed = false;
    int m_busyCursors = 0;
    bool m_menusIdentified = false;   // controller commands enabled
    int m_stateButtonCountShown = 0;
    StatusColour m_statusColour = StatusColour::Default;
    FileChooser m_fileChooser;
    ArchiveStateViewer m_archiveStateViewer;
    QSet<QString> m_available;
    ArchiveCommands* m_archiveCommands = nullptr;
    ReportCommands* m_reportCommands = nullptr;

    // controls
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Panel9 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* pnmodem = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> m_panels{};
    QTimer* TimerStart = nullptr;
    QTimer* TimerMessage = nullptr;
    std::array<QLabel*, kMaxStateButtons> m_buttons{};
    std::array<QLabel*, kMaxStateButtons> m_buttonLabels{};
    QList<QMenu*> m_topMenus;
    QList<QAction*> m_topActions;
};

} // namespace svc
