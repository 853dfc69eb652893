#pragma once
// The settings workflows of the configurator: read every settings group from
// the controller or from a configuration file into the settings form, show
// the form until the operator cancels it, validate it when one of its buttons
// is pressed, and write the settings back (all of them, or only the changed
// ones) in fixed orders, keeping a write protocol.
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
#include <functional>
#include <string>
#include <vector>

class QFileDialog;

namespace conf {

class TReadPortForm;
class TRegsInfoForm;
struct Family;

// The fixed orders (ids as above; "hide:<sheet>" hides a tab sheet).
const std::vector<std::string>& ReadOrder();
const std::vector<std::string>& ValidateOrder();
const std::vector<std::string>& WriteOrder();

// Registers the families of every settings group that has roles (the group
// table, grouptable.h). Called once by InstallWorkflows(); safe to call again.
void RegisterBuiltGroups();
// The family a fixed order calls under `id`: null for a group not built
// yet. An id that no settings group declares ends the program (a misspelt
// id in an order must not be skipped quietly).
const Family* OrderFamily(const std::string& id);

bool ReadSettingsFromDevice(TReadPortForm* form);
// Menu "Прочитать уставки из устройства" (between two closings of the port).
void EditSettingsFromDevice(TReadPortForm* form);
// Menu "Прочитать уставки из файла".
void EditSettingsFromFile(TReadPortForm* form);
bool LoadSettingsFile(TReadPortForm* form, const QString& fileName);
// Shows the settings form once; after a confirmed write button runs the
// write sequence and returns true (show it again), else false.
bool RunSettingsDialog(TReadPortForm* form);

bool ReadAllGroups(TReadPortForm* form, bool fromDevice, const std::string& text);
bool ValidateAllGroups(TReadPortForm* form);
bool WriteAllGroups(TReadPortForm* form);

// Why the last ValidateAllGroups failed.
enum class ValidationFailure { None, Input, Conflict };
ValidationFailure LastValidationFailure();
// The assignment checks report a conflict through this.
void NoteValidationConflict();

// "%4d-%.2d-%.2d_%.2d-%.2d-%.2d" of the local date and time now.
QString MakeTimestamp();

// Writes `lines` (Windows-1251, CR LF after every line) atomically: the file
// appears complete or not at all. False on any failure.
bool SaveLinesAtomically(const QStringList& lines, const QString& path);
// The protocol file name in ProtocolDir for this controller and moment.
QString ProtocolFileName(const QString& protocolDir);
// The protocol beside a configuration file: same folder and base name with
// ".txt", never the configuration file itself.
QString ProtocolBesideConfig(const QString& configPath);

// The settings form's three buttons.
void SendToDeviceAllClick(TRegsInfoForm& form);
void SaveOnlyChangesClick(TRegsInfoForm& form);
void SaveToFileClick(TRegsInfoForm& form);

// File choice. The program shows the form's own dialogs; tests may answer
// instead (return the chosen path, or an empty text for Cancel).
using FileChooser = std::function<QString(QFileDialog* dialog)>;
void SetFileChooser(FileChooser chooser);

// Puts the menu handlers of the main window and the settings form's button
// handlers in place and registers the groups.
void InstallWorkflows();

} // namespace conf
