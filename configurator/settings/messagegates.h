#pragma once
// The configurator's messages, all through the session's user gate
// (usergate.h): boxes of a kind, the gate of the retry loops, the report of
// a validation error on the settings form.
#include <QString>
#include <string>

#include "usergate.h"

namespace conf {

class Session;

// A box of the given kind ("MessageDlg"), captioned by its kind, over the
// active window.
void ShowKindBox(Session& s, BoxKind kind, const QString& text, BoxOwner owner = BoxOwner::Active);
// Error box with one OK button ("Ошибка").
void ShowErrorDialog(Session& s, const QString& text);
// Information box with one OK button ("Информация").
void ShowInfoDialog(Session& s, const QString& text);
// Yes/No confirmation (Yes the default); true for Yes.
bool ShowConfirmDialog(Session& s, const QString& text);
// A plain box with the program's title (the parsers' texts).
void ShowPlainMessage(UserGate* gate, const QString& text);
// The box "Ошибка доступа к элементу по имени".
void ShowAccessError(Session& s, const QString& text);

// The error box of one pass of a retry loop: shown when the pass is the
// loop's last (`lastTry`), otherwise nothing. A reader passes on what its
// caller gave it.
void LastTryMessageDlg(Session& s, bool lastTry, const QString& text);

// Puts "Запись не выполнена! " + text into the settings form's error line
// and shows it; when TypeMes is 1 also shows the text alone in an error box.
void ShowWriteError(Session& s, const QString& text);

// Shows the tab sheets that hold the control of the parameter registered
// under `name` and focuses it; an unknown name or a missing control does
// nothing.
void FocusParamControl(Session& s, const std::string& name);

// The cancel text box ("Отмена записи пользователем!" while a write sequence
// runs, else "Отмена чтения пользователем!"); returns 0.
int ShowCancelMessage(Session& s);

} // namespace conf
