/*
 * Reads and writes a session's program settings in the "rs 232" section of an INI file. The file
 * is the session's settingsPath, or by default a fixed name under the user's config folder. The
 * port is saved both as a list position and as a port number. On load the number takes precedence,
 * so ComPorts must already be filled when loading.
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
    if (!s.settingsPath.isEmpty())
        return s.settingsPath;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without a config location, the home folder is used instead.
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/VaxoConf/") + kFileName;
}

void LoadProgramSettings(Session& s)
{
    IniFile ini(SettingsFilePath(s));
    s.ComPortIndex = ini.readInteger(kSection, QStringLiteral("COM Port"), 0);
    // For example, with ComPorts {0, 3, 5} and a stored COM Number of 5 the index becomes 2; a
    // number of 0 or one not present gives 0, no port.
    if (ini.valueExists(kSection, QStringLiteral("COM Number"))) {
        // The number names the same port whatever else comes and goes.
        const int number = ini.readInteger(kSection, QStringLiteral("COM Number"), 0);
        const auto it = std::find(s.ComPorts.begin(), s.ComPorts.end(), number);
        s.ComPortIndex = (number > 0 && it != s.ComPorts.end()) ? int(it - s.ComPorts.begin()) : 0;
    }
    // A delay typed into the file by hand is held to what the dialog accepts.
    s.DelayReq = std::clamp(ini.readInteger(kSection, QStringLiteral("DelayReq"), 0), kMinDelayReq, kMaxDelayReq);
    s.TypeMes = ini.readInteger(kSection, QStringLiteral("TypeMes"), 0);
    s.DoCheck = ini.readInteger(kSection, QStringLiteral("DoCheck"), 1);
    // Any non-zero value, such as 7, is stored as 1.
    if (s.DoCheck != 0)
        s.DoCheck = 1;
}

void SaveProgramSettings(const Session& s)
{
    const QString path = SettingsFilePath(s);
    // The folder is created first so that the save can succeed on first use.
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    ini.writeInteger(kSection, QStringLiteral("COM Port"), s.ComPortIndex);
    ini.writeInteger(kSection, QStringLiteral("DelayReq"), s.DelayReq);
    ini.writeInteger(kSection, QStringLiteral("TypeMes"), s.TypeMes);
    ini.writeInteger(kSection, QStringLiteral("DoCheck"), s.DoCheck);
    ini.writeInteger(kSection, QStringLiteral("COM Number"), ChosenPortNumber(s));
    // A failed save only logs a warning; the session keeps its values.
    if (!ini.save(path))
        qWarning("Settings file not written: %s", qPrintable(ini.errorString()));
}

} // namespace conf
