#pragma once
// The message gates of the configurator: the gate of the retry loops, the
// report of a validation error on the settings form, and the focus on a
// parameter's control. (The parsers' own boxes stay with the parsers.)
#include <QMessageBox>
#include <QString>
#include <string>

#include "msgservice.h"

class QWidget;

namespace conf {

// While LastTry is 1, shows the box (through MessageService) and returns
// the button pressed; otherwise shows nothing and returns QMessageBox::Ok.
int LastTryMessageDlg(const QString& text, MsgIcon type = MsgIcon::Error,
                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Puts "Запись не выполнена! " + text into the settings form's ErrorLabel and
// shows it; when TypeMes is 1 also shows the text alone in an error box.
void ShowWriteError(const QString& text);

// Shows the tab sheets that hold the control of the parameter registered
// under `name` and focuses it; an unknown name or a missing control does
// nothing.
void FocusParamControl(const std::string& name);
// The same for a given control.
void FocusFormControl(QWidget* control);

} // namespace conf
