#pragma once
// The configurator's main window: menus, the exchange log pane and the
// caption that names the port and the identified controller.
//
// Commands that talk to the controller or change the port run inside a
// BusyScope: meanwhile they are disabled, and closing the window first
// cancels the running exchange (as Esc does) and closes once the command has
// ended.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "exchangelog.h"

class QAction;
class QFileDialog;
class QMenu;
class QPlainTextEdit;

namespace conf {

class Session;
class WidgetControls;
class WindowGate;

class TReadPortForm : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // The window of the program's session: it becomes the session's main
    // view and gives it its user gate (windowgate.h) while it exists.
    explicit TReadPortForm(Session& session, QWidget* parent = nullptr);
    ~TReadPortForm() override;

    Session& session() const { return m_session; }

    // Folder of the program file, ending with '/'.
    QString ProgramDir;

    // Log pane (read-only, plain text, fixed-pitch bold), hidden until a link opens.
    QPlainTextEdit* Edit1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

    QAction* SelectComPort = nullptr;
    QAction* N4Parameters = nullptr;
    QAction* ExitMenuItem = nullptr;
    QAction* ReadSettingsMenuItem = nullptr;
    QAction* ReadSettingsFromFileItem = nullptr;
    QAction* N2 = nullptr;
    QAction* N3CorrectTime = nullptr;
    QAction* N4_ProfileItem = nullptr;
    QAction* N4_AboutProg = nullptr;

    // Enables the menu items by the busy state.
    void RefreshMenu();

    // Menu handlers. The commands that run the workflows (reading the
    // settings, the firmware version, the clock, the profile) are defined
    // with the workflows' commands (commands.cpp); each runs inside a
    // BusyScope.
    void SelectComPortClick();
    void N4ParametersClick();
    void ExitMenuItemClick();
    void ReadSettingsMenuItemClick();
    void ReadSettingsFromFileItemClick();
    void N2Click();
    void N3CorrectTimeClick();
    void N4_ProfileItemClick();
    void N4_AboutProgClick();

    // Log pane (also the log of every exchange, ExchangeLog).
    void AppendLog(const QString& line) override;
    void ClearLog();
    void ShowLog();
    void ScrollLogToEnd() override;
    // MainView: a new link shows and empties the log; a new identification
    // renames the window; boxes of the link belong to it.
    void StartLog() override;
    void RefreshCaption() override;

    // Marks a running workflow for its lifetime.
    class BusyScope {
    public:
        explicit BusyScope(TReadPortForm* form);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TReadPortForm* m_form;
    };
    bool isBusy() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend void CreateProgramForms(TReadPortForm& main);
    Session& m_session;
    std::unique_ptr<WindowGate> m_gate;
    // The session's gate and view before this window (given back when it goes).
    class UserGate* m_previousGate = nullptr;
    MainView* m_previousView = nullptr;
    // The clock dialog's and the profile dialog's controls for the session.
    std::unique_ptr<WidgetControls> m_clockControls;
    std::unique_ptr<WidgetControls> m_profileControls;
    int m_workflowDepth = 0;
    void FormCreate();
    void FormClose();
    void busyChanged();
    // Runs a command inside a BusyScope (nothing while busy).
    void runCommand(const std::function<void()>& command);
    bool m_closePending = false;
    bool m_closed = false;
    int m_logLines = 0;
};

// The main form (set while it exists).
extern TReadPortForm* ReadPortForm;

// Creates the program's other forms in their start-up order (progress window,
// settings form, port dialog, clock dialog, about box, program-parameters
// dialog, profile dialog), all owned by `main`, and binds the session's
// items to the settings form.
void CreateProgramForms(TReadPortForm& main);

// Rebuilds the main window's caption from the chosen port, ControllerNumber
// and FirmwareVersion.
void UpdateCaption(TReadPortForm* form);
// The caption text itself.
QString CaptionText(const Session& s);

} // namespace conf
