/*
 * Carries out the menu commands and the settings form's buttons as blocking code on the command
 * thread. It reaches the windows only through the session's gate, form and dialog views. The two
 * reading paths load the settings and then repeat RunSettingsDialog, which waits for the form's
 * next action: it either saves a file, or confirms, writes every group and asks to be shown again.
 * The clock and profile commands read the controller's value first, then show their dialog until
 * an entry passes, and write it. Every wait loop returns at once when exchange.closing is set.
 */
#include "commands.h"

#include <QFileInfo>

#include "allparams.h"
#include "clockgroup.h"
#include "configfile.h"
#include "cp1251.h"
#include "ident.h"
#include "items.h"
#include "messagegates.h"
#include "parsers.h"
#include "profile.h"
#include "session.h"
#include "settingsview.h"
#include "transport.h"
#include "usergate.h"
#include "workflows.h"

namespace conf {

namespace {

QString chooseFile(Session& s, FileChoice choice, const QString& proposed)
{
    // While the window closes no file box is raised. The empty name makes each caller give up, as
    // it would on a cancelled choice; the same happens when there is no gate.
    if (s.exchange.closing)
        return QString();
    return s.gate ? s.gate->ChooseFile(choice, proposed) : QString();
}

// Saves a write protocol; a protocol that cannot be written is said in a box
// (the work goes on without it).
void saveProtocol(Session& s, const QStringList& lines, const QString& path)
{
    // SaveLinesAtomically also fails on an empty path, so a protocol without a file name is
    // reported in the same box.
    if (!SaveLinesAtomically(lines, path))
        ShowErrorDialog(s, QStringLiteral("Ошибка записи протокола в файл ") + path + QStringLiteral(" !"));
}

} // namespace

// ---- the menu --------------------------------------------------------------------------------

void ReadSettingsFromDeviceCommand(Session& s)
{
    // Closing before and after leaves no link from an earlier command open, and none left by this
    // one, even when the read stops midway.
    ClosePort(s);
    EditSettingsFromDevice(s);
    ClosePort(s);
}

void ReadSettingsFromFileCommand(Session& s)
{
    EditSettingsFromFile(s);
    ClosePort(s);
}

void FirmwareVersionCommand(Session& s)
{
    ClosePort(s);
    // Identification runs only on an opened link. The write and identified flags are cleared
    // first, so IdentifyDevice starts a new identification outside any write.
    if (OpenDeviceLink(s)) {
        s.write.WriteInProgress = false;
        s.link.DeviceIdentified = false;
        IdentifyDevice(s);
        ClosePort(s);
    }
}

void CorrectTimeCommand(Session& s)
{
    ClosePort(s);
    CorrectDeviceClock(s);
}

void ProfileCommand(Session& s)
{
    ClosePort(s);
    EditProfile(s);
}

// ---- the settings form ---------------------------------------------------------------------

void EditSettingsFromDevice(Session& s)
{
    // Cleared before the read: WriteGroup skips its read-backs while SettingsFromFile is set, so
    // settings from the controller get them.
    s.values.SettingsFromFile = false;
    if (!ReadSettingsFromDevice(s))
        return;
    // Only settings read from the controller enable "Записать изменения"; the file path disables
    // it.
    if (s.form)
        s.form->SetWriteChangesEnabled(true);
    // RunSettingsDialog returns true after each confirmed write, so the form comes back until it
    // is closed or the window closes.
    while (RunSettingsDialog(s)) {
    }
}

void EditSettingsFromFile(Session& s)
{
    // A cancel flag left by an earlier command is cleared before this load runs.
    s.exchange.UserCancelled = false;
    const QString name = chooseFile(s, FileChoice::OpenConfig, QStringLiteral("*.vcfg"));
    if (name.isEmpty())
        return;
    // Set before loading, so the writes made from this form skip their read-backs (WriteGroup
    // checks the flag).
    s.values.SettingsFromFile = true;
    if (LoadSettingsFile(s, name)) {
        if (s.form)
            s.form->SetWriteChangesEnabled(false);
        while (RunSettingsDialog(s)) {
        }
    } else {
        ShowErrorDialog(s, QStringLiteral("Не удалось прочитать данные из файла!"));
    }
}

bool RunSettingsDialog(Session& s)
{
    if (!s.form)
        return false;
    // Saving a file or declining a write keeps the form waiting in this loop. Only a close, a
    // closing window or a confirmed write leave it.
    for (;;) {
        // The window closes: the form does not come again.
        if (s.exchange.closing)
            return false;
        const FormAction action = s.form->NextAction();
        switch (action) {
        case FormAction::Closed:
            return false;
        case FormAction::WriteAll:
        case FormAction::WriteChanges:
            if (ConfirmWrite(s, action == FormAction::WriteAll)) {
                // The form is closed before the groups are written; the caller's loop shows it
                // again afterwards.
                s.form->CloseForWrite();
                // Its failures have shown their messages; the form comes
                // again whatever the result.
                WriteAllGroups(s);
                return true;
            }
            break;
        case FormAction::SaveToFile:
            SaveConfiguration(s);
            break;
        }
    }
}

bool ConfirmWrite(Session& s, bool writeAll)
{
    // A controller not yet probed is probed now; if that fails, nothing is validated or confirmed.
    if (!s.link.DeviceProbed && !ProbeDevice(s))
        return false;
    // The mode is set before validation, which builds the pending commands in that mode.
    if (writeAll)
        SetWriteAllMode(s);
    else
        SetWriteChangesMode(s);
    const Validation validation = ValidateAllGroups(s);
    if (!validation)
        return false;
    if (!ShowConfirmDialog(s, QStringLiteral("Записать параметры в устройство?")))
        return false;
    // In changes mode an empty protocol writes no file. Without a form the folder passed on is an
    // empty string.
    if (writeAll || !validation.protocol.isEmpty())
        saveProtocol(s, validation.protocol, ProtocolFileName(s, s.form ? s.form->ProtocolFolder() : QString()));
    return true;
}

void SaveConfiguration(Session& s)
{
    // Unlike ConfirmWrite, a failed probe does not stop the save; the protocol is then left out at
    // the end.
    if (!s.link.DeviceProbed)
        ProbeDevice(s);
    // The file carries every parameter, so write-all mode is used whichever button led here.
    SetWriteAllMode(s);
    const Validation validation = ValidateAllGroups(s);
    if (!validation) {
        if (validation.failure != ValidationFailure::Conflict) {
            // An entry is invalid: the groups after it were not collected,
            // so the file would carry stale values. The error stays on the
            // form; say it also in a box unless ShowWriteError did.
            if (s.program.TypeMes != 1 && s.form)
                ShowErrorDialog(s, s.form->ValidationErrorText());
            return;
        }
        // The box asks whether to cancel, so a true answer returns without saving.
        if (ShowConfirmDialog(s, QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")))
            return;
    }
    // The proposed name is a timestamp with the ".vcfg" suffix.
    const QString name = chooseFile(s, FileChoice::SaveConfig, MakeTimestamp() + QStringLiteral(".vcfg"));
    if (name.isEmpty())
        return;
    // Again a true answer means cancel, so an existing file is kept.
    if (QFileInfo::exists(name)
        && ShowConfirmDialog(s, QStringLiteral("Файл ") + name + QStringLiteral(" уже существует. Отменить запись?")))
        return;
    try {
        // Throws ConfigFileError (a std::runtime_error) when the file cannot be written; it is
        // caught here as any std::exception.
        SaveConfigurationFile(s, name);
    } catch (const std::exception&) {
        ShowErrorDialog(s, QStringLiteral("Ошибка записи команд в файл ") + name + QStringLiteral(" !"));
    }
    // Reached whether the file write succeeded or not; the protocol goes beside the chosen name,
    // but only when the controller was probed.
    if (s.link.DeviceProbed)
        saveProtocol(s, validation.protocol, ProtocolBesideConfig(name));
}

// ---- the small dialogs ------------------------------------------------------------------------

void CorrectDeviceClock(Session& s)
{
    if (!OpenDeviceLink(s))
        return;
    s.write.WriteInProgress = false;
    // false: the read shows no box of its own. A failed read ends the command before the dialog.
    if (!ReadDeviceClock(s, false))
        return;
    if (!s.clockDialog)
        return;
    // The dialog comes back until its entries build the time and date commands; closing it, or a
    // closing window, ends without writing.
    for (;;) {
        if (s.exchange.closing || !s.clockDialog->Run())
            return;
        if (BuildClockCommands(s, false))
            break;
    }
    // The success box needs both a completed write and echoes that all matched; a differing echo
    // has already been reported by WriteClock.
    bool matched = false;
    if (WriteClock(s, &matched) && matched)
        ShowInfoDialog(s, QStringLiteral("Дата и время успешно установлены!"));
}

void EditProfile(Session& s)
{
    if (!OpenDeviceLink(s))
        return;
    s.write.WriteInProgress = false;
    // true with an empty text: group P is read from the controller, not from a file.
    if (!ReadPGroup(s, true, std::string()))
        return;
    DialogView* dialog = s.profileDialog;
    if (!dialog || !dialog->Has("PPEdit"))
        return;
    // Hidden first, so the label stays hidden when the controller gives no description.
    dialog->SetVisible("ProfileLabel", false);
    const std::string description = ProfileDescription(s);
    if (!description.empty()) {
        dialog->SetText("ProfileLabel", fromCp1251(QByteArray::fromStdString(description)));
        dialog->SetVisible("ProfileLabel", true);
    }
    // The letter before editing, kept so an unchanged entry can be refused.
    const char oldLetter = s.values.ProfileLetter;
    auto* pp = s.Params().Get<ItemInt>("PP");
    for (;;) {
        if (s.exchange.closing || !dialog->Run())
            return;
        const QString input = dialog->Text("PPEdit");
        if (s.values.ProfileIsLetter) {
            // Leading blanks are skipped and the first other character is the letter. Example: "
            // b" gives 'b', " 7" is refused as an ASCII digit, and "   " shows the dialog again
            // with no box.
            qsizetype i = 0;
            while (i < input.size() && input[i] == u' ')
                ++i;
            // Only an empty entry or an ASCII digit gets the error box; a digit outside ASCII
            // passes as a letter.
            if (input.isEmpty() || (i < input.size() && input[i].isDigit() && input[i].unicode() < 128)) {
                ShowPlainMessage(s.gate, QString::fromUtf8(kLetterInputError));
                continue;
            }
            if (i >= input.size())
                continue;   // blanks only
            const char letter = cp1251Byte(input[i]);
            // Compared without Latin case, so 'a' after 'A' counts as unchanged.
            if (LowerLatin(letter) == LowerLatin(oldLetter)) {
                ShowInfoDialog(s, QStringLiteral("Значение не изменилось!"));
                continue;
            }
            SetProfileLetterCommand(s, letter);
            WritePGroup(s);
            return;
        }
        // A number: the dialog's entry is to be written, whatever the enable
        // box of the settings form says.
        if (pp && s.form)
            s.form->SetText("PPEdit", input);
        if (pp)
            pp->TickEnableBox(true);
        // A failed validation shows the dialog again. A box is added only when TypeMes is not 1,
        // as in the settings save.
        if (!ValidatePGroup(s)) {
            if (s.program.TypeMes != 1)
                ShowErrorDialog(s, QStringLiteral("Ошибка при вводе значения профиля!"));
            continue;
        }
        WritePGroup(s);
        return;
    }
}

} // namespace conf
