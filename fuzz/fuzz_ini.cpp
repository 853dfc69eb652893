// The Windows-1251 INI reader and writer on any bytes.
//
// Checks that what is read survives rendering and reading again, with and
// without changes, and that every key reads as an integer without fault.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: IniFile::setContents IniFile::contents IniFile::readString IniFile::readInteger
// reach: IniFile::writeString IniFile::writeInteger IniFile::deleteKey IniFile::eraseSection
// reach: fromCp1251 toCp1251
#include "fuzzutil.h"
#include "inifile.h"

namespace {

// Every section, key and value as read (values raw and as integers).
QStringList snapshot(const IniFile& ini)
{
    QStringList out;
    for (const QString& s : ini.sections()) {
        check(ini.sectionExists(s));
        out << QStringLiteral("[") + s + QStringLiteral("]");
        for (const QString& k : ini.keys(s)) {
            check(ini.valueExists(s, k));
            const QString v = ini.readString(s, k);
            out << k + QStringLiteral("=") + v;
            const int a = ini.readInteger(s, k, 17);
            const int b = ini.readInteger(s, k, -17);
            int parsed = 0;
            if (IniFile::parseInteger(v.trimmed(), &parsed))
                check(a == parsed && b == parsed);
            else
                check(a == 17 && b == -17);
            (void)ini.readBool(s, k);
            (void)IniFile::cutAtSemicolon(v);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile ini;
    ini.setContents(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList before = snapshot(ini);

    // Rendered unchanged and read again: the same sections, keys and values.
    IniFile again;
    again.setContents(ini.contents());
    check(snapshot(again) == before);

    // Changes the programs make: rewrite a found value, add keys and a
    // section, drop a key and a section; the result reads back the same.
    const QStringList sections = ini.sections();
    if (!sections.isEmpty()) {
        const QString first = sections.front();
        const QStringList keys = ini.keys(first);
        if (!keys.isEmpty()) {
            // Keys the programs write have plain names; the values may be anything read.
            ini.writeString(first, QStringLiteral("Title"), ini.readString(sections.back(), keys.back()));
            ini.deleteKey(first, keys.front());
        }
        ini.writeInteger(first, QStringLiteral("Count"), ini.readInteger(first, QStringLiteral("Count")) / 2);
        ini.eraseSection(sections.back());
    }
    ini.writeString(QStringLiteral("Left"), QStringLiteral("Title"), QStringLiteral("Наливной пост №1"));
    ini.writeBool(QStringLiteral("rs 232"), QStringLiteral("DoCheck"), true);
    check(ini.readString(QStringLiteral("left"), QStringLiteral("TITLE")) == QStringLiteral("Наливной пост №1"));
    check(ini.readBool(QStringLiteral("RS 232"), QStringLiteral("docheck")));
    const QStringList changed = snapshot(ini);
    IniFile reread;
    reread.setContents(ini.contents());
    check(snapshot(reread) == changed);
    return 0;
}
