#pragma once
// The settings workflows of the configurator: read every settings group from
// the controller or from a configuration file into the settings form,
// validate the form, and write the settings back (all of them, or only the
// changed ones) in fixed orders. The commands of the menu and of the settings
// form's buttons that run them, and the settings dialog, are in commands.h.
//
// The workflows call the groups through the families registered under these
// ids (groupengine.h). Every id is declared by one settings group
// (grouptable.h); a group not built yet has no family and is skipped, so
// the orders hold every group the controller has:
//   read      R RSRW PM2 MX C PD [hide E,R sheet] PZ MU MF1..MF6 MS MC1..MC4
//             MM MHC MHF MH1..MH5 [hide MR sheet] ML MP1 MP2 PM1 SC SF1 SF2 SI
//             SS CO CP CH PQ1 P PQ2 [hide MD sheet]
//   validate  R RSRW clock PM2 PD PZ MX MU MF1..MF6 MS MC1..MC4 MM MHC MHF
//             MH1..MH5 ML MP1 MP2 PM1 SC1 SC2 SF1 SF2 SI1 SI2 SS C CO CP CH
//             PQ1 PQ2, then the assignment checks (setting DoCheck)
//   write     clock R RSRW PM2 PD PZ MX MU MF1..MF6 MS MC1..MC4 MM MHC MHF
//             MH1..MH5 ML MP1 MP2 PM1 SC1 SC2 SF1 SF2 SI1 SI2 SS C CO CP CH
//             PQ2 PQ1
// MH1..MH5 are the HART sensors M, T, R, L, P. The profile (P) is read with
// the others but validated and written only by its own dialog.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "session.h"

namespace conf {

class Session;
struct Family;

// The fixed orders (ids as above; "hide:<sheet>" hides a tab sheet).
const std::vector<std::string>& ReadOrder();
const std::vector<std::string>& ValidateOrder();
const std::vector<std::string>& WriteOrder();

// Registers in the session the families of every settings group that has
// roles (the group table, grouptable.h). Safe to call again.
void RegisterBuiltGroups(Session& s);
// The family a fixed order calls under `id`: null for a group not built
// yet. An id that no settings group declares ends the program (a misspelt
// id in an order must not be skipped quietly).
const Family* OrderFamily(const Session& s, const std::string& id);

// Link, identification and clock (the clock only once identified), probe,
// then every group from the controller.
bool ReadSettingsFromDevice(Session& s);
// Every group from a configuration file (no port is opened); a file that
// cannot be loaded shows "Ошибка загрузки информации из файла ... !".
bool LoadSettingsFile(Session& s, const QString& fileName);
// A configuration file's text with every line that begins with "#" (the
// header) emptied; the line breaks stay, so the parameter lines keep their
// places. The readers search the rest for their keys.
QByteArray WithoutHeaderLines(const QByteArray& text);

bool ReadAllGroups(Session& s, bool fromDevice, const std::string& text);

// What a validation of every group gives: why it failed, if it did, and the
// protocol of the values that went into the pending writes ("protocol
// key=value" each, in the validation order; the summer and winter switch
// adds four lines per rule).
struct Validation {
    ValidationFailure failure = ValidationFailure::None;
    QStringList protocol;
    bool ok() const { return failure == ValidationFailure::None; }
    explicit operator bool() const { return ok(); }
};
// Builds every group's pending write from the form, in the validation order,
// and runs the assignment checks (setting DoCheck); stops at the first
// failure, which the failing validator or check has shown.
Validation ValidateAllGroups(Session& s);
bool WriteAllGroups(Session& s);

// "%4d-%.2d-%.2d_%.2d-%.2d-%.2d" of the local date and time now.
QString MakeTimestamp();

// The protocol file name in ProtocolDir for this controller and moment: the
// controller number and firmware version made safe and cut to their byte
// bound (fileNameText), "_", the timestamp, ".txt".
QString ProtocolFileName(const Session& s, const QString& protocolDir);
// The protocol beside a configuration file: same folder and base name with
// ".txt", never the configuration file itself.
QString ProtocolBesideConfig(const QString& configPath);

} // namespace conf
