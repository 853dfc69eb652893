// The flag-description files of the Modbus controllers on any bytes: the
// flag distribution ("Распределение признаков": the state buttons, the flags
// behind each and their classes, the display switches of section MODBUS) and
// the flag locators ("Локаторы признаков": the text of each flag), as the
// state buttons, the state-flag window and the diagnostics printout read
// them; and a flag-locator source as its import converts it.
//
// Input:
//   0-35   the nine status words (little-endian)
//   36-39  the flag field of a diagnostics record, 40-41 its event type
//   42     bit 0: the rest is a flag-locator source, converted as on import
//          (the converted file is then the locator file); bit 1: the
//          state-flag window is opened in both its layouts for the button;
//          bits 4-7: the button (1 + bits % 10)
//   43..   the file: read as the distribution and as the locator file
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: readFlagDistribution buttonClass flagKey convertFlagLocatorSource
// reach: TFormSitPrz::fillMemo TQRA::flagText TQRA::typeText
#include "fuzzutil.h"

#include "cp1251.h"
#include "flagdesc.h"
#include "inifile.h"
#include "qar.h"
#include "sitprz.h"

#include <QApplication>
#include <QShowEvent>
#include <array>

namespace {

constexpr int kHead = 43;
const QString kLocators = QStringLiteral("Локаторы признаков");

void application()
{
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_flagdesc";
        static char* argv[] = {name, nullptr};
        // The offscreen platform's remarks on every window shown.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The state buttons: names, display switches, and the class of each named
// button for the status words (the largest class of its flags that are set).
// Button n also: no flag set gives class 0, fewer flags never a higher class.
void distribution(const QString& path, const std::array<uint32_t, 9>& status, int n)
{
    const FlagDistribution d = readFlagDistribution(path);
    const IniFile ini(path);
    check(d.buttonNames.size() <= 10);
    for (qsizetype i = 0; i < d.buttonNames.size(); ++i) {
        check(!d.buttonNames[i].isEmpty());
        check(d.buttonNames[i] == ini.readString(QStringLiteral("Button%1").arg(i + 1), QStringLiteral("name")));
        check(buttonClass(ini, int(i) + 1, status) >= 0);
    }
    check(d.normUnitText.size() <= 31);
    std::array<uint32_t, 9> fewer = status;
    for (uint32_t& w : fewer)
        w &= status[6] | 0x2AAAAAAu;
    const int cls = buttonClass(ini, n, status);
    check(cls >= 0);
    check(buttonClass(ini, n, std::array<uint32_t, 9>{}) == 0);
    check(buttonClass(ini, n, fewer) <= cls);
}

// The diagnostics printout's flag texts, with and without capital keys.
void flagTexts(const QString& locators, uint32_t flag, uint16_t type)
{
    TQRAOptions o;
    o.flagTextFile = locators;
    const TQRA plain(o);
    o.upperCaseKeys = true;
    const TQRA upper(o);
    check(plain.flagText(0, 0) == QStringLiteral("Включение питания"));
    check(plain.typeText(0, 0) == QStringLiteral(" "));
    const QString a = plain.flagText(flag, type), b = upper.flagText(flag, type);
    if (flag == 0 && type == 0)
        return;
    const uint8_t key[2] = {uint8_t(flag), uint8_t(flag >> 8)};
    if (flag == 0 || int8_t(key[0]) > 'Z') {
        check(a.isEmpty() && b.isEmpty());
        return;
    }
    const IniFile ini(locators);
    const QString k = readCp1251Field(key, 2);
    check(a == ini.readString(kLocators, k, k));
    const bool lower = (key[0] >= 'a' && key[0] <= 'z') || (key[1] >= 'a' && key[1] <= 'z');
    if (!lower)
        check(a == b);
}

// The state-flag window of button n: the labels list the first 26 of what
// the memo lists.
void flagWindow(const QString& dist, const QString& locators, const std::array<uint32_t, 9>& status, int n)
{
    application();
    SitPrzOptions lo;
    lo.layout = SitPrzOptions::Layout::Labels;
    lo.normText = QStringLiteral("  Норма");
    TFormSitPrz labels(lo, status, dist, locators);
    labels.setButtonNumber(n);
    // The labels are filled when the window is shown: the event alone, so
    // that nothing is drawn.
    QShowEvent shown;
    QCoreApplication::sendEvent(&labels, &shown);
    SitPrzOptions mo = lo;
    mo.layout = SitPrzOptions::Layout::Memo;
    mo.firstButton = mo.lastButton = n;
    mo.size = QSize(400, 300);
    TFormSitPrz memo(mo, status, dist, locators);
    check(labels.listedCount() == std::min(memo.listedCount(), 26));
    const QStringList l = labels.listedTexts(), m = memo.listedTexts();
    if (memo.listedCount() == 0) {
        check(l == QStringList{lo.normText} && m == QStringList{lo.normText});
        return;
    }
    check(l.size() == labels.listedCount());
    // The memo gives its text back with no-break spaces as blanks; a text
    // with a line break in it would make two of its lines.
    QStringList asShown = l;
    for (QString& t : asShown)
        t.replace(QChar(0xA0), QLatin1Char(' '));
    if (m.size() == memo.listedCount())
        check(asShown == m.mid(0, l.size()));
}

// The import of a flag-locator source: the section line, then per line its
// characters 2-3 as key and the rest from the 4th as value, up to a line no
// longer than one character.
void convert(const QByteArray& source, const QString& sourcePath, const QString& target)
{
    writeFile(sourcePath, source);
    check(convertFlagLocatorSource(sourcePath, target));
    const QByteArray out = readFile(target);
    const QByteArray head = toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n";
    check(out.startsWith(head));
    int lines = 0;
    QList<QByteArray> kept;
    for (QByteArray line : source.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= 1)
            break;
        kept << line;
        ++lines;
    }
    check(out.count("\r\n") == lines + 1);
    // Keys of two capital letters read their values back (the first of equal
    // keys counts; values with quotes aside), up to the first line of another
    // key or with a line break inside, which may stand for anything.
    const IniFile ini(target);
    QStringList seen;
    for (const QByteArray& line : kept) {
        const QString key = fromCp1251(line.mid(1, 2));
        const bool plain = key.size() == 2 && key.at(0) >= 'A' && key.at(0) <= 'Z' && key.at(1) >= 'A'
                           && key.at(1) <= 'Z';
        if (!plain)
            break;
        if (seen.contains(key))
            continue;
        seen << key;
        const QByteArray rest = line.mid(3);
        if (rest.contains('\r'))
            break;
        if (rest.contains('"') || rest.contains('\''))
            continue;
        QString value = fromCp1251(rest);
        while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
            value.chop(1);
        check(ini.readString(kLocators, key) == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    std::array<uint32_t, 9> status{};
    for (size_t i = 0; i < 9; ++i)
        status[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16
                    | uint32_t(data[4 * i + 3]) << 24;
    const uint32_t flag = uint32_t(data[36]) | uint32_t(data[37]) << 8 | uint32_t(data[38]) << 16
                          | uint32_t(data[39]) << 24;
    const uint16_t type = uint16_t(data[40] | data[41] << 8);
    const uint8_t mode = data[42];
    const QByteArray file = bytesOf(data + kHead, size - kHead);

    const QString dist = tempPath(QStringLiteral("Распределение признаков ! 1 ! 2.ini"));
    writeFile(dist, file);
    QString locators = tempPath(QStringLiteral("Локаторы признаков ! 1 ! 2.ini"));
    if (mode & 1)
        convert(file, tempPath(QStringLiteral("source.txt")), locators);
    else
        writeFile(locators, file);

    const int button = 1 + (mode >> 4) % 10;
    distribution(dist, status, button);
    flagTexts(locators, flag, type);
    if (mode & 2)
        flagWindow(dist, locators, status, button);
    return 0;
}
