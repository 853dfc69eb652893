#pragma once
// Program settings of the configurator (their dialog is in progparams.h).
//
// File "mc_odor_cnf.ini", section "rs 232", Windows-1251. On Windows the
// file lies in the user's application-data folder, elsewhere in the user's
// configuration folder ($XDG_CONFIG_HOME/VaxoConf); see SettingsFilePath().
//   "COM Port"   position in ComPorts (kept for older files)
//   "COM Number" the port number itself; chosen first when present
//   "DelayReq"   ms between the starts of two exchanges, 0..2000 (the dialog's
//                range; a file value outside it is taken as the nearer end)
//   "TypeMes"    1: validation errors also in a message box
//   "DoCheck"    non-zero (read as 1): assignment check before writing
#include <QString>

namespace conf {

class Session;

// Range of the delay between exchanges, in the dialog and from the file.
constexpr int kMinDelayReq = 0;
constexpr int kMaxDelayReq = 2000;

// Full path of the settings file: the session's settingsPath, or (empty)
// the default.
QString SettingsFilePath(const Session& s);

// Reads the four settings; ComPorts must be built already. With "COM Number"
// the port is chosen by its number (absent port: index 0, "None"); without it
// the stored position is taken as it is. Missing values give the defaults.
void LoadProgramSettings(Session& s);
// Writes the settings back (also "COM Number"); a failure is ignored.
void SaveProgramSettings(const Session& s);

} // namespace conf
