// The session and diagnostics reports: the texts they print, the period they
// cover, the flags they leave out, and the pages as PDF (pictures of them
// are left in the test's folder for review).
#include "../pdftools.h"
#include "cp1251.h"
#include "dtfun.h"
#include "ldlinkoptions.h"
#include "ldreports.h"
#include "ldrig.h"
#include "reportpreview.h"
#include "tformsession.h"

#include <QFile>
#include <QtTest>

using namespace ldtest;

class TstLdReports : public QObject {
    Q_OBJECT
private slots:
    void runConcentration_data();
    void runConcentration();
    void summary();
    void unknownAmounts();
    void period();
    void pagesAsPdf();
    void longReportPages();
    void fromTheBrowser();
};

namespace {

QString n(float v) { return FloatToText(v, ld::MassFormat()); }

ld::PostRow run(const QDateTime& b, const QDateTime& e, double modor, double vgas)
{
    ld::PostRow r;
    r.dTimeB = b;
    r.dTimeE = e;
    r.mOdor = modor;
    r.vgas = vgas;
    r.gosNumb = QStringLiteral("A123BC");
    return r;
}

QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(QDate(2025, 1, 15), QTime(h, m, s), Qt::UTC);
}

} // namespace

void TstLdReports::runConcentration_data()
{
    QTest::addColumn<double>("modor");
    QTest::addColumn<double>("vgas");
    QTest::addColumn<QString>("text");
    QTest::newRow("no gas") << 150.0 << 0.0 << QStringLiteral("NAN");
    QTest::newRow("nothing at all") << 0.0 << 0.0 << QStringLiteral("NAN");
    QTest::newRow("plain") << 100.0 << 20.0 << n(5.0f);
    QTest::newRow("small") << 1.0 << 800.0 << n(1.0f / 800.0f);
}

void TstLdReports::runConcentration()
{
    QFETCH(double, modor);
    QFETCH(double, vgas);
    QFETCH(QString, text);
    QCOMPARE(ld::RunConcentrationText(modor, vgas), text);
}

// g/t and % only with a positive LPG mass; the sums always.
void TstLdReports::summary()
{
    const std::vector<ld::PostRow> runs = {run(at(10, 0), at(10, 5), 100, 30), run(at(10, 6), at(10, 9), 140, 0)};
    ld::SummaryTexts t = ld::SessionSummary(20, runs);
    QCOMPARE(t.odorSum, n(240));
    QCOMPARE(t.volumeSum, n(30));
    QCOMPARE(t.massa, QStringLiteral("20.0"));         // as entered, with the decimals of masses at least
    QCOMPARE(t.konc, n(12));
    QCOMPARE(t.proc, QStringLiteral("0.0012"));
    // The LPG mass prints as entered, never rounded to the format of
    // amounts, with at least its decimals.
    for (const auto& [mass, text] : {std::pair{12.34, "12.34"}, {12.36, "12.36"}, {10.0, "10.0"}, {0.005, "0.0050"}})
        QCOMPARE(ld::SessionSummary(mass, runs).massa, QLatin1String(text));
    for (double mass : {0.0, -1.0}) {
        t = ld::SessionSummary(mass, runs);
        QCOMPARE(t.massa, QStringLiteral("Нет данных"));
        QCOMPARE(t.konc, QStringLiteral("Нет данных"));
        QCOMPARE(t.proc, QStringLiteral("Нет данных"));
        QCOMPARE(t.odorSum, n(240));
        QCOMPARE(t.volumeSum, n(30));
    }
}

// Amounts never read print as unknown, never as zeros: the run's three
// values, and the totals with such a run in them (the LPG mass still prints).
void TstLdReports::unknownAmounts()
{
    ld::PostRow lost = run(at(10, 20), at(10, 25), 0, 0);
    lost.mOdor = QVariant();
    lost.vgas = QVariant();
    QCOMPARE(ld::AmountText(lost.mOdor), ld::kUnknownAmount);
    QCOMPARE(ld::AmountText(0.0), n(0));
    QCOMPARE(ld::RunConcentrationText(lost.mOdor, lost.vgas), ld::kUnknownAmount);
    QCOMPARE(ld::RunConcentrationText(QVariant(150.0), QVariant(0.0)), QStringLiteral("NAN"));
    const std::vector<ld::PostRow> runs = {run(at(10, 0), at(10, 5), 100, 30), lost};
    ld::SummaryTexts t = ld::SessionSummary(20, runs);
    QCOMPARE(t.massa, QStringLiteral("20.0"));
    for (const QString& x : {t.konc, t.proc, t.odorSum, t.volumeSum})
        QCOMPARE(x, ld::kUnknownAmount);
    t = ld::SessionSummary(0, runs);
    QCOMPARE(t.konc, QStringLiteral("Нет данных"));
    QCOMPARE(t.odorSum, ld::kUnknownAmount);
    ld::SessionReportData data;
    data.session.dTimeB = at(10, 0);
    data.session.dTimeE = at(11, 0);
    data.session.mgas = 20.0;
    data.runs = runs;
    const QStringList texts = ld::BuildSessionReport(data).pageTexts(0);
    QCOMPARE(texts.count(ld::kUnknownAmount), 3 + 4);
    QVERIFY(!texts.contains(QStringLiteral("NAN")));
    // The session's own sums unknown (a run of it was never read): its
    // totals are unknown whether or not runs are listed; known sums with no
    // run listed print zeros.
    struct Case {
        const char* name;
        std::vector<ld::PostRow> runs;
        QVariant odor, volume;
        QStringList konc, sums;          // g/t and %, then odorant and volume
    };
    const QString u = ld::kUnknownAmount;
    const std::vector<Case> cases = {
        {"no run listed, both unknown", {}, QVariant(), QVariant(), {u, u}, {u, u}},
        {"no run listed, odorant unknown", {}, QVariant(), 0.0, {u, u}, {u, n(0)}},
        {"no run listed, both known", {}, 0.0, 0.0, {n(0), n(0)}, {n(0), n(0)}},
        {"runs read, session unknown", {runs[0]}, QVariant(), QVariant(), {u, u}, {u, u}},
        {"runs read, session known", {runs[0]}, 100.0, 30.0, {n(5), n(5 * 0.0001f)}, {n(100), n(30)}},
    };
    for (const Case& c : cases) {
        t = ld::SessionSummary(20, c.runs, c.odor, c.volume);
        QVERIFY2(t.massa == QStringLiteral("20.0"), c.name);
        QVERIFY2((QStringList{t.konc, t.proc} == c.konc), qPrintable(QString::fromLatin1(c.name) + ": " + t.konc + " " + t.proc));
        QVERIFY2((QStringList{t.odorSum, t.volumeSum} == c.sums), qPrintable(QString::fromLatin1(c.name) + ": " + t.odorSum + " " + t.volumeSum));
        data.runs = c.runs;
        data.session.mOdor = c.odor;
        data.session.vgas = c.volume;
        const QStringList page = ld::BuildSessionReport(data).pageTexts(0);
        QVERIFY2(page.count(u) == int((c.konc + c.sums).count(u)),
                 qPrintable(QString::fromLatin1(c.name) + ": " + page.join(QLatin1Char('|'))));
    }
}

// A run that begins exactly at the session's end is not in the report, one
// that begins exactly at its start is; a diagnostic record exactly at the
// end is in it; flags C E and C W are left out.
void TstLdReports::period()
{
    QTemporaryDir dir;
    const QString file = ld::databaseFile(dir.path());
    {
        QSqlDatabase db = ld::threadDb(file);
        QVERIFY(ld::CreatePostTable(db, ld::TblSession2));
        QVERIFY(ld::CreatePostTable(db, ld::TblAla2));
        int i = 0;
        for (const QDateTime& b : {at(9, 59, 59), at(10, 0), at(10, 30), at(11, 0)}) {
            ld::PostRow r = run(b, b.addSecs(60), 10, 5);
            r.index = i++;
            QVERIFY(ld::appendRow(db, ld::TblSession2, r) >= 0);
        }
        std::vector<ld::DiagRow> d;
        auto diag = [&](const QDateTime& t, int prizn, int type) { d.push_back({t, prizn, type, int(d.size())}); };
        diag(at(9, 59, 59), 0x4141, 9);
        diag(at(10, 0), 0x4141, 9);
        diag(at(10, 20), 17731, 9);          // C E
        diag(at(10, 21), 22339, 9);          // C W
        diag(at(10, 22), 0x4241, 8);
        diag(at(11, 0), 0, 0);
        diag(at(11, 0, 1), 0x4141, 11);
        QVERIFY(ld::appendDiagRows(db, ld::TblAla2, d));
    }
    QSqlDatabase db = ld::threadDb(file);
    ld::SessionReportData data;
    data.session.dTimeB = at(10, 0);
    data.session.dTimeE = at(11, 0);
    QString err;
    QVERIFY2(ld::LoadSessionReport(db, 2, data, &err), qPrintable(err));
    QCOMPARE(int(data.runs.size()), 2);
    QCOMPARE(data.runs[0].dTimeB, at(10, 0));
    QCOMPARE(data.runs[1].dTimeB, at(10, 30));
    QList<QDateTime> times;
    for (const ld::DiagReportRow& r : data.diag)
        times << r.time;
    QCOMPARE(times, (QList<QDateTime>{at(10, 0), at(10, 22), at(11, 0)}));
    // Nothing of post 1 exists: no rows, no failure.
    ld::SessionReportData other = data;
    QVERIFY(ld::LoadSessionReport(db, 1, other, &err));
    QVERIFY(other.runs.empty() && other.diag.isEmpty());
    db = QSqlDatabase();
    ld::closeThreadDb(file);
}

// The whole report as PDF: the session page and the diagnostics page.
void TstLdReports::pagesAsPdf()
{
    QTemporaryDir dir;
    const QString loc = dir.filePath(QStringLiteral("loc.ini"));
    {
        QFile f(loc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(QStringLiteral("[Локаторы признаков]\r\nAA=Утечка одоранта\r\n")));
    }
    ld::SessionReportData data;
    data.title1 = QStringLiteral("АГЗС №7");
    data.title2 = QStringLiteral("ООО «Газ», г. Самара");
    data.postTitle = QStringLiteral("Наливной пост №1");
    data.session.gosNumb = QStringLiteral("А123ВС77");
    data.session.dTimeB = at(10, 0);
    data.session.dTimeE = at(11, 0);
    data.session.mgas = 20.0;
    data.session.norma = 16.0;
    data.session.regim = 1;
    data.session.hRasx = 7.5;
    data.session.mOdor = 240.0;                  // the session's sums of its runs
    data.session.vgas = 9.0;
    data.runs = {run(at(10, 1), at(10, 10), 150, 0), run(at(10, 20), at(10, 30), 90, 9)};
    data.diag = {ld::DiagReportRow{at(10, 5), 0x4141, 9}, ld::DiagReportRow{at(10, 6), 0x4141, 8},
                 ld::DiagReportRow{at(10, 7), 0, 0}};
    data.flagTextFile = loc;
    const ReportDocument doc = ld::BuildSessionReport(data);
    QCOMPARE(doc.pageCount(), 2);
    const QString p1 = doc.pageTexts(0).join('\n'), p2 = doc.pageTexts(1).join('\n');
    for (const QString& t : {QStringLiteral("АГЗС №7"), QStringLiteral("А123ВС77"), QStringLiteral("15.01.2025 10:00:00"),
                             QStringLiteral("Заданный расход СУГ, м3/час"), QStringLiteral("NAN"), n(10.0f),
                             QStringLiteral("Подпись оператора")})
        QVERIFY2(p1.contains(t), qPrintable(t));
    QVERIFY(p1.contains(n(240)) && p1.contains(n(12)));
    QVERIFY(p2.contains(QStringLiteral("Диагностические сообщения")));
    QVERIFY(p2.contains(QStringLiteral("Утечка одоранта")));
    QVERIFY(p2.contains(QStringLiteral("Сброшен")));
    QVERIFY(p2.contains(QStringLiteral("Включение питания")));
    // Without diagnostics: the session report alone; automatic mode: no flow.
    data.diag.clear();
    data.session.regim = 0;
    const ReportDocument alone = ld::BuildSessionReport(data);
    QCOMPARE(alone.pageCount(), 1);
    QVERIFY(!alone.pageTexts(0).join('\n').contains(QStringLiteral("Заданный расход")));

    // The file in a folder of the test's own; the pictures of its pages are
    // left in the test's working folder for review.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("ldreport.pdf"));
    QString err;
    QVERIFY2(doc.savePdf(pdf, &err), qPrintable(err));
    if (!pdftools::available())
        QSKIP("poppler tools not installed");
    QCOMPARE(pdftools::pageCount(pdf), 2);
    const QString text = pdftools::text(pdf);
    QVERIFY(text.contains(QStringLiteral("Итоговая концентр. одоранта, г/т")));
    QVERIFY(text.contains(QStringLiteral("Сброшен")));
    QVERIFY(pdftools::pictures(pdf, QStringLiteral("ldreport"), 1, 2));
    QVERIFY(QFile::exists(QStringLiteral("ldreport-1.png")) && QFile::exists(QStringLiteral("ldreport-2.png")));
}

// A long session report: the session's pages after the first carry a
// running head, every page of the diagnostics carries the column heading,
// and no rule of the diagnostics runs past the table's right edge (pictures
// of the pages are left as ldlong-N.png).
void TstLdReports::longReportPages()
{
    ld::SessionReportData data;
    data.title1 = QStringLiteral("АГЗС №7");
    data.postTitle = QStringLiteral("Наливной пост №1");
    data.session.gosNumb = QStringLiteral("А123ВС77");
    data.session.dTimeB = at(8, 0);
    data.session.dTimeE = at(18, 0);
    data.session.mgas = 20.0;
    data.session.norma = 16.0;
    for (int i = 0; i < 14; ++i)
        data.runs.push_back(run(at(8 + i / 2, (i % 2) * 30), at(8 + i / 2, (i % 2) * 30 + 20), 100 + i, 10 + i));
    for (int i = 0; i < 90; ++i)
        data.diag.push_back(ld::DiagReportRow{at(9, i / 2, i % 60), uint32_t(0x4141 + (i % 3)), uint16_t(i % 2 ? 8 : 9)});
    const ReportDocument doc = ld::BuildSessionReport(data);
    // The file in a folder of the test's own (copies of the test side by
    // side share the working folder); the pictures of its pages go there.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("ldlong.pdf"));
    QString err;
    QVERIFY2(doc.savePdf(pdf, &err), qPrintable(err));
    if (pdftools::available())
        QVERIFY(pdftools::pictures(pdf, QStringLiteral("ldlong"), 1, doc.pageCount()));
    QVERIFY(doc.pageCount() >= 5);
    int diagPages = 0;
    const double tableRight = 190.0;             // the diagnostics table's columns: 40 + 110 + 40 mm
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.pageTexts(p);
        const bool diag = t.contains(QStringLiteral("Диагностические сообщения"));
        if (!diag) {
            if (p > 0)                            // the session's own pages after the first
                QVERIFY2(t.contains(QStringLiteral("Отчет по сессии: А123ВС77")), qPrintable(QString::number(p)));
            continue;
        }
        ++diagPages;
        for (const QString& caption : {QStringLiteral("Дата       Время"), QStringLiteral("Наименование признака"),
                                       QStringLiteral("Тип события")})
            QVERIFY2(t.contains(caption), qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(caption)));
        for (const ReportItem& it : doc.pages[p].items)
            if (it.kind == ReportItem::Line)
                QVERIFY2(std::max(it.rect.left(), it.rect.right()) <= tableRight + 1e-6,
                         qPrintable(QStringLiteral("page %1: line to %2 mm").arg(p + 1).arg(it.rect.right())));
    }
    QVERIFY(diagPages >= 2);
}

// "Отчет" in the browser: the report of the picked session, with the post's
// title cut at its ";", previewed; saved as PDF without a printer.
void TstLdReports::fromTheBrowser()
{
    DeskRig rig;
    {
        IniFile ini(rig.iniPath());
        ini.writeString(QStringLiteral("Left"), QStringLiteral("Title"), QStringLiteral("Пост Запад;левый"));
        ini.writeString(QStringLiteral("Report"), QStringLiteral("Title1"), QStringLiteral("ГРС Северная"));
        ini.save();
    }
    rig.sim(1).addDiag(0x4141, 9);
    rig.sim(1).setClock(rig.sim(1).clock() + 5);         // that record lies well before the session
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("K101KK"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    rig.sim(1).addDiag(0x4241, 9);
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    QVERIFY(rig.sim(1).finishRun(8.0f, 0.4f));
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    rig.sim(1).setReadiness(false);
    QVERIFY(rig.seesController(1));   // else the end would prompt for the next plate
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.34"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QString saved;
    const vaxtest::ExpectBoxes boxes {{"TFormSession"}, {"ReportPreview"}};
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormSession")) {
            rig.w->sessionDialog()->btRep->click();
            return int(QDialog::Rejected);
        }
        if (m.source == QLatin1String("ReportPreview")) {
            for (auto* pv : rig.w->findChildren<QPrintPreviewDialog*>())
                if (auto* r = dynamic_cast<ReportPreview*>(pv))
                    saved = r->saveAsPdf(rig.dir.filePath(QStringLiteral("ldsession.pdf")));
            return int(QDialog::Rejected);
        }
        return int(QMessageBox::No);
    };
    rig.button("btReport", 1)->click();
    const ReportDocument& doc = rig.w->lastReport();
    QCOMPARE(doc.pageCount(), 2);
    const QString p1 = doc.pageTexts(0).join('\n');
    QVERIFY(p1.contains(QStringLiteral("Пост Запад")));
    QVERIFY(!p1.contains(QStringLiteral("левый")));
    QVERIFY(p1.contains(QStringLiteral("ГРС Северная")));
    QVERIFY(p1.contains(QStringLiteral("K101KK")));
    QVERIFY(doc.pageTexts(0).contains(QStringLiteral("12.34")));   // the mass as entered
    QVERIFY(!saved.isEmpty() && QFile::exists(saved));
    // Only the record of the session's period (the other came before it).
    const QString p2 = doc.pageTexts(1).join('\n');
    QVERIFY(p2.contains(QStringLiteral("AB")));
    QVERIFY(!p2.contains(QStringLiteral("AA")));
}

QTEST_MAIN(TstLdReports)
#include "tst_ldreports.moc"
