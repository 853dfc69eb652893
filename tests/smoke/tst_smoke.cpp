// Every program library linked into one binary. Each program's main window is
// built and shown (offscreen, in a folder of its own, no controller attached),
// the message service answers for a person, and each program passes the
// shared link and boxes its own options.
#include "boxcheck.h"
#include "about.h"
#include "firm.h"
#include "ldoptions.h"
#include "msgservice.h"
#include "progparams.h"
#include "smalldialogs.h"
#include "session.h"
#include "sitprz.h"
#include "svclink.h"
#include "svcoptions.h"
#include "tformmain.h"
#include "tformmainld.h"
#include "treadportform.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Registering both option structs as metatypes lets them serve as QTest::addColumn column types
// and travel through QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(LinkOptions)
Q_DECLARE_METATYPE(AboutOptions)

class TstSmoke : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test function, so each window built below already sees all sixteen
    // variables, COM1 through COM16.
    void initTestCase()
    {
        // No controller: every COM port the programs might open leads nowhere.
        for (int n = 1; n <= 16; ++n)
            qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/smoke-test-port");
    }

    void messageServiceAnswers()
    {
        // The history is emptied first, so the final size check counts just the two questions
        // asked here.
        MessageService::clearHistory();
        // The responder answers No to the text "?" and Yes to anything else. The two questions
        // therefore return false and then true.
        ScopedResponder r([](const MsgRequest& req) {
            return req.text == "?" ? int(QMessageBox::No) : int(QMessageBox::Yes);
        });
        // Without this declaration both questions would fail the test as unexpected boxes. Its
        // destructor at the end of the function also fails the test if either part never showed.
        const vaxtest::ExpectBoxes expected {{"?"}, {"!"}};
        QVERIFY(!MessageService::question(nullptr, "t", "?"));
        QVERIFY(MessageService::question(nullptr, "t", "!"));
        QCOMPARE(MessageService::history().size(), size_t(2));
    }

    void serviceMainWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Any box the window raises is answered No.
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::No); });
        svc::TFormMain w(nullptr, dir.path());
        // The start sequence opens the link dialog: without a controller it stays off.
        auto* start = w.findChild<QTimer*>("TimerStart");
        QVERIFY(start);
        start->stop();
        w.show();
        // Spins the event loop until the offscreen window counts as exposed, and fails on timeout.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Программа обслуживания  комплекса одоризации газа "));
        QVERIFY(w.findChild<QObject*>("ArchiveCommands"));
        QVERIFY(w.link());
        QCOMPARE(w.link()->options().exchangeLog, true);
        // The window creates an INI folder under the base directory it was given, here the
        // temporary one.
        QVERIFY(QDir(dir.filePath("INI")).exists());
        w.close();
        // After close the link is either gone or holds no handle.
        QVERIFY(!w.link() || !w.link()->handle);
    }

    void loadDeskMainWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<MsgRequest> asked;
        // The lambda keeps every request in `asked` by reference. `asked` is declared before the
        // responder, so it outlives it.
        ScopedResponder r([&](const MsgRequest& req) {
            asked << req;
            return int(QMessageBox::No);
        });
        ld::TFormMain::Options o;
        o.baseDir = dir.path();
        o.programName = QStringLiteral("LoadDesk");
        ld::TFormMain w(o);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FormActivate();
        QCOMPARE(w.windowTitle(), QStringLiteral("TANKO (The TAN KOm)"));
        QVERIFY(QDir(dir.filePath("DB")).exists());
        QVERIFY(w.findChild<QStatusBar*>("statBar"));
        w.close();
    }

    void configuratorMainWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScopedResponder r([](const MsgRequest&) { return int(QMessageBox::Ok); });
        conf::Session session;
        // The configurator's ini path points into the temporary directory, so the test's settings
        // stay out of any real program folder.
        session.program.path = dir.filePath(QStringLiteral("mc_odor_cnf.ini"));
        auto w = std::make_unique<conf::TReadPortForm>(session);
        conf::CreateProgramForms(*w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Конфигурирование одоризации")));
        QVERIFY(w->findChild<conf::TFormAbout*>());
        w->close();
    }

    // The link options each program passes.
    void linkOptions_data()
    {
        QTest::addColumn<LinkOptions>("options");
        QTest::addColumn<bool>("writeTimeouts");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<bool>("log");
        // Columns in order: per-attempt write timeouts, strict reply header, pause after attempt,
        // exchange log. The console has timeouts and log on; the loading post has strict header
        // and pause on.
        QTest::newRow("service console") << svc::ConsoleLinkOptions() << true << false << false << true;
        QTest::newRow("loading post") << ld::PostLinkOptions() << false << true << true << false;
    }
    void linkOptions()
    {
        QFETCH(LinkOptions, options);
        QFETCH(bool, writeTimeouts);
        QFETCH(bool, strict);
        QFETCH(bool, pause);
        QFETCH(bool, log);
        QCOMPARE(options.perAttemptWriteTimeouts, writeTimeouts);
        QCOMPARE(options.strictReplyHeader, strict);
        QCOMPARE(options.pauseAfterAttempt, pause);
        QCOMPARE(options.exchangeLog, log);
    }

    // Each program's format of real values.
    void valueFormats_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("workstation");
        // The console format prints "0" for -3.5 and 5e-6. Its decimals drop as the value grows:
        // 0.0005 gives "0.00050", 5 gives "5.000", 500 gives "500.00". The workstation format
        // gives "5.00" and "500.0", and both give "2500.0" for 2500.
        QTest::newRow("-3.5") << -3.5f << "0" << "-3.50";
        QTest::newRow("5e-6") << 5e-6f << "0" << "0.000005";
        QTest::newRow("0.0005") << 0.0005f << "0.00050" << "0.0005";
        QTest::newRow("5") << 5.0f << "5.000" << "5.00";
        QTest::newRow("500") << 500.0f << "500.00" << "500.0";
        QTest::newRow("2500") << 2500.0f << "2500.0" << "2500.0";
    }
    void valueFormats()
    {
        QFETCH(float, value);
        QFETCH(QString, console);
        QFETCH(QString, workstation);
        QCOMPARE(FloatToText(value, svc::ValueFormat()), console);
        QCOMPARE(FloatToText(value, ld::MassFormat()), workstation);
    }

    // Each program's about box, requisites dialog and state-flag window.
    void aboutBoxes_data()
    {
        QTest::addColumn<AboutOptions>("options");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("links");
        QTest::addColumn<QSize>("size");   // empty: the layout's own
        // With year 0 the year label stays empty; the second row passes 2026 and expects that
        // text.
        QTest::newRow("service console") << svc::AboutBoxOptions("2.9.2.1", 0) << "VAXOL22" << "2.9.2.1" << ""
                                         << true << QSize();
        QTest::newRow("service console, year") << svc::AboutBoxOptions("2.9.2.1", 2026) << "VAXOL22" << "2.9.2.1"
                                               << "2026" << true << QSize();
        QTest::newRow("workstation") << ld::AboutBoxOptions() << "TANKO" << "1.0" << "2007" << false
                                     << QSize(530, 528);
    }
    void aboutBoxes()
    {
        QFETCH(AboutOptions, options);
        QFETCH(QString, title);
        QFETCH(QString, version);
        QFETCH(QString, year);
        QFETCH(bool, links);
        QFETCH(QSize, size);
        TFormAbout a(options);
        a.show();
        QCOMPARE(a.findChild<QLabel*>("Label1")->text(), title);
        QCOMPARE(a.findChild<QLabel*>("Lab_Vers")->text(), version);
        QCOMPARE(a.findChild<QLabel*>("Lab_Year")->text(), year);
        QCOMPARE(a.findChild<QLabel*>("Label7") != nullptr, links);
        // QSize() is invalid, so only the workstation row, 530 by 528, checks the geometry.
        if (size.isValid())
            QCOMPARE(a.geometry().size(), size);
    }

    void requisitesAndFlags()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TFormFirm console(svc::RequisitesOptions(dir.path()));
        console.show();
        // The console form keeps its requisites in REPORT/firmdata.ini under the directory it was
        // given.
        QVERIFY(console.keepsFile());
        QCOMPARE(console.size(), QSize(800, 182));
        QCOMPARE(console.filePath(), QDir(dir.path()).filePath("REPORT/firmdata.ini"));
        QCOMPARE(console.findChild<QLabel*>("Label2")->text(), QStringLiteral("Наименование организации"));
        TFormFirm desk(ld::RequisitesOptions());
        // A 60-character object name is set, but objectField returns 49 'a' characters.
        desk.setFields(QString(60, 'a'), QStringLiteral("Организация"));
        desk.show();
        QVERIFY(!desk.keepsFile());
        QCOMPARE(desk.size(), QSize(800, 175));
        QCOMPARE(desk.objectField(), QString(49, 'a'));
        QCOMPARE(desk.findChild<QLabel*>("Label2")->text(), QStringLiteral("Реквизиты организации"));

        // Nine zero words set no flag, so each window lists only the normal-state text. The
        // console window prefixes it with two spaces and uses labels; the post window uses the
        // Memo1 text edit.
        const std::array<uint32_t, 9> none{};
        TFormSitPrz flags(svc::FlagWindowOptions('A'), none, QString(), QString());
        flags.show();
        QCOMPARE(flags.layout(), SitPrzOptions::Layout::Labels);
        QCOMPARE(flags.windowTitle(), QStringLiteral("Признаки состояния контроллера"));
        QCOMPARE(flags.listedTexts(), QStringList({QStringLiteral("  Норма")}));
        // The post window is never shown; its layout and listed texts are checked on the unshown
        // object.
        TFormSitPrz post(ld::FlagWindowOptions(), none, QString(), QString());
        QCOMPARE(post.layout(), SitPrzOptions::Layout::Memo);
        QVERIFY(post.findChild<QPlainTextEdit*>("Memo1"));
        QCOMPARE(post.listedTexts(), QStringList({QStringLiteral("Норма")}));
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
