// Names the service program makes from the controller's identification texts:
// the archive tables' suffix is made of the serial text and the program name
// alone, one suffix per pair of texts (texts that differ only in characters
// a name cannot hold keep their tables apart, plain texts keep the names they
// always had), and no archive is stored without it; file names made from long
// Cyrillic texts fit the file system and are found again.
#include "arhcommands.h"
#include "arhtables.h"
#include "consolefixture.h"
#include "nametext.h"

#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>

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

// The hourly table of a controller as an earlier version made it, in the
// database of the folder `dbDir`: its indexes named "<table> by date" and
// "<table> by seconds"; n rows up to `newest`, values from `base` up.
void makeOldHourTable(const QString& dbDir, const QString& serial, const QString& program, uint32_t newest, int n,
                      float base)
{
    IdentTexts t;
    t.serialText = cutSerialText(serial);
    t.programName = program;
    const QString table = ArchiveDb::tableName(ArchHour, t.tableSuffix());
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "made the old way");
        QDir().mkpath(dbDir);
        d.setDatabaseName(dbDir + "/archives.sqlite");
        QVERIFY(d.open());
        QSqlQuery q(d);
        QVERIFY(q.exec(QString("CREATE TABLE %1 (\"DateTime\" TEXT, \"Seconds\" INTEGER, \"Vgas\" REAL, "
                               "\"Vodor\" REAL, \"CRC\" INTEGER, \"CrcOk\" INTEGER NOT NULL DEFAULT 1)")
                           .arg(QuoteIdent(table))));
        QVERIFY(q.exec(QString("CREATE INDEX %1 ON %2 (\"DateTime\", \"Seconds\")")
                           .arg(QuoteIdent(table + " by date"), QuoteIdent(table))));
        QVERIFY(q.exec(
            QString("CREATE INDEX %1 ON %2 (\"Seconds\")").arg(QuoteIdent(table + " by seconds"), QuoteIdent(table))));
        QVERIFY(q.prepare(QString("INSERT INTO %1 VALUES (?, ?, ?, 1.0, 0, 1)").arg(QuoteIdent(table))));
        for (int i = 0; i < n; ++i) {
            const uint32_t s = newest - uint32_t(n - 1 - i) * 3600;
            q.addBindValue(ShownTimeText(s));
            q.addBindValue(qlonglong(s));
            q.addBindValue(double(base + float(i)));
            QVERIFY(q.exec());
        }
    }
    QSqlDatabase::removeDatabase("made the old way");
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
        QTest::newRow("hostile") << "../x" << "'; DROP TABLE x;--" << "1" << "..%2Fx ! %27%3B DROP TABLE x%3B--"
                                 << true;
        // Plain texts keep the names their tables always had.
        QTest::newRow("plain underscore") << "12_34" << "A_B" << "5.1" << "12_34 ! A_B" << true;
        QTest::newRow("plain cyrillic") << "Зав 7.1-а" << "ВАХО-К 22" << "5.1" << "Зав 7.1-а ! ВАХО-К 22" << true;
        QTest::newRow("serial quote") << "12\"34" << "VAXO-K22" << "5.1" << "12%2234 ! VAXO-K22" << true;
        QTest::newRow("program slash") << "10457" << "A/B" << "5.1" << "10457 ! A%2FB" << true;
        QTest::newRow("separator in serial") << "1 ! 2" << "P" << "5.1" << "1 %21 2 ! P" << true;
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
        QVERIFY(utf8Size(t.exportSerial()) <= kNameTextMaxBytes);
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
        vaxtest::ExpectBoxes expected(missingFlagFiles());
        expected.add({"Файл успешно скопирован"});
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
        VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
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
        VAX_WAIT(rig.connectShown == 2 && rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the second start sequence to poll"));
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
        const vaxtest::ExpectBoxes expected {{"Идентификационные данные контроллера"}};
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
        rig.w->archiveCommands()->TopUpHourlyArchive();
        QVERIFY(rig.settled());
        ArchiveDb* db = rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->database();
        QVERIFY(db);
        const QString tableA = ArchiveDb::tableName(ArchHour, "111 ! VAXO-K22");
        QCOMPARE(db->rowCount(tableA), 30);

        // Another controller on the same line, its newest hour older than the
        // first one's.
        rig.sim.setSerial("222");
        rig.sim.configureRing(sim::Archive::Hourly, 10, 9, newestA - 100 * 3600);
        rig.w->menuAction("Nconnect")->trigger();
        VAX_WAIT(rig.connectShown == 2 && rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the second start sequence to poll"));
        QCOMPARE(rig.w->tableSuffix(), QString("222 ! VAXO-K22"));
        rig.w->archiveCommands()->TopUpHourlyArchive();
        QVERIFY(rig.settled());
        const QString tableB = ArchiveDb::tableName(ArchHour, "222 ! VAXO-K22");
        QCOMPARE(db->rowCount(tableB), 10);
        QCOMPARE(db->lastSeconds(tableB), std::optional<uint32_t>(newestA - 100 * 3600));
        QCOMPARE(db->rowCount(tableA), 30);
        QCOMPARE(db->lastSeconds(tableA), std::optional<uint32_t>(newestA));
        QVERIFY(!db->tableExists(ArchiveDb::tableName(ArchHour, QString())));
        QCOMPARE(shown("Архивы контроллера не сохраняются:"), 0);
    }

    // Pairs of identification texts that the plain mapping (every other
    // character "_") gave one set of tables: each controller keeps its own
    // rows. The first controller holds 30 hours; the second 50 hours whose
    // newest is a day later, with values of its own. In shared tables the
    // second top-up took the first one's newest row for its own, read 24 of
    // its 50 records and left the first one's values at 26 of its hours.
    // Program names that end as the names of another table's indexes once
    // did: the later controller's table could not be made (or its indexes),
    // and every download of it failed. With `oldDb` the first controller's
    // table was made by an earlier version and holds its 20 older hours.
    void identificationPairsKeepTheirRowsApart_data()
    {
        QTest::addColumn<QString>("serialA");
        QTest::addColumn<QString>("programA");
        QTest::addColumn<QString>("serialB");
        QTest::addColumn<QString>("programB");
        QTest::addColumn<bool>("oldDb");
        QTest::newRow("quote, slash") << "12\"34" << "VAXO-K22" << "12/34" << "VAXO-K22" << false;
        QTest::newRow("slash, colon") << "12/34" << "VAXO-K22" << "12:34" << "VAXO-K22" << false;
        QTest::newRow("colon, apostrophe") << "12:34" << "VAXO-K22" << "12'34" << "VAXO-K22" << false;
        QTest::newRow("apostrophe, underscore") << "12'34" << "VAXO-K22" << "12_34" << "VAXO-K22" << false;
        QTest::newRow("underscore, quote") << "12_34" << "VAXO-K22" << "12\"34" << "VAXO-K22" << false;
        QTest::newRow("program A/B, A_B") << "10457" << "A/B" << "10457" << "A_B" << false;
        const QString k = "KOMPLEKS-OD";
        QTest::newRow("program X, X by date") << "0417" << k << "0417" << k + " by date" << false;
        QTest::newRow("program X by date, X") << "0417" << k + " by date" << "0417" << k << false;
        QTest::newRow("program X, X by seconds") << "0417" << k << "0417" << k + " by seconds" << false;
        QTest::newRow("program X, X#date") << "0417" << k << "0417" << k + "#date" << false;
        QTest::newRow("old database: X, X by date") << "0417" << k << "0417" << k + " by date" << true;
        QTest::newRow("old database: X by date, X") << "0417" << k + " by date" << "0417" << k << true;
    }
    void identificationPairsKeepTheirRowsApart()
    {
        QFETCH(QString, serialA);
        QFETCH(QString, programA);
        QFETCH(QString, serialB);
        QFETCH(QString, programB);
        QFETCH(bool, oldDb);
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected(missingFlagFiles());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        const uint32_t newestA = 1704067200u;   // 01.01.2024 00:00
        auto fill = [&rig](int n, uint32_t newest, float base) {
            rig.sim.configureRing(sim::Archive::Hourly, 0, 0, 0, n + 10);
            for (int i = 0; i < n; ++i)
                rig.sim.appendRecord(sim::Archive::Hourly,
                                     sim::makeHourRecord(newest - uint32_t(n - 1 - i) * 3600, base + float(i), 1.0f));
        };
        rig.sim.setSerial(toCp1251(serialA));
        rig.sim.setProgramName(toCp1251(programA));
        fill(30, newestA, 100.0f);
        if (oldDb)
            makeOldHourTable(rig.programDir() + "DB", serialA, programA, newestA - 10 * 3600, 20, 100.0f);
        rig.installDriver();
        QVERIFY(rig.startConnected());
        const QString suffixA = rig.w->tableSuffix();
        QVERIFY(!suffixA.isEmpty());
        rig.w->archiveCommands()->TopUpHourlyArchive();
        QVERIFY(rig.settled());
        ArchiveDb* db = rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->database();
        QVERIFY(db);
        const QString tableA = ArchiveDb::tableName(ArchHour, suffixA);
        QCOMPARE(db->rowCount(tableA), 30);
        QCOMPARE(rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->lastDownload().appended, oldDb ? 10 : 30);

        // The other controller on the same line.
        rig.sim.setSerial(toCp1251(serialB));
        rig.sim.setProgramName(toCp1251(programB));
        fill(50, newestA + 24 * 3600, 5000.0f);
        rig.w->menuAction("Nconnect")->trigger();
        VAX_WAIT(rig.connectShown == 2 && rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the second start sequence to poll"));
        const QString suffixB = rig.w->tableSuffix();
        QVERIFY(!suffixB.isEmpty());
        QVERIFY2(suffixA != suffixB, qPrintable(suffixA));
        rig.w->archiveCommands()->TopUpHourlyArchive();
        QVERIFY(rig.settled());
        const QString tableB = ArchiveDb::tableName(ArchHour, suffixB);
        QCOMPARE(rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->lastDownload().read, 50);
        QCOMPARE(db->rowCount(tableB), 50);
        QCOMPARE(db->rowCount(tableA), 30);
        // Every row holds its own controller's values.
        auto values = [db](const QString& table, float from, float to) {
            QByteArray recs;
            if (!db->selectPeriod(ArchHour, table, "2000-01-01 00:00:00", "2099-01-01 00:00:00", recs))
                return false;
            for (qsizetype i = 0; i < recs.size(); i += 14) {
                const float v = HourRecord::fromBytes(reinterpret_cast<const uint8_t*>(recs.constData()) + i).Vgas;
                if (v < from || v >= to)
                    return false;
            }
            return true;
        };
        QVERIFY(values(tableA, 100, 130));
        QVERIFY(values(tableB, 5000, 5050));
        QCOMPARE(db->lastSeconds(tableA), std::optional<uint32_t>(newestA));
        QCOMPARE(db->lastSeconds(tableB), std::optional<uint32_t>(newestA + 24 * 3600));
        QCOMPARE(shown("Не удалось"), 0);
    }

    // A serial text that cannot name a table: the download is refused with a
    // clear message before any record is read, and no table is made.
    void noSuffixNoArchive()
    {
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {
            {"Идентификационные данные контроллера"},
            {"Архивы контроллера не сохраняются:"},
        };
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setSerial("..");
        rig.sim.configureRing(sim::Archive::Hourly, 30, 29);
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QVERIFY(rig.w->tableSuffix().isEmpty());
        const int reads = recordReads(rig.sim);
        rig.w->archiveCommands()->TopUpHourlyArchive();                     // the momentary-data top-up
        QVERIFY(rig.settled());
        rig.w->menuAction("N12")->trigger();            // "Часовой архив" / "Из контроллера"
        QVERIFY(rig.settled());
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
