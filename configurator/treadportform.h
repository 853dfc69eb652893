#pragma once
// The configurator's main window: menus, the exchange log pane and the
// caption that names the port and the identified controller. It owns the
// program's other forms and the session's command thread.
//
// The commands that talk to the controller (commands.h) run on the command
// thread, one at a time: the window stays live meanwhile, shows their
// progress and answers their boxes and dialogs, and disables the commands
// that would start another. Choosing the port (a dialog of the window's own)
// counts as busy too. Closing the window while a command runs cancels it
// (its exchanges end at once and send nothing more, its forms and dialogs
// do not come again) and closes once the command has ended, which ends the
// program. Every command starts without a cancel: an Esc pressed before it
// is forgotten, and so are those pressed in a form or dialog the command
// waited on once the operator has acted there.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "exchangelog.h"
#include "windowgate.h"

class QAction;
class QFileDialog;
class QMenu;
class QPlainTextEdit;

namespace conf {

class CommandThread;
class Session;
class TCorrectTimeForm;
class TFormAbout;
class TProfileForm;
class TProgParamsForm;
class TRegsInfoForm;
class TSelectComForm;
class WindowCalls;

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

    // The program's other forms (CreateProgramForms), owned by this window.
    TNowOprosForm* NowOprosForm = nullptr;       // progress window
    TRegsInfoForm* RegsInfoForm = nullptr;       // settings form
    TSelectComForm* SelectComForm = nullptr;     // port dialog
    TCorrectTimeForm* CorrectTimeForm = nullptr; // clock dialog
    TFormAbout* FormAbout = nullptr;             // about box
    TProgParamsForm* ProgParamsForm = nullptr;   // program parameters
    TProfileForm* ProfileForm = nullptr;         // profile dialog

    // The file dialogs are shown as they are unless a chooser answers for
    // them (windowgate.h).
    void SetFileChooser(FileChooser chooser);
    // The way of the command thread to this window's objects.
    WindowCalls& Calls() const { return *m_calls; }

    // Enables the menu items by the busy state.
    void RefreshMenu();

    // Menu handlers. Those of the commands that talk to the controller
    // (reading the settings, the firmware version, the clock, the profile)
    // start them on the command thread, unless one runs.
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

    // A command runs (or the port dialog is open).
    bool isBusy() const;

signals:
    // The window became busy or idle.
    void busyChanged(bool busy);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend void CreateProgramForms(TReadPortForm& main);
    Session& m_session;
    // Declared before what they serve: destroyed after it.
    std::unique_ptr<WindowCalls> m_calls;
    std::unique_ptr<CommandThread> m_commands;
    std::unique_ptr<WindowGate> m_gate;
    // The session's gate and view before this window (given back when it goes).
    class UserGate* m_previousGate = nullptr;
    MainView* m_previousView = nullptr;
    // The clock dialog and the profile dialog as the session sees them.
    std::unique_ptr<DialogControls> m_clockControls;
    std::unique_ptr<DialogControls> m_profileControls;
    bool m_portDialogOpen = false;
    bool m_commandRunning = false;
    void FormCreate();
    void FormClose();
    void onBusyChanged();
    // Starts a command on the command thread (nothing while busy).
    void runCommand(const std::function<void(Session&)>& command);
    bool m_closePending = false;
    bool m_closed = false;
    int m_logLines = 0;
};

// Creates the program's other forms in their start-up order (progress window,
// settings form, port dialog, clock dialog, about box, program-parameters
// dialog, profile dialog), all owned by `main`, makes them the session's
// partners and binds the session's items to the settings form.
void CreateProgramForms(TReadPortForm& main);

// Rebuilds the main window's caption from the chosen port, ControllerNumber
// and FirmwareVersion.
void UpdateCaption(TReadPortForm* form);
// The caption text itself.
QString CaptionText(const Session& s);

} // namespace conf
