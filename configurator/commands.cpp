/*
 * Runs the menu commands and the settings form's buttons, each inside runCommand around one
 * Session holding the link, the exchange flags and the loaded values. Reading settings from the
 * device or a file loads them into the session, then reopens the settings dialog while it keeps
 * being accepted; the write buttons validate every group, confirm, save a protocol and close with
 * WriteKind set, after which RunSettingsDialog writes all groups. Saving to a file validates in
 * write-all mode and writes the configuration and, when the device was probed, a protocol beside
 * it.
 */
#include "commands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "allparams.h"
#include "clockgroup.h"
#include "configfile.h"
#include "cp1251.h"
#include "ident.h"
#include "itembindings.h"
#include "messagegates.h"
#include "parsers.h"
#include "profile.h"
#include "regsinfoform.h"
#include "session.h"
#include "smalldialogs.h"
#include "transport.h"
#include "treadportform.h"
#include "workflows.h"

namespace conf {

namespace {

// When set, picks the file in place of running the dialog; SetFileChooser installs it.
FileChooser g_fileChooser;

QString chooseFile(QFileDialog* dialog)
{
    if (!dialog)
        return {};
    if (g_fileChooser)
        return g_fileChooser(dialog);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    // Only the first selected file is used; a cancelled dialog gives an empty name, which callers
    // take as no choice.
    return files.isEmpty() ? QString() : files.first();
}

// Saves a write protocol; a protocol that cannot be written is said in a box
// (the work goes on without it).
void saveProtocol(Session& s, const QStringList& lines, const QString& path)
{
    if (!SaveLinesAtomically(lines, path))
        ShowErrorDialog(s, QStringLiteral("Ошибка записи протокола в файл ") + path + QStringLiteral(" !"));
}

// The common part of the two write buttons.
void writeButton(Session& s, TRegsInfoForm& form, bool writeAll)
{
    // The device is probed once per link; a failed probe stops before any mode is set.
    if (!s.link.DeviceProbed && !ProbeDevice(s))
        return;
    if (writeAll)
        SetWriteAllMode(s);
    else
        SetWriteChangesMode(s);
    const Validation validation = ValidateAllGroups(s);
    if (!validation)
        return;
    if (!ShowConfirmDialog(s, QStringLiteral("Записать параметры в устройство?")))
        return;
    // A change-only write saves a protocol only when validation produced lines; write-all always
    // saves one.
    if (writeAll || !validation.protocol.isEmpty())
        saveProtocol(s, validation.protocol, ProtocolFileName(s, form.ProtocolDir));
    // WriteKind 0 marks write-all and 1 change-only; RunSettingsDialog writes all groups for
    // either once the dialog closes accepted.
    form.WriteKind = writeAll ? 0 : 1;
    form.accept();
}

} // namespace

// ---- the settings dialog ---------------------------------------------------------------------

void EditSettingsFromDevice(TReadPortForm* form)
{
    Session& s = form->session();
    s.values.SettingsFromFile = false;
    if (!ReadSettingsFromDevice(s))
        return;
    // The change-only button is enabled after a device read and disabled after a file load.
    if (RegsInfoForm && RegsInfoForm->SaveOnlyChangesBitBtn)
        RegsInfoForm->SaveOnlyChangesBitBtn->setEnabled(true);
    // Each accepted dialog is written and the dialog opened again; a cancel ends the loop.
    while (RunSettingsDialog(form)) {
    }
}

void EditSettingsFromFile(TReadPortForm* form)
{
    if (!form || !form->OpenDialog1)
        return;
    Session& s = form->session();
    // Cancel flags left from an earlier exchange are reset before the file is read.
    s.exchange.UserCancelled = false;
    s.exchange.EscPressed = false;
    form->OpenDialog1->selectFile(QStringLiteral("*.vcfg"));
    const QString name = chooseFile(form->OpenDialog1);
    if (name.isEmpty())
        return;
    s.values.SettingsFromFile = true;
    if (LoadSettingsFile(s, name)) {
        if (RegsInfoForm && RegsInfoForm->SaveOnlyChangesBitBtn)
            RegsInfoForm->SaveOnlyChangesBitBtn->setEnabled(false);
        while (RunSettingsDialog(form)) {
        }
    } else {
        ShowErrorDialog(s, QStringLiteral("Не удалось прочитать данные из файла!"));
    }
}

bool RunSettingsDialog(TReadPortForm* form)
{
    if (!RegsInfoForm)
        return false;
    // The clock box is unticked on every opening, so the clock is sent only when the operator
    // ticks it again; its click handler then runs for the new state.
    if (auto* check = RegsInfoForm->findChild<QCheckBox*>(QStringLiteral("DateTimeCheckBox")))
        check->setChecked(false);
    RegsInfoForm->DateTimeCheckBoxClick();
    RegsInfoForm->HideValidationError();
    if (RegsInfoForm->exec() != QDialog::Accepted)
        return false;
    // Returns true after any accepted closing, so the caller reopens the dialog even when
    // WriteKind named no write.
    if (RegsInfoForm->WriteKind == 0 || RegsInfoForm->WriteKind == 1)
        WriteAllGroups(form->session());
    return true;
}

void SetFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

// ---- the main window's menu ------------------------------------------------------------------

void CorrectDeviceClock(Session& s)
{
    if (!OpenDeviceLink(s))
        return;
    s.write.WriteInProgress = false;
    if (!ReadDeviceClock(s, false))
        return;
    if (!CorrectTimeForm)
        return;
    // The clock dialog reopens until its entries validate or it is cancelled.
    for (;;) {
        if (CorrectTimeForm->exec() != QDialog::Accepted)
            return;
        if (BuildClockCommands(s, false))
            break;
    }
    bool matched = false;
    if (WriteClock(s, &matched) && matched)
        ShowInfoDialog(s, QStringLiteral("Дата и время успешно установлены!"));
}

void EditProfile(Session& s)
{
    if (!OpenDeviceLink(s))
        return;
    s.write.WriteInProgress = false;
    if (!ReadPGroup(s, true, std::string()))
        return;
    if (!ProfileForm || !ProfileForm->PPEdit)
        return;
    if (ProfileForm->ProfileLabel) {
        ProfileForm->ProfileLabel->setVisible(false);
        const std::string description = ProfileDescription(s);
        if (!description.empty()) {
            ProfileForm->ProfileLabel->setTextFormat(Qt::PlainText);
            ProfileForm->ProfileLabel->setText(fromCp1251(QByteArray::fromStdString(description)));
            ProfileForm->ProfileLabel->setVisible(true);
        }
    }
    const char oldLetter = s.values.ProfileLetter;
    auto* pp = s.Params().Get<ItemIntEdit>("PP");
    // The dialog reopens after every refused or unchanged entry and ends the command after one
    // write.
    for (;;) {
        if (ProfileForm->exec() != QDialog::Accepted)
            return;
        const QString input = ProfileForm->PPEdit->text();
        // In letter mode the first non-blank character is the new letter: empty input or an ASCII
        // digit there is refused, blanks only reopen the dialog silently, and a letter equal to
        // the old one in either case is reported as unchanged.
        if (s.values.ProfileIsLetter) {
            qsizetype i = 0;
            while (i < input.size() && input[i] == u' ')
                ++i;
            if (input.isEmpty() || (i < input.size() && input[i].isDigit() && input[i].unicode() < 128)) {
                ShowPlainMessage(s.gate, QString::fromUtf8(kLetterInputError));
                continue;
            }
            if (i >= input.size())
                continue;   // blanks only
            const char letter = cp1251Byte(input[i]);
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
        if (pp && pp->Edit())
            pp->Edit()->setText(input);
        if (pp)
            pp->TickEnableBox(true);
        // On a refused number a box is shown unless TypeMes is 1; the dialog then opens again.
        if (!ValidatePGroup(s)) {
            if (s.program.TypeMes != 1)
                ShowErrorDialog(s, QStringLiteral("Ошибка при вводе значения профиля!"));
            continue;
        }
        WritePGroup(s);
        return;
    }
}

void TReadPortForm::ReadSettingsMenuItemClick()
{
    // The port is closed before and after, so each command starts from a fresh link.
    runCommand([this] {
        ClosePort(m_session);
        EditSettingsFromDevice(this);
        ClosePort(m_session);
    });
}

void TReadPortForm::ReadSettingsFromFileItemClick()
{
    runCommand([this] {
        EditSettingsFromFile(this);
        ClosePort(m_session);
    });
}

void TReadPortForm::N2Click()
{
    runCommand([this] {
        Session& s = m_session;
        ClosePort(s);
        if (OpenDeviceLink(s)) {
            s.write.WriteInProgress = false;
            // Cleared before IdentifyDevice runs on the newly opened link.
            s.link.DeviceIdentified = false;
            IdentifyDevice(s);
            ClosePort(s);
        }
    });
}

void TReadPortForm::N3CorrectTimeClick()
{
    runCommand([this] {
        ClosePort(m_session);
        CorrectDeviceClock(m_session);
    });
}

void TReadPortForm::N4_ProfileItemClick()
{
    runCommand([this] {
        ClosePort(m_session);
        EditProfile(m_session);
    });
}

// ---- the settings form's buttons ---------------------------------------------------------------

void TRegsInfoForm::SendToDeviceAllBitBtnClick() { writeButton(m_session, *this, true); }

void TRegsInfoForm::SaveOnlyChangesBitBtnClick() { writeButton(m_session, *this, false); }

void TRegsInfoForm::SaveToFileBitBtnClick()
{
    Session& s = m_session;
    // The probe's result is not checked; DeviceProbed decides below whether a protocol is saved.
    if (!s.link.DeviceProbed)
        ProbeDevice(s);
    SetWriteAllMode(s);
    const Validation validation = ValidateAllGroups(s);
    if (!validation) {
        // A conflict alone does not stop the save: the operator may go on after confirming.
        if (validation.failure != ValidationFailure::Conflict) {
            // An entry is invalid: the groups after it were not collected,
            // so the file would carry stale values. The error stays on the
            // form; say it also in a box unless ShowWriteError did.
            if (s.program.TypeMes != 1 && ErrorLabel)
                ShowErrorDialog(s, ErrorLabel->text());
            return;
        }
        if (ShowConfirmDialog(s, QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")))
            return;
    }
    if (!SaveDialog1)
        return;
    SaveDialog1->selectFile(MakeTimestamp() + QStringLiteral(".vcfg"));
    const QString name = chooseFile(SaveDialog1);
    if (name.isEmpty())
        return;
    // An existing file is kept when the operator confirms cancelling.
    if (QFileInfo::exists(name)
        && ShowConfirmDialog(s, QStringLiteral("Файл ") + name + QStringLiteral(" уже существует. Отменить запись?")))
        return;
    try {
        SaveConfigurationFile(s, name);
    } catch (const std::exception&) {
        ShowErrorDialog(s, QStringLiteral("Ошибка записи команд в файл ") + name + QStringLiteral(" !"));
    }
    // The protocol is saved even after a failed configuration write.
    if (s.link.DeviceProbed)
        saveProtocol(s, validation.protocol, ProtocolBesideConfig(name));
}

} // namespace conf
