/*
 * Builds the configuration file's lines and writes them atomically. Three header lines name the
 * controller and its firmware; then comes one line per key, in ConfigurationFileKeys order, taken
 * from a registered parameter or from its group's own line maker. The lines are encoded to
 * Windows-1251, with CR LF after each, and written through QSaveFile.
 */
#include "configfile.h"

#include "allparams.h"
#include "grouptable.h"
#include "session.h"
#include "items.h"
#include "cp1251.h"

#include <QSaveFile>

namespace conf {

namespace {

QString line(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

} // namespace

std::string ParamFileLine(AllParamsClass& params, const std::string& name)
{
    PtrElementItem item = params.At(name);
    return item ? item->FileLine() : std::string();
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
        // A short write discards the temporary file, leaving an existing file as it was; only
        // commit replaces it.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QStringList ConfigurationFileLines(Session& s)
{
    AllParamsClass& params = s.Params();
    QStringList out;
    out << QStringLiteral("# Num=") + s.link.ControllerNumber;
    out << QStringLiteral("# Ver=") + s.link.FirmwareVersion;
    out << QStringLiteral("# SclVer=New");
    // A key whose group has no line maker gives an empty line, so the line count does not depend
    // on which groups provide text.
    for (const FileLineKey& k : ConfigurationFileKeys()) {
        if (params.Contains(k.key))
            out << line(ParamFileLine(params, k.key));
        else
            out << (k.group->fileLine ? k.group->fileLine(s, k.key) : QString());
    }
    return out;
}

void SaveConfigurationFile(Session& s, const QString& fileName)
{
    if (!SaveLinesAtomically(ConfigurationFileLines(s), fileName))
        throw ConfigFileError("configuration file not written");
}

} // namespace conf
