// The flag-description files the simulated controllers write: named and
// encoded as the programs expect, written only when the folder has none of
// the controller yet, describing every flag and parameter the simulators
// report; and both programs, started on simulators whose files are in place,
// reach their polling without asking for a file.
#include "../loaddesk/ldrig.h"
#include "../service/consolefixture.h"

#include "flagfiles.h"
#include "ident.h"
#include "inifile.h"
#include "nametext.h"
#include "postsim.h"
#include "sitprz.h"
#include "vaxsim.h"

#include <QProcess>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime kWhen(QDate(2025, 3, 7), QTime(8, 5, 9));

// 64 Cyrillic letters: 128 bytes in UTF-8.
const QString kCyr64 = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");

QStringList iniNames(const QString& dir)
{
    return QDir(dir).entryList({"*.ini"}, QDir::Files, QDir::Name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[x]\r\n");
}

// Key of a flag or parameter field of an archive record: its bytes up to the
// first zero, at most `n`.
QString keyOf(const QByteArray& rec, int at, int n)
{
    QString k;
    for (int i = 0; i < n && rec.at(at + i) != 0; ++i)
        k += QChar(rec.at(at + i));
    return k;
}

} // namespace

class TstSimFlagFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }

    // Names as each program names an imported file; Windows-1251 contents.
    void namesAndEncoding()
    {
        QTemporaryDir d;
        sim::ComplexSim vax;
        sim::PostSim post;
        const sim::FlagFileResult a = sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen));
        const sim::FlagFileResult b = sim::writeMissingFlagFiles(d.path(), post.flagFiles(kWhen));
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        QCOMPARE(a.written.size(), 3);
        QCOMPARE(b.written.size(), 2);
        QCOMPARE(iniNames(d.path()),
                 QStringList({"Локаторы параметров ! 10457 ! VAXO-K22 ! 5.1 ! [2025_03_07_08_05_09].ini",
                              "Локаторы признаков ! 10457 ! VAXO-K22 ! 5.1 ! [2025_03_07_08_05_09].ini",
                              "Локаторы признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [07_03_2025_08_05_09].ini",
                              "Распределение признаков ! 10457 ! VAXO-K22 ! 5.1 ! [2025_03_07_08_05_09].ini",
                              "Распределение признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [07_03_2025_08_05_09].ini"}));
        for (const QString& path : a.written + b.written) {
            const QByteArray bytes = readAll(path);
            QVERIFY(bytes.endsWith("\r\n"));
            // Windows-1251 through and through: the header in single bytes,
            // no UTF-8 sequence anywhere.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString asUtf8 = utf8(bytes);
            QVERIFY(utf8.hasError());
            QVERIFY(!asUtf8.contains(QStringLiteral("Локаторы")));
            QCOMPARE(::fromCp1251(bytes), sim::fromCp1251(bytes));
        }
        QVERIFY(readAll(a.written[0]).startsWith(::toCp1251(QStringLiteral("[Локаторы признаков]\r\n"))));
        // A serial ending in CR names the files with the text before it; the
        // service program also keeps at most 15 characters.
        QTemporaryDir d2;
        vax.setSerial("1234567890ABCDEFGH\rX");
        sim::PostSim::Config c;
        c.serial = "PS-9\rREV";
        sim::PostSim post2(c);
        QVERIFY(sim::writeMissingFlagFiles(d2.path(), vax.flagFiles(kWhen)).ok);
        QVERIFY(sim::writeMissingFlagFiles(d2.path(), post2.flagFiles(kWhen)).ok);
        const QStringList names = iniNames(d2.path());
        QCOMPARE(names.filter(" ! 1234567890ABCDE ! VAXO-K22 ! ").size(), 3);
        QCOMPARE(names.filter(" ! PS-9 ! PostOdor ! ").size(), 2);
    }

    // A kind counts as there when a file's name holds the kind, the serial
    // and the build as whole words outside the brackets; only the missing
    // kinds are written, and a second run writes nothing.
    void writesOnlyWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("written");
        QTest::newRow("empty folder") << QStringList() << 3;
        QTest::newRow("own locators, other form") << QStringList{"локаторы признаков 10457 (5.1).ini"} << 2;
        QTest::newRow("all three")
            << QStringList{"Локаторы признаков-10457-5.1.ini", "Локаторы параметров 10457 5.1 old.ini",
                           "Распределение признаков_10457 5.1.ini"}
            << 0;
        QTest::newRow("serial 104570") << QStringList{"Локаторы признаков ! 104570 ! P ! 5.1 ! [x].ini"} << 3;
        QTest::newRow("build 5.10") << QStringList{"Локаторы признаков ! 10457 ! P ! 5.10 ! [x].ini"} << 3;
        QTest::newRow("texts only in brackets") << QStringList{"Локаторы признаков [10457 5.1].ini"} << 3;
        QTest::newRow("not an ini file") << QStringList{"Локаторы признаков ! 10457 ! 5.1.txt"} << 3;
    }
    void writesOnlyWhatIsMissing()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, written);
        QTemporaryDir d;
        for (const QString& n : existing)
            touch(d.filePath(n));
        sim::ComplexSim vax;
        const sim::FlagFileResult r = sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.written.size(), written);
        for (const QString& n : existing)
            QCOMPARE(readAll(d.filePath(n)), QByteArray("[x]\r\n"));   // left as it was
        const sim::FlagFileResult again = sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen.addSecs(60)));
        QVERIFY(again.ok);
        QVERIFY(again.written.isEmpty());
        QCOMPARE(again.present.size(), 3);
    }

    // Texts the programs would change or refuse name no file; nothing is
    // written, and the reason is given.
    void refusesTextsThatCannotNameAFile_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("ok");
        QTest::newRow("climbs out") << QString("../x") << false;
        QTest::newRow("dots") << QString("..") << false;
        QTest::newRow("slash") << QString("a/b") << false;
        QTest::newRow("backslash") << QString("a\\b") << false;
        QTest::newRow("quote") << QString("a\"b") << false;
        QTest::newRow("control") << QString("a\x01" "b") << false;
        QTest::newRow("blank") << QString(" ") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("cyrillic") << QString("Зав-7 Б.1_x") << true;
    }
    void refusesTextsThatCannotNameAFile()
    {
        QFETCH(QString, serial);
        QFETCH(bool, ok);
        QTemporaryDir d;
        sim::PostSim::Config c;
        c.serial = sim::toCp1251(serial);
        sim::PostSim post(c);
        const sim::FlagFileResult r = sim::writeMissingFlagFiles(d.filePath("INI"), post.flagFiles(kWhen));
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.error.isEmpty(), ok);
        QCOMPARE(iniNames(d.filePath("INI")).size(), ok ? 2 : 0);
        if (ok)
            QVERIFY(iniNames(d.filePath("INI")).first().contains(" ! " + serial + " ! "));
    }

    // Identification texts of 64 Cyrillic characters: the files are named
    // within 255 bytes, with the texts cut as the programs cut them, and the
    // service program's search finds them.
    void longCyrillicTextsNameFilesThatFit()
    {
        QTemporaryDir d;
        sim::ComplexSim vax;
        vax.setSerial(toCp1251(kCyr64));
        vax.setProgramName(toCp1251(kCyr64));
        vax.setBuild(toCp1251(kCyr64));
        // The post's texts: the same letters backwards.
        QString back = kCyr64;
        std::reverse(back.begin(), back.end());
        sim::PostSim::Config c;
        c.serial = c.program = c.build = toCp1251(back);
        sim::PostSim post(c);
        const sim::FlagFileResult a = sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen));
        const sim::FlagFileResult b = sim::writeMissingFlagFiles(d.path(), post.flagFiles(kWhen));
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        QCOMPARE(a.written.size() + b.written.size(), 5);
        for (const QString& n : iniNames(d.path()))
            QVERIFY2(utf8Size(n) <= kFileNameMaxBytes, qPrintable(n));
        QCOMPARE(iniNames(d.path()).filter(" ! " + kCyr64.left(15) + " ! " + kCyr64.left(28) + " ! ").size(), 3);
        QCOMPARE(iniNames(d.path()).filter(" ! " + back.left(28) + " ! " + back.left(28) + " ! ").size(), 2);
        svc::IdentTexts t;
        t.serial = t.programName = t.build = kCyr64;
        t.serialText = svc::cutSerialText(kCyr64);
        const FlagFileSearch found = findFlagFiles(d.path(), t.fileSerial(), t.fileBuild());
        for (int k = 0; k < 3; ++k)
            QVERIFY(found.found(FlagFileKind(k)));
        // Written once: found again by the simulators' own look-up.
        QVERIFY(sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen)).written.isEmpty());
        QVERIFY(sim::writeMissingFlagFiles(d.path(), post.flagFiles(kWhen)).written.isEmpty());
    }

    // The service program's files: found by its search, every flag of the
    // diagnostics archive and every parameter of the intervention archive
    // has its text, and each flag has a class on one of five buttons.
    void vaxsimFilesDescribeItsFlags()
    {
        QTemporaryDir d;
        sim::ComplexSim vax;
        QVERIFY(sim::writeMissingFlagFiles(d.path(), vax.flagFiles(kWhen)).ok);
        const FlagFileSearch found = findFlagFiles(d.path(), "10457", "5.1");
        for (int k = 0; k < 3; ++k)
            QVERIFY(found.found(FlagFileKind(k)));
        const FlagDistribution dist = readFlagDistribution(found.path[2]);
        QCOMPARE(dist.buttonNames, QStringList({"Одоризация", "Расход газа", "Режим", "Датчики", "Шкаф"}));
        QVERIFY(dist.workLevelShown && dist.storageLevelShown && dist.storagePressureShown);
        QCOMPARE(dist.normUnitText, QString("мг/м3"));

        const IniFile loc(found.path[0]), par(found.path[1]), cls(found.path[2]);
        const QString locSection = QStringLiteral("Локаторы признаков");
        QSet<QString> flags, params;
        using A = sim::Archive;
        for (int i = 0; i < vax.ringState(A::Diagnostics).number; ++i)
            if (const QString k = keyOf(vax.record(A::Diagnostics, i), 4, 2); !k.isEmpty())
                flags << k;
        for (int i = 0; i < vax.ringState(A::Interventions).number; ++i)
            if (const QString k = keyOf(vax.record(A::Interventions, i), 4, 4); !k.isEmpty())
                params << k;
        flags << "CE" << "CF" << "CG";   // the operating-mode bits
        QVERIFY(flags.size() >= 8);
        QVERIFY(params.size() >= 5);
        for (const QString& k : flags) {
            QVERIFY2(!loc.readString(locSection, k).isEmpty(), qPrintable(k));
            // Its class lies on its group's button (A 1, B 2, C 3, X 4, Z 5).
            const int button = QStringLiteral("ABCXZ").indexOf(k.at(0)) + 1;
            const int c = cls.readInteger(QString("Button%1").arg(button), k, 0);
            QVERIFY2(c >= 1 && c <= 3, qPrintable(k));
        }
        for (const QString& k : params)
            QVERIFY2(!par.readString("Локаторы параметров", k).isEmpty(), qPrintable(k));
        // An alarm flag set: its button turns to class 3, the others stay 0.
        std::array<uint32_t, 9> status{};
        status[3] = 1u << 0;   // AA
        QCOMPARE(buttonClass(cls, 1, status), 3);
        for (int b = 2; b <= 5; ++b)
            QCOMPARE(buttonClass(cls, b, status), 0);
    }

    // The loading post's files: the flags it reports (idle, semi-automatic,
    // external readiness) are information only, so a post that is simply
    // waiting shows "Норма"; its fault flags give a warning or an alarm on
    // the three buttons LoadDesk reads.
    void postsimFilesDescribeItsFlags()
    {
        QTemporaryDir d;
        sim::PostSim post;
        QVERIFY(sim::writeMissingFlagFiles(d.path(), post.flagFiles(kWhen)).ok);
        const QStringList names = iniNames(d.path());
        const IniFile loc(d.filePath(names.filter("Локаторы признаков").value(0)));
        const IniFile dist(d.filePath(names.filter("Распределение признаков").value(0)));
        auto worst = [&](const std::array<uint32_t, 9>& s) {
            int c = 0;
            for (int b = 1; b <= 3; ++b)
                c = std::max(c, buttonClass(dist, b, s));
            return c;
        };
        std::array<uint32_t, 9> status{};
        status[8] = (1u << 4) | (1u << 5) | (1u << 22);
        QCOMPARE(worst(status), 1);
        for (const char* k : {"CE", "CF", "CW", "AA", "AB", "AC", "BA", "BB"})
            QVERIFY2(!loc.readString("Локаторы признаков", k).isEmpty(), k);
        status[3] = 1u << 2;   // AC
        QCOMPARE(worst(status), 2);
        status[3] |= 1u << 0;  // AA
        QCOMPARE(worst(status), 3);
    }

    // The command-line programs: --write-flag-files writes and exits; a
    // second call writes nothing; texts that cannot name a file fail.
    void commandLine_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<int>("files");
        QTest::newRow("vaxsim") << QString(VAXSIM_BIN) << 3;
        QTest::newRow("postsim") << QString(POSTSIM_EXE) << 2;
    }
    void commandLine()
    {
        QFETCH(QString, exe);
        QFETCH(int, files);
        QTemporaryDir d;
        const QString ini = d.filePath("INI");
        auto run = [&](const QStringList& args) {
            QProcess p;
            p.start(exe, args);
            if (!p.waitForFinished(30000))
                return -1;
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QCOMPARE(run({"--serial", "Ю-5", "--build", "2.0", "--write-flag-files", ini}), 0);
        const QStringList names = iniNames(ini);
        QCOMPARE(names.size(), files);
        QCOMPARE(names.filter(" ! Ю-5 ! ").size(), files);
        QCOMPARE(run({"--serial", "Ю-5", "--build", "2.0", "--write-flag-files", ini}), 0);
        QCOMPARE(iniNames(ini), names);
        QCOMPARE(run({"--serial", "../x", "--write-flag-files", ini}), 1);
        QCOMPARE(iniNames(ini), names);
    }

    // VAXOL22 on a simulator whose files are in place: nothing is asked, the
    // five state buttons come up, and a flag raised on the controller shows
    // with its class and its text.
    void vaxol22StartsWithoutAsking_data()
    {
        QTest::addColumn<QString>("text");   // serial, program name and build; empty: the defaults
        QTest::newRow("default texts") << QString();
        QTest::newRow("64 Cyrillic characters") << kCyr64;
    }
    void vaxol22StartsWithoutAsking()
    {
        QFETCH(QString, text);
        QStringList asked;
        ScopedResponder resp([&](const MsgRequest& r) {
            asked << r.text;
            return int(r.buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
        });
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        if (!text.isEmpty()) {
            rig.sim.setSerial(toCp1251(text));
            rig.sim.setProgramName(toCp1251(text));
            rig.sim.setBuild(toCp1251(text));
        }
        QVERIFY(sim::writeMissingFlagFiles(rig.iniDir(), rig.sim.flagFiles(QDateTime::currentDateTime())).ok);
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QVERIFY2(asked.filter("Отсутствует файл").isEmpty(), qPrintable(asked.join('|')));
        TFormMain& w = *rig.w;
        QVERIFY(!w.paramLocatorFile().isEmpty());
        QCOMPARE(w.stateButtonCount(), 5);
        QCOMPARE(w.normUnitText(), QString("мг/м3"));
        for (int b = 1; b <= 5; ++b)
            QCOMPARE(w.stateButton(b)->text(), QString("Норма"));
        rig.sim.setFlag('A', 5, true);   // AF
        QTRY_COMPARE_WITH_TIMEOUT(w.stateButton(1)->text(), QString("Авария"), 10000);
        QString listed;
        rig.driver->setHandler([&](QWidget* m) {
            if (m->objectName() == "FormSitPrz") {
                if (!m->property("seen").toBool()) {
                    m->setProperty("seen", true);
                    listed = m->findChild<QLabel*>("c1")->text();
                    QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection);
                }
            } else {
                rig.handleModal(m);   // the program's other dialogs as before
            }
        });
        QTest::mouseClick(w.stateButton(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(listed, QString("Нет подачи одоранта"), 5000);
        QCOMPARE(iniNames(rig.iniDir()).size(), 3);   // nothing imported
    }

    // LoadDesk on two simulated posts whose files are in place: no post asks
    // for a file, both poll, and an alarm flag of post 1 shows on post 1 only.
    void loadDeskStartsWithoutAsking_data()
    {
        QTest::addColumn<QString>("text");   // post 1's serial, program and build; empty: the defaults
        QTest::newRow("default texts") << QString();
        QTest::newRow("64 Cyrillic characters") << kCyr64;
    }
    void loadDeskStartsWithoutAsking()
    {
        QFETCH(QString, text);
        sim::PostSim::Config c1;
        if (!text.isEmpty())
            c1.serial = c1.program = c1.build = toCp1251(text);
        ldtest::DeskRig rig(c1);
        const QString ini = rig.dir.filePath("INI");
        for (int p = 1; p <= 2; ++p)
            QVERIFY(sim::writeMissingFlagFiles(ini, rig.sim(p).flagFiles(QDateTime::currentDateTime())).ok);
        QCOMPARE(iniNames(ini).size(), 5);   // two per post and the settings file
        rig.start();
        VAX_WAIT(rig.logHas(1, "Степень одоризации прочитана") && rig.logHas(2, "Степень одоризации прочитана"),
                 QStringLiteral("both posts to read their rates"));
        for (const MsgRequest& r : rig.asked)
            QVERIFY2(!r.text.startsWith("Отсутствует файл"), qPrintable(r.text));
        for (int p = 1; p <= 2; ++p) {
            QVERIFY(!rig.logHas(p, "Отсутствует файл локаторов признаков"));
            QVERIFY(!rig.logHas(p, "Отсутствует файл распределения признаков"));
        }
        auto state = [&](int p) { return rig.find<QLabel>(QStringLiteral("pSost%1").arg(p))->text(); };
        QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("Норма"), 5000);
        rig.sim(1).setStatusWord(3, 1u << 1);   // AB
        QTRY_COMPARE_WITH_TIMEOUT(state(1), QStringLiteral("Авария"), 10000);
        QCOMPARE(state(2), QStringLiteral("Норма"));
        QCOMPARE(iniNames(ini).size(), 5);
    }
};

QTEST_MAIN(TstSimFlagFiles)
#include "tst_simflagfiles.moc"
