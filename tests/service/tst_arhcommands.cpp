// Archive commands of the main window against the simulated controller:
// "Из контроллера" -> choice -> progress -> view for every archive, period
// reads that top the table up, Esc, "Из файла", the state window, an empty
// archive and a database that cannot be opened.
#include "arhcommands.h"
#include "arhfiles.h"
#include "arhtables.h"
#include "consolefixture.h"
#include "locthread.h"
#include "readindex.h"
#include "shortdt.h"
#include "utctime.h"
#include "wait.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QMenuBar>
#include <QTableWidget>

using namespace svc;

namespace {

struct ArchRig : ConsoleRig {
    std::function<void(TFormShortDate*)> choose = [](TFormShortDate*) {};
    bool cancelChoice = false;
    int choices = 0;
    int views = 0;
    int rows = -1;
    QString title;
    QStringList firstRow, lastRow;
    QByteArray viewRecords;
    std::function<void(TArchiveView*)> onView;
    TArchiveView::SaveChooser saveChooser;   // the views' save dialog
    QStringList stateTexts;

    void install()
    {
        driver = std::make_unique<ModalDriver>([this](QWidget* m) {
            handleModal(m);
            if (m->property("driverSeen").toBool())
                return;
            if (auto* d = qobject_cast<TFormShortDate*>(m)) {
                m->setProperty("driverSeen", true);
                ++choices;
                if (cancelChoice) {
                    clickChild(d, "BitBtn4");
                    return;
                }
                choose(d);
                QMetaObject::invokeMethod(d, [d] { d->BitBtn3Click(); }, Qt::QueuedConnection);
            } else if (auto* v = qobject_cast<TArchiveView*>(m)) {
                m->setProperty("driverSeen", true);
                ++views;
                rows = v->StringGrid1->rowCount();
                title = v->windowTitle();
                firstRow.clear();
                lastRow.clear();
                for (int c = 0; c < v->StringGrid1->columnCount(); ++c) {
                    firstRow << v->cell(0, c);
                    lastRow << v->cell(rows - 1, c);
                }
                if (saveChooser)
                    v->setSaveChooser(saveChooser);
                if (onView)
                    onView(v);
                QMetaObject::invokeMethod(v, [v] { v->BitBtn1Click(); }, Qt::QueuedConnection);
            } else if (auto* s = qobject_cast<TFormIndex*>(m)) {
                m->setProperty("driverSeen", true);
                stateTexts.clear();
                for (int i = 2; i <= 6; ++i)
                    stateTexts << s->panel(i)->text();
                clickChild(s, "BitBtn1");
            }
        });
    }
    // Simulator, flag files, `rings` (the archives' set-up), the modal
    // driver, then the main window connected and polling.
    bool start(const std::function<void()>& rings)
    {
        if (!startSim())
            return false;
        writeFlagFiles();
        rings();
        install();
        return startConnected();
    }
    ArchiveCommands* commands() { return w->findChild<ArchiveCommands*>("ArchiveCommands"); }

    // Runs `act` once, from the event loop that the download keeps turning,
    // as soon as the progress window shows at least `done` records.
    QTimer progressWatch;
    bool progressHit = false;
    void onProgress(int done, std::function<void(TFormWait*)> act)
    {
        progressHit = false;
        progressWatch.setInterval(5);
        QObject::disconnect(&progressWatch, nullptr, nullptr, nullptr);
        QObject::connect(&progressWatch, &QTimer::timeout, [this, done, act] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* wait = qobject_cast<TFormWait*>(top);
                if (!progressHit && wait && wait->isVisible() && wait->ProgressBar1->value() >= done) {
                    progressHit = true;
                    act(wait);
                }
            }
        });
        progressWatch.start();
    }
    int recordReads()
    {
        int n = 0;
        for (const sim::SlaveRequest& r : sim.slave().requestLog())
            n += r.function == 20;
        return n;
    }
};

const char* const kRead[6] = {"N12", "N14", "N16", "N17", "N32", "N36"};
const char* const kFile[6] = {"N13", "N15", "N18", "N19", "N31", "N35"};

int timeColumn(int archive) { return archive >= ArchSess ? 0 : 1; }

bool shown(const QString& text)
{
    for (const MsgRequest& r : MessageService::history())
        if (r.text == text || r.lines.contains(text))
            return true;
    return false;
}

// The second line of the first box whose first line is `text`; null when
// there is none.
QString secondLineOf(const QString& text)
{
    for (const MsgRequest& r : MessageService::history())
        if (r.text == text)
            return r.lines.value(0, QString(""));
    return QString();
}

// A progress window still up.
bool progressWindowLeft()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<TFormWait*>(top))
            return true;
    return false;
}

// By date, "Заданный период", from the first to the last day given.
void chooseDates(TFormShortDate* d, QDate from, QDate to)
{
    d->RadioGroup1->setItemIndex(0);
    d->RadioGroup3->setItemIndex(1);
    d->tdHb->setDate(from);
    d->ComboBox6->setCurrentIndex(0);
    d->tdHe->setDate(to);
    d->ComboBox7->setCurrentIndex(23);
}

} // namespace

class TstArhCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }
    void newestNForEveryArchive_data();
    void newestNForEveryArchive();
    void periodReadsTopUpWithoutDuplicates();
    void periodReadForEveryArchive_data();
    void periodReadForEveryArchive();
    void periodReadKeepsBadRecord_data();
    void periodReadKeepsBadRecord();
    void laggingStateBlockHidesNothing_data();
    void laggingStateBlockHidesNothing();
    void momentaryDataTopUpAsksNothing();
    void escStopsSlowDownload_data();
    void escStopsSlowDownload();
    void saveThenOpenFromFile();
    void emptyArchiveAndStateWindow();
    void databaseErrorRestoresWindow();
    void appendFailureRollsBack();
    void linkLostMidDownloadKeepsRows();
    void descriptionFilesFollowTheController();
    void fileFromDiskIsNotTheConnectedController();
};

void TstArhCommands::newestNForEveryArchive_data()
{
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("kind");   // 0 newest N, 1 index range
    for (int a = 0; a < 6; ++a) {
        QTest::newRow(qPrintable(QString("archive %1 newest N").arg(a))) << a << 0;
        QTest::newRow(qPrintable(QString("archive %1 range").arg(a))) << a << 1;
    }
}

void TstArhCommands::newestNForEveryArchive()
{
    QFETCH(int, archive);
    QFETCH(int, kind);
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive(archive), 40, 6, utc(2024, 7, 3, 9));
    }));
    rig.choose = [kind, archive](TFormShortDate* d) {
        if (kind == 0) {
            d->RadioGroup4->setItemIndex(0);
            d->nZapH->setText("10");
        } else {
            d->RadioGroup4->setItemIndex(1);
            d->Edit1->setText("30");
            d->Edit2->setText("39");
        }
        vaxtest::savePicture(d->grab(), QString("choice-%1-%2.png").arg(archive).arg(kind));
    };
    // A picture of every view as the operator sees it, in the test's folder.
    // The range read is saved from its view and opened again from the file.
    const QString saved = rig.programDir() + Archives[archive].folder + "/saved.dat";
    if (kind == 0) {
        rig.onView = [archive](TArchiveView* v) { vaxtest::savePicture(v->grab(), QString("view-%1.png").arg(archive)); };
    } else {
        rig.saveChooser = ([saved](auto&&...) { return saved; });
        rig.onView = [](TArchiveView* v) { v->BitBtn2Click(); };
    }
    const vaxtest::ExpectBoxes expected {{kind == 1 ? "Данные сохранены в файле saved.dat." : ""}};
    QAction* a = rig.w->menuAction(kRead[archive]);
    QVERIFY(a->isEnabled());
    a->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 1);
    QCOMPARE(rig.views, 1);
    QCOMPARE(rig.rows, 10);
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());
    // The first row is ring index 37 (newest 10 across the wrap) or 30.
    const int first = kind == 0 ? 37 : 30;
    const QByteArray rec = rig.sim.record(sim::Archive(archive), first);
    QCOMPARE(rig.firstRow[timeColumn(archive)], ViewTimeText(uint32_t(ShownSeconds(sim::recordTime(rec)))));
    for (const QString& c : rig.firstRow + rig.lastRow)
        QVERIFY(!c.contains("КС"));
    // The work file holds the records raw.
    QFile work(rig.commands()->workFile(archive));
    QVERIFY(work.open(QIODevice::ReadOnly));
    QCOMPARE(int(work.size()), 10 * Archives[archive].recordSize);
    if (archive != ArchTag)
        QCOMPARE(work.read(rec.size()), rec);
    if (kind == 1) {
        rig.saveChooser = {};
        QVERIFY(QFile::exists(saved));
        const QStringList first = rig.firstRow, last = rig.lastRow;
        rig.onView = nullptr;
        rig.commands()->setOpenChooser([saved](auto&&...) { return saved; });
        rig.w->menuAction(kFile[archive])->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(rig.views, 2);
        QCOMPARE(rig.rows, 10);
        QCOMPARE(rig.firstRow, first);   // not shifted again, no checksum marks
        QCOMPARE(rig.lastRow, last);
    }
}

void TstArhCommands::periodReadsTopUpWithoutDuplicates()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        // A full ring of 30 hours in summer, wrapped.
        rig.sim.configureRing(sim::Archive::Hourly, 30, 12, utc(2024, 7, 3, 9));
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2024, 6, 1), QDate(2024, 12, 31)); };
    ArchiveCommands* cmd = rig.commands();
    QAction* a = rig.w->menuAction("N12");
    a->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QCOMPARE(cmd->lastDownload().appended, 30);
    QCOMPARE(rig.rows, 30);
    const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
    QCOMPARE(cmd->database()->rowCount(table), 30);
    // Period rows are shown with the summer hour once.
    const QByteArray oldest = rig.sim.record(sim::Archive::Hourly, 13);
    QCOMPARE(rig.firstRow[1], ViewTimeText(sim::recordTime(oldest) + 3600));
    QVERIFY(rig.title.startsWith(" Часовые измерительные данные за период  с  "));

    // Five more hours, one of them missing: the ring wraps over old records.
    const uint32_t newest = rig.sim.ringState(sim::Archive::Hourly).lastTime;
    for (uint32_t h : {1u, 2u, 4u, 5u, 6u})
        rig.sim.appendRecord(sim::Archive::Hourly, sim::makeHourRecord(newest + h * 3600, 7, 0.5f));
    a->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QCOMPARE(cmd->lastDownload().read, 5);
    QCOMPARE(cmd->lastDownload().appended, 5);
    QCOMPARE(cmd->database()->rowCount(table), 35);
    QCOMPARE(rig.lastRow[1], ViewTimeText(newest + 6 * 3600 + 3600));

    // Nothing new: no record requested beyond the newest and the oldest.
    const int before = rig.recordReads();
    a->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 3);
    QCOMPARE(cmd->lastDownload().requests, 0);
    QCOMPARE(rig.recordReads() - before, 2);
    QCOMPARE(cmd->database()->rowCount(table), 35);
    QCOMPARE(rig.rows, 30);   // the period starts at the ring's oldest record
}

void TstArhCommands::periodReadKeepsBadRecord_data()
{
    QTest::addColumn<bool>("yearsAhead");
    QTest::newRow("value damaged") << false;
    QTest::newRow("time years ahead") << true;
}

// A record whose checksum fails, in the middle of the hourly ring: a period
// read stores all 50 records, the view marks the damaged one "Ош. КС" in its
// place (a damaged time years ahead puts it outside the period), and later
// top-ups go on and never store it twice.
void TstArhCommands::periodReadKeepsBadRecord()
{
    QFETCH(bool, yearsAhead);
    ScopedResponder resp(answerNo());
    ArchRig rig;
    const uint32_t newest = utc(2024, 2, 20, 23);
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Hourly, 50, 49, newest, 60);
        if (yearsAhead) {
            QByteArray r = rig.sim.record(sim::Archive::Hourly, 24);
            const uint32_t t = sim::recordTime(r) + 10u * 365 * 86400;
            for (int i = 0; i < 4; ++i)
                r[i] = char(t >> (8 * i));
            rig.sim.setRecord(sim::Archive::Hourly, 24, r);
        } else {
            QCOMPARE(rig.sim.damageRecord(sim::Archive::Hourly, 25), 24);
        }
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2024, 1, 1), QDate(2024, 12, 31)); };
    QVector<bool> marked;
    QStringList before, at, after;
    rig.onView = [&](TArchiveView* v) {
        marked = v->badRows();
        before = at = after = QStringList();
        for (int c = 0; c < v->StringGrid1->columnCount(); ++c) {
            before << v->cell(23, c);
            at << v->cell(24, c);
            after << v->cell(25, c);
        }
        vaxtest::savePicture(v->grab(), "period-view-bad-record.png");
    };
    ArchiveCommands* cmd = rig.commands();
    const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
    rig.w->menuAction("N12")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QCOMPARE(cmd->lastDownload().appended, 50);
    QCOMPARE(cmd->database()->rowCount(table), 50);
    QCOMPARE(cmd->database()->badRowCount(table), 1);
    const uint32_t t23 = newest - 26 * 3600, t25 = newest - 24 * 3600;
    if (yearsAhead) {
        QCOMPARE(rig.rows, 49);
        QCOMPARE(marked.count(true), qsizetype(0));
        QCOMPARE(before[1], ViewTimeText(t23));
        QCOMPARE(at[1], ViewTimeText(t25));   // the damaged record lies years ahead
    } else {
        QCOMPARE(rig.rows, 50);
        QCOMPARE(marked.count(true), qsizetype(1));
        QVERIFY(marked[24]);
        QCOMPARE(before[1], ViewTimeText(t23));
        QCOMPARE(at[1], QString());
        QCOMPARE(at[5], QString("Ош. КС"));
        QCOMPARE(after[1], ViewTimeText(t25));
    }

    // Three more hours: three rows, the damaged record not again.
    for (int h = 1; h <= 3; ++h)
        rig.sim.appendRecord(sim::Archive::Hourly, sim::makeHourRecord(newest + uint32_t(h) * 3600, 5, 0.1f));
    rig.w->menuAction("N12")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QCOMPARE(cmd->lastDownload().appended, 3);
    QCOMPARE(cmd->database()->rowCount(table), 53);
    QCOMPARE(cmd->database()->badRowCount(table), 1);
    QCOMPARE(rig.lastRow[1], ViewTimeText(newest + 3 * 3600));
    rig.w->menuAction("N12")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(cmd->lastDownload().appended, 0);
    QCOMPARE(cmd->database()->rowCount(table), 53);
}

void TstArhCommands::periodReadForEveryArchive_data()
{
    QTest::addColumn<int>("archive");
    for (int a = 0; a < 6; ++a)
        QTest::newRow(qPrintable(QString("archive %1").arg(a))) << a;
}

void TstArhCommands::periodReadForEveryArchive()
{
    QFETCH(int, archive);
    ScopedResponder resp(answerNo());
    ArchRig rig;
    const sim::Archive a = sim::Archive(archive);
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(a, 24, 23, utc(2024, 7, 3, 9), 40);   // still filling: 40 slots
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2020, 1, 1), QDate(2030, 12, 31)); };
    rig.onView = [archive](TArchiveView* v) { vaxtest::savePicture(v->grab(), QString("period-view-%1.png").arg(archive)); };
    ArchiveCommands* cmd = rig.commands();
    const QString table = ArchiveDb::tableName(archive, rig.w->tableSuffix());
    rig.w->menuAction(kRead[archive])->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QCOMPARE(cmd->database()->rowCount(table), 24);
    QCOMPARE(rig.rows, 24);
    // Ten more: the ring wraps (40 slots); each read appends only what is new.
    rig.sim.appendGenerated(a, 10);
    rig.w->menuAction(kRead[archive])->trigger();
    QVERIFY(rig.settled());
    rig.sim.appendGenerated(a, 10);
    // The last view is saved (records rebuilt from the table) and reopened.
    const QString saved = rig.programDir() + Archives[archive].folder + "/period.dat";
    const vaxtest::ExpectBoxes expected {{"Данные сохранены в файле period.dat."}};
    rig.saveChooser = ([saved](auto&&...) { return saved; });
    rig.onView = [](TArchiveView* v) { v->BitBtn2Click(); };
    rig.w->menuAction(kRead[archive])->trigger();
    QVERIFY(rig.settled());
    rig.saveChooser = {};
    QCOMPARE(rig.views, 3);
    QCOMPARE(cmd->lastDownload().read, 10);
    QCOMPARE(cmd->database()->rowCount(table), 44);
    QCOMPARE(rig.rows, 40);   // the period is cut to the ring's oldest record
    const QByteArray newest = rig.sim.record(a, rig.sim.ringState(a).last);
    QCOMPARE(rig.lastRow[timeColumn(archive)], ViewTimeText(uint32_t(ShownSeconds(sim::recordTime(newest)))));
    if (archive == ArchTag) {
        // Plate and key as the controller keeps them (delivered byte-pair exchanged).
        const QByteArray reading = sim::swapTagTexts(newest);
        const QString plate = readCp1251Field(reinterpret_cast<const uint8_t*>(reading.constData()) + 8, 22);
        QCOMPARE(rig.lastRow[1], Centered(plate, 28));
        QVERIFY(!plate.isEmpty());
    }
    for (const QString& c : rig.lastRow)
        QVERIFY(!c.contains("КС"));
    const QStringList first = rig.firstRow, last = rig.lastRow;
    rig.onView = nullptr;
    rig.commands()->setOpenChooser([saved](auto&&...) { return saved; });
    rig.w->menuAction(kFile[archive])->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 4);
    QCOMPARE(rig.rows, 40);
    QCOMPARE(rig.firstRow, first);
    QCOMPARE(rig.lastRow, last);
}

void TstArhCommands::laggingStateBlockHidesNothing_data()
{
    QTest::addColumn<int>("archive");
    for (int a : {int(ArchHour), int(ArchAla), int(ArchTag)})
        QTest::newRow(qPrintable(QString("archive %1").arg(a))) << a;
}

// The state block tells the time of the record stored last, while five newer
// records follow it in the ring: "Из контроллера" takes the newest record's
// own time (into the data image too), so the choice window names it and a
// period read stores and shows the five.
void TstArhCommands::laggingStateBlockHidesNothing()
{
    QFETCH(int, archive);
    ScopedResponder resp(answerNo());
    ArchRig rig;
    const sim::Archive a = sim::Archive(archive);
    QVERIFY(rig.start([&] { rig.sim.configureRing(a, 24, 23, utc(2024, 7, 3, 9), 40); }));
    QString label;
    rig.choose = [&label](TFormShortDate* d) {
        label = d->Label10->text();
        chooseDates(d, QDate(2020, 1, 1), QDate(2030, 12, 31));
    };
    ArchiveCommands* cmd = rig.commands();
    const QString table = ArchiveDb::tableName(archive, rig.w->tableSuffix());
    rig.w->menuAction(kRead[archive])->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(cmd->database()->rowCount(table), 24);

    const uint32_t stored = rig.sim.ringState(a).lastTime;
    rig.sim.appendGenerated(a, 5);
    const uint32_t newest = rig.sim.ringState(a).lastTime;
    rig.sim.setStateTimeLag(a, newest - stored);
    QCOMPARE(rig.sim.reg32(sim::ComplexSim::stateRegister(a) + 5), stored);
    rig.w->menuAction(kRead[archive])->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QCOMPARE(cmd->lastDownload().appended, 5);
    QCOMPARE(cmd->database()->rowCount(table), 29);
    QCOMPARE(cmd->database()->lastSeconds(table), std::optional<uint32_t>(newest));
    QCOMPARE(rig.rows, 29);
    QCOMPARE(rig.lastRow[timeColumn(archive)], ViewTimeText(uint32_t(ShownSeconds(newest))));
    const PackedTime shown = PackDateTime(ShownDateTime(newest));
    const QString date = QString::asprintf("%02d.%02d.%02d", shown.day, shown.month, shown.year);
    const QString time = QString::asprintf("  %02d:%02d:%02d", shown.hour, shown.minute, shown.second);
    QVERIFY2(label.endsWith(archive == ArchTag ? date : date + time), qPrintable(label));
    // The data image's state holds the newest record's time.
    const QByteArray state = rig.w->console().blocks().image().block(ArchiveByNumber(archive)->stateBlock);
    QCOMPARE(ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(state.constData())).lastTime, newest);
    QVERIFY(rig.pollFree());
}

void TstArhCommands::momentaryDataTopUpAsksNothing()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Hourly, 30, 29, utc(2024, 1, 3, 9));
    }));
    rig.w->archiveCommands()->TopUpHourlyArchive();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 0);
    QCOMPARE(rig.views, 0);
    ArchiveCommands* cmd = rig.commands();
    QCOMPARE(cmd->database()->rowCount(ArchiveDb::tableName(ArchHour, rig.w->tableSuffix())), 30);
    QVERIFY(rig.pollFree());
    // The next command of another archive asks as usual.
    rig.sim.configureRing(sim::Archive::Daily, 5, 4, utc(2024, 1, 3, 9));
    rig.choose = [](TFormShortDate* d) { d->RadioGroup4->setItemIndex(0); d->nZapH->setText("5"); };
    rig.w->menuAction("N14")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 1);
    QCOMPARE(rig.rows, 5);
}

// The ways the operator stops a download: Esc pressed in the progress window
// or in any other window of the program (the key goes on to its window), or
// the progress window's close box (the window stays until the download ends).
void TstArhCommands::escStopsSlowDownload_data()
{
    QTest::addColumn<int>("how");   // 0 Esc there, 1 Esc in the main window, 2 close box
    QTest::newRow("Esc in the progress window") << 0;
    QTest::newRow("Esc in the main window") << 1;
    QTest::newRow("close box of the progress window") << 2;
}

void TstArhCommands::escStopsSlowDownload()
{
    QFETCH(int, how);
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Daily, 340, 339, utc(2024, 1, 3, 9));
    }));
    rig.choose = [](TFormShortDate* d) {
        d->RadioGroup4->setItemIndex(0);
        d->nZapH->setText("340");
    };
    sim::SlaveFaults slow;
    slow.firstByteDelayMs = 40;
    rig.sim.slave().setFaults(slow);
    // While the download runs the window stays live and shows its progress,
    // but it is disabled: no menu command reaches the operator. One asked for
    // all the same ("Состояние часового архива") waits for the download's
    // end: its exchange never runs inside the download.
    bool liveDuringDownload = false;
    bool progressLeftUp = false;
    rig.onProgress(34, [&](TFormWait* wait) {
        QCOMPARE(wait->Label2->text(), QString("Выполняется чтение суточных"));
        QVERIFY(!rig.w->isEnabled());
        liveDuringDownload = wait->isVisible();
        rig.w->menuAction("N6")->trigger();
        if (how == 0)
            QTest::keyClick(wait, Qt::Key_Escape);
        else if (how == 1)
            QTest::keyClick(rig.w.get(), Qt::Key_Escape);
        else
            QVERIFY(!wait->close());
        progressLeftUp = wait->isVisible();
    });
    rig.sim.slave().clearRequestLog();
    rig.w->menuAction("N14")->trigger();
    QVERIFY(rig.settled());
    rig.progressWatch.stop();
    rig.sim.slave().clearFaults();
    QVERIFY(rig.progressHit);
    QVERIFY(liveDuringDownload);
    QVERIFY(progressLeftUp);
    QVERIFY(rig.commands()->lastDownload().stopped);
    QCOMPARE(rig.views, 1);
    QVERIFY2(rig.rows >= 34 && rig.rows < 340, qPrintable(QString::number(rig.rows)));
    QCOMPARE(rig.rows % 17, 0);   // whole requests
    QVERIFY(rig.w->isEnabled());
    QVERIFY(rig.pollFree());
    // The state command ran after the download, in its own turn.
    QVERIFY(!rig.stateTexts.isEmpty());
    int lastRecordRead = -1, stateRead = -1;
    const auto log = rig.sim.slave().requestLog();
    for (int i = 0; i < log.size(); ++i) {
        if (log[i].function == 20)
            lastRecordRead = i;
        if (log[i].function == 3 && log[i].address == 2000 && log[i].count == 7 && stateRead < 0)
            stateRead = i;
    }
    QVERIFY(lastRecordRead >= 0);
    QVERIFY2(stateRead > lastRecordRead, qPrintable(QString("%1 %2").arg(stateRead).arg(lastRecordRead)));
    QVERIFY(!progressWindowLeft());
}

void TstArhCommands::saveThenOpenFromFile()
{
    ScopedResponder resp(answerNo());
    const vaxtest::ExpectBoxes expected {
        {"Данные сохранены в файле saved.dat."},
        {"Данные сохранены в файле again.dat."},
    };
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Diagnostics, 25, 24, utc(2024, 7, 3, 9));
    }));
    rig.choose = [](TFormShortDate* d) {
        d->RadioGroup4->setItemIndex(0);
        d->nZapH->setText("25");
    };
    const QString saved = rig.programDir() + "ALADATA/saved.dat";
    QString proposed;
    rig.saveChooser = ([&](const QString&, const QString&, const QString& name, const QString&) {
        proposed = name;
        return saved;
    });
    rig.onView = [](TArchiveView* v) { v->BitBtn2Click(); };
    rig.w->menuAction("N16")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QVERIFY(proposed.startsWith("Архив диагностики ! 10457 ! ["));
    QVERIFY(QFile::exists(saved));
    const QStringList downloaded = rig.firstRow;

    // "Из файла": the same rows; saved again, the same bytes.
    const QString again = rig.programDir() + "ALADATA/again.dat";
    rig.saveChooser = ([&](const QString&, const QString&, const QString&, const QString&) { return again; });
    QString openTitle, openDir;
    rig.commands()->setOpenChooser([&](const QString& t, const QString& dir, const QString&) {
        // The file names no controller: its view asks for the flag texts.
        if (t == "Выберите файл локаторов признаков")
            return rig.w->flagLocatorFile();
        openTitle = t;
        openDir = dir;
        return saved;
    });
    rig.w->menuAction("N18")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QCOMPARE(openTitle, QString("Выберите файл с данными"));
    QCOMPARE(openDir, rig.programDir() + "ALADATA");
    QCOMPARE(rig.firstRow, downloaded);
    QFile a(saved), b(again);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());

    // The same file under "Архив вмешательств": foreign.
    rig.onView = nullptr;
    MessageService::clearHistory();
    const vaxtest::ExpectBoxes foreign {{"Файл saved.dat не является файлом, содержащим"}};
    rig.w->menuAction("N19")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QVERIFY(shown("Файл saved.dat не является файлом, содержащим"));
    QVERIFY(shown("сообщения о вмешательствах оператора"));
    rig.saveChooser = {};
}

void TstArhCommands::emptyArchiveAndStateWindow()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Interventions, 0, 0);
        rig.sim.configureRing(sim::Archive::Tags, 9, 4, utc(2024, 7, 3, 9));
    }));
    const vaxtest::ExpectBoxes expected {{"В архиве нет данных"}};
    rig.w->menuAction("N17")->trigger();
    QVERIFY(rig.settled());
    QVERIFY(shown("В архиве нет данных"));
    QCOMPARE(rig.choices, 0);
    QCOMPARE(rig.recordReads(), 0);
    QVERIFY(rig.pollFree());

    QAction* st = rig.w->menuAction("N34");
    QVERIFY(st->isEnabled());
    st->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.stateTexts.size(), 5);
    QCOMPARE(rig.stateTexts[1], QString("32"));
    QCOMPARE(rig.stateTexts[2], QString("9"));
    QCOMPARE(rig.stateTexts[3], QString("4"));
    QCOMPARE(rig.stateTexts[4], DateTimeToText(ShownDateTime(rig.sim.ringState(sim::Archive::Tags).lastTime)));

    // A cancelled choice ends the command without reading.
    rig.cancelChoice = true;
    const int before = rig.recordReads();
    rig.w->menuAction("N36")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 1);
    QCOMPARE(rig.views, 0);
    QCOMPARE(rig.recordReads() - before, 2);   // the newest and the oldest record only
    QVERIFY(rig.pollFree());
}

void TstArhCommands::databaseErrorRestoresWindow()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Sessions, 20, 19, utc(2024, 7, 3, 9));
        // The database file's place is taken by a folder.
        QVERIFY(QDir().mkpath(rig.programDir() + "DB/archives.sqlite/x"));
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2024, 1, 1), QDate(2024, 12, 31)); };
    const vaxtest::ExpectBoxes expected {{"Не удалось открыть базу данных архивов"}};
    rig.w->menuAction("N32")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 1);
    QCOMPARE(rig.views, 0);
    // What could not be done, then the database's own words.
    QVERIFY(!secondLineOf("Не удалось открыть базу данных архивов").isEmpty());
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());
    QVERIFY(!progressWindowLeft());
}

void TstArhCommands::appendFailureRollsBack()
{
    // The database refuses a row in the middle of a period read (a full disk,
    // say): the whole download is rolled back, the error shown, the window
    // given back; once the database takes rows again the next read appends all.
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Sessions, 50, 49, utc(2024, 7, 3, 9));
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2020, 1, 1), QDate(2030, 12, 31)); };
    ArchiveDb* db = rig.commands()->database();
    QVERIFY(db);
    const QString table = ArchiveDb::tableName(ArchSess, rig.w->tableSuffix());
    QVERIFY(db->createTable(ArchSess, table));
    const QString conn = "tst_arh_trigger";
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", conn);
        other.setDatabaseName(db->filePath());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QString("CREATE TRIGGER \"full\" BEFORE INSERT ON %1 WHEN (SELECT COUNT(*) FROM %1) >= 40 "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                           .arg(QuoteIdent(table))));
    }
    const vaxtest::ExpectBoxes refused {{"Не удалось сохранить записи архива сессий в базе данных"}};
    rig.w->menuAction("N32")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.choices, 1);
    QCOMPARE(rig.views, 0);
    QCOMPARE(secondLineOf("Не удалось сохранить записи архива сессий в базе данных"),
             QString("database or disk is full"));
    QVERIFY(rig.commands()->lastDownload().dbError);
    QCOMPARE(db->rowCount(table), 0);   // the rows inserted before were rolled back
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());
    QVERIFY(!progressWindowLeft());
    {
        QSqlDatabase other = QSqlDatabase::database(conn);
        QSqlQuery q(other);
        QVERIFY(q.exec("DROP TRIGGER \"full\""));
    }
    QSqlDatabase::removeDatabase(conn);
    rig.w->menuAction("N32")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QCOMPARE(db->rowCount(table), 50);
    QCOMPARE(rig.rows, 50);
}

void TstArhCommands::linkLostMidDownloadKeepsRows()
{
    // The controller stops answering during a period read (cable pulled): the
    // retry question is answered "Нет", the rows read so far stay in the table
    // and the period's rows are shown; the next read fetches exactly the rest.
    ScopedResponder resp(answerNo());
    ArchRig rig;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Hourly, 200, 199, utc(2024, 10, 30, 9));
    }));
    rig.choose = [](TFormShortDate* d) { chooseDates(d, QDate(2020, 1, 1), QDate(2030, 12, 31)); };
    sim::SlaveFaults slow;
    slow.firstByteDelayMs = 20;
    rig.sim.slave().setFaults(slow);
    const vaxtest::ExpectBoxes expected {
        {"Не выполнено чтение данных контроллера 1."},
        {"прочитаны не полностью"},
    };
    rig.onProgress(34, [&](TFormWait*) {
        sim::SlaveFaults silent;
        silent.silent = true;
        rig.sim.slave().setFaults(silent);
    });
    rig.w->menuAction("N12")->trigger();
    QVERIFY(rig.settled());
    rig.progressWatch.stop();
    rig.sim.slave().clearFaults();
    QVERIFY(rig.progressHit);
    const DownloadResult first = rig.commands()->lastDownload();
    QVERIFY(first.readFailed);
    QVERIFY(shown("прочитаны не полностью"));
    QVERIFY2(first.read >= 34 && first.read < 200, qPrintable(QString::number(first.read)));
    QCOMPARE(first.appended, first.read);
    const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
    ArchiveDb* db = rig.commands()->database();
    QCOMPARE(db->rowCount(table), first.read);   // committed
    QCOMPARE(rig.views, 1);                      // the period's rows are shown
    QCOMPARE(rig.rows, first.read);
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());
    // The oldest records were read first: a second read brings the newer rest.
    MessageService::clearHistory();
    rig.w->menuAction("N12")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QVERIFY(!shown("прочитаны не полностью"));
    QCOMPARE(db->rowCount(table), 200);
    QCOMPARE(rig.rows, 200);
}

QTEST_MAIN(TstArhCommands)
#include "tst_arhcommands.moc"

// The event views name flags by the description files of the controller
// connected now: after "Связь" to another controller, that controller's file;
// a file the operator chooses in a view serves the program (reports, state
// flags) until the next start looks for the controller's own files again.
void TstArhCommands::descriptionFilesFollowTheController()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    const uint32_t aa = uint32_t('A') | uint32_t('A') << 8;
    auto newestIs = [&](uint32_t time) {
        rig.sim.configureRing(sim::Archive::Diagnostics, 10, 9, time);
        rig.sim.setRecord(sim::Archive::Diagnostics, 9, sim::makeAlaRecord(time, aa, 9));
    };
    QVERIFY(rig.start([&] { newestIs(utc(2024, 7, 3, 9)); }));
    rig.choose = [](TFormShortDate* d) {
        d->RadioGroup4->setItemIndex(0);
        d->nZapH->setText("1");
    };
    int asked = 0;
    QString offered;
    rig.commands()->setOpenChooser([&](const QString&, const QString&, const QString&) {
        ++asked;
        return offered;
    });
    auto flagName = [&] {
        rig.w->menuAction("N16")->trigger();
        if (!rig.settled())
            return QString();
        return rig.lastRow.value(2).trimmed();
    };
    QCOMPARE(flagName(), QString("Нет связи с расходомером"));

    // Another controller, with a file of its own.
    rig.sim.setSerial("20001");
    writeCp1251File(rig.iniDir() + "Локаторы признаков ! 20001 ! VAXO-K22 ! 5.1 ! [2024_01_02_00_00_00].ini",
                    "[Локаторы признаков]\r\nAA = Обрыв линии расходомера\r\n");
    const vaxtest::ExpectBoxes expected(missingFlagFiles());   // those the new controllers lack
    rig.w->menuAction("Nconnect")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->tableSuffix(), QString("20001 ! VAXO-K22"), 20000);
    VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
    QCOMPARE(flagName(), QString("Обрыв линии расходомера"));
    QCOMPARE(asked, 0);

    // A controller without a file: the view asks once, the choice stays.
    rig.sim.setSerial("30002");
    rig.w->menuAction("Nconnect")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->tableSuffix(), QString("30002 ! VAXO-K22"), 20000);
    VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
    QVERIFY(rig.w->flagLocatorFile().isEmpty());
    offered = rig.iniDir() + "Локаторы признаков ! 20001 ! VAXO-K22 ! 5.1 ! [2024_01_02_00_00_00].ini";
    QCOMPARE(flagName(), QString("Обрыв линии расходомера"));
    QCOMPARE(asked, 1);
    QCOMPARE(rig.w->flagLocatorFile(), offered);
    QCOMPARE(flagName(), QString("Обрыв линии расходомера"));
    QCOMPARE(asked, 1);
    QVERIFY(rig.pollFree());
}

// A diagnostics file saved from controller 10457, opened from disk while
// controller 20001 is connected: the file's header names no controller, so
// its view and printout take neither 20001's identification nor its
// description file. The printout's controller line names the file; the view
// asks for a description file (cancelled: the flags' keys), and a file chosen
// there serves that view and its printout alone; saving again proposes the
// file's own serial.
void TstArhCommands::fileFromDiskIsNotTheConnectedController()
{
    ScopedResponder resp(answerNo());
    ArchRig rig;
    const uint32_t aa = uint32_t('A') | uint32_t('A') << 8;
    QVERIFY(rig.start([&] {
        rig.sim.configureRing(sim::Archive::Diagnostics, 10, 9, utc(2024, 7, 3, 9));
        rig.sim.setRecord(sim::Archive::Diagnostics, 9, sim::makeAlaRecord(utc(2024, 7, 3, 9), aa, 9));
    }));
    rig.choose = [](TFormShortDate* d) {
        d->RadioGroup4->setItemIndex(0);
        d->nZapH->setText("1");
    };
    QString proposed, savedPath;
    rig.saveChooser = ([&](const QString&, const QString& folder, const QString& name, const QString&) {
        proposed = name;
        return savedPath.isEmpty() ? folder + "/" + name : savedPath;
    });
    rig.onView = [](TArchiveView* v) { v->BitBtn2Click(); };
    const vaxtest::ExpectBoxes expected {
        {"Отсутствует файл локаторов параметров"},   // those controller 20001 lacks
        {"Отсутствует файл распределения признаков"},
        {"Данные сохранены в файле"},
    };
    rig.w->menuAction("N16")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 1);
    QVERIFY2(proposed.startsWith("Архив диагностики ! 10457 ! ["), qPrintable(proposed));
    const QString file = proposed;
    QVERIFY(QFile::exists(rig.programDir() + "ALADATA/" + file));

    // Controller 20001, with a description file of its own.
    rig.sim.setSerial("20001");
    const QString own20001 = rig.iniDir() + "Локаторы признаков ! 20001 ! VAXO-K22 ! 5.1 ! [2024_01_02_00_00_00].ini";
    writeCp1251File(own20001, "[Локаторы признаков]\r\nAA = Обрыв линии расходомера\r\n");
    rig.w->menuAction("Nconnect")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->tableSuffix(), QString("20001 ! VAXO-K22"), 20000);
    VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
    QCOMPARE(rig.w->flagLocatorFile(), own20001);

    QStringList askedTitles;
    QString locator;   // what the description-file dialog gives
    rig.commands()->setOpenChooser([&](const QString& title, const QString&, const QString&) {
        askedTitles << title;
        return title == "Выберите файл с данными" ? rig.programDir() + "ALADATA/" + file : locator;
    });
    QStringList printed;
    rig.onView = [&](TArchiveView* v) {
        printed = v->printout().pageTexts(0);
        savedPath = rig.programDir() + "ALADATA/again.dat";
        v->BitBtn2Click();
    };
    rig.w->menuAction("N18")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 2);
    QCOMPARE(askedTitles, QStringList({"Выберите файл с данными", "Выберите файл локаторов признаков"}));
    QCOMPARE(rig.lastRow.value(2).trimmed(), QString("AA"));   // cancelled: the key
    QVERIFY2(printed.contains("Файл  " + file), qPrintable(printed.join(" | ")));
    for (const QString& t : printed) {
        QVERIFY2(!t.contains("20001") && !t.startsWith("Зав. №"), qPrintable(t));
        QVERIFY(t != "Обрыв линии расходомера");
    }
    QVERIFY2(proposed.startsWith("Архив диагностики ! 10457 ! ["), qPrintable(proposed));
    QCOMPARE(rig.w->flagLocatorFile(), own20001);

    // A file chosen in the view names its flags and those of its printout,
    // and serves that view alone.
    locator = rig.iniDir() + "Локаторы признаков ! 10457 ! VAXO-K22 ! 5.1 ! [2024_01_01_00_00_00].ini";
    askedTitles.clear();
    rig.onView = [&](TArchiveView* v) { printed = v->printout().pageTexts(0); };
    rig.w->menuAction("N18")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 3);
    QCOMPARE(askedTitles.size(), 2);
    QCOMPARE(rig.lastRow.value(2).trimmed(), QString("Нет связи с расходомером"));
    QVERIFY(printed.contains("Нет связи с расходомером"));
    QCOMPARE(rig.w->flagLocatorFile(), own20001);

    // The controller's own records still print as the controller's.
    rig.w->menuAction("N16")->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(rig.views, 4);
    QVERIFY(printed.contains("Зав. № контроллера  20001. Программа  VAXO-K22."));
    QVERIFY(printed.contains("Обрыв линии расходомера"));
    rig.saveChooser = {};
    QVERIFY(rig.pollFree());
}
