// File names a post makes from its controller's identification texts: long
// Cyrillic texts name imported flag files that fit the file system, the copy
// succeeds, and a restart finds the files without asking.
#include "cp1251.h"
#include "ldtables.h"
#include "nametext.h"
#include "postcontroller.h"
#include "postsim.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// 64 Cyrillic letters: 128 bytes in UTF-8.
const QString kCyr64 = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
const QString kCyr64b = QStringLiteral("яюэьыъщшчцхфутсрпонмлкйизжёедгвбаЯЮЭЬЫЪЩШЧЦХФУТСРПОНМЛКЙИЗЖЕДГВБ");

// One post controller, without a window, on a simulated controller.
struct Post {
    sim::PostSim& sim;
    std::unique_ptr<ld::PostController> ctl = std::make_unique<ld::PostController>(1);
    QStringList log;
    QList<ld::ImportKind> questions;

    Post(sim::PostSim& s, int port, const QString& dir) : sim(s)
    {
        ld::PostSettings link = ctl->settings();
        link.port = uint32_t(port);
        link.retries = 1;
        link.pause = 10;                       // the shortest link values a post connects on
        link.byteTimeout = 55;
        ctl->setSettings(link);
        QObject::connect(ctl.get(), &ld::PostController::logged, [this](const QString& t) { log << t; });
        QObject::connect(ctl.get(), &ld::PostController::importAsked,
                         [this](ld::ImportKind k, const QString&) { questions << k; });
        ld::PostController::Environment env;
        env.dbFile = ld::databaseFile(dir);
        env.iniDir = QDir(dir).filePath(QStringLiteral("INI"));
        env.replyTimeoutMs = 2000;   // the simulator answers well within it on a loaded machine
        ctl->start(env);
    }
    ~Post() { ctl->shutdown(); }
};

} // namespace

class TstLdNames : public QObject {
    Q_OBJECT
private slots:
    void longCyrillicTextsNameFilesThatFit_data()
    {
        QTest::addColumn<QString>("build");
        QTest::newRow("serial and program") << "3.1.7";
        QTest::newRow("serial, program and build") << kCyr64b;
    }
    void longCyrillicTextsNameFilesThatFit()
    {
        QFETCH(QString, build);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
        const QString ini = dir.filePath(QStringLiteral("INI"));
        const QString loc = dir.filePath(QStringLiteral("loc.ini"));
        const QString dist = dir.filePath(QStringLiteral("dist.ini"));
        for (const auto& [path, text] : {std::pair{loc, QStringLiteral("[Локаторы признаков]\r\nAA = Авария\r\n")},
                                         std::pair{dist, QStringLiteral("[Button1]\r\nAA = 3\r\n")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(toCp1251(text));
        }
        sim::PostSim::Config c;
        c.serial = toCp1251(kCyr64);
        c.program = toCp1251(kCyr64b);
        c.build = toCp1251(build);
        sim::PostSim s(c);
        QVERIFY(s.start());
        static int port = 240;
        ++port;
        qputenv(QByteArray("COM") + QByteArray::number(port), s.devicePath().toLocal8Bit());
        {
            Post post(s, port, dir.path());
            QTRY_COMPARE_WITH_TIMEOUT(post.questions.size(), 1, 15000);
            post.ctl->answerImport(ld::ImportKind::Locators, true, loc);
            QCOMPARE(post.questions.size(), 2);
            post.ctl->answerImport(ld::ImportKind::Distribution, true, dist);
            QCOMPARE(post.log.count(QStringLiteral("Файл успешно скопирован")), 2);
            QCOMPARE(post.log.count(QStringLiteral("Не удалось скопировать Файл")), 0);
            QVERIFY(post.log.contains(QStringLiteral("Зав.№:   ") + kCyr64));   // the log keeps the whole text
        }
        const QString head = " ! " + kCyr64.left(28) + " ! " + kCyr64b.left(28) + " ! " + fileNameText(build) + " ! [";
        const QStringList files = QDir(ini).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        for (const QString& f : files) {
            QVERIFY2(f.contains(head) && f.endsWith(QStringLiteral("].ini")), qPrintable(f));
            QVERIFY2(utf8Size(f) <= kFileNameMaxBytes, qPrintable(QString::number(utf8Size(f))));
        }

        // A restart finds both files by the same cut texts, without asking.
        Post again(s, port, dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(again.log.contains(QStringLiteral("Степень одоризации прочитана")), 15000);
        QVERIFY(again.questions.isEmpty());
        QVERIFY(again.ctl->state().locatorFile.startsWith(ini));
        QVERIFY(again.ctl->state().distributionFile.startsWith(ini));
        QVERIFY(QFileInfo::exists(again.ctl->state().locatorFile));
        s.setStatusWord(3, 1);   // AA: the imported distribution file gives class 3
        QTRY_COMPARE_WITH_TIMEOUT(again.ctl->severity(), 3, 5000);
        ld::closeThreadDb(ld::databaseFile(dir.path()));
        s.stop();
    }
};

QTEST_MAIN(TstLdNames)
#include "tst_ldnames.moc"
