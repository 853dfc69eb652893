// The configurator's configuration-file loader ("Прочитать уставки из
// файла") on any bytes, with the settings form offscreen.
//
// A file that loads is saved as the program saves it; that file must load
// again and save to the same lines.
#include "confprogram.h"
#include "configfile.h"
#include "confstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    conf::TReadPortForm* form = ConfProgram();
    const QString path = tempPath(QStringLiteral("input.vcfg"));
    writeFile(path, bytesOf(data, size));
    conf::SettingsFromFile = 1;
    if (!conf::LoadSettingsFile(form, path))
        return 0;
    const QStringList lines = conf::ConfigurationFileLines();
    check(lines.size() == 229);
    const QString saved = tempPath(QStringLiteral("saved.vcfg"));
    check(conf::SaveLinesAtomically(lines, saved));
    check(conf::LoadSettingsFile(form, saved));
    check(conf::ConfigurationFileLines() == lines);
    return 0;
}
