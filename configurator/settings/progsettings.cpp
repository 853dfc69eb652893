/*
 * Finds the program's settings file and moves the port choice, exchange delay, message mode and
 * check flag between it and the session. LoadProgramSettings needs the session's ComPorts list
 * built first, because the stored port number is looked up in it.
 */
#include "progsettings.h"

#include "inifile.h"
#include "session.h"
#include "transport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace conf {

namespace {
const QString kSection = QStringLiteral("rs 232");
const QString kFileName = QStringLiteral("mc_odor_cnf.ini");
} // namespace

QString SettingsFilePath(const Session& s)
{
    // A path set in the session replaces the default location.
    if (!s.program.path.isEmpty())
        return s.program.path;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Falls back to the home folder when the platform gives no configuration folder.
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/VaxoConf/") + kFileName;
}

void LoadProgramSettings(Session& s)
{
    IniFile ini(SettingsFilePath(s));
    // Read first, so this position stands when the file has no "COM Number".
    s.link.ComPortIndex = ini.readInteger(kSection, QStringLiteral("COM Port"), 0);
    if (ini.valueExists(kSection, QStringLiteral("COM Number"))) {
        // The number names the same port whatever else comes and goes.
        const int number = ini.readInteger(kSection, QStringLiteral("COM Number"), 0);
        const auto it = std::find(s.link.ComPorts.begin(), s.link.ComPorts.end(), number);
        // Example: with ComPorts {0, 1, 3}, COM Number 3 gives index 2, while 2 or 0 gives index
        // 0.
        s.link.ComPortIndex = (number > 0 && it != s.link.ComPorts.end()) ? int(it - s.link.ComPorts.begin()) : 0;
    }
    // A delay typed into the file by hand is held to what the dialog accepts.
    s.program.DelayReq = std::clamp(ini.readInteger(kSection, QStringLiteral("DelayReq"), 0), kMinDelayReq, kMaxDelayReq);
    s.program.TypeMes = ini.readInteger(kSection, QStringLiteral("TypeMes"), 0);
    s.program.DoCheck = ini.readInteger(kSection, QStringLiteral("DoCheck"), 1);
    // Any non-zero value, such as 5, is stored as 1.
    if (s.program.DoCheck != 0)
        s.program.DoCheck = 1;
}

void SaveProgramSettings(const Session& s)
{
    const QString path = SettingsFilePath(s);
    // The folder is created first so that saving into a fresh location can succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    ini.writeInteger(kSection, QStringLiteral("COM Port"), s.link.ComPortIndex);
    ini.writeInteger(kSection, QStringLiteral("DelayReq"), s.program.DelayReq);
    ini.writeInteger(kSection, QStringLiteral("TypeMes"), s.program.TypeMes);
    ini.writeInteger(kSection, QStringLiteral("DoCheck"), s.program.DoCheck);
    ini.writeInteger(kSection, QStringLiteral("COM Number"), ChosenPortNumber(s));
    if (!ini.save(path))
        qWarning("Settings file not written: %s", qPrintable(ini.errorString()));
}

} // namespace conf
