// Daily and monthly reports against the simulated controller: "Создание" ->
// period window -> top-ups of the hourly (daily), diagnostics and
// interventions tables -> the report in the print preview, saved as PDF (a
// picture of its first page left for review); an empty period, an
// unreadable diagnostics archive after a good report, "firmdata.ini" fields,
// and "Просмотр" of a saved report. A report is built from the stored rows
// also when the controller cannot be read (link down, a ring that is empty or
// fails its check), and says once that the newest records were not read; a
// state block whose time lags its newest record hides no record.
#include "../pdftools.h"
#include "arhcommands.h"
#include "arhtables.h"
#include "consolefixture.h"
#include "repcommands.h"
#include "repdt.h"
#include "reportpreview.h"
#include "suplfunc.h"
#include "svclink.h"
#include "utctime.h"
#include "wait.h"

#include <QComboBox>
#include <QSpinBox>

using namespace svc;

namespace {

uint32_t key(const char* k)
{
    uint32_t v = 0;
    for (int i = 0; i < 4 && k[i]; ++i)
        v |= uint32_t(uint8_t(k[i])) << (8 * i);
    return v;
}

uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

struct RepRig : ConsoleRig {
    QDate day;                    // what the period window is given
    int kind = 0;
    int windows = 0, previews = 0;
    QString windowLabel;
    ReportDocument shown;
    QString savedPdf;
    bool cancelWindow = false;

    void install()
    {
        driver = std::make_unique<ModalDriver>([this](QWidget* m) {
            handleModal(m);
            if (m->property("driverSeen").toBool())
                return;
            if (auto* d = qobject_cast<TFormRepDt*>(m)) {
                m->setProperty("driverSeen", true);
                ++windows;
                windowLabel = d->Label1->text();
                if (cancelWindow) {
                    clickChild(d, "BitBtn2");
                    return;
                }
                d->UpDown1->setValue(day.year());
                d->ComboBox1->setCurrentIndex(day.month() - 1);
                if (kind == 0)
                    d->ComboBox2->setCurrentIndex(day.day() - 1);
                QMetaObject::invokeMethod(d, [d] { d->BitBtn1Click(); }, Qt::QueuedConnection);
            } else if (auto* p = dynamic_cast<ReportPreview*>(m)) {
                m->setProperty("driverSeen", true);
                ++previews;
                shown = p->document();
                if (!savedPdf.isEmpty()) {
                    p->setSaveChooser([this](QWidget*, const QString&, const QString&) { return savedPdf; });
                    p->saveAction()->trigger();
                }
                QMetaObject::invokeMethod(p, "reject", Qt::QueuedConnection);
            }
        });
    }
    bool start(const std::function<void()>& rings)
    {
        if (!startSim())
            return false;
        writeFlagFiles();
        // The event archives start empty (the tests that need them fill them).
        sim.configureRing(sim::Archive::Diagnostics, 0, 0, 0, 100);
        sim.configureRing(sim::Archive::Interventions, 0, 0, 0, 100);
        rings();
        install();
        if (!startConnected())
            return false;
        w->setContractHour(9);
        return true;
    }
    ReportCommands* reports() { return w->findChild<ReportCommands*>("ReportCommands"); }
    void run(int k, QDate d)
    {
        kind = k;
        day = d;
        w->menuAction(k == 0 ? "N24" : "N26")->trigger();
        QVERIFY(settled("the report command to end"));
    }
    // Fills a ring with the given records (oldest first), room for more.
    void ring(sim::Archive a, const QVector<QByteArray>& records)
    {
        sim.configureRing(a, 0, 0, 0, int(records.size()) + 100);
        for (const QByteArray& r : records)
            sim.appendRecord(a, r);
    }
};

bool shown(const QString& text)
{
    for (const MsgRequest& r : MessageService::history())
        if (r.text == text || r.lines.contains(text))
            return true;
    return false;
}

int timesShown(const QString& text)
{
    int n = 0;
    for (const MsgRequest& r : MessageService::history())
        n += r.text == text || r.lines.contains(text) ? 1 : 0;
    return n;
}

// The box that says the newest records could not be read.
int newestUnreadBoxes()
{
    return timesShown(QString::fromUtf8(ReportCommands::kNewestUnreadText[0]));
}

// The texts of a report row that starts with `date`.
QStringList rowOf(const ReportDocument& doc, const QString& date, int cells)
{
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.pageTexts(p);
        const int i = int(t.indexOf(date));
        if (i >= 0)
            return t.mid(i, cells);
    }
    return {};
}

QStringList allTexts(const ReportDocument& doc)
{
    QStringList all;
    for (int p = 0; p < doc.pageCount(); ++p)
        all += doc.pageTexts(p);
    return all;
}

// Three days of hours, 04.03.2017 13:00 .. 07.03.2017 12:00; three special
// hours on 5 March: no gas and no odorant, no gas with odorant, a trace of gas.
QVector<QByteArray> threeDays()
{
    QVector<QByteArray> v;
    const uint32_t first = utc(2017, 3, 4, 13);
    for (int i = 0; i < 72; ++i) {
        const uint32_t t = first + uint32_t(i) * 3600;
        float gas = 100.0f + float(i), odor = 1.5f + float(i % 5) * 0.25f;
        if (t == utc(2017, 3, 5, 12))
            gas = odor = 0;
        else if (t == utc(2017, 3, 5, 13))
            gas = 0, odor = 5;
        else if (t == utc(2017, 3, 5, 14))
            gas = 1e-12f, odor = 0.5f;
        v << sim::makeHourRecord(t, gas, odor);
    }
    return v;
}

} // namespace

class TstReports : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageService::clearHistory(); }
    void dailyReportOfThreeDaysOfHours();
    void dailyReportFromTheOldestHour();
    void monthlyReportDecemberToJanuary();
    void damagedRecordMarkedNotSummed();
    void emptyPeriodAndUnreadableDiagnostics();
    void storedRowsWhenTheControllerCannotBeRead_data();
    void storedRowsWhenTheControllerCannotBeRead();
    void stateBlockLaggingItsNewestRecord();
    void viewSavedReport();
};

void TstReports::dailyReportOfThreeDaysOfHours()
{
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] {
        rig.ring(sim::Archive::Hourly, threeDays());
        rig.ring(sim::Archive::Diagnostics,
                 {sim::makeAlaRecord(utc(2017, 3, 4, 20), key("AA"), 9),
                  sim::makeAlaRecord(utc(2017, 3, 5, 11, 30), key("AA"), 8),
                  sim::makeAlaRecord(utc(2017, 3, 5, 15, 5), 0, 0),
                  sim::makeAlaRecord(utc(2017, 3, 5, 20, 10), key("QZ"), 5),   // no text of its own: empty
                  sim::makeAlaRecord(utc(2017, 3, 6, 20), key("aB"), 9)});
        rig.ring(sim::Archive::Interventions,
                 {sim::makeAudRecord(utc(2017, 3, 5, 12, 20), key("NORM"), bits(17), bits(16), 4),
                  sim::makeAudRecord(utc(2017, 3, 5, 18, 20), key("MODE"), 3, 4, 8),   // no form: empty values
                  sim::makeAudRecord(utc(2017, 3, 5, 19, 20), 0, 0, 0, 0)});
    }));
    // The requisites: a 106-byte object name without its terminator is read
    // within its field; the organisation follows at 106.
    QByteArray firm(212, '\0');
    firm.replace(0, 106, QByteArray(106, 'A'));
    firm.replace(106, 3, "Org");
    {
        QFile f(rig.programDir() + "REPORT/firmdata.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(firm);
    }
    rig.savedPdf = rig.programDir() + "REPORT/daily";
    QAction* a = rig.w->menuAction("N24");
    QVERIFY(a->isEnabled());
    QVERIFY(rig.w->menuAction("N25")->isEnabled());
    rig.run(0, QDate(2017, 3, 5));
    QCOMPARE(rig.windows, 1);
    QCOMPARE(rig.windowLabel, QString("Допустимый дипазон: с 04.03.17 по 07.03.17"));
    QCOMPARE(rig.previews, 1);
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());

    const ReportData& d = rig.reports()->lastData();
    QCOMPARE(d.header.objectName, QString(106, 'A'));
    QCOMPARE(d.header.organisationName, QString("Org"));
    // 09:00 of 5 March to 09:00 of 6 March: the last row of every hour.
    QCOMPARE(d.hd.size(), 24);
    QCOMPARE(DateTimeToText(d.hd.first().time), QString("05.03.2017 10:00:00"));
    QCOMPARE(DateTimeToText(d.hd.last().time), QString("06.03.2017 09:00:00"));
    const ReportDocument& doc = rig.shown;
    QCOMPARE(doc.title, QString("Отчет за сутки 05.03.2017"));
    const QStringList all = allTexts(doc);
    QVERIFY(all.contains("Коммерческий отчет"));
    QVERIFY(all.contains("Отчет за сутки"));
    QVERIFY(all.contains("5 марта 2017"));
    QVERIFY(all.contains("Зав. № контроллера  10457. Программа  VAXO-K22."));
    QVERIFY(all.contains(QString(106, 'A')));
    // The degree only where there is gas.
    QCOMPARE(rowOf(doc, "05.03.2017 12:00:00", 5), QStringList({"05.03.2017 12:00:00", "0", "0", "0", "Вкл.пит."}));
    QCOMPARE(rowOf(doc, "05.03.2017 13:00:00", 5),
             QStringList({"05.03.2017 13:00:00", "0", "5.000", "0", " "}));
    QCOMPARE(rowOf(doc, "05.03.2017 14:00:00", 5),
             QStringList({"05.03.2017 14:00:00", "0", "0.500", "0", " "}));
    QCOMPARE(rowOf(doc, "05.03.2017 10:00:00", 4).at(3), FloatToText(d.hd[0].Vodor * 1000 / d.hd[0].Vgas, ValueFormat()));
    // Totals of the 24 rows.
    float gas = 0, odor = 0;
    for (const HdRow& r : d.hd) {
        gas += r.Vgas;
        odor += r.Vodor;
    }
    QCOMPARE(rowOf(doc, "Итого за сутки", 3),
             QStringList({"Итого за сутки", FloatToText(gas, ValueFormat()), FloatToText(odor, ValueFormat())}));
    // Diagnostics and interventions of the period; types without a text of
    // their own print nothing.
    QCOMPARE(d.ala.size(), 3);
    QCOMPARE(rowOf(doc, "05.03.2017 11:30:00", 3),
             QStringList({"05.03.2017 11:30:00", "Нет связи с расходомером", "Снят"}));
    QCOMPARE(rowOf(doc, "05.03.2017 15:05:00", 3),
             QStringList({"05.03.2017 15:05:00", "Включение питания", " "}));
    const QStringList qz = rowOf(doc, "05.03.2017 20:10:00", 3);
    QCOMPARE(qz.mid(0, 2), QStringList({"05.03.2017 20:10:00", "QZ"}));
    QVERIFY(qz.value(2) != "5");
    QCOMPARE(d.aud.size(), 3);
    QCOMPARE(rowOf(doc, "05.03.2017 12:20:00", 4),
             QStringList({"05.03.2017 12:20:00", "Норма одоранта", "17.000", "16.000"}));
    QCOMPARE(rowOf(doc, "05.03.2017 18:20:00", 3),
             QStringList({"05.03.2017 18:20:00", "MODE", "05.03.2017 19:20:00"}));
    QCOMPARE(rowOf(doc, "05.03.2017 19:20:00", 2), QStringList({"05.03.2017 19:20:00", "Включение питания"}));
    QVERIFY(all.contains("Представитель потребителя"));
    QCOMPARE(all.last(), QString("Стр. %1 из %1").arg(doc.pageCount()));

    // Saved as PDF in REPORT: pages, Cyrillic text, footer; a picture for review.
    const QString pdf = rig.savedPdf + ".pdf";
    QVERIFY(QFile::exists(pdf));
    if (pdftools::available()) {
        QCOMPARE(pdftools::pageCount(pdf), doc.pageCount());
        const QString page1 = pdftools::text(pdf, 1);
        QVERIFY2(page1.contains("5 марта 2017"), qPrintable(page1));
        QVERIFY(page1.contains("Стр. 1 из"));
        QVERIFY(pdftools::text(pdf).contains("Конец отчета"));
        QVERIFY(pdftools::pictures(pdf, "daily-report", 1, doc.pageCount(), 80));
    }
}

void TstReports::dailyReportFromTheOldestHour()
{
    // The oldest hour is 13:00 of 4 March: that day's report runs from 13:00
    // (not 09:00) to 09:00 of 5 March.
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] { rig.ring(sim::Archive::Hourly, threeDays()); }));
    rig.run(0, QDate(2017, 3, 4));
    QCOMPARE(rig.previews, 1);
    const ReportData& d = rig.reports()->lastData();
    QCOMPARE(d.hd.size(), 20);
    QCOMPARE(DateTimeToText(d.hd.first().time), QString("04.03.2017 14:00:00"));
    QCOMPARE(DateTimeToText(d.hd.last().time), QString("05.03.2017 09:00:00"));
    // A second report tops the table up with nothing: no second download.
    const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
    auto* cmd = rig.w->findChild<ArchiveCommands*>("ArchiveCommands");
    QCOMPARE(cmd->database()->rowCount(table), 72);
    rig.run(0, QDate(2017, 3, 6));
    QCOMPARE(rig.previews, 2);
    QCOMPARE(cmd->database()->rowCount(table), 72);
    QCOMPARE(rig.reports()->lastData().hd.size(), 24);
    // A cancelled period window makes no report.
    rig.cancelWindow = true;
    rig.run(0, QDate(2017, 3, 6));
    QCOMPARE(rig.windows, 3);
    QCOMPARE(rig.previews, 2);
}

void TstReports::monthlyReportDecemberToJanuary()
{
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] {
        // Days from 10 November 2016 to 10 February 2017, wrapped ring.
        rig.sim.configureRing(sim::Archive::Daily, 93, 40, utc(2017, 2, 10, 0));
    }));
    rig.savedPdf = rig.programDir() + "REPORT/monthly.pdf";
    rig.run(1, QDate(2016, 12, 1));
    QCOMPARE(rig.windowLabel, QString("Допустимый дипазон: с 11.16 по 02.17"));
    QCOMPARE(rig.previews, 1);
    const ReportData& d = rig.reports()->lastData();
    // 1 December 09:00 to 1 January 09:00: one row a day, the last in January.
    QCOMPARE(d.hd.size(), 31);
    QCOMPARE(DateTimeToText(d.hd.first().time), QString("02.12.2016 00:00:00"));
    QCOMPARE(DateTimeToText(d.hd.last().time), QString("01.01.2017 00:00:00"));
    const QStringList all = allTexts(rig.shown);
    QVERIFY(all.contains("Отчет за месяц"));
    QVERIFY(all.contains("декабрь 2016"));
    QVERIFY(all.contains("Итого за месяц"));
    QCOMPARE(rig.shown.title, QString("Отчет за месяц 12.2016"));
    if (pdftools::available()) {
        QVERIFY(pdftools::text(rig.savedPdf).contains("декабрь 2016"));
        QVERIFY(pdftools::pictures(rig.savedPdf, "monthly-report", 1, 1, 80));
    }
    // January runs on into February.
    rig.run(1, QDate(2017, 1, 1));
    QCOMPARE(rig.previews, 2);
    QCOMPARE(rig.reports()->lastData().hd.size(), 31);
    QCOMPARE(DateTimeToText(rig.reports()->lastData().hd.last().time), QString("01.02.2017 00:00:00"));
    QVERIFY(allTexts(rig.shown).contains("январь 2017"));
}

void TstReports::damagedRecordMarkedNotSummed()
{
    // The hour of 06.03.2017 06:00 fails its checksum in the controller: the
    // report marks its row "Ош. КС", prints none of its values and leaves it
    // out of the totals.
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] {
        rig.ring(sim::Archive::Hourly, threeDays());
        QVERIFY(rig.sim.damageRecord(sim::Archive::Hourly, 30) >= 0);
    }));
    rig.run(0, QDate(2017, 3, 5));
    QCOMPARE(rig.previews, 1);
    const ReportData& d = rig.reports()->lastData();
    QCOMPARE(d.hd.size(), 24);
    float gas = 0, odor = 0;
    int bad = 0;
    for (const HdRow& r : d.hd) {
        if (r.crcFailed) {
            ++bad;
            QCOMPARE(DateTimeToText(r.time), QString("06.03.2017 06:00:00"));
            continue;
        }
        gas += r.Vgas;
        odor += r.Vodor;
    }
    QCOMPARE(bad, 1);
    QCOMPARE(rowOf(rig.shown, "06.03.2017 06:00:00", 2), QStringList({"06.03.2017 06:00:00", "Ош. КС"}));
    QCOMPARE(rowOf(rig.shown, "Итого за сутки", 3),
             QStringList({"Итого за сутки", FloatToText(gas, ValueFormat()), FloatToText(odor, ValueFormat())}));
}

void TstReports::emptyPeriodAndUnreadableDiagnostics()
{
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] {
        // No hour of 5 March 09:00 .. 6 March 09:00 is stored.
        QVector<QByteArray> v;
        for (const QByteArray& r : threeDays()) {
            const uint32_t t = sim::recordTime(r);
            if (t < utc(2017, 3, 5, 9) || t > utc(2017, 3, 6, 9))
                v << r;
        }
        rig.ring(sim::Archive::Hourly, v);
        rig.ring(sim::Archive::Diagnostics, {sim::makeAlaRecord(utc(2017, 3, 4, 20), key("AA"), 9),
                                             sim::makeAlaRecord(utc(2017, 3, 5, 11), key("AA"), 8)});
    }));
    rig.run(0, QDate(2017, 3, 4));
    QCOMPARE(rig.previews, 1);
    QVERIFY(rig.reports()->lastData().hd.size() > 0);
    QCOMPARE(rig.reports()->lastData().ala.size(), 1);

    // The empty day: the data part says so.
    rig.run(0, QDate(2017, 3, 5));
    QCOMPARE(rig.previews, 2);
    QCOMPARE(rig.reports()->lastData().hd.size(), 0);
    QStringList all = allTexts(rig.shown);
    QVERIFY(all.contains("РЕЗУЛЬТАТЫ ОПРОСА  КОНТРОЛЛЕРА"));
    QVERIFY(all.contains("ДАННЫХ НЕТ"));
    QVERIFY(!all.contains("Итого за сутки"));

    // A newer diagnostic record that cannot be read: the report still comes,
    // its diagnostics part left out of the top-up but holding the period's
    // stored row, and it says once that the newest records were not read.
    rig.run(0, QDate(2017, 3, 4));
    QCOMPARE(rig.reports()->lastData().ala.size(), 1);
    QCOMPARE(newestUnreadBoxes(), 0);
    MessageService::clearHistory();
    rig.sim.appendRecord(sim::Archive::Diagnostics, sim::makeAlaRecord(utc(2017, 3, 7, 10), key("AA"), 9));
    rig.sim.setArchiveUnreadable(sim::Archive::Diagnostics, true);
    const vaxtest::ExpectBoxes expected {
        {"Не выполнено чтение данных контроллера 1."},
        {"Последние записи архивов не прочитаны из контроллера"},
    };
    rig.run(0, QDate(2017, 3, 4));
    QCOMPARE(rig.previews, 4);
    QCOMPARE(newestUnreadBoxes(), 1);
    QVERIFY(rig.reports()->newestUnread());
    QCOMPARE(rig.reports()->lastData().ala.size(), 1);
    QVERIFY(rig.reports()->lastData().hd.size() > 0);
    all = allTexts(rig.shown);
    const int diag = int(all.indexOf("Диагностические сообщения"));
    QVERIFY(diag > 0);
    QCOMPARE(all.mid(diag).count("ДАННЫХ НЕТ"), 0);
    QVERIFY(all.mid(diag).contains("Нет связи с расходомером"));
    QVERIFY(rig.pollFree());
}

// A daily report for a stored day when the controller cannot give its
// newest records: the link down (the simulator stopped), the diagnostics ring
// empty, or its state failing its check. Each report prints the day's stored
// hours and events as the report made with the link up did; a part that could
// not be read is told once.
void TstReports::storedRowsWhenTheControllerCannotBeRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("told");
    QTest::newRow("link down") << "link down" << true;
    QTest::newRow("empty diagnostics ring") << "empty diagnostics" << false;
    QTest::newRow("diagnostics state fails its check") << "bad diagnostics state" << true;
}

void TstReports::storedRowsWhenTheControllerCannotBeRead()
{
    QFETCH(QString, fault);
    QFETCH(bool, told);
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] {
        rig.ring(sim::Archive::Hourly, threeDays());
        rig.ring(sim::Archive::Diagnostics, {sim::makeAlaRecord(utc(2017, 3, 5, 11, 30), key("AA"), 8),
                                             sim::makeAlaRecord(utc(2017, 3, 6, 20), key("aB"), 9)});
        rig.ring(sim::Archive::Interventions,
                 {sim::makeAudRecord(utc(2017, 3, 5, 12, 20), key("NORM"), bits(17), bits(16), 4)});
    }));
    // With the link up: every part read and stored.
    rig.run(0, QDate(2017, 3, 5));
    QCOMPARE(rig.previews, 1);
    QCOMPARE(newestUnreadBoxes(), 0);
    const ReportData before = rig.reports()->lastData();
    QCOMPARE(before.hd.size(), 24);
    QCOMPARE(before.ala.size(), 1);
    QCOMPARE(before.aud.size(), 1);

    MessageService::clearHistory();
    const vaxtest::ExpectBoxes expected {
        {fault == "link down" ? "Не выполнено чтение данных контроллера 1." : ""},
        {told ? "Последние записи архивов не прочитаны из контроллера" : ""},
    };
    if (fault == "link down") {
        rig.sim.stop();
    } else if (fault == "empty diagnostics") {
        rig.sim.configureRing(sim::Archive::Diagnostics, 0, 0, 0, 100);
    } else {
        // A record size that is not the diagnostics archive's own.
        rig.sim.setReg(quint16(sim::ComplexSim::stateRegister(sim::Archive::Diagnostics) + 2), 13);
    }
    rig.run(0, QDate(2017, 3, 5));
    QCOMPARE(rig.windows, 2);
    // With the link down the period window offers the stored range.
    QCOMPARE(rig.windowLabel, QString("Допустимый дипазон: с 04.03.17 по 07.03.17"));
    QCOMPARE(rig.previews, 2);
    QCOMPARE(newestUnreadBoxes(), told ? 1 : 0);
    QCOMPARE(rig.reports()->newestUnread(), told);
    if (fault == "link down")   // one retry question, declined: nothing more asked
        QCOMPARE(timesShown("Повторить попытку?"), 1);
    const ReportData& d = rig.reports()->lastData();
    QCOMPARE(d.hd.size(), before.hd.size());
    for (int i = 0; i < d.hd.size(); ++i) {
        QCOMPARE(d.hd[i].time, before.hd[i].time);
        QCOMPARE(d.hd[i].Vgas, before.hd[i].Vgas);
    }
    QCOMPARE(d.ala.size(), 1);
    QCOMPARE(d.aud.size(), 1);
    const QStringList all = allTexts(rig.shown);
    QVERIFY(!all.contains("ДАННЫХ НЕТ"));
    QVERIFY(all.contains("Итого за сутки"));
    QCOMPARE(rowOf(rig.shown, "05.03.2017 11:30:00", 3),
             QStringList({"05.03.2017 11:30:00", "Нет связи с расходомером", "Снят"}));
    QCOMPARE(rowOf(rig.shown, "05.03.2017 12:20:00", 2), QStringList({"05.03.2017 12:20:00", "Норма одоранта"}));
    QVERIFY(rig.pollFree());
    QVERIFY(rig.w->isEnabled());
}

// The hourly state block tells the time of an older record than its newest:
// the report takes the newest record's own time into the state, so the
// top-up reads the five hours the table lacks.
void TstReports::stateBlockLaggingItsNewestRecord()
{
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] { rig.ring(sim::Archive::Hourly, threeDays()); }));
    rig.run(0, QDate(2017, 3, 6));
    QCOMPARE(rig.previews, 1);
    const QString table = ArchiveDb::tableName(ArchHour, rig.w->tableSuffix());
    ArchiveDb* db = rig.w->findChild<ArchiveCommands*>("ArchiveCommands")->database();
    QCOMPARE(db->rowCount(table), 72);
    // Five new hours, 13:00 .. 17:00 of 7 March; the state still tells 12:00.
    for (int h = 13; h <= 17; ++h)
        rig.sim.appendRecord(sim::Archive::Hourly, sim::makeHourRecord(utc(2017, 3, 7, h), 500.0f + float(h), 2.0f));
    rig.sim.setStateTimeLag(sim::Archive::Hourly, 5 * 3600);
    QCOMPARE(rig.sim.reg32(sim::ComplexSim::stateRegister(sim::Archive::Hourly) + 5), utc(2017, 3, 7, 12));
    rig.run(0, QDate(2017, 3, 7));
    QCOMPARE(rig.previews, 2);
    QCOMPARE(db->rowCount(table), 77);
    QCOMPARE(db->lastSeconds(table), std::optional<uint32_t>(utc(2017, 3, 7, 17)));
    const ReportData& d = rig.reports()->lastData();
    QCOMPARE(d.hd.size(), 8);   // 10:00 .. 17:00
    QCOMPARE(DateTimeToText(d.hd.last().time), QString("07.03.2017 17:00:00"));
    QCOMPARE(d.hd.last().Vgas, 517.0f);
    // The data image's state holds the newest record's time.
    const QByteArray state = rig.w->console().blocks().image().block(ArchiveByNumber(ArchHour)->stateBlock);
    QCOMPARE(ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(state.constData())).lastTime,
             utc(2017, 3, 7, 17));
    QCOMPARE(newestUnreadBoxes(), 0);
}

void TstReports::viewSavedReport()
{
    ScopedResponder resp(answerNo());
    RepRig rig;
    QVERIFY(rig.start([&] { rig.ring(sim::Archive::Hourly, threeDays()); }));
    rig.savedPdf = rig.programDir() + "REPORT/Отчет.pdf";
    rig.run(0, QDate(2017, 3, 6));
    QVERIFY(QFile::exists(rig.savedPdf));
    ReportCommands* rc = rig.reports();
    QString askedDir, opened;
    rc->setOpenChooser([&](const QString&, const QString& dir, const QString&) {
        askedDir = dir;
        return rig.savedPdf;
    });
    rc->setPdfOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    QAction* look = rig.w->menuAction("N28");
    QVERIFY(look->isEnabled());
    look->trigger();
    QVERIFY(rig.settled());
    QCOMPARE(askedDir, rig.programDir() + "REPORT");
    QCOMPARE(opened, rig.savedPdf);
    // Not a report: refused with a message; no viewer, told so.
    const QString other = rig.programDir() + "REPORT/firmdata.ini";
    QFile(other).open(QIODevice::WriteOnly);
    rc->setOpenChooser([&](auto&&...) { return other; });
    opened.clear();
    const vaxtest::ExpectBoxes expected {
        {"Файл firmdata.ini не является сохраненным отчетом"},
        {"Не удалось открыть отчет Отчет.pdf"},
    };
    rc->LookRep();
    QVERIFY(opened.isEmpty());
    QVERIFY(shown("Файл firmdata.ini не является сохраненным отчетом"));
    rc->setOpenChooser([&](auto&&...) { return rig.savedPdf; });
    rc->setPdfOpener([](const QString&) { return false; });
    rc->LookRep();
    QVERIFY(shown("Не удалось открыть отчет Отчет.pdf"));
}

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
