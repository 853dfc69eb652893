// Shared small forms: state-flag window (both forms), requisites (both
// forms), about box; and the flag-description file rules they rest on.
#include "boxcheck.h"
#include "about.h"
#include "cp1251.h"
#include "firm.h"
#include "inifile.h"
#include "msgservice.h"
#include "sitprz.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes the text encoded as Windows-1251 and replaces any earlier content, so the file holds only
// this text.
void writeCp1251(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(toCp1251(text));
}

// Places the arguments at indexes 3, 0, 8, 4 and 5 of a nine-word flag array, leaving the other
// words zero. As buttonClasses shows, bit 0 of the first argument is read as key AA, bit 1 as AB,
// and bit 25 of the fourth as XZ.
std::array<uint32_t, 9> words(uint32_t a, uint32_t b, uint32_t c, uint32_t x = 0, uint32_t z = 0)
{
    std::array<uint32_t, 9> w{};
    w[3] = a;
    w[0] = b;
    w[8] = c;
    w[4] = x;
    w[5] = z;
    return w;
}

// The option sets of the two Modbus programs: the service console's and the
// loading-post workstation's.
AboutOptions consoleAbout(const QString& version, int year)
{
    AboutOptions o;
    o.title = "VAXOL22";
    o.lines = {"Программа обслуживания", "комплекса одоризации газа"};
    o.version = version;
    // A year of 0 gives an empty string, which aboutBox expects to see as an empty year label.
    o.year = year == 0 ? QString() : QString::number(year);
    o.links = true;
    return o;
}

AboutOptions workstationAbout()
{
    // Links are left unset here, and aboutBox expects the web label to be absent in this box.
    AboutOptions o;
    o.title = "TANKO";
    o.lines = {"Рабочее место оператора", "двух наливных постов СУГ", "Разработчики: отдел АСУ ТП",
               TFormAbout::mailAddress()};
    o.version = "1.0";
    o.year = "2007";
    o.geometry = QRect(135, 20, 530, 528);
    return o;
}

FirmOptions consoleFirm(const QString& programDir)
{
    FirmOptions o;
    o.programDir = programDir;
    o.organisationCaption = "Наименование организации";
    o.size = QSize(800, 182);
    return o;
}

FirmOptions workstationFirm()
{
    FirmOptions o;
    // A field length of 49 is why firmLoadDesk expects 60 typed letters to come back as 49.
    o.fieldLength = 49;
    o.organisationCaption = "Реквизиты организации";
    o.size = QSize(800, 175);
    return o;
}

SitPrzOptions consoleFlags(QChar letter)
{
    SitPrzOptions o;
    o.caption = "Признаки состояния контроллера";
    o.normText = "  Норма";
    // The letter picks the group; the tests show 'A' opening button 1's section and 'B' button
    // 2's.
    o.groupLetter = letter;
    return o;
}

SitPrzOptions workstationFlags()
{
    SitPrzOptions o;
    o.layout = SitPrzOptions::Layout::Memo;
    o.normText = "Норма";
    o.firstButton = 1;
    o.lastButton = 4;
    o.size = QSize(520, 360);
    return o;
}
} // namespace

class TstForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths of the distribution and locator files, written once in initTestCase and read by the
    // button-class and flag-window tests.
    QString m_dist, m_loc;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dist = m_dir.path() + "/dist.ini";
        m_loc = m_dir.path() + "/loc.ini";
        // Sections and keys in any case, Windows-1251.
        writeCp1251(m_dist, "[BUTTON1]\r\nname = Связь\r\naa = 3\r\nAb = 1\r\n"
                            "[button2]\r\nNAME = Уровни\r\nAB = 2\r\nXZ = 1\r\n"
                            "[Button3]\r\nname = Прочее\r\n");
        // The section name and keys here differ in case from those the tests look up, so the reads
        // must match regardless of case.
        writeCp1251(m_loc, "[локаторы ПРИЗНАКОВ]\r\naa = Нет связи <b>с</b> расходомером\r\nAB = Уровень низкий\r\n"
                           "XZ = Последний бит\r\n");
    }

    void tokenMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("build");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("match");
        const QString imp = "Распределение признаков ! 777 ! VAXO ! 5.1 ! [2024_01_07_07_07_07].ini";
        // Kind 0 means flag locators, 1 parameter locators, 2 distribution, and -1 no known kind.
        // The serial and build must each match a whole token: 77 and 7777 miss 777, build 5.12
        // misses 5.1, and the "07" inside the time stamp does not count.
        QTest::newRow("777 own") << imp << "777" << "5.1" << 2 << true;
        QTest::newRow("77 vs 777") << imp << "77" << "5.1" << 2 << false;
        QTest::newRow("7777 vs 777") << imp << "7777" << "5.1" << 2 << false;
        QTest::newRow("other build") << imp << "777" << "5.12" << 2 << false;
        QTest::newRow("serial in time") << imp << "07" << "5.1" << 2 << false;
        // A name joined with underscores matches too, and its kind prefix is found whatever its
        // case; a prefix glued to another letter is not.
        QTest::newRow("hand-named") << "распределение ПРИЗНАКОВ_777_5.1.ini" << "777" << "5.1" << 2 << true;
        QTest::newRow("hand-named 77") << "Распределение признаков_777_5.1.ini" << "77" << "5.1" << 2 << false;
        QTest::newRow("locators") << "Локаторы признаков ! 12345 ! P ! 2.0 ! [x].ini" << "12345" << "2.0" << 0 << true;
        QTest::newRow("params") << "Локаторы параметров 12345 2.0.ini" << "12345" << "2.0" << 1 << true;
        QTest::newRow("no kind") << "Признаки 12345 2.0.ini" << "12345" << "2.0" << -1 << false;
        QTest::newRow("glued kind") << "XЛокаторы признаков 12345 2.0.ini" << "12345" << "2.0" << -1 << false;
    }
    void tokenMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, serial);
        QFETCH(QString, build);
        QFETCH(int, kind);
        QFETCH(bool, match);
        QCOMPARE(flagFileKindOf(name), kind);
        // Matching is only checked where the name has a kind.
        if (kind >= 0)
            QCOMPARE(flagFileMatches(name, FlagFileKind(kind), serial, build), match);
    }

    void searchPicksOwnFilesOnly()
    {
        QTemporaryDir d;
        const QString stamp = " ! [2024_01_01_00_00_00].ini";
        for (const QString& n : QStringList{"Локаторы признаков ! 777 ! P ! 5.1" + stamp, "Локаторы признаков ! 77 ! P ! 5.1" + stamp,
                                 "Распределение признаков ! 777 ! P ! 5.1" + stamp, QString("readme.txt")})
            writeCp1251(d.path() + "/" + n, "[x]\r\n");
        // A folder named like a parameter-locator file must not be picked, so path[1] stays empty
        // for serial 77.
        QDir().mkpath(d.path() + "/Локаторы параметров ! 77 ! P ! 5.1.ini");   // a folder: skipped
        // r.path is indexed by kind; each slot holds only the file whose serial and build match,
        // so the 777 files are ignored for serial 77.
        auto r = findFlagFiles(d.path(), "77", "5.1");
        QVERIFY(r.path[0].endsWith("Локаторы признаков ! 77 ! P ! 5.1" + stamp));
        QVERIFY(r.path[1].isEmpty());
        QVERIFY(r.path[2].isEmpty());
        r = findFlagFiles(d.path(), "777", "5.1");
        QVERIFY(r.path[0].contains("! 777 !"));
        QVERIFY(r.path[2].contains("! 777 !"));
        // Unusable texts find nothing.
        QVERIFY(findFlagFiles(d.path(), "..", "5.1").path[0].isEmpty());
    }

    void sanitizing_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "12345" << "12345" << true;
        QTest::newRow("cyrillic") << "ВАХО-К 2.1_a" << "ВАХО-К 2.1_a" << true;
        // Slashes, backslashes and the characters : * ? " < > | each become an underscore. A text
        // that keeps letters is usable; an empty one, or one of only dots and blanks, is not.
        QTest::newRow("path") << "../../etc/x" << ".._.._etc_x" << true;
        QTest::newRow("backslash") << "a\\b:c*?\"<>|" << "a_b_c______" << true;
        QTest::newRow("dots") << ".." << ".." << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("blank dot") << " . " << " . " << false;
    }
    void sanitizing()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(bool, usable);
        QCOMPARE(sanitizeFileText(in), out);
        QCOMPARE(isUsableFileText(sanitizeFileText(in)), usable);
    }

    void importedName()
    {
        const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
        // Imported names join kind, serial, product and build with " ! ", then add the time as
        // four-digit year and two-digit month, day, hour, minute and second, joined by underscores
        // in brackets, with ".ini".
        QCOMPARE(importedFlagFileName(FlagFileKind::FlagLocators, "12345", "VAXO", "5.1", t),
                 QString("Локаторы признаков ! 12345 ! VAXO ! 5.1 ! [2024_03_05_07_08_09].ini"));
        QCOMPARE(importedFlagFileName(FlagFileKind::Distribution, "1", "P", "2", t),
                 QString("Распределение признаков ! 1 ! P ! 2 ! [2024_03_05_07_08_09].ini"));
    }

    void locatorConversion()
    {
        const QString src = m_dir.path() + "/Lokatoryi_priznakov.txt";
        // Lines starting with '#', '*' or '+' each give a key of the next two letters, or fewer
        // when the line is shorter. The rest of the line, leading blank kept, becomes the value.
        // The "-" line ends the list, so ZZ after it is left out.
        writeCp1251(src, "#AB Низкий уровень\r\n*XZ Бит 25\r\n+C\r\n-\r\n#ZZ после конца\r\n");
        const QString dst = m_dir.path() + "/conv.ini";
        QVERIFY(convertFlagLocatorSource(src, dst));
        QFile f(dst);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(fromCp1251(f.readAll()),
                 QString("[Локаторы признаков]\r\nAB =  Низкий уровень\r\nXZ =  Бит 25\r\nC = \r\n"));
        IniFile ini(dst);
        // Through IniFile the key is found in lower case and the value comes back without its
        // leading blank.
        QCOMPARE(ini.readString("Локаторы признаков", "ab"), QString("Низкий уровень"));
        // A missing source makes the conversion fail.
        QVERIFY(!convertFlagLocatorSource(m_dir.path() + "/missing.txt", dst));
    }

    void distribution()
    {
        const QString p = m_dir.path() + "/d2.ini";
        // Button names are collected in order up to the first empty one, so "Четыре" after the
        // empty Button3 is not taken.
        writeCp1251(p, "[Button1]\r\nname=Один\r\n[Button2]\r\nname=Два\r\n[Button3]\r\nname=\r\n[Button4]\r\nname=Четыре\r\n"
                       "[MODBUS]\r\nmb1080 = 0\r\nmb1082 = 0 ; нет хранилища\r\nmb1084 = x\r\n"
                       "MB1052 = 1,2,3,  кг/1000 м3  ; единица\r\n");
        const auto d = readFlagDistribution(p);
        QCOMPARE(d.buttonNames, QStringList({"Один", "Два"}));
        // A zero in mb1080 or mb1082 hides that level, and text after ';' is ignored. mb1084's "x"
        // is no number, so the pressure stays shown. The unit is the fourth comma field of MB1052,
        // trimmed and cut at ';'.
        QVERIFY(!d.workLevelShown);
        QVERIFY(!d.storageLevelShown);
        QVERIFY(d.storagePressureShown);
        QCOMPARE(d.normUnitText, QString("кг/1000 м3"));
        // A missing file gives no names, everything shown and no unit text.
        const auto none = readFlagDistribution(m_dir.path() + "/none.ini");
        QVERIFY(none.buttonNames.isEmpty());
        QVERIFY(none.workLevelShown && none.storageLevelShown && none.storagePressureShown);
        QVERIFY(none.normUnitText.isEmpty());
    }

    // Damaged files: binary garbage, a section header without its end, a
    // class that is no number or out of range. Nothing crashes; what cannot be
    // read counts as missing.
    void damagedFiles()
    {
        const QString bin = m_dir.path() + "/bin.ini";
        QFile f(bin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray junk;
        // The pattern is deterministic, so every run reads the same bytes.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 131 + 7) & 0xFF));
        // The explicit length keeps the embedded zero bytes, which would otherwise end the literal
        // early.
        junk.insert(100, QByteArray("\0[Button1\r\nname=\xFF\xFE\0x\r\n=\r\n[[]]\r\n", 30));
        f.write(junk);
        f.close();
        const auto d = readFlagDistribution(bin);
        QVERIFY(d.buttonNames.size() <= 10);
        IniFile binIni(bin);
        QCOMPARE(buttonClass(binIni, 1, words(~0u, ~0u, ~0u, ~0u, ~0u)) >= 0, true);
        TFormSitPrz g(consoleFlags('A'), words(~0u, 0, 0), bin, bin);
        g.show();
        // The window has 26 row labels, so it can never list more.
        QVERIFY(g.listedCount() <= 26);

        const QString odd = m_dir.path() + "/odd.ini";
        // The header without its ']' is not taken as a section, so the "X" below it is not a
        // button name. Then "три" is no number, 99999999999 overflows and -5 is out of range; all
        // three give class 0.
        writeCp1251(odd, "[Button1\r\nname=X\r\n[Button1]\r\nname = Один\r\naa = три\r\nab = 99999999999\r\n"
                         "ac = -5\r\n[MODBUS]\r\nmb1080 = ;\r\nmb1052 = ,,,\r\n");
        const auto o = readFlagDistribution(odd);
        QCOMPARE(o.buttonNames, QStringList({"Один"}));
        // mb1080 holds only ';', so it reads as empty, and an empty value counts as missing.
        QVERIFY(o.workLevelShown);   // no number: shown, as when missing
        QCOMPARE(o.normUnitText, QString());
        IniFile oddIni(odd);
        QCOMPARE(buttonClass(oddIni, 1, words(1u << 0, 0, 0)), 0);
        QCOMPARE(buttonClass(oddIni, 1, words(1u << 1, 0, 0)), 0);
        QCOMPARE(buttonClass(oddIni, 1, words(1u << 2, 0, 0)), 0);
    }

    void buttonClasses()
    {
        IniFile dist(m_dist);
        // A class comes only from the section of the button asked for. AA=3 sits on button 1
        // alone, and AB is 1 on button 1 but 2 on button 2.
        QCOMPARE(buttonClass(dist, 2, words(1u << 0, 0, 0)), 0);  // AA only on button 1
        QCOMPARE(buttonClass(dist, 1, words(1u << 0, 0, 0)), 3);
        QCOMPARE(buttonClass(dist, 1, words(1u << 1, 0, 0)), 1);
        QCOMPARE(buttonClass(dist, 2, words(1u << 1, 0, 0)), 2);
        QCOMPARE(buttonClass(dist, 2, words(0, 0, 0, 1u << 25)), 1);
        // Button 3 lists no keys, so even with every bit set its class is 0.
        QCOMPARE(buttonClass(dist, 3, words(~0u, ~0u, ~0u, ~0u, ~0u)), 0);
    }

    void sitPrzService()
    {
        // Button 1 (group A): AA and AB set, both classed on button 1.
        TFormSitPrz f(consoleFlags('A'), words(3, 0, 0), m_dist, m_loc);
        f.show();
        QCOMPARE(f.windowTitle(), QString("Признаки состояния контроллера"));
        QCOMPARE(f.findChild<QLabel*>("Label71")->text(), QString("Связь"));
        QCOMPARE(f.listedCount(), 2);
        // Rows c1, c2 and so on hold the locator texts of the listed flags. Plain-text format
        // shows the <b> tags literally instead of as markup.
        QCOMPARE(f.findChild<QLabel*>("c1")->text(), QString("Нет связи <b>с</b> расходомером"));
        QCOMPARE(f.findChild<QLabel*>("c1")->textFormat(), Qt::PlainText);
        QCOMPARE(f.findChild<QLabel*>("c2")->text(), QString("Уровень низкий"));
        QCOMPARE(f.findChild<QLabel*>("c3")->text(), QString());
        // The height grows by 17 per listed row above a base of 94; two rows give 128.
        QCOMPARE(f.height(), 17 * 2 + 94);
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());

        TFormSitPrz n(consoleFlags('B'), words(0, 0, 0), m_dist, m_loc);
        n.show();
        QCOMPARE(n.findChild<QLabel*>("Label71")->text(), QString("Уровни"));
        // With no flag set, the first row shows the norm text and the height stays at the base.
        QCOMPARE(n.findChild<QLabel*>("c1")->text(), QString("  Норма"));
        QCOMPARE(n.height(), 94);
        // All 26 row labels exist whatever the number of listed flags.
        QCOMPARE(n.findChildren<QLabel*>(QRegularExpression("^c\\d+$")).size(), qsizetype(26));
    }

    void sitPrzLoadDesk()
    {
        // AB is classed on buttons 1 and 2: listed once per section.
        TFormSitPrz f(workstationFlags(), words(2, 0, 0), m_dist, m_loc);
        // With flags 1 to 4, AB is listed once under button 1 and once under button 2.
        QCOMPARE(f.listedTexts(), QStringList({"Уровень низкий", "Уровень низкий"}));
        auto* memo = f.findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo && memo->isReadOnly());
        TFormSitPrz n(workstationFlags(), words(0, 0, 0), m_dist, m_loc);
        QCOMPARE(n.listedTexts(), QStringList({"Норма"}));
        n.show();
        memo = n.findChild<QPlainTextEdit*>("Memo1");
        // Escape pressed inside the read-only memo still closes the window.
        QTest::keyClick(memo, Qt::Key_Escape);
        QVERIFY(!n.isVisible());
    }

    void firmService()
    {
        QTemporaryDir d;
        QDir().mkpath(d.path() + "/REPORT");
        const QString file = d.path() + "/REPORT/firmdata.ini";
        {
            // The form stores its data in REPORT/firmdata.ini under the program folder given in
            // its options.
            TFormFirm f(consoleFirm(d.path()));
            f.show();
            QCOMPARE(f.size(), QSize(800, 182));
            QCOMPARE(f.findChild<QLineEdit*>("Edit1")->text(), QString());
            f.findChild<QLineEdit*>("Edit1")->setText(QString(105, QChar(u'Ж')));
            f.findChild<QLineEdit*>("Edit2")->setText("ООО Газ");
            f.findChild<QPushButton*>("BitBtn1")->click();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray b = in.readAll();
        in.close();
        // The file holds two 106-byte records, one at offset 0 and one at 106. Text is stored as
        // Windows-1251 and padded with zero bytes. 105 letters fill the first record up to its
        // closing zero.
        QCOMPARE(b.size(), 212);
        QCOMPARE(b.left(105), QByteArray(105, char(0xC6)));   // 'Ж' in Windows-1251
        QCOMPARE(b[105], char(0));
        QCOMPARE(fromCp1251(b.mid(106, 7)), QString("ООО Газ"));
        {
            TFormFirm f(consoleFirm(d.path()));
            f.show();
            // A new form reads the saved file, so the second field comes back.
            QCOMPARE(f.findChild<QLineEdit*>("Edit2")->text(), QString("ООО Газ"));
            f.findChild<QLineEdit*>("Edit1")->clear();
            f.findChild<QLineEdit*>("Edit2")->clear();
            f.findChild<QPushButton*>("BitBtn1")->click();
        }
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Saving two empty fields leaves 212 zero bytes in the file.
        QCOMPARE(in.readAll(), QByteArray(212, 0));
        in.close();
        // A file that cannot be written: the message, and the dialog stays open.
        MessageService::clearHistory();
        // Every message box is answered with Ok, so the failing save does not block the test.
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Ok); });
        const vaxtest::ExpectBoxes expected {{"Сбой при записи"}};
        // The REPORT folder under this path does not exist, so the write fails.
        TFormFirm bad(consoleFirm(d.path() + "/missing-folder"));
        bad.show();
        bad.findChild<QPushButton*>("BitBtn1")->click();
        // The message text and its first line are kept in the service history, and the dialog does
        // not close.
        QVERIFY(bad.isVisible());
        QCOMPARE(MessageService::history().back().text, QString("Сбой при записи"));
        QCOMPARE(MessageService::history().back().lines.value(0), QString("данных в фай"));
    }

    void firmLoadDesk()
    {
        TFormFirm f(workstationFirm());
        // The field texts are set directly; this form reads no file before showing.
        f.setFields("Объект", "Организация");
        f.show();
        QCOMPARE(f.size(), QSize(800, 175));
        QCOMPARE(f.findChild<QLineEdit*>("Edit1")->text(), QString("Объект"));
        f.findChild<QLineEdit*>("Edit1")->setText(QString(60, 'a'));
        f.findChild<QPushButton*>("BitBtn1")->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.objectField(), QString(49, 'a'));
        QCOMPARE(f.organisationField(), QString("Организация"));
    }

    void aboutBox()
    {
        QList<QUrl> opened;
        TFormAbout a(consoleAbout("2.9.2.1", 2026));
        // The opener only records each URL and reports success, so clicking the labels launches
        // nothing.
        a.setUrlOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        a.show();
        QCOMPARE(a.windowTitle(), QString());
        QCOMPARE(a.findChild<QLabel*>("Lab_Vers")->text(), QString("2.9.2.1"));
        QCOMPARE(a.findChild<QLabel*>("Lab_Year")->text(), QString("2026"));
        // Label8 opens the mail address with a "mailto:" prefix; Label7 opens the web address.
        QTest::mouseClick(a.findChild<QLabel*>("Label8"), Qt::LeftButton);
        QTest::mouseClick(a.findChild<QLabel*>("Label7"), Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toString(), "mailto:" + TFormAbout::mailAddress());
        QCOMPARE(opened[1].toString(), TFormAbout::webAddress());
        QTest::keyClick(&a, Qt::Key_Escape);
        QVERIFY(!a.isVisible());
        TFormAbout none(consoleAbout("2.9.2.1", 0));
        none.show();
        QCOMPARE(none.findChild<QLabel*>("Lab_Year")->text(), QString());

        TFormAbout ld(workstationAbout());
        ld.show();
        QCOMPARE(ld.geometry().size(), QSize(530, 528));
        QVERIFY(ld.findChild<QLabel*>("Label7") == nullptr);
        // The texts stay together under the name; the room of the fixed box
        // is left above the version panels.
        QList<QLabel*> texts;
        // Only direct child labels whose text is one of the four description lines are taken.
        for (QLabel* l : ld.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (workstationAbout().lines.contains(l->text()))
                texts << l;
        QCOMPARE(texts.size(), 4);
        const int line = texts[0]->fontMetrics().height();
        for (const QLabel* l : texts)
            QVERIFY(l->height() <= 2 * line);
        for (int i = 1; i < texts.size(); ++i)
            QVERIFY2(texts[i]->y() - texts[i - 1]->geometry().bottom() <= line,
                     qPrintable(QString::number(texts[i]->y() - texts[i - 1]->geometry().bottom())));
        // The version panel is at most three font lines tall.
        QVERIFY(ld.findChild<QFrame*>("Panel1")->height() <= 3 * line);
    }
};

QTEST_MAIN(TstForms)
#include "tst_forms.moc"
