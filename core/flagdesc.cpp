/*
 * Sorts flag-description INI files into three kinds and ties them to a controller. It blanks the
 * ".ini" and any bracketed parts out of a file name, then looks for the kind name, the serial and
 * the build as whole case-insensitive tokens. flagFileKindOf and flagFileMatches combine that
 * test, and findFlagFiles runs them over one folder listing. The file also builds imported file
 * names and converts a locator source into INI text. Through IniFile, readFlagDistribution reads
 * the button settings, and buttonClass maps set status bits to keys built by flagKey.
 */
#include "flagdesc.h"

#include "cp1251.h"
#include "inifile.h"
#include "nametext.h"

#include <QDir>
#include <QFile>

QString flagKey(char group, int bit)
{
    // Bit 0 gives the letter 'A' and bit 25 gives 'Z'; for example group 'C' with bit 2 gives
    // "CC".
    return QString(QChar(group)) + QChar(char('A' + bit));
}

namespace {
bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// The name without its extension and without bracketed parts.
QString matchableName(const QString& fileName)
{
    // Brackets become blanks instead of vanishing, so text on both sides of "[...]" is never
    // joined into one token; "a[x]b.ini" becomes "a   b".
    QString n = fileName;
    if (n.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))
        n.chop(4);
    QString out;
    int depth = 0;
    for (QChar c : n) {
        if (c == '[') {
            ++depth;
            out += ' ';
        } else if (c == ']' && depth > 0) {
            --depth;
            out += ' ';
        } else {
            out += depth > 0 ? QChar(' ') : c;
        }
    }
    return out;
}

// Indexed by FlagFileKind values 0..2; flagFileKindOf tries them in this order, so the first kind
// whose name matches wins.
const char* const kKindNames[3] = {"Локаторы признаков", "Локаторы параметров", "Распределение признаков"};
} // namespace

QString flagFileKindName(FlagFileKind k)
{
    return QString::fromUtf8(kKindNames[int(k)]);
}

bool containsToken(const QString& haystack, const QString& needle)
{
    // An empty needle never matches, so an empty serial or build matches no file.
    if (needle.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype i = haystack.indexOf(needle, from, Qt::CaseInsensitive);
        if (i < 0)
            return false;
        const qsizetype end = i + needle.size();
        // A boundary is required only where the needle's own edge character is a letter or digit;
        // "12" is refused inside "A12", but "-12" may touch a letter on its left.
        const bool leftOk = i == 0 || !isWordChar(haystack.at(i - 1)) || !isWordChar(needle.at(0));
        const bool rightOk = end == haystack.size() || !isWordChar(haystack.at(end))
                             || !isWordChar(needle.at(needle.size() - 1));
        if (leftOk && rightOk)
            return true;
        // Resuming one character past the hit lets overlapping occurrences be tried too.
        from = i + 1;
    }
}

int flagFileKindOf(const QString& fileName)
{
    const QString n = matchableName(fileName);
    for (int k = 0; k < 3; ++k)
        if (containsToken(n, QString::fromUtf8(kKindNames[k])))
            return k;
    return -1;
}

bool flagFileMatches(const QString& fileName, FlagFileKind kind, const QString& serial, const QString& build)
{
    // The kind is checked first: a name that holds two kind names counts only as the earlier kind.
    if (flagFileKindOf(fileName) != int(kind))
        return false;
    const QString n = matchableName(fileName);
    return containsToken(n, serial) && containsToken(n, build);
}

QString sanitizeFileText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += isPlainNameChar(c) ? c : QChar(u'_');
    return out;
}

bool isUsableFileText(const QString& s)
{
    for (QChar c : s)
        if (c != '.' && c != ' ')
            return true;
    return false;
}

FlagFileSearch findFlagFiles(const QString& iniDir, const QString& serial, const QString& build)
{
    FlagFileSearch r;
    // An empty text, or one of dots and blanks only, returns an empty result without listing the
    // folder.
    if (!isUsableFileText(serial) || !isUsableFileText(build))
        return r;
    QDir dir(iniDir);
    // With name order and the overwrite below, the last matching name in the listing wins for each
    // kind.
    const QStringList names = dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const int k = flagFileKindOf(name);
        if (k < 0)
            continue;
        if (flagFileMatches(name, FlagFileKind(k), serial, build))
            r.path[k] = dir.filePath(name);
    }
    return r;
}

QString importedFlagFileName(FlagFileKind kind, const QString& serial, const QString& program,
                             const QString& build, const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QString stamp = QString::asprintf("%.4d_%.2d_%.2d_%.2d_%.2d_%.2d", d.year(), d.month(), d.day(),
                                            t.hour(), t.minute(), t.second());
    // The stamp sits in brackets, so matchableName blanks it and its digits never match a serial
    // or build.
    return flagFileKindName(kind) + " ! " + serial + " ! " + program + " ! " + build + " ! [" + stamp + "].ini";
}

bool convertFlagLocatorSource(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // The header is encoded to Windows-1251 to agree with the source bytes, which are copied
    // unchanged.
    QByteArray out = toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n";
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        // Any run of CR and LF is stripped, so both line-end styles work.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // A line of zero or one characters ends the conversion; every line after it is dropped.
        if (line.size() <= 1)
            break;
        // The first character is skipped: "#AB12" becomes "AB = 12". A two-character line gives a
        // one-letter key and an empty value.
        out += line.mid(1, 2) + " = " + line.mid(3) + "\r\n";
    }
    QFile o(target);
    // A short write counts as a failure as well as a failed open.
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(out) != out.size()) {
        if (error)
            *error = o.errorString();
        return false;
    }
    return true;
}

FlagDistribution readFlagDistribution(const QString& path)
{
    FlagDistribution d;
    IniFile ini(path);
    // At most Button1..Button10 are read; the first missing or empty name stops the list, so names
    // after a gap are ignored.
    for (int n = 1; n <= 10; ++n) {
        const QString name = ini.readString(QString("Button%1").arg(n), "name");
        if (name.isEmpty())
            break;
        d.buttonNames << name;
    }
    // present is asked separately because a missing key and an empty value both read as an empty
    // string.
    auto modbus = [&](const char* key, bool* present) {
        QString v = ini.readString("MODBUS", key, QString());
        *present = ini.valueExists("MODBUS", key);
        const int semi = v.indexOf(';');
        if (semi >= 0)
            v.truncate(semi);
        return v.trimmed();
    };
    auto flag = [&](const char* key) {
        bool present = false;
        const QString v = modbus(key, &present);
        if (!present)
            return true;   // a missing key counts as "1"
        bool ok = false;
        const int i = v.toInt(&ok);
        // Only a value that parses to 0 hides the item; "0 ; off" cuts to "0" and gives false,
        // while a non-numeric text counts as shown.
        return ok ? i != 0 : true;
    };
    d.workLevelShown = flag("mb1080");
    d.storageLevelShown = flag("mb1082");
    d.storagePressureShown = flag("mb1084");
    bool present = false;
    const QString unit = modbus("mb1052", &present);
    // Fewer than four comma fields leave normUnitText empty; "a,b,c, kg " gives "kg".
    if (present && !unit.isEmpty()) {
        const QStringList f = unit.split(',');
        if (f.size() >= 4)
            d.normUnitText = f.at(3).trimmed().left(31);
    }
    return d;
}

int buttonClass(const IniFile& dist, int n, const std::array<uint32_t, 9>& status)
{
    int cls = 0;
    const QString section = QString("Button%1").arg(n);
    for (int g = 0; g < 5; ++g) {
        // kFlagGroupWord maps each group to an index into status; a zero word has no set flags and
        // is skipped.
        const uint32_t word = status[size_t(kFlagGroupWord[g])];
        if (word == 0)
            continue;
        // Only bits 0..25 are looked at, matching the letters A..Z; bits 26..31 never affect the
        // class.
        for (int b = 0; b < 26; ++b)
            if (word & (1u << b))
                cls = std::max(cls, dist.readInteger(section, flagKey(kFlagGroupLetters[g], b), 0));
    }
    return cls;
}

