#include "workflows.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "clockgroup.h"
#include "conflict.h"
#include "groupengine.h"
#include "grouptable.h"
#include "ident.h"
#include "messagegates.h"
#include "nametext.h"
#include "session.h"
#include "settingsview.h"
#include "transport.h"

namespace conf {

namespace {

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

void putPcClockIntoForm(Session& s)
{
    NamedControls* form = s.form;
    if (!form)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    auto set = [form](const char* name, int v) {
        if (form->Has(name))
            form->SetText(name, QString::number(v));
    };
    set("HourEdit", now.time().hour());
    set("MinuteEdit", now.time().minute());
    set("SecEdit", now.time().second());
    set("DayEdit", now.date().day());
    set("YearEdit", now.date().year());
    if (form->Has("MonthComboBox"))
        form->SetChoice("MonthComboBox", now.date().month() - 1);
}

void hideSheet(Session& s, const std::string& sheet)
{
    if (s.form)
        s.form->SetSheetVisible(QString::fromStdString(sheet), false);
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

void RegisterBuiltGroups(Session& s)
{
    for (const GroupSpec* g : SettingsGroups())
        RegisterGroupFamilies(s, *g);
}

const Family* OrderFamily(const Session& s, const std::string& id)
{
    if (!GroupOfId(id))
        qFatal("no settings group declares the id %s of a fixed order", id.c_str());
    return FindFamily(s, id);
}

// ---- workflows -----------------------------------------------------------------------------

bool ReadAllGroups(Session& s, bool fromDevice, const std::string& text)
{
    for (const std::string& id : ReadOrder()) {
        if (id.rfind("hide:", 0) == 0) {
            hideSheet(s, id.substr(5));
            continue;
        }
        const Family* f = OrderFamily(s, id);
        if (!f || !f->read)
            continue;
        if (!f->read(s, fromDevice, text))
            return false;
    }
    return true;
}

Validation ValidateAllGroups(Session& s)
{
    Validation v;
    s.write.protocol.clear();
    for (const std::string& id : ValidateOrder()) {
        const Family* f = OrderFamily(s, id);
        if (!f || !f->validate)
            continue;
        if (!f->validate(s)) {
            v.failure = ValidationFailure::Input;
            break;
        }
    }
    // A check fails only for a conflict of two assignments.
    if (v.ok() && s.program.DoCheck != 0
        && (!CheckOutputAssignments(s) || !CheckInputAssignments(s) || !CheckIndicatorAssignments(s)))
        v.failure = ValidationFailure::Conflict;
    if (v.ok() && s.form)
        s.form->HideValidationError();
    v.protocol = std::move(s.write.protocol);
    s.write.protocol.clear();
    return v;
}

bool WriteAllGroups(Session& s)
{
    if (!OpenDeviceLink(s))
        return false;
    s.write.WriteInProgress = false;
    if (!s.link.DeviceIdentified && !IdentifyDevice(s))
        return false;
    if (!ProbeDevice(s))
        return false;
    s.write.WriteInProgress = true;
    for (const std::string& id : WriteOrder()) {
        const Family* f = OrderFamily(s, id);
        if (!f || !f->write)
            continue;
        if (!f->write(s))
            return false;
    }
    return true;
}

bool ReadSettingsFromDevice(Session& s)
{
    if (!OpenDeviceLink(s))
        return false;
    s.write.WriteInProgress = false;
    if (s.link.DeviceIdentified) {
        if (!ReadDeviceClock(s, false))
            return false;
    } else {
        if (!IdentifyDevice(s) || !ReadDeviceClock(s, true))
            return false;
    }
    if (!ProbeDevice(s))
        return false;
    return ReadAllGroups(s, true, std::string());
}

bool LoadSettingsFile(Session& s, const QString& fileName)
{
    QFile f(fileName);
    QByteArray data;
    bool ok = f.open(QIODevice::ReadOnly) && f.size() <= kMaxConfigFileSize;
    if (ok) {
        data = f.read(kMaxConfigFileSize + 1);
        ok = f.error() == QFileDevice::NoError && data.size() <= kMaxConfigFileSize;
    }
    if (!ok) {
        ShowErrorDialog(s, QStringLiteral("Ошибка загрузки информации из файла ") + fileName + QStringLiteral(" !"));
        return false;
    }
    putPcClockIntoForm(s);
    // The header lines ("# Num=", "# Ver=", ...) carry the controller's own
    // texts; a key inside one of them must not stand for a parameter.
    data = WithoutHeaderLines(data);
    // An empty file is a file without parameters.
    if (data.isEmpty())
        data = "\r\n";
    return ReadAllGroups(s, false, data.toStdString());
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

QString ProtocolFileName(const Session& s, const QString& protocolDir)
{
    QString dir = protocolDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    // The controller's texts are cut to the byte bound that every program of
    // the suite puts on a controller text in a file name, so that the name
    // always fits the file system.
    return dir + fileNameText(FileNameSafe(s.link.ControllerNumber)) + u'_'
           + fileNameText(FileNameSafe(s.link.FirmwareVersion))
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

} // namespace conf
