#pragma once
// Main window of the service program VAXOL22.
//
// The window owns the program-wide state of a session with one controller:
// the Modbus link (`link()`), the open COM port, the status poll thread, the
// settings records "connect.ini" and "rd_arh.ini", and the identification
// found by the start sequence. The start sequence runs from the one-shot
// timer TimerStart 100 ms after the window starts and again from "Связь".
//
// Hooks for further commands (e.g. the archives):
//  - every menu item is reachable by its objectName: `menuAction("N12")`;
//  - commands that are not built stay disabled: a module that implements one
//    connects to its action's triggered() and calls setCommandAvailable();
//  - `controllerIdentified()` is emitted by the start sequence once the
//    identification texts and the table suffix are known;
//  - the status bar takes texts through `statusSink()` (panels 1..3) and
//    `setStatusPanel()`; commands raise UiBusy with a UiBusyGuard;
//  - `programDir()` is the folder below which the program keeps its folders.
// The constructor ends by creating the archive commands (ArchiveCommands).
#include "comport.h"
#include "ident.h"
#include "locthread.h"
#include "regblocks.h"
#include "settingsrec.h"

#include <QMainWindow>
#include <QPointer>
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

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // programDir: the folder of the program file (empty: the application's
    // folder); tests give a temporary folder.
    explicit TFormMain(QWidget* parent = nullptr, const QString& programDir = QString());
    ~TFormMain() override;

    static constexpr const char* kProgramVersion = "2.9.2.1";
    static constexpr int kMaxStateButtons = 10;

    // ---- program-wide state -------------------------------------------
    modbusbox* link() const { return m_link.get(); }           // null after close
    ComHandle portHandle() const { return m_port; }
    TmyThread* statusThread() const { return m_thread; }
    QString programDir() const { return m_programDir; }         // ends in '/'
    QString iniDir() const { return m_programDir + "INI/"; }
    ConnectSettings& connectSettings() { return m_connect; }
    ArhSettings& arhSettings() { return m_arh; }
    int contractHour() const { return m_contractHour; }
    void setContractHour(int h) { m_contractHour = h; }
    int programYear() const { return m_programYear; }
    const std::array<uint32_t, 9>& statusCopy() const { return m_statusCopy; }
    bool rawCopy() const { return m_rawCopy; }
    bool exchangeLogOn() const;

    // Identification found by the last start sequence.
    bool identified() const { return m_identified; }
    const IdentTexts& identTexts() const { return m_ident; }
    QString tableSuffix() const { return m_tableSuffix; }    // safe serial " ! " safe program; empty: none
    QString flagLocatorFile() const { return m_flagLocatorFile; }
    QString paramLocatorFile() const { return m_paramLocatorFile; }
    QString flagDistributionFile() const { return m_flagDistributionFile; }
    bool distributionFound() const { return m_distributionFound; }
    int stateButtonCount() const { return m_stateButtonCount; }
    bool workLevelShown() const { return m_workLevelShown; }
    bool storageLevelShown() const { return m_storageLevelShown; }
    bool storagePressureShown() const { return m_storagePressureShown; }
    QString normUnitText() const { return m_normUnitText; }

    // ---- menus and status bar -----------------------------------------
    QAction* menuAction(const QString& objectName) const;
    // Marks a command as built; commands that are not stay disabled.
    void setCommandAvailable(const QString& objectName, bool available);
    void ShowMenus(bool identified);
    QString statusPanel(int i) const;
    void setStatusPanel(int i, const QString& text);
    enum class StatusColour { Default, Red, Green };
    void setStatusColour(StatusColour c);
    StatusColour statusColour() const { return m_statusColour; }
    StatusSink statusSink();
    QTimer* timerMessage() const { return TimerMessage; }

    // Archive-state commands ("Состояние часового архива" and its siblings):
    // the window reads the archive's state block (7 registers) and hands it to
    // the viewer with the archive-state kind (1 hourly, 2 daily, 3 diagnostics,
    // 4 interventions, 5 sessions, 6 tags). The commands stay disabled until a
    // viewer is set.
    using ArchiveStateViewer = std::function<void(int kind, const QByteArray& state)>;
    void setArchiveStateViewer(ArchiveStateViewer v);
    // Runs one archive-state command; false when the read failed.
    bool archiveStateCommand(int block, int kind);

    // File choice of the flag-description import (tests replace it).
    using FileChooser = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;
    void setFileChooser(FileChooser f) { m_fileChooser = std::move(f); }

    // ---- operations (menu handlers and the start sequence) ------------
    void TimerStartTimer();
    void CheckClock();
    void ShowStatusButtons();
    void StatusMessage(int wparam);
    // Stops and joins the status thread (if any) and frees it.
    void stopStatusThread();
    // The state-button panels (1..count).
    QLabel* stateButton(int n) const;

public slots:
    void N1Click();          // "Отображать обмен"
    void ThreadOff1Click();  // "ThreadOff"
    void NconnectClick();    // "Связь"
    void NexitClick();       // "Выход"
    void N23Click();         // "Идентификация контроллера"
    void N27Click();         // "Реквизиты"
    void NaboutClick();      // "О программе"
    void Panel3Click();
    void TimerMessageTimer();
    void appendLog(const QString& line);

signals:
    void controllerIdentified();
    void statusUpdated(int wparam);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void buildMenus();
    void FormCreate();
    void FormClose();
    void SaveSettings();
    void buttonClick(int tag);
    void importMissing(int kind, const QString& importSuffix);
    void makeStateButtons();
    void setButtonClass(QLabel* b, int cls);
    void setModePanel(const QString& text, const QString& bg, const QString& fg);
    bool readBlock(uint8_t block, int first, int count, bool raw = false);
    void startStatusThread();
    // The start sequence ends without a link: red " Связь с контроллером не
    // установлена", controller commands disabled.
    void startFailed();
    void copyStatusFromImage();
    QAction* addItem(QMenu* menu, const char* name, const QString& text);

    std::unique_ptr<modbusbox> m_link;
    ComHandle m_port = nullptr;
    QPointer<TmyThread> m_thread;
    quint64 m_threadGeneration = 0;   // counts the status threads started
    QString m_programDir;
    ConnectSettings m_connect;
    ArhSettings m_arh;
    int m_contractHour = 9;
    int m_programYear = 0;
    bool m_rawCopy = false;
    bool m_closed = false;
    std::array<uint32_t, 9> m_statusCopy{};
    StatusColour m_statusColour = StatusColour::Default;

    bool m_identified = false;
    IdentTexts m_ident;
    uint32_t m_versionTimes[3] = {0, 0, 0};
    QString m_tableSuffix;
    QString m_flagLocatorFile, m_paramLocatorFile, m_flagDistributionFile;
    bool m_distributionFound = false;
    int m_stateButtonCount = 0;
    bool m_workLevelShown = true, m_storageLevelShown = true, m_storagePressureShown = true;
    QString m_normUnitText;
    FileChooser m_fileChooser;
    ArchiveStateViewer m_archiveStateViewer;
    QSet<QString> m_available;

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
