// The main road of the service program against a controller written apart
// from the project's simulator (odorpeer: Qt's Modbus RTU server, function 20
// answered by hand, strict about what it serves): identification, status,
// clock correction, archive downloads by number and by period for every
// archive, a daily report, momentary data and a settings write. The peer
// refuses nothing the program asks along the way.
#include "arhcommands.h"
#include "arhtables.h"
#include "consolefixture.h"
#include "momdata.h"
#include "odorpeer.h"
#include "repcommands.h"
#include "repdt.h"
#include "reportpreview.h"
#include "shortdt.h"
#include "tformmomdata.h"
#include "tformonlineset.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

using namespace svc;

namespace {

// The controller's clock: 17 January 2024, 10:30:00 (local standard time).
const QDateTime kNow(QDate(2024, 1, 17), QTime(10, 30), Qt::UTC);
uint32_t nowSeconds() { return uint32_t(kNow.toSecsSinceEpoch()); }

struct PeerRig {
    QTemporaryDir dir;
    peer::Peer peer{nowSeconds()};
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TFormMain> w;
    std::function<void(QWidget*)> onModal;
    int clockQuestions = 0;

    QString iniDir() const { return dir.path() + "/INI/"; }

    bool start()
    {
        if (!dir.isValid() || !peer.start())
            return false;
        qputenv("COM1", peer.devicePath().toLocal8Bit());
        // The controller's files, named after its serial text and build.
        QDir().mkpath(iniDir());
        const QString tail = QStringLiteral(" ! Q7-0042 ! ODOR-K22M ! 7.3 ! [2024_01_01_00_00_00].ini");
        writeCp1251File(iniDir() + "Локаторы признаков" + tail,
                        "[Локаторы признаков]\r\nAA = Нет связи с расходомером\r\nBB = Низкий уровень\r\n"
                        "CE = Режим обслуживания\r\nXA = Дверь шкафа открыта\r\n");
        writeCp1251File(iniDir() + "Локаторы параметров" + tail,
                        "[Локаторы параметров]\r\nNORM = Норма одоранта\r\nMODE = Режим учета газа\r\n"
                        "TCLK = Время контроллера\r\n");
        writeCp1251File(iniDir() + "Распределение признаков" + tail,
                        "[Button1]\r\nname = Связь\r\nAA = 3\r\n[Button2]\r\nname = Уровни\r\nBB = 2\r\n"
                        "[MODBUS]\r\nmb1052 = 1, 2, 3, мг/м3\r\n");
        driver = std::make_unique<ModalDriver>([this](QWidget* m) {
            if (m->property("driverSeen").toBool())
                return;
            if (m->objectName() == "FormConnect") {
                m->setProperty("driverSeen", true);
                clickChild(m, "BitBtn1");
            } else if (m->objectName() == "FormTimeCorr") {
                m->setProperty("driverSeen", true);
                ++clockQuestions;
                clickChild(m, "BitBtn1");
            } else if (onModal) {
                onModal(m);
            }
        });
        w = std::make_unique<TFormMain>(nullptr, dir.path());
        // The PC clock stands 100 s behind the controller's.
        w->console().clock().setSource([] { return PcClock::fromStandardSeconds(int64_t(nowSeconds()) - 100); });
        w->setFileChooser([](const QString&, const QString&, const QString&) { return QString(); });
        w->resize(1280, 480);
        w->show();
        if (!vaxtest::waitFor([this] { return w->polling() && !w->commandRunning(); },
                               QStringLiteral("the start sequence to connect and start polling")))
            return false;
        w->setContractHour(9);
        return true;
    }

    ~PeerRig()
    {
        if (w)
            w->close();
        w.reset();
        driver.reset();
        peer.stop();
    }

    bool settled() { return vaxtest::waitFor([this] { return !w->commandRunning(); }, QStringLiteral("the command to end")); }
    bool pollFree() const { return !w->statusThread() || w->statusThread()->holds() == 0; }

    // A daily report of the given day through the period window; false when
    // no preview came up.
    bool dailyReport(QDate day, ReportDocument* shown = nullptr)
    {
        int previews = 0;
        onModal = [&](QWidget* m) {
            if (auto* d = qobject_cast<TFormRepDt*>(m)) {
                m->setProperty("driverSeen", true);
                d->UpDown1->setValue(day.year());
                d->ComboBox1->setCurrentIndex(day.month() - 1);
                d->ComboBox2->setCurrentIndex(day.day() - 1);
                QMetaObject::invokeMethod(d, [d] { d->BitBtn1Click(); }, Qt::QueuedConnection);
            } else if (auto* p = dynamic_cast<ReportPreview*>(m)) {
                m->setProperty("driverSeen", true);
                ++previews;
                if (shown)
                    *shown = p->document();
                QMetaObject::invokeMethod(p, "reject", Qt::QueuedConnection);
            }
        };
        w->menuAction("N24")->trigger();
        const bool ended = settled();
        onModal = {};
        return ended && previews == 1;
    }
    const ReportData& reportData() const
    {
        return w->findChild<ReportCommands*>("ReportCommands")->lastData();
    }

    // One archive command through its choice window; the view's rows.
    struct Shown {
        int views = 0;
        QList<QStringList> rows;
        QString title;
    };
    Shown readArchive(const char* action, const std::function<void(TFormShortDate*)>& choose)
    {
        Shown s;
        onModal = [&](QWidget* m) {
            if (auto* d = qobject_cast<TFormShortDate*>(m)) {
                m->setProperty("driverSeen", true);
                choose(d);
                QMetaObject::invokeMethod(d, [d] { d->BitBtn3Click(); }, Qt::QueuedConnection);
            } else if (auto* v = qobject_cast<TArchiveView*>(m)) {
                m->setProperty("driverSeen", true);
                ++s.views;
                s.title = v->windowTitle();
                // The cells of each row; the hourly and daily views lead with
                // a narrow empty column, which is left out.
                const int first = v->cell(0, 0).trimmed().isEmpty() ? 1 : 0;
                for (int r = 0; r < v->recordCount(); ++r) {
                    QStringList cells;
                    for (int c = first; c < v->StringGrid1->columnCount(); ++c)
                        cells << v->cell(r, c).trimmed();
                    s.rows << cells;
                }
                QMetaObject::invokeMethod(v, [v] { v->BitBtn1Click(); }, Qt::QueuedConnection);
            }
        };
        w->menuAction(action)->trigger();
        if (!settled())
            s.views = -1;
        onModal = {};
        return s;
    }
};

void newest(TFormShortDate* d, int n)
{
    d->RadioGroup1->setItemIndex(1);
    d->RadioGroup4->setItemIndex(0);
    d->nZapH->setText(QString::number(n));
}

void dates(TFormShortDate* d, QDate from, int fromHour, QDate to, int toHour)
{
    d->RadioGroup1->setItemIndex(0);
    d->RadioGroup3->setItemIndex(1);
    d->tdHb->setDate(from);
    d->ComboBox6->setCurrentIndex(fromHour);
    d->tdHe->setDate(to);
    d->ComboBox7->setCurrentIndex(toHour);
}

int tableRows(const QString& programDir, const QString& table)
{
    ArchiveDb db(programDir + "/DB");
    return db.open() ? db.rowCount(table) : -1;
}

} // namespace

class TstOdorPeer : public QObject {
    Q_OBJECT
private slots:
    void mainRoad();
};

void TstOdorPeer::mainRoad()
{
    // Questions "Нет" (a retry ends), the write confirmation "Да".
    ScopedResponder resp([](const MsgRequest& r) {
        return r.source == "TZapUstDialog" ? int(QMessageBox::Yes) : answerNo()(r);
    });
    MessageService::clearHistory();
    const vaxtest::ExpectBoxes expected {{"TZapUstDialog"}};
    PeerRig rig;
    QVERIFY(rig.start());

    // Identification: the serial text cut at its CR; the tables named after it.
    QCOMPARE(rig.w->identTexts().serialText, QString("Q7-0042"));
    QCOMPARE(rig.w->tableSuffix(), QString("Q7-0042 ! ODOR-K22M"));
    QVERIFY(rig.w->distributionFound());
    QCOMPARE(rig.w->normUnitText(), QString("мг/м3"));

    // Clock: 100 s apart, corrected with "Да": the controller's clock is the PC's.
    QCOMPARE(rig.clockQuestions, 1);
    QCOMPARE(rig.peer.writesTo(peer::RegClock), 1);
    QCOMPARE(rig.peer.reg32(peer::RegClock), nowSeconds() - 100);

    // Status: the semi-automatic mode; flag AA raises an alarm on button 1,
    // BB a warning on button 2.
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanel(2), QString("Есть связь"), 5000);
    QCOMPARE(rig.w->findChild<QLabel*>("Panel9")->text(), QString("Работа ПОЛУАВТОМАТ"));
    QCOMPARE(rig.w->stateButton(1)->text(), QString("Авария"));
    QCOMPARE(rig.w->stateButton(2)->text(), QString("Предупреждение"));

    // Newest N of every archive; the rings have wrapped, the daily one ends on
    // its last slot, the diagnostics one on its first.
    const char* const reads[6] = {"N12", "N14", "N16", "N17", "N32", "N36"};
    const QString newestTimes[6] = {"17.01.2024  10:00:00", "17.01.2024  00:00:00", "17.01.2024  10:20:00",
                                    "17.01.2024  10:15:00", "17.01.2024  10:10:00", "17.01.2024  10:05:00"};
    for (int a = 0; a < 6; ++a) {
        const int n = a == 5 ? 8 : 18;   // the tag ring holds 10 records
        const PeerRig::Shown s = rig.readArchive(reads[a], [n](TFormShortDate* d) { newest(d, n); });
        QCOMPARE(s.views, 1);
        QCOMPARE(s.rows.size(), n);
        QCOMPARE(s.rows.last().value(0), newestTimes[a]);
    }
    // Texts as the files and the records give them.
    {
        const PeerRig::Shown tags = rig.readArchive("N36", [](TFormShortDate* d) { newest(d, 3); });
        QCOMPARE(tags.rows.size(), 3);
        QCOMPARE(tags.rows.value(0).value(1), QString("X001TT50"));
        QCOMPARE(tags.rows.value(2).value(1), QString("A123BC77"));
        const PeerRig::Shown ala = rig.readArchive("N16", [](TFormShortDate* d) { newest(d, 2); });
        QCOMPARE(ala.rows.value(1), QStringList({"17.01.2024  10:20:00", "Нет связи с расходомером", "Установлен"}));
        QCOMPARE(ala.rows.value(0), QStringList({"17.01.2024  08:50:00", "Низкий уровень", "Подтвержден"}));
    }

    // By period: the whole hourly ring goes into the table, the view shows
    // the period's rows; a second read tops up nothing.
    rig.peer.clearRequests();
    const PeerRig::Shown hours = rig.readArchive(
        "N12", [](TFormShortDate* d) { dates(d, QDate(2024, 1, 15), 12, QDate(2024, 1, 16), 11); });
    QCOMPARE(hours.views, 1);
    QCOMPARE(hours.rows.size(), 24);
    QCOMPARE(hours.rows.first().value(0), QString("15.01.2024  12:00:00"));
    QCOMPARE(hours.rows.last().value(0), QString("16.01.2024  11:00:00"));
    QCOMPARE(tableRows(rig.dir.path(), "HourTable ! Q7-0042 ! ODOR-K22M"), 300);
    // The others from before their oldest record to the 17th: sessions and
    // tags end at 08:59:59 of the last day.
    const QString periodEnds[6] = {"", "17.01.2024  00:00:00", "17.01.2024  10:20:00", "17.01.2024  10:15:00",
                                   "17.01.2024  07:10:00", "17.01.2024  04:05:00"};
    for (int a = 1; a < 6; ++a) {
        const PeerRig::Shown s = rig.readArchive(
            reads[a], [](TFormShortDate* d) { dates(d, QDate(2024, 1, 10), 0, QDate(2024, 1, 17), 23); });
        QCOMPARE(s.views, 1);
        QVERIFY2(!s.rows.isEmpty(), reads[a]);
        QCOMPARE(s.rows.last().value(0), periodEnds[a]);
    }
    const int stored = tableRows(rig.dir.path(), "HourTable ! Q7-0042 ! ODOR-K22M");
    rig.readArchive("N12", [](TFormShortDate* d) { dates(d, QDate(2024, 1, 16), 0, QDate(2024, 1, 17), 10); });
    QCOMPARE(tableRows(rig.dir.path(), "HourTable ! Q7-0042 ! ODOR-K22M"), stored);

    // A daily report of 16 January: 24 hours, the day's diagnostics and
    // interventions.
    {
        ReportDocument doc;
        QVERIFY(rig.dailyReport(QDate(2024, 1, 16), &doc));
        const ReportData& d = rig.reportData();
        QCOMPARE(d.hd.size(), 24);
        QCOMPARE(DateTimeToText(d.hd.first().time), QString("16.01.2024 10:00:00"));
        QCOMPARE(DateTimeToText(d.hd.last().time), QString("17.01.2024 09:00:00"));
        QCOMPARE(d.ala.size(), 16);   // every 90 minutes
        QCOMPARE(d.aud.size(), 12);   // every 2 hours
        QCOMPARE(doc.title, QString("Отчет за сутки 16.01.2024"));
    }

    // Momentary data at 10:30 with contract hour 9: the values of block 9 and
    // the contract day from 09:00 (the 09:00 and 10:00 rows and this hour).
    {
        QString p1, vContr, flagsA, clock;
        rig.onModal = [&](QWidget* m) {
            auto* f = qobject_cast<TFormMomData*>(m);
            if (!f)
                return;
            if (f->value("p1")->text().trimmed().isEmpty())
                return;   // not read yet
            m->setProperty("driverSeen", true);
            p1 = f->value("p1")->text().trimmed();
            vContr = f->value("Vcontr")->text().trimmed();
            flagsA = f->value("p33")->text();
            clock = f->value("p36")->text().trimmed();
            QMetaObject::invokeMethod(f, [f] { f->BitBtn2Click(); }, Qt::QueuedConnection);
        };
        rig.w->menuAction("N5")->trigger();
        QVERIFY(rig.settled());
        rig.onModal = {};
        QCOMPARE(p1, QString("512.50"));
        // 09:00 and 10:00 of the 17th: 100 + 10 x ((t / 3600) % 7) nm3 each.
        const uint32_t h9 = nowSeconds() / 3600 * 3600 - 3600;
        const float g9 = 100.0f + float((h9 / 3600) % 7) * 10.0f;
        const float g10 = 100.0f + float(((h9 + 3600) / 3600) % 7) * 10.0f;
        QCOMPARE(vContr, QString::number(double(g9 + g10 + 210.5f), 'f', 2));
        QCOMPARE(flagsA, QString("A") + QString(25, '_'));
        QCOMPARE(clock, QString("17.01.2024  10:28:20"));
    }

    // Operating settings: only the density changes, one write of two registers.
    {
        rig.peer.clearRequests();
        QStringList shown;
        rig.onModal = [&](QWidget* m) {
            auto* f = qobject_cast<TFormOnlineSet*>(m);
            if (!f)
                return;
            m->setProperty("driverSeen", true);
            for (QLineEdit* e : f->Edit)
                shown << e->text();
            f->Edit[1]->setText("820.5");
            QMetaObject::invokeMethod(f, [f] { f->BitBtn1Click(); }, Qt::QueuedConnection);
        };
        rig.w->menuAction("N2")->trigger();
        QVERIFY(rig.settled());
        rig.onModal = {};
        QCOMPARE(shown, QStringList({"16.00", "815.0", "1.250", "500.0", "-3.50", "8.00"}));
        QCOMPARE(rig.peer.writeCount(), 1);
        QCOMPARE(rig.peer.writesTo(peer::RegSettings + 2), 1);
        QCOMPARE(rig.peer.regF32(peer::RegSettings + 2), 820.5f);
        QCOMPARE(rig.peer.regF32(peer::RegMode + 4), -3.5f);
    }

    // The controller goes on recording: three more hours and two diagnostic
    // events. The report of the 17th tops the tables up with exactly these
    // and lists each hour once.
    {
        const QString hourTable = "HourTable ! Q7-0042 ! ODOR-K22M";
        const int before = tableRows(rig.dir.path(), hourTable);
        const uint32_t h10 = nowSeconds() / 3600 * 3600;
        for (int i = 1; i <= 3; ++i)
            rig.peer.append(peer::Hourly, peer::Peer::hourRecord(h10 + uint32_t(i) * 3600, 200.0f + float(i), 3.0f));
        rig.peer.append(peer::Diagnostics, peer::Peer::alaRecord(nowSeconds() + 1200, 'C' | ('E' << 8), 9));
        rig.peer.append(peer::Diagnostics, peer::Peer::alaRecord(nowSeconds() + 6600, 'C' | ('E' << 8), 8));
        QVERIFY(rig.dailyReport(QDate(2024, 1, 17)));
        QCOMPARE(tableRows(rig.dir.path(), hourTable), before + 3);
        const ReportData& d = rig.reportData();
        QStringList hours;
        for (const HdRow& r : d.hd)
            hours << DateTimeToText(r.time);
        QCOMPARE(hours, QStringList({"17.01.2024 10:00:00", "17.01.2024 11:00:00", "17.01.2024 12:00:00",
                                     "17.01.2024 13:00:00"}));
        QCOMPARE(d.ala.size(), 3);
    }

    // Nothing the program asked was refused; no message along the way.
    QCOMPARE(rig.peer.refused(), 0);
    for (const MsgRequest& r : MessageService::history())
        QVERIFY2(r.source == "TZapUstDialog", qPrintable(r.text + " / " + r.lines.join(" / ")));
    QVERIFY(rig.pollFree());
}

QTEST_MAIN(TstOdorPeer)
#include "tst_odorpeer.moc"
