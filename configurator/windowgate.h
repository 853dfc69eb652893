#pragma once
// The window side of a session (session.h): the user gate that shows every
// box and question through the shared message service (which tests answer)
// and the progress window of an exchange; the Esc hook; the named controls
// of a form (settingsview.h) over its widgets.
#include <QDialog>
#include <QString>

#include "settingsview.h"
#include "usergate.h"

class QLabel;
class QWidget;

namespace conf {

class Session;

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
extern TNowOprosForm* NowOprosForm;

// The gate of a session: boxes through MessageService, over the window the
// request names (the main window: `mainWindow`; the settings form: the
// session's form); the progress in NowOprosForm (when it exists); the
// keep-alive lets pending window work run.
class WindowGate : public UserGate {
public:
    explicit WindowGate(Session& session, QWidget* mainWindow = nullptr) : m_session(session), m_main(mainWindow) {}
    BoxAnswer Ask(const BoxRequest& box) override;
    void Progress(ExchangeStep step, int attempt, bool writing) override;
    void KeepAlive() override;

private:
    Session& m_session;
    QWidget* m_main;
};

// Installs the application-wide hook of `s`: every Esc key press raises its
// EscPressed. The key still reaches its window. The hook belongs to `owner`
// and goes with it.
void InstallEscHook(Session& s, QObject* owner);

// A form's controls by name over its widgets: line edits, combo boxes,
// radio groups (TRadioGroup) and check boxes.
class WidgetControls : public NamedControls {
public:
    explicit WidgetControls(QWidget* root) : m_root(root) {}
    bool Has(const std::string& name) override;
    int ChoiceIndex(const std::string& name) override;
    void SetChoice(const std::string& name, int index) override;
    void AnnounceChoice(const std::string& name) override;
    QString Text(const std::string& name) override;
    void SetText(const std::string& name, const QString& text) override;
    bool Ticked(const std::string& name) override;
    void Focus(const std::string& name) override;

private:
    QWidget* m_root;
};

// Shows the tab sheets that hold `control` and focuses it (nothing for null).
void FocusFormControl(QWidget* control);

} // namespace conf
