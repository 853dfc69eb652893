// Names the service program makes from the controller's identification texts:
// the archive tables' suffix is made of the serial text and the program name
// alone, and no archive is stored without it; file names made from long
// Cyrillic texts fit the file system and are found again.
#include "arhcommands.h"
#include "arhtables.h"
#include "consolefixture.h"
#include "nametext.h"

#include <QMessageBox>

namespace {

// 64 Cyrillic letters: 128 bytes in UTF-8, 64 in Windows-1251.
const QString kCyr64 = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
const QString kCyr64b = QStringLiteral("яюэьыъщшчцхфутсрпонмлкйизжёедгвбаЯЮЭЬЫЪЩШЧЦХФУТСРПОНМЛКЙИЗЖЕДГВБ");

// Counts the boxes whose first line starts with `text`.
int shown(const QString& text)
{
    int n = 0;
    for (const MsgRequest& r : MessageService::history())
        n += r.text.startsWith(text) || r.title.startsWith(text) ? 1 : 0;
    return n;
}

int recordReads(sim::ComplexSim& s)
{
    int n = 0;
    for (const sim::SlaveRequest& r : s.slave().requestLog())
        n += r.function == 20;
    return n;
}

QStringList iniFiles(const QString& dir)
{
    return QDir(dir).entryList({"*.ini"}, QDir::Files, QDir::Name);
}

} // namespace

class TstIdentNames : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }

    // The forms of the texts: the table suffix needs only the serial text and
    // the program name; file forms are cut to the byte bound.
    void textForms_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("files");
        QTest::newRow("usable") << "10457" << "VAXO-K22" << "5.1" << "10457 ! VAXO-K22" << true;
        QTest::newRow("build ..") << "111" << "VAXO-K22" << ".." << "111 ! VAXO-K22" << false;
        QTest::newRow("build empty") << "111" << "VAXO-K22" << "" << "111 ! VAXO-K22" << false;
        QTest::newRow("serial ..") << ".." << "VAXO-K22" << "5.1" << "" << false;
        QTest::newRow("program blank") << "111" << "  " << "5.1" << "" << false;
        QTest::newRow("hostile") << "../x" << "'; DROP TABLE x;--" << "1" << ".._x ! __ DROP TABLE x_--" << true;
        QTest::newRow("long cyrillic") << kCyr64 << kCyr64b << kCyr64 << kCyr64.left(15) + " ! " + kCyr64b << true;
    }
    void textForms()
    {
        QFETCH(QString, serial);
        QFETCH(QString, program);
        QFETCH(QString, build);
        QFETCH(QString, suffix);
        QFETCH(bool, files);
        IdentTexts t;
        t.serial = serial;
        t.programName = program;
        t.build = build;
        t.serialText = cutSerialText(serial);
        QCOMPARE(t.tableSuffix(), suffix);
        QCOMPARE(t.usableForFiles(), files);
        for (const QString& f : {t.fileSerial(), t.fileProgram(), t.fileBuild()})
            QVERIFY(utf8Size(f) <= kNameTextMaxBytes);
        if (QTest::currentDataTag() == QLatin1String("long cyrillic")) {
            QCOMPARE(t.fileSerial(), kCyr64.left(15));     // 30 bytes: whole
            QCOMPARE(t.fileProgram(), kCyr64b.left(28));   // 56 bytes
            QCOMPARE(t.fileBuild(), kCyr64.left(28));
        }
    }

    // A 64-character Cyrillic serial, program name (and build): the imported
    // files are named within 255 bytes, the copies succeed, and the next
    // start finds them without asking.
    void longCyrillicTextsNameFilesThatFit_data()
    {
        QTest::addColumn<QString>("build");
        QTest::newRow("serial and program") << "5.1";
        QTest::newRow("serial, program and build") << kCyr64;
    }
    void longCyrillicTextsNameFilesThatFit()
    {
        QFETCH(QString, build);
        QStringList asked;
        ScopedResponder resp([&](const MsgRequest& r) {
            if (r.text.startsWith("Отсутствует файл")) {
                asked << r.text;
                return int(QMessageBox::Yes);
            }
            return int(r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
        });
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setSerial(toCp1251(kCyr64));
        rig.sim.setProgramName(toCp1251(kCyr64b));
        rig.sim.setBuild(toCp1251(build));
        QTemporaryDir src;
        writeCp1251File(src.path() + "/loc.ini", "[Локаторы признаков]\r\nAA = Авария\r\n");
        writeCp1251File(src.path() + "/par.ini", "[Локаторы параметров]\r\nNORM = Норма\r\n");
        writeCp1251File(src.path() + "/dist.ini", "[Button1]\r\nname = Первая\r\nAA = 3\r\n");
        rig.installDriver();
        rig.createWindow();
        rig.w->setFileChooser([&](const QString& title, const QString&, const QString&) {
            if (title.contains("признаков") && !title.contains("распределения"))
                return src.path() + "/loc.ini";
            return src.path() + (title.contains("параметров") ? "/par.ini" : "/dist.ini");
        });
        QTRY_VERIFY_WITH_TIMEOUT(rig.w->statusThread() != nullptr, 20000);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(shown("Не удалось скопировать Файл"), 0);
        QCOMPARE(shown("Файл успешно скопирован"), 3);
        const QString head = " ! " + kCyr64.left(15) + " ! " + kCyr64b.left(28) + " ! "
                             + (build == "5.1" ? build : kCyr64.left(28)) + " ! [";
        const QStringList files = iniFiles(rig.iniDir());
        QCOMPARE(files.size(), 3);
        for (const QString& f : files) {
            QVERIFY2(f.contains(head) && f.endsWith("].ini"), qPrintable(f));
            QVERIFY2(utf8Size(f) <= kFileNameMaxBytes, qPrintable(QString::number(utf8Size(f))));
        }
        QVERIFY(QFileInfo::exists(rig.w->flagLocatorFile()));
        QCOMPARE(rig.w->stateButton(1)->text(), QString("Норма"));

        // "Связь" again: the files are found by the same cut texts.
        asked.clear();
        rig.w->menuAction("Nconnect")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(rig.connectShown == 2 && rig.w->statusThread() != nullptr, 20000);
        QVERIFY(asked.isEmpty());
        QCOMPARE(iniFiles(rig.iniDir()), files);
        QVERIFY(rig.w->distributionFound());
        QVERIFY(rig.w->flagDistributionFile().startsWith(rig.iniDir()));
    }

    // Two controllers with a usable serial and program name but a build text
    // that cannot name a file: each stores its archives in its own tables,
    // and the second's top-up does not compare against the first's rows.
    void unusableBuildKeepsControllersApart()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setSerial("111");
        rig.sim.setBuild("..");
        rig.sim.configureRing(sim::Archive::Hourly, 30, 29);
        const uint32_t newestA = rig.sim.ringState(sim::Archive::Hourly).lastTime;
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QCOMPARE(shown("Идентификационные данные контроллера"), 1);   // no flag files
        QCOMPARE(rig.w->tableSuffix(), QString("111 ! VAXO-K22"));
        TopUpHourlyArchive(*rig.w);
        ArchiveDb* db = rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->database();
        QVERIFY(db);
        const QString tableA = ArchiveDb::tableName(ArchHour, "111 ! VAXO-K22");
        QCOMPARE(db->rowCount(tableA), 30);

        // Another controller on the same line, its newest hour older than the
        // first one's.
        rig.sim.setSerial("222");
        rig.sim.configureRing(sim::Archive::Hourly, 10, 9, newestA - 100 * 3600);
        rig.w->menuAction("Nconnect")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(rig.connectShown == 2 && rig.w->statusThread() != nullptr, 20000);
        QCOMPARE(rig.w->tableSuffix(), QString("222 ! VAXO-K22"));
        TopUpHourlyArchive(*rig.w);
        const QString tableB = ArchiveDb::tableName(ArchHour, "222 ! VAXO-K22");
        QCOMPARE(db->rowCount(tableB), 10);
        QCOMPARE(db->lastSeconds(tableB), std::optional<uint32_t>(newestA - 100 * 3600));
        QCOMPARE(db->rowCount(tableA), 30);
        QCOMPARE(db->lastSeconds(tableA), std::optional<uint32_t>(newestA));
        QVERIFY(!db->tableExists(ArchiveDb::tableName(ArchHour, QString())));
        QCOMPARE(shown("Архивы контроллера не сохраняются:"), 0);
    }

    // A serial text that cannot name a table: the download is refused with a
    // clear message before any record is read, and no table is made.
    void noSuffixNoArchive()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setSerial("..");
        rig.sim.configureRing(sim::Archive::Hourly, 30, 29);
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QVERIFY(rig.w->tableSuffix().isEmpty());
        const int reads = recordReads(rig.sim);
        TopUpHourlyArchive(*rig.w);                     // the momentary-data top-up
        rig.w->menuAction("N12")->trigger();            // "Часовой архив" / "Из контроллера"
        QCOMPARE(shown("Архивы контроллера не сохраняются:"), 2);
        QCOMPARE(recordReads(rig.sim), reads);
        ArchiveDb* db = rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->database();
        QVERIFY(db);
        for (int a = 0; a < 6; ++a)
            QVERIFY(!db->tableExists(ArchiveDb::tableName(a, QString())));
        QVERIFY(rig.w->isEnabled());
    }
};

QTEST_MAIN(TstIdentNames)
#include "tst_identnames.moc"
