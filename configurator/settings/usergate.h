#pragma once
// The one way out of the configurator's exchange, groups and commands to the
// person at the screen: every message box and question, every choice of a
// file, and the progress of an exchange. The window side implements it (the
// boxes through the shared message service) and does each on the window's
// thread while the caller waits for its answer; a session without a gate
// asks nobody (session.h).
#include <QString>

namespace conf {

// The kind of a box: its icon, and its caption ("Ошибка", "Информация",
// "Подтверждение", "Предупреждение"; a plain box has the program's title).
enum class BoxKind { Plain, Info, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };
// The window a box belongs to: none, the active one (a modal dialog first),
// the settings form, the main window.
enum class BoxOwner { None, Active, SettingsForm, MainWindow };

struct BoxRequest {
    QString source;            // which kind of box asks ("MessageDlg", "MessageBox", ...)
    QString title;             // caption
    QString text;              // plain text, never markup
    BoxKind kind = BoxKind::Error;
    BoxButtons buttons = BoxButtons::Ok;
    bool yesIsDefault = false;
    BoxOwner owner = BoxOwner::None;
};

// What an exchange tells while it runs.
enum class ExchangeStep { Begin, Attempt, End };

// The configuration file a command asks for: one to read ("Прочитать
// уставки из файла"), or the name to save under ("Сохранить файл
// конфигурации").
enum class FileChoice { OpenConfig, SaveConfig };

class UserGate {
public:
    virtual ~UserGate() = default;
    // Shows a box or asks a question; returns the answer (Ok for a box).
    virtual BoxAnswer Ask(const BoxRequest& box) = 0;
    // An exchange begins, makes its attempt `attempt` (reading or writing), ends.
    virtual void Progress(ExchangeStep step, int attempt, bool writing) = 0;
    // Asks for a configuration file, proposing the name `proposed`; the path
    // chosen, or an empty text when the operator cancelled.
    virtual QString ChooseFile(FileChoice choice, const QString& proposed) = 0;
};

// Caption of the plain boxes: the program's title "Vaxo Configurator".
QString ProgramTitle();
// Caption of a box by its kind, one caption per kind: "Ошибка",
// "Информация", "Подтверждение", "Предупреждение"; a plain box has the
// program's title. Boxes whose caption names their subject (the port that
// did not open, an element not found) keep their own.
QString BoxTitle(BoxKind kind);

} // namespace conf
