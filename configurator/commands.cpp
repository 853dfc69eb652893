#include "commands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "clockgroup.h"
#include "configfile.h"
#include "confstate.h"
#include "ident.h"
#include "items.h"
#include "profile.h"
#include "regsinfoform.h"
#include "smalldialogs.h"
#include "transport.h"
#include "treadportform.h"
#include "workflows.h"

namespace conf {

namespace {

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
    return files.isEmpty() ? QString() : files.first();
}

// Keeps WriteProtocol valid for one button handler and clears it on every path.
class ProtocolScope {
public:
    ProtocolScope() { WriteProtocol = &m_lines; }
    ~ProtocolScope() { WriteProtocol = nullptr; }
    ProtocolScope(const ProtocolScope&) = delete;
    ProtocolScope& operator=(const ProtocolScope&) = delete;
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Saves a write protocol; a protocol that cannot be written is said in a box
// (the work goes on without it).
void saveProtocol(const QStringList& lines, const QString& path)
{
    if (!SaveLinesAtomically(lines, path))
        ShowErrorDialog(QStringLiteral("Ошибка записи протокола в файл ") + path + QStringLiteral(" !"));
}

// The common part of the two write buttons.
void writeButton(TRegsInfoForm& form, bool writeAll)
{
    if (!DeviceProbed && !ProbeDevice(ReadPortForm))
        return;
    if (writeAll)
        SetWriteAllMode();
    else
        SetWriteChangesMode();
    ProtocolScope protocol;
    if (!ValidateAllGroups(ReadPortForm))
        return;
    if (!ShowConfirmDialog(QStringLiteral("Записать параметры в устройство?")))
        return;
    if (writeAll || !protocol.lines().isEmpty())
        saveProtocol(protocol.lines(), ProtocolFileName(form.ProtocolDir));
    form.WriteKind = writeAll ? 0 : 1;
    form.accept();
}

} // namespace

// ---- the settings dialog ---------------------------------------------------------------------

void EditSettingsFromDevice(TReadPortForm* form)
{
    SettingsFromFile = 0;
    if (!ReadSettingsFromDevice(form))
        return;
    if (RegsInfoForm && RegsInfoForm->SaveOnlyChangesBitBtn)
        RegsInfoForm->SaveOnlyChangesBitBtn->setEnabled(true);
    while (RunSettingsDialog(form)) {
    }
}

void EditSettingsFromFile(TReadPortForm* form)
{
    UserCancelled = 0;
    EscPressed = 0;
    if (!form || !form->OpenDialog1)
        return;
    form->OpenDialog1->selectFile(QStringLiteral("*.vcfg"));
    const QString name = chooseFile(form->OpenDialog1);
    if (name.isEmpty())
        return;
    SettingsFromFile = 1;
    if (LoadSettingsFile(form, name)) {
        if (RegsInfoForm && RegsInfoForm->SaveOnlyChangesBitBtn)
            RegsInfoForm->SaveOnlyChangesBitBtn->setEnabled(false);
        while (RunSettingsDialog(form)) {
        }
    } else {
        ShowErrorDialog(QStringLiteral("Не удалось прочитать данные из файла!"));
    }
}

bool RunSettingsDialog(TReadPortForm* form)
{
    if (!RegsInfoForm)
        return false;
    if (auto* check = RegsInfoForm->findChild<QCheckBox*>(QStringLiteral("DateTimeCheckBox")))
        check->setChecked(false);
    RegsInfoForm->DateTimeCheckBoxClick();
    RegsInfoForm->HideValidationError();
    if (RegsInfoForm->exec() != QDialog::Accepted)
        return false;
    if (RegsInfoForm->WriteKind == 0 || RegsInfoForm->WriteKind == 1)
        WriteAllGroups(form);
    return true;
}

void SetFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

// ---- the main window's menu ------------------------------------------------------------------

void TReadPortForm::ReadSettingsMenuItemClick()
{
    runCommand([this] {
        ClosePort();
        EditSettingsFromDevice(this);
        ClosePort();
    });
}

void TReadPortForm::ReadSettingsFromFileItemClick()
{
    runCommand([this] {
        EditSettingsFromFile(this);
        ClosePort();
    });
}

void TReadPortForm::N2Click()
{
    runCommand([this] {
        ClosePort();
        if (OpenDeviceLink(this)) {
            WriteInProgress = 0;
            DeviceIdentified = 0;
            IdentifyDevice(this);
            ClosePort();
        }
    });
}

void TReadPortForm::N3CorrectTimeClick()
{
    runCommand([this] {
        ClosePort();
        CorrectDeviceClock(this);
    });
}

void TReadPortForm::N4_ProfileItemClick()
{
    runCommand([this] {
        ClosePort();
        EditProfile(this);
    });
}

// ---- the settings form's buttons ---------------------------------------------------------------

void TRegsInfoForm::SendToDeviceAllBitBtnClick() { writeButton(*this, true); }

void TRegsInfoForm::SaveOnlyChangesBitBtnClick() { writeButton(*this, false); }

void TRegsInfoForm::SaveToFileBitBtnClick()
{
    if (!DeviceProbed)
        ProbeDevice(ReadPortForm);
    SetWriteAllMode();
    ProtocolScope protocol;
    if (!ValidateAllGroups(ReadPortForm)) {
        if (LastValidationFailure() != ValidationFailure::Conflict) {
            // An entry is invalid: the groups after it were not collected,
            // so the file would carry stale values. The error stays on the
            // form; say it also in a box unless ShowWriteError did.
            if (TypeMes != 1 && ErrorLabel)
                ShowErrorDialog(ErrorLabel->text());
            return;
        }
        if (ShowConfirmDialog(QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")))
            return;
    }
    if (!SaveDialog1)
        return;
    SaveDialog1->selectFile(MakeTimestamp() + QStringLiteral(".vcfg"));
    const QString name = chooseFile(SaveDialog1);
    if (name.isEmpty())
        return;
    if (QFileInfo::exists(name)
        && ShowConfirmDialog(QStringLiteral("Файл ") + name + QStringLiteral(" уже существует. Отменить запись?")))
        return;
    try {
        SaveConfigurationFile(ReadPortForm, name);
    } catch (const std::exception&) {
        ShowErrorDialog(QStringLiteral("Ошибка записи команд в файл ") + name + QStringLiteral(" !"));
    }
    if (DeviceProbed)
        saveProtocol(protocol.lines(), ProtocolBesideConfig(name));
}

} // namespace conf
