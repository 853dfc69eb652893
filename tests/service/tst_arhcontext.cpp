// The archive and report commands on their context alone, without a main
// window: a console on the simulated controller, a plain window for their
// dialogs, a status bar of strings. A course that has shown a dialog goes on
// only while the console is open: the console closed while the dialog is
// open, the dialog answered after, nothing more runs (no exchange, no
// window, no table), and nothing breaks.
#include "arhcommands.h"
#include "arhtables.h"
#include "arhviews.h"
#include "cmdcontext.h"
#include "comport.h"
#include "console.h"
#include "nullui.h"
#include "repcommands.h"
#include "repdt.h"
#include "reportpreview.h"
#include "shortdt.h"
#include "testwait.h"
#include "utctime.h"
#include "vaxsim.h"
#include "wait.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace svc;

namespace {

// What the console shows goes nowhere; its questions get their answers at
// once: connected on the simulator's port, no clock correction, no file
// imported, "Нет" to every message.
struct QuietUi : NullUi {
    void attach(ConsoleController& c)
    {
        QObject::connect(&c, &ConsoleController::connectionAsked, &c, [&c](quint64 id) {
            ConsoleController::ConnectionTargets t = c.connectionTargets();
            t.settings.setSlaveAddress(1);
            c.answerConnection(id, OpenLinkPort(t.settings, t.link, t.port));
        });
        QObject::connect(&c, &ConsoleController::clockCorrectionAsked, &c,
                         [&c](quint64 id, const QString&, const QString&) { c.answerClockCorrection(id, false); });
        QObject::connect(&c, &ConsoleController::importAsked, &c,
                         [&c](quint64 id, int, const QString&) { c.answerImport(id, QString()); });
        QObject::connect(&c, &ConsoleController::questionAsked, &c,
                         [&c](quint64 id, int, const QString&, const QString&) { c.answerQuestion(id, false); });
    }
};

// The commands on their context: the console, a window, a status bar.
struct Rig : QObject {
    QTemporaryDir dir;
    sim::ComplexSim sim;
    QuietUi ui;
    std::unique_ptr<ConsoleController> console;
    QWidget window;
    QString panels[4];
    int messagesCleared = 0;
    std::unique_ptr<ArchiveCommands> archives;
    std::unique_ptr<ReportCommands> reports;
    // The windows that showed, by class, in order.
    QStringList shown;
    // Answers the modal window on top, every 10 ms.
    std::function<void(QWidget*)> answer;
    QTimer driver;

    bool up()
    {
        if (!dir.isValid() || !sim.start())
            return false;
        qputenv("COM1", sim.devicePath().toLocal8Bit());
        sim.configureRing(sim::Archive::Hourly, 40, 6, utc(2024, 7, 3, 9));
        sim.configureRing(sim::Archive::Diagnostics, 0, 0, 0, 100);
        sim.configureRing(sim::Archive::Interventions, 0, 0, 0, 100);
        console = std::make_unique<ConsoleController>(dir.path() + "/", ui);
        ui.attach(*console);
        console->setSettlePause(0);
        const CommandContext context{*console, &window,
                                     [this](int panel, const QString& text) { panels[panel & 3] = text; },
                                     [this] { ++messagesCleared; }};
        archives = std::make_unique<ArchiveCommands>(context);
        reports = std::make_unique<ReportCommands>(context, *archives);
        archives->setOpenChooser([](const QString&, const QString&, const QString&) { return QString(); });
        qApp->installEventFilter(this);
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && answer && !m->property("answered").toBool()) {
                m->setProperty("answered", true);
                answer(m);
            }
        });
        driver.start();
        window.show();
        console->startSequence();
        return vaxtest::waitFor([this] { return console->polling() && !console->busy(); },
                                QStringLiteral("the console to connect and poll"));
    }
    ~Rig() override
    {
        qApp->removeEventFilter(this);
        driver.stop();
        reports.reset();
        archives.reset();
        console.reset();
        sim.stop();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            shown << QString::fromLatin1(o->metaObject()->className());
        return false;
    }
    bool tableExists(int archive)
    {
        ArchiveDb db(dir.path() + "/DB");
        return db.open() && db.tableExists(ArchiveDb::tableName(archive, QStringLiteral("10457 ! VAXO-K22")));
    }
};

enum class Dialog { ArchivePeriod, ArchiveView, ReportPeriod };

} // namespace

class TstArhContext : public QObject {
    Q_OBJECT
private slots:
    // The command's dialog is answered with the console open (the command
    // goes on: its download, its view or its report) or after the console
    // has closed (it ends there).
    void dialogAnsweredAfterTheConsoleClosed_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("closeConsole");
        QTest::newRow("period window, console open") << int(Dialog::ArchivePeriod) << false;
        QTest::newRow("period window, console closed") << int(Dialog::ArchivePeriod) << true;
        QTest::newRow("archive view, console closed") << int(Dialog::ArchiveView) << true;
        QTest::newRow("report's period window, console open") << int(Dialog::ReportPeriod) << false;
        QTest::newRow("report's period window, console closed") << int(Dialog::ReportPeriod) << true;
    }
    void dialogAnsweredAfterTheConsoleClosed()
    {
        QFETCH(int, dialog);
        QFETCH(bool, closeConsole);
        const auto d = Dialog(dialog);
        Rig rig;
        QVERIFY(rig.up());
        QVERIFY(!rig.tableExists(ArchHour));
        rig.shown.clear();
        int requestsAtClose = -1;
        bool closedInDialog = false;
        auto closeHere = [&] {
            if (!closeConsole)
                return;
            rig.console->close();
            requestsAtClose = rig.sim.slave().requestCount();
            closedInDialog = true;
        };
        rig.answer = [&](QWidget* m) {
            if (auto* p = qobject_cast<TFormShortDate*>(m)) {
                if (d == Dialog::ArchivePeriod)
                    closeHere();
                p->RadioGroup4->setItemIndex(0);   // the newest records
                p->nZapH->setText("10");
                QMetaObject::invokeMethod(p, [p] { p->BitBtn3Click(); }, Qt::QueuedConnection);
            } else if (auto* v = qobject_cast<TArchiveView*>(m)) {
                if (d == Dialog::ArchiveView)
                    closeHere();
                QMetaObject::invokeMethod(v, [v] { v->BitBtn1Click(); }, Qt::QueuedConnection);
            } else if (auto* r = qobject_cast<TFormRepDt*>(m)) {
                if (d == Dialog::ReportPeriod)
                    closeHere();
                r->UpDown1->setValue(2024);
                r->ComboBox1->setCurrentIndex(6);
                r->ComboBox2->setCurrentIndex(1);
                QMetaObject::invokeMethod(r, [r] { r->BitBtn1Click(); }, Qt::QueuedConnection);
            } else if (dynamic_cast<ReportPreview*>(m)) {
                QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection);
            } else {
                QFAIL(qPrintable(QStringLiteral("unexpected window %1").arg(m->metaObject()->className())));
            }
        };
        if (d == Dialog::ReportPeriod)
            rig.reports->NRep_Cr(DailyReport);
        else
            rig.archives->NhdmReadClick(ArchHour);
        VAX_WAIT(!rig.console->busy() && !QApplication::activeModalWidget(),
                 QStringLiteral("the command to end"));
        QVERIFY(rig.window.isEnabled());

        const QString period = d == Dialog::ReportPeriod ? "svc::TFormRepDt" : "svc::TFormShortDate";
        QCOMPARE(rig.shown.value(0), period);
        if (!closeConsole) {
            // The command went on: the download (or the report's parts)
            // into the table, and its view or its preview.
            QVERIFY(rig.tableExists(ArchHour));
            QVERIFY(rig.shown.contains("svc::TFormWait"));
            QCOMPARE(rig.shown.last(), QString(d == Dialog::ReportPeriod ? "QPrintPreviewDialog" : "svc::TFormArhivHDM"));
            return;
        }
        QVERIFY(closedInDialog);
        QVERIFY(rig.console->closed());
        // Nothing ran after the dialog: no exchange, no other window, and (the
        // period windows) no table made.
        QCOMPARE(rig.sim.slave().requestCount(), requestsAtClose);
        if (d == Dialog::ArchiveView) {
            QVERIFY(rig.tableExists(ArchHour));   // the download came before the view
            QCOMPARE(rig.shown, QStringList({period, "svc::TFormWait", "svc::TFormArhivHDM"}));
        } else {
            QCOMPARE(rig.shown, QStringList{period});
            QVERIFY(!rig.tableExists(ArchHour));
        }
    }
};

QTEST_MAIN(TstArhContext)
#include "tst_arhcontext.moc"
