#pragma once
// The commands of the configurator: what the main window's menu items and
// the settings form's write buttons do. They are methods of the two windows
// (TReadPortForm::ReadSettingsMenuItemClick, TRegsInfoForm::
// SendToDeviceAllBitBtnClick, ...), defined in commands.cpp above the windows
// and the workflows, so that neither window nor workflow knows the other.
// Here also the settings dialog they show:
//   "Прочитать уставки из устройства"  EditSettingsFromDevice
//   "Прочитать уставки из файла"       EditSettingsFromFile
//   both show the settings form again and again (RunSettingsDialog) until
//   the operator cancels it, writing after each confirmed write button.
#include <QString>
#include <functional>

class QFileDialog;

namespace conf {

class Session;
class TReadPortForm;

// Menu "Прочитать уставки из устройства" (between two closings of the port).
void EditSettingsFromDevice(TReadPortForm* form);
// Menu "Прочитать уставки из файла".
void EditSettingsFromFile(TReadPortForm* form);
// Shows the settings form once; after a confirmed write button runs the
// write sequence and returns true (show it again), else false.
bool RunSettingsDialog(TReadPortForm* form);

// Menu "Изменить время": reads the clock, then shows the clock dialog until
// its entries pass and writes them.
void CorrectDeviceClock(Session& s);
// Menu "Профиль": reads the profile, then shows the profile dialog until a
// letter or number passes and writes it.
void EditProfile(Session& s);

// File choice. The program shows the forms' own dialogs; tests may answer
// instead (return the chosen path, or an empty text for Cancel).
using FileChooser = std::function<QString(QFileDialog* dialog)>;
void SetFileChooser(FileChooser chooser);

} // namespace conf
