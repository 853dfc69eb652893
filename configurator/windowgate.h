#pragma once
// The window side of a session (session.h): the user gate that shows every
// box and question through the shared message service, the file choices and
// the progress window of an exchange; the Esc hook; the named controls of a
// form and the small dialogs (settingsview.h) over their widgets. Each does
// its work on the window's thread (windowcalls.h): the session's command
// thread waits for it.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

#include "settingsview.h"
#include "usergate.h"

class QFileDialog;
class QLabel;
class QWidget;

namespace conf {

class Session;
class WindowCalls;

// Progress window "Обращение к устройству": shown without blocking while an
// exchange runs; Label1 tells the attempt. It has no close box and refuses to
// close while an exchange is in progress (Esc cancels the exchange instead).
class TNowOprosForm : public QDialog {
    Q_OBJECT
public:
    explicit TNowOprosForm(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    // Set while an exchange runs.
    bool busy = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// File choice: the program shows the forms' own dialogs; a chooser given
// instead answers for them (the path chosen, or an empty text for Cancel).
using FileChooser = std::function<QString(QFileDialog* dialog)>;

// The gate of a session: boxes through MessageService, over the window the
// request names (the main window: `mainWindow`; the settings form: the
// session's form); the progress in the progress window (when it has one);
// the file choices through the open and the save dialog. `calls` (null: the
// caller is on the window's thread) takes each to the window's thread.
class WindowGate : public UserGate {
public:
    explicit WindowGate(Session& session, QWidget* mainWindow = nullptr, WindowCalls* calls = nullptr)
        : m_session(session), m_main(mainWindow), m_calls(calls)
    {
    }
    BoxAnswer Ask(const BoxRequest& box) override;
    void Progress(ExchangeStep step, int attempt, bool writing) override;
    QString ChooseFile(FileChoice choice, const QString& proposed) override;

    void setProgressWindow(TNowOprosForm* window) { m_progress = window; }
    void setFileDialogs(QFileDialog* open, QFileDialog* save);
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

private:
    void onWindow(const std::function<void()>& work);
    void post(std::function<void()> work);
    Session& m_session;
    QWidget* m_main;
    WindowCalls* m_calls;
    QPointer<TNowOprosForm> m_progress;
    QPointer<QFileDialog> m_openDialog;
    QPointer<QFileDialog> m_saveDialog;
    FileChooser m_chooser;
};

// Installs the application-wide hook of `s`: every Esc key press raises its
// EscPressed. The key still reaches its window. The hook belongs to `owner`
// and goes with it.
void InstallEscHook(Session& s, QObject* owner);

// A form's controls by name over its widgets: line edits, labels, combo
// boxes, radio groups (TRadioGroup) and check boxes. `calls` (null: the
// caller is on the window's thread) takes each to the window's thread: what
// only changes a control is handed over without waiting, what reads one is
// waited for (after everything handed over before it).
class WidgetControls : public NamedControls {
public:
    explicit WidgetControls(QWidget* root, WindowCalls* calls = nullptr) : m_root(root), m_calls(calls) {}
    bool Has(const std::string& name) override;
    int ChoiceIndex(const std::string& name) override;
    void SetChoice(const std::string& name, int index) override;
    void AnnounceChoice(const std::string& name) override;
    QString Text(const std::string& name) override;
    void SetText(const std::string& name, const QString& text) override;
    void SetVisible(const std::string& name, bool visible) override;
    bool Ticked(const std::string& name) override;
    void Focus(const std::string& name) override;

protected:
    void onWindow(const std::function<void()>& work);
    void post(std::function<void()> work);
    QPointer<QWidget> m_root;
    WindowCalls* m_calls;
};

// A small dialog (the clock dialog, the profile dialog) as a command sees it:
// its controls by name, and the dialog shown modally until the operator
// closes it, while the command waits.
class DialogControls : public DialogView {
public:
    DialogControls(QDialog* dialog, WindowCalls* calls) : m_dialog(dialog), m_controls(dialog, calls), m_calls(calls) {}
    bool Run() override;
    bool Has(const std::string& name) override { return m_controls.Has(name); }
    int ChoiceIndex(const std::string& name) override { return m_controls.ChoiceIndex(name); }
    void SetChoice(const std::string& name, int index) override { m_controls.SetChoice(name, index); }
    void AnnounceChoice(const std::string& name) override { m_controls.AnnounceChoice(name); }
    QString Text(const std::string& name) override { return m_controls.Text(name); }
    void SetText(const std::string& name, const QString& text) override { m_controls.SetText(name, text); }
    void SetVisible(const std::string& name, bool visible) override { m_controls.SetVisible(name, visible); }
    bool Ticked(const std::string& name) override { return m_controls.Ticked(name); }
    void Focus(const std::string& name) override { m_controls.Focus(name); }

private:
    QPointer<QDialog> m_dialog;
    WidgetControls m_controls;
    WindowCalls* m_calls;
};

// Shows the tab sheets that hold `control` and focuses it (nothing for null).
void FocusFormControl(QWidget* control);

} // namespace conf
