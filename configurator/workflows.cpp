#include "workflows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

#include "clockgroup.h"
#include "configfile.h"
#include "confstate.h"
#include "conflict.h"
#include "cp1251.h"
#include "groupengine.h"
#include "grouptable.h"
#include "ident.h"
#include "items.h"
#include "parsers.h"
#include "profile.h"
#include "regsinfoform.h"
#include "smalldialogs.h"
#include "transport.h"
#include "treadportform.h"

namespace conf {

namespace {

ValidationFailure g_lastFailure = ValidationFailure::None;
FileChooser g_fileChooser;

// Largest configuration file accepted (a real one is a few kilobytes).
constexpr qint64 kMaxConfigFileSize = 1 << 20;

std::vector<std::string> numbered(const char* prefix, int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

void append(std::vector<std::string>& out, const std::vector<std::string>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The groups of tab M between MU and ML, common to the three orders.
void appendTabM(std::vector<std::string>& out)
{
    append(out, numbered("MF", 1, 6));
    out.push_back("MS");
    append(out, numbered("MC", 1, 4));
    out.push_back("MM");
    out.push_back("MHC");
    out.push_back("MHF");
    append(out, numbered("MH", 1, 5));
}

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

void putPcClockIntoForm()
{
    if (!RegsInfoForm)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    auto set = [](const char* name, int v) {
        if (auto* e = RegsInfoForm->findChild<QLineEdit*>(QString::fromLatin1(name)))
            e->setText(QString::number(v));
    };
    set("HourEdit", now.time().hour());
    set("MinuteEdit", now.time().minute());
    set("SecEdit", now.time().second());
    set("DayEdit", now.date().day());
    set("YearEdit", now.date().year());
    if (auto* m = RegsInfoForm->findChild<QComboBox*>(QStringLiteral("MonthComboBox")))
        m->setCurrentIndex(now.date().month() - 1);
}

void hideSheet(const std::string& sheet)
{
    if (RegsInfoForm)
        RegsInfoForm->SetSheetVisible(QString::fromStdString(sheet), false);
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
        SaveLinesAtomically(protocol.lines(), ProtocolFileName(form.ProtocolDir));
    form.WriteKind = writeAll ? 0 : 1;
    form.accept();
}

} // namespace

// ---- orders ------------------------------------------------------------------------

const std::vector<std::string>& ReadOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> o = {"R", "RSRW", "PM2", "MX", "C", "PD", "hide:SostavBlockZaptTabSheet", "PZ", "MU"};
        appendTabM(o);
        append(o, {"hide:MRZaprCyclogrammaTabSheet", "ML", "MP1", "MP2", "PM1", "SC", "SF1", "SF2", "SI", "SS",
                   "CO", "CP", "CH", "PQ1", "P", "PQ2", "hide:MDDropperTabSheet"});
        return o;
    }();
    return order;
}

namespace {

// The validation and the write order share every group from PM2 to CH;
// they differ in where the clock stands and in the order of the two PQ
// commands (the second is written before the first).
std::vector<std::string> validateOrWriteOrder(std::vector<std::string> head, std::vector<std::string> tail)
{
    std::vector<std::string> o = std::move(head);
    append(o, {"PM2", "PD", "PZ", "MX", "MU"});
    appendTabM(o);
    append(o, {"ML", "MP1", "MP2", "PM1", "SC1", "SC2", "SF1", "SF2", "SI1", "SI2", "SS", "C", "CO", "CP", "CH"});
    append(o, tail);
    return o;
}

} // namespace

const std::vector<std::string>& ValidateOrder()
{
    static const std::vector<std::string> order = validateOrWriteOrder({"R", "RSRW", "clock"}, {"PQ1", "PQ2"});
    return order;
}

const std::vector<std::string>& WriteOrder()
{
    static const std::vector<std::string> order = validateOrWriteOrder({"clock", "R", "RSRW"}, {"PQ2", "PQ1"});
    return order;
}

void RegisterBuiltGroups()
{
    for (const GroupSpec* g : SettingsGroups())
        RegisterGroupFamilies(*g);
}

const Family* OrderFamily(const std::string& id)
{
    if (!GroupOfId(id))
        qFatal("no settings group declares the id %s of a fixed order", id.c_str());
    return FindFamily(id);
}

// ---- workflows -----------------------------------------------------------------------------

bool ReadAllGroups(TReadPortForm* form, bool fromDevice, const std::string& text)
{
    for (const std::string& id : ReadOrder()) {
        if (id.rfind("hide:", 0) == 0) {
            hideSheet(id.substr(5));
            continue;
        }
        const Family* f = OrderFamily(id);
        if (!f || !f->read)
            continue;
        if (!f->read(form, fromDevice, text))
            return false;
    }
    return true;
}

bool ValidateAllGroups(TReadPortForm* /*form*/)
{
    g_lastFailure = ValidationFailure::None;
    for (const std::string& id : ValidateOrder()) {
        const Family* f = OrderFamily(id);
        if (!f || !f->validate)
            continue;
        if (!f->validate()) {
            g_lastFailure = ValidationFailure::Input;
            return false;
        }
    }
    if (DoCheck != 0) {
        if (!CheckOutputAssignments() || !CheckInputAssignments() || !CheckIndicatorAssignments()) {
            if (g_lastFailure == ValidationFailure::None)
                g_lastFailure = ValidationFailure::Input;
            return false;
        }
    }
    if (RegsInfoForm && RegsInfoForm->ErrorLabel)
        RegsInfoForm->ErrorLabel->setVisible(false);
    return true;
}

ValidationFailure LastValidationFailure() { return g_lastFailure; }

void NoteValidationConflict() { g_lastFailure = ValidationFailure::Conflict; }

bool WriteAllGroups(TReadPortForm* form)
{
    if (!OpenDeviceLink(form))
        return false;
    WriteInProgress = 0;
    if (!DeviceIdentified && !IdentifyDevice(form))
        return false;
    if (!ProbeDevice(form))
        return false;
    WriteInProgress = 1;
    for (const std::string& id : WriteOrder()) {
        const Family* f = OrderFamily(id);
        if (!f || !f->write)
            continue;
        if (!f->write(form))
            return false;
    }
    return true;
}

bool ReadSettingsFromDevice(TReadPortForm* form)
{
    if (!OpenDeviceLink(form))
        return false;
    WriteInProgress = 0;
    if (DeviceIdentified) {
        if (!ReadDeviceClock(form, false))
            return false;
    } else {
        if (!IdentifyDevice(form) || !ReadDeviceClock(form, true))
            return false;
    }
    if (!ProbeDevice(form))
        return false;
    return ReadAllGroups(form, true, std::string());
}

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

bool LoadSettingsFile(TReadPortForm* form, const QString& fileName)
{
    QFile f(fileName);
    QByteArray data;
    bool ok = f.open(QIODevice::ReadOnly) && f.size() <= kMaxConfigFileSize;
    if (ok) {
        data = f.read(kMaxConfigFileSize + 1);
        ok = f.error() == QFileDevice::NoError && data.size() <= kMaxConfigFileSize;
    }
    if (!ok) {
        ShowErrorDialog(QStringLiteral("Ошибка загрузки информации из файла ") + fileName + QStringLiteral(" !"));
        return false;
    }
    putPcClockIntoForm();
    // An empty text would mean "the last reply" to the readers: an empty file
    // is a file without parameters.
    if (data.isEmpty())
        data = "\r\n";
    return ReadAllGroups(form, false, data.toStdString());
}

bool RunSettingsDialog(TReadPortForm* form)
{
    if (!RegsInfoForm)
        return false;
    if (auto* check = RegsInfoForm->findChild<QCheckBox*>(QStringLiteral("DateTimeCheckBox")))
        check->setChecked(false);
    RegsInfoForm->DateTimeCheckBoxClick();
    if (RegsInfoForm->ErrorLabel)
        RegsInfoForm->ErrorLabel->setVisible(false);
    if (RegsInfoForm->exec() != QDialog::Accepted)
        return false;
    if (RegsInfoForm->WriteKind == 0 || RegsInfoForm->WriteKind == 1)
        WriteAllGroups(form);
    return true;
}

// ---- files ------------------------------------------------------------------------------------

QString MakeTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QString::asprintf("%4d-%.2d-%.2d_%.2d-%.2d-%.2d", now.date().year(), now.date().month(), now.date().day(),
                             now.time().hour(), now.time().minute(), now.time().second());
}

bool SaveLinesAtomically(const QStringList& lines, const QString& path)
{
    if (path.isEmpty())
        return false;
    QByteArray data;
    for (const QString& l : lines) {
        data += toCp1251(l);
        data += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString ProtocolFileName(const QString& protocolDir)
{
    QString dir = protocolDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    return dir + FileNameSafe(ControllerNumber) + u'_' + FileNameSafe(FirmwareVersion) + u'_' + MakeTimestamp()
           + QStringLiteral(".txt");
}

QString ProtocolBesideConfig(const QString& configPath)
{
    const QFileInfo fi(configPath);
    const QString base = fi.path() + u'/' + fi.completeBaseName();
    QString name = base + QStringLiteral(".txt");
    // A configuration file that itself ends in ".txt" keeps its name: the
    // protocol goes beside it under another one.
    if (QFileInfo(name).absoluteFilePath().compare(fi.absoluteFilePath(), Qt::CaseInsensitive) == 0)
        name = base + QStringLiteral("_protocol.txt");
    return name;
}

// ---- the settings form's buttons ---------------------------------------------------------------

void SendToDeviceAllClick(TRegsInfoForm& form) { writeButton(form, true); }

void SaveOnlyChangesClick(TRegsInfoForm& form) { writeButton(form, false); }

void SaveToFileClick(TRegsInfoForm& form)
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
            if (TypeMes != 1 && form.ErrorLabel)
                ShowErrorDialog(form.ErrorLabel->text());
            return;
        }
        if (ShowConfirmDialog(QStringLiteral("В текущей конфигурации обнаружены конфликты! Отменить запись?")))
            return;
    }
    if (!form.SaveDialog1)
        return;
    form.SaveDialog1->selectFile(MakeTimestamp() + QStringLiteral(".vcfg"));
    const QString name = chooseFile(form.SaveDialog1);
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
        SaveLinesAtomically(protocol.lines(), ProtocolBesideConfig(name));
}

void SetFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

// ---- installation -------------------------------------------------------------------------------

void InstallWorkflows()
{
    RegisterBuiltGroups();
    TReadPortForm::MenuHandlers& menu = TReadPortForm::Handlers();
    menu.readSettings = [](TReadPortForm& form) {
        ClosePort();
        EditSettingsFromDevice(&form);
        ClosePort();
    };
    menu.readSettingsFromFile = [](TReadPortForm& form) {
        EditSettingsFromFile(&form);
        ClosePort();
    };
    menu.correctTime = [](TReadPortForm& form) {
        ClosePort();
        CorrectDeviceClock(&form);
    };
    menu.profile = [](TReadPortForm& form) {
        ClosePort();
        EditProfile(&form);
    };
    TRegsInfoForm::ButtonHandlers& buttons = TRegsInfoForm::Handlers();
    buttons.sendToDeviceAll = SendToDeviceAllClick;
    buttons.saveOnlyChanges = SaveOnlyChangesClick;
    buttons.saveToFile = SaveToFileClick;
    if (ReadPortForm)
        ReadPortForm->RefreshMenu();
}


} // namespace conf
