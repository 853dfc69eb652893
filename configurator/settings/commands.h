#pragma once
// The commands of the configurator: what the main window's menu items and the
// settings form's buttons do, as sequential code that the session's command
// thread runs (commandthread.h), off the window's thread. They see the
// windows only through the session's partners: the boxes, the file choices
// and the progress through its gate, the settings form and the two small
// dialogs through their views (settingsview.h), which show them and wait for
// the operator while the window stays live.
//
//   "Прочитать уставки из устройства"  ReadSettingsFromDeviceCommand
//   "Прочитать уставки из файла"       ReadSettingsFromFileCommand
//   "Узнать версию прошивки"           FirmwareVersionCommand
//   "Изменить время"                   CorrectTimeCommand
//   "Профиль"                          ProfileCommand
// The two reading commands show the settings form again and again
// (RunSettingsDialog) until the operator closes it; its write buttons and
// "Сохранить файл конфигурации" are carried out while it waits.
#include <QString>

namespace conf {

class Session;

// ---- the menu ------------------------------------------------------------------
// ClosePort, EditSettingsFromDevice, ClosePort.
void ReadSettingsFromDeviceCommand(Session& s);
// EditSettingsFromFile, ClosePort.
void ReadSettingsFromFileCommand(Session& s);
// ClosePort; when the link opens: a new identification (its box tells the
// version), ClosePort.
void FirmwareVersionCommand(Session& s);
// ClosePort, CorrectDeviceClock.
void CorrectTimeCommand(Session& s);
// ClosePort, EditProfile.
void ProfileCommand(Session& s);

// ---- the settings form -----------------------------------------------------------
// Reads every group from the controller; when that succeeds, "Записать
// изменения" is enabled and the form is shown again and again.
void EditSettingsFromDevice(Session& s);
// Asks for a configuration file ("*.vcfg"), loads it; when that succeeds,
// "Записать изменения" is disabled and the form is shown again and again;
// otherwise "Не удалось прочитать данные из файла!".
void EditSettingsFromFile(Session& s);
// Shows the settings form until the operator closes it or confirms a write;
// after a confirmed write the form is closed, every group written, and the
// result is true (show it again). While the window closes: false at once,
// nothing shown.
bool RunSettingsDialog(Session& s);
// "Записать всё" (writeAll) or "Записать изменения": probes the controller
// unless done, validates every group in that mode, asks "Записать параметры
// в устройство?" and saves the write protocol (write all: always; changes:
// when it has a line). True when the write is confirmed.
bool ConfirmWrite(Session& s, bool writeAll);
// "Сохранить файл конфигурации": probes unless done, validates in write-all
// mode (an invalid entry stops it; a conflict is asked about), asks for the
// file name (an existing file is asked about) and saves the configuration
// file, and the protocol beside it when the controller was probed.
void SaveConfiguration(Session& s);

// ---- the small dialogs --------------------------------------------------------------
// Reads the clock, then shows the clock dialog until its entries pass and
// writes them ("Дата и время успешно установлены!" when the echoes agree).
void CorrectDeviceClock(Session& s);
// Reads the profile, then shows the profile dialog (with the controller's
// description) until a letter or number passes, and writes it.
void EditProfile(Session& s);

} // namespace conf
