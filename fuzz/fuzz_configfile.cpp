// The configurator's configuration-file loader ("Прочитать уставки из
// файла") on any bytes, with the settings form offscreen.
//
// A file that loads is saved as the program saves it; that file must load
// again and save to the same lines.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: conf::LoadSettingsFile conf::ConfigurationFileLines conf::SaveLinesAtomically
#include "confprogram.h"
#include "configfile.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    conf::Session& session = ConfProgram()->session();
    const QString path = tempPath(QStringLiteral("input.vcfg"));
    writeFile(path, bytesOf(data, size));
    session.values.SettingsFromFile = true;
    if (!conf::LoadSettingsFile(session, path))
        return 0;
    const QStringList lines = conf::ConfigurationFileLines(session);
    check(lines.size() == 229);
    const QString saved = tempPath(QStringLiteral("saved.vcfg"));
    check(conf::SaveLinesAtomically(lines, saved));
    check(conf::LoadSettingsFile(session, saved));
    check(conf::ConfigurationFileLines(session) == lines);
    return 0;
}
