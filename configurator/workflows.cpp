#include "workflows.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include "clockgroup.h"
#include "confstate.h"
#include "conflict.h"
#include "exchangelog.h"
#include "groupengine.h"
#include "grouptable.h"
#include "ident.h"
#include "messagegates.h"
#include "nametext.h"
#include "settingsview.h"
#include "smalldialogs.h"
#include "transport.h"

namespace conf {

namespace {

ValidationFailure g_lastFailure = ValidationFailure::None;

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

void putPcClockIntoForm()
{
    QWidget* form = SettingsFormView ? SettingsFormView->ControlsWidget() : nullptr;
    if (!form)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    auto set = [form](const char* name, int v) {
        if (auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(name)))
            e->setText(QString::number(v));
    };
    set("HourEdit", now.time().hour());
    set("MinuteEdit", now.time().minute());
    set("SecEdit", now.time().second());
    set("DayEdit", now.date().day());
    set("YearEdit", now.date().year());
    if (auto* m = form->findChild<QComboBox*>(QStringLiteral("MonthComboBox")))
        m->setCurrentIndex(now.date().month() - 1);
}

void hideSheet(const std::string& sheet)
{
    if (SettingsFormView)
        SettingsFormView->SetSheetVisible(QString::fromStdString(sheet), false);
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

bool ReadAllGroups(ExchangeLog* form, bool fromDevice, const std::string& text)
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

bool ValidateAllGroups(ExchangeLog* /*form*/)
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
        // A check fails only for a conflict of two assignments.
        if (!CheckOutputAssignments() || !CheckInputAssignments() || !CheckIndicatorAssignments()) {
            g_lastFailure = ValidationFailure::Conflict;
            return false;
        }
    }
    if (SettingsFormView)
        SettingsFormView->HideValidationError();
    return true;
}

ValidationFailure LastValidationFailure() { return g_lastFailure; }

bool WriteAllGroups(MainView* form)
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

bool ReadSettingsFromDevice(MainView* form)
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

bool LoadSettingsFile(ExchangeLog* form, const QString& fileName)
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
    // The header lines ("# Num=", "# Ver=", ...) carry the controller's own
    // texts; a key inside one of them must not stand for a parameter.
    data = WithoutHeaderLines(data);
    // An empty text would mean "the last reply" to the readers: an empty file
    // is a file without parameters.
    if (data.isEmpty())
        data = "\r\n";
    return ReadAllGroups(form, false, data.toStdString());
}

QByteArray WithoutHeaderLines(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (text[at] != '#')
            out += text.mid(at, end - at);
        qsizetype next = end;
        while (next < text.size() && (text[next] == '\r' || text[next] == '\n'))
            ++next;
        out += text.mid(end, next - end);
        at = next;
    }
    return out;
}

// ---- files ------------------------------------------------------------------------------------

QString MakeTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QString::asprintf("%4d-%.2d-%.2d_%.2d-%.2d-%.2d", now.date().year(), now.date().month(), now.date().day(),
                             now.time().hour(), now.time().minute(), now.time().second());
}

QString ProtocolFileName(const QString& protocolDir)
{
    QString dir = protocolDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    // The controller's texts are cut to the byte bound that every program of
    // the suite puts on a controller text in a file name, so that the name
    // always fits the file system.
    return dir + fileNameText(FileNameSafe(ControllerNumber)) + u'_' + fileNameText(FileNameSafe(FirmwareVersion))
           + u'_' + MakeTimestamp() + QStringLiteral(".txt");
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

// ---- installation -------------------------------------------------------------------------------

void InstallWorkflows()
{
    RegisterBuiltGroups();
}

} // namespace conf
