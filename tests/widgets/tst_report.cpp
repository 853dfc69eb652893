// The report renderer: pagination, the band flow with continuation headers
// and page footers, text that never leaves its cell, PDF files (pages, text,
// pictures left for review), the print preview and its "Сохранить в PDF", and
// the diagnostics report form TQRA with its two sets of options.
#include "../pdftools.h"
#include "cp1251.h"
#include "dtfun.h"
#include "msgservice.h"
#include "qar.h"
#include "reportdoc.h"
#include "reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

void writeCp1251(const QString& path, const QString& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(toCp1251(text));
}

// A document of `rows` table rows with a heading, footer "Стр. n из m".
ReportDocument tableDocument(int rows, ReportPageSetup setup = {})
{
    ReportBuilder b(setup);
    b.setPageFooter(ReportForms::pageFooterBand(b.bodyWidth()));
    b.add(ReportForms::headingBand(b.bodyWidth(), QStringLiteral("Часовые измерительные данные")));
    const ReportTable t({{QStringLiteral("Дата       Время"), 50}, {QStringLiteral("Объем газа, нм3"), 70},
                         {QStringLiteral("Масса одоранта, г"), 70}});
    b.add(t.headerBand(8));
    b.setContinuationHeader(t.headerBand(8));
    for (int i = 0; i < rows; ++i)
        b.add(t.rowBand({QString::asprintf("%02d.03.2017 09:00:00", i % 28 + 1), QString::number(1000 + i),
                         QString::number(16.2 + i, 'f', 3)},
                        5));
    b.clearContinuationHeader();
    b.add(ReportForms::lineBand(b.bodyWidth()));
    return b.finish(QStringLiteral("Проба"));
}

} // namespace

class TstReport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { MessageService::clearHistory(); }

    void paginateLines_data()
    {
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<bool>("openWhenFull");
        QTest::addColumn<QVector<qint64>>("counts");
        // The archive printout: 50 lines on the first page, 57 on the others,
        // a full page opens the next one at once.
        QTest::newRow("0") << qint64(0) << true << QVector<qint64>{0};
        QTest::newRow("49") << qint64(49) << true << QVector<qint64>{49};
        QTest::newRow("50") << qint64(50) << true << QVector<qint64>{50, 0};
        QTest::newRow("51") << qint64(51) << true << QVector<qint64>{50, 1};
        QTest::newRow("107") << qint64(107) << true << QVector<qint64>{50, 57, 0};
        QTest::newRow("108") << qint64(108) << true << QVector<qint64>{50, 57, 1};
        QTest::newRow("50 plain") << qint64(50) << false << QVector<qint64>{50};
        QTest::newRow("107 plain") << qint64(107) << false << QVector<qint64>{50, 57};
    }
    void paginateLines()
    {
        QFETCH(qint64, lines);
        QFETCH(bool, openWhenFull);
        QFETCH(QVector<qint64>, counts);
        const QVector<PageSlice> pages = PaginateLines(lines, 50, 57, openWhenFull);
        QCOMPARE(pages.size(), counts.size());
        qsizetype next = 0;
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(pages[i].first, next);
            QCOMPARE(qint64(pages[i].count), counts[i]);
            next += pages[i].count;
        }
        QCOMPARE(qint64(next), lines);
    }

    void paginateManyLines()
    {
        // 50 + 199 x 57: the 200th page is filled, a 201st begins; no limit
        // beyond that either.
        QVector<PageSlice> p = PaginateLines(11393, 50, 57, true);
        QCOMPARE(p.size(), 201);
        QCOMPARE(p[199].count, qsizetype(57));
        QCOMPARE(p.last().count, qsizetype(0));
        p = PaginateLines(100000, 50, 57, true);
        QCOMPARE(p.last().first + p.last().count, qsizetype(100000));
        QCOMPARE(p.size(), 1 + int((100000 - 50 + 56) / 57));
    }

    void builderFlowsBandsOverPages()
    {
        const ReportDocument doc = tableDocument(120);
        // 277 mm of A4 less a 6 mm footer: the heading, captions and rows of
        // 5 mm each run on to further pages with their captions repeated.
        QVERIFY(doc.pageCount() >= 3);
        int rows = 0;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QStringList texts = doc.pageTexts(p);
            QCOMPARE(texts.last(), QString("Стр. %1 из %2").arg(p + 1).arg(doc.pageCount()));
            QVERIFY2(texts.contains("Объем газа, нм3"), qPrintable(QString("captions on page %1").arg(p + 1)));
            QCOMPARE(texts.count("Часовые измерительные данные"), p == 0 ? 1 : 0);
            for (const QString& t : texts)
                rows += t.endsWith(" 09:00:00");
            // Nothing runs into the footer.
            for (const ReportItem& it : doc.pages[p].items)
                if (!it.pageNumbers)
                    QVERIFY(it.rect.bottom() <= doc.setup.bodySize().height() - 6 + 1e-6);
        }
        QCOMPARE(rows, 120);
        // Letter is narrower and shorter than A4.
        ReportPageSetup letter;
        letter.pageSize = QPageSize::Letter;
        QVERIFY(letter.bodySize().height() < ReportPageSetup{}.bodySize().height());
        QCOMPARE(tableDocument(120, letter).setup.pageSize, QPageSize::Letter);
    }

    void textStaysInItsCell()
    {
        // A text far too long for its cell is drawn smaller, not cut and not
        // spilling over: every dark pixel lies inside the cell.
        ReportBand band(20);
        const QRectF cell(20, 5, 30, 6);
        band.text(cell, QStringLiteral("Масса отпущенного одоранта за весь отчетный период, г"), Qt::AlignCenter, {10},
                  EdgeNone);
        ReportBuilder b;
        b.add(band);
        const ReportDocument doc = b.finish();
        const double pxPerMm = 300 / 25.4;
        QImage img(int(100 * pxPerMm), int(30 * pxPerMm), QImage::Format_RGB32);
        img.setDotsPerMeterX(int(300 / 0.0254));
        img.setDotsPerMeterY(int(300 / 0.0254));
        img.fill(Qt::white);
        {
            QPainter p(&img);
            doc.paintPage(p, 0, pxPerMm);
        }
        const QRect inside = QRectF(cell.x() * pxPerMm, (cell.y() - 1) * pxPerMm, cell.width() * pxPerMm,
                                    (cell.height() + 2) * pxPerMm)
                                 .toAlignedRect();
        int ink = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    ++ink;
                    outside += !inside.contains(x, y);
                }
        QVERIFY(ink > 200);
        QCOMPARE(outside, 0);
    }

    void pdfPagesTextAndPictures()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils (pdfinfo, pdftotext, pdftoppm) are not installed");
        const ReportDocument doc = tableDocument(120);
        const QString path = m_dir.filePath("table.pdf");
        QVERIFY(doc.savePdf(path));
        QCOMPARE(pdftools::pageCount(path), doc.pageCount());
        const QString last = pdftools::text(path, doc.pageCount());
        QVERIFY2(last.contains(QString("Стр. %1 из %1").arg(doc.pageCount())), qPrintable(last));
        QVERIFY(pdftools::text(path, 1).contains("Часовые измерительные данные"));
        QVERIFY(pdftools::text(path, 2).contains("Масса одоранта, г"));
        // Pictures of the first two pages, left in the test's folder.
        QVERIFY(pdftools::pictures(path, "report-table", 1, 2));
        QVERIFY(QFile::exists("report-table-1.png"));
        QImage page("report-table-1.png");
        QVERIFY(!page.isNull());
        QVERIFY(page.height() > page.width());   // portrait
        // A file that cannot be written is refused.
        QString why;
        QVERIFY(!doc.savePdf(m_dir.filePath("no/such/folder/x.pdf"), &why));
        QVERIFY(!why.isEmpty());
    }

    void previewShowsPagesAndSavesPdf()
    {
        const ReportDocument doc = tableDocument(120);
        ReportPreview preview(doc);
        preview.setSaveTarget(m_dir.path(), QStringLiteral("Отчет.pdf"));
        QCOMPARE(preview.proposedPath(), m_dir.filePath("Отчет.pdf"));
        QString askedTitle;
        preview.setSaveChooser([&](QWidget*, const QString& title, const QString& proposed) {
            askedTitle = title;
            return proposed.left(proposed.size() - 4);   // without ".pdf": it is added
        });
        QTimer::singleShot(0, &preview, [&] {
            // The preview has painted the document's pages.
            auto* w = preview.findChild<QPrintPreviewWidget*>();
            QVERIFY(w);
            w->updatePreview();
            QCOMPARE(w->pageCount(), doc.pageCount());
            QVERIFY(preview.saveAction());
            QCOMPARE(preview.saveAction()->text(), QString("Сохранить в PDF"));
            preview.saveAction()->trigger();
            preview.reject();
        });
        preview.exec();
        QVERIFY(!askedTitle.isEmpty());
        QVERIFY(QFile::exists(m_dir.filePath("Отчет.pdf")));
        QVERIFY(!preview.printFailed());
        if (pdftools::available())
            QCOMPARE(pdftools::pageCount(m_dir.filePath("Отчет.pdf")), doc.pageCount());
        // Without a printer the printer of the preview writes PDF: "Печать"
        // saves the pages as a file.
        QVERIFY(preview.reportPrinter());
        // A failed save is told, not passed over.
        QStringList told;
        preview.setErrorReporter([&](const QString& a, const QString&) { told << a; });
        QVERIFY(preview.saveAsPdf(m_dir.filePath("no/such/folder/x.pdf")).isEmpty());
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains("x.pdf"));
    }

    void previewFitsTheScreen()
    {
        // The offscreen screen is smaller than the preview's own size: the
        // window, with room for its frame, stays on it.
        const ReportDocument doc = tableDocument(3);
        ReportPreview preview(doc);
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QSize avail = screen->availableGeometry().size();
        QVERIFY(preview.width() <= avail.width() - 16);
        QVERIFY(preview.height() <= avail.height() - 40);
        // On a large screen it keeps its own size.
        if (avail.width() >= 916 && avail.height() >= 1040)
            QCOMPARE(preview.size(), QSize(900, 1000));
    }

    void diagnosticsFormTexts_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("reset");
        QTest::addColumn<uint>("prizn");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeText");
        auto key = [](const char* k) { return uint(uint8_t(k[0])) | uint(uint8_t(k[1])) << 8; };
        QTest::newRow("power on") << true << "Снят" << 0u << 0 << "Включение питания" << " ";
        QTest::newRow("known, set") << true << "Снят" << key("AA") << 9 << "Нет связи с расходомером"
                                    << "Установлен";
        QTest::newRow("missing key") << true << "Снят" << key("QQ") << 11 << "QQ" << "Подтвержден";
        QTest::newRow("reset, first build") << true << "Снят" << key("AA") << 8 << "Нет связи с расходомером"
                                            << "Снят";
        QTest::newRow("reset, second build") << false << "Сброшен" << key("AA") << 8 << "Нет связи с расходомером"
                                             << "Сброшен";
        // Keys are found without regard to case; a key the file lacks prints
        // as its letters, made capital or as stored.
        QTest::newRow("found either way") << false << "Снят" << key("Ab") << 9 << "Уровень низкий" << "Установлен";
        QTest::newRow("capitals") << true << "Снят" << key("Qb") << 9 << "QB" << "Установлен";
        QTest::newRow("as stored") << false << "Снят" << key("Qb") << 9 << "Qb" << "Установлен";
        // A lower-case first byte names no flag.
        QTest::newRow("lower first") << true << "Снят" << key("aB") << 9 << "" << "Установлен";
        // A type without a text prints nothing, not the flag's name.
        QTest::newRow("unlisted type") << true << "Снят" << key("AA") << 5 << "Нет связи с расходомером" << "";
        QTest::newRow("flag 0, type 9") << true << "Снят" << 0u << 9 << "" << "Установлен";
    }
    void diagnosticsFormTexts()
    {
        QFETCH(bool, upper);
        QFETCH(QString, reset);
        QFETCH(uint, prizn);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, typeText);
        const QString file = m_dir.filePath("flags.ini");
        writeCp1251(file, "[ЛОКАТОРЫ ПРИЗНАКОВ]\r\nAA = Нет связи с расходомером\r\nAB = Уровень низкий\r\n");
        TQRAOptions o;
        o.flagTextFile = file;
        o.upperCaseKeys = upper;
        o.resetText = reset;
        const TQRA form(o);
        QCOMPARE(form.flagText(prizn, uint16_t(type)), name);
        QCOMPARE(form.typeText(prizn, uint16_t(type)), typeText);
    }

    void diagnosticsFormBands()
    {
        TQRAOptions o;
        const TQRA form(o);
        // No rows: the title and "ДАННЫХ НЕТ".
        {
            ReportBuilder b;
            form.build(b, {});
            const ReportDocument doc = b.finish();
            QCOMPARE(doc.pageCount(), 1);
            const QStringList t = doc.pageTexts(0);
            QVERIFY(t.contains("Диагностические сообщения"));
            QVERIFY(t.contains("Наименование признака"));
            QVERIFY(t.contains("ДАННЫХ НЕТ"));
        }
        // Many rows: running heads and the column captions on the following
        // pages, no rule past the table's right edge; a row that failed its
        // CRC test is marked and names nothing.
        {
            QVector<TQRARow> rows;
            const QDateTime t0(QDate(2017, 3, 5), QTime(9, 0), Qt::UTC);
            for (int i = 0; i < 120; ++i)
                rows.append({t0.addSecs(60 * i), i == 7 ? 0u : uint32_t('A' | 'A' << 8), uint16_t(9), i == 7});
            ReportBuilder b;
            b.setPageFooter(ReportForms::pageFooterBand(b.bodyWidth()));
            form.build(b, rows);
            const ReportDocument doc = b.finish();
            QVERIFY(doc.pageCount() >= 3);
            QCOMPARE(doc.pageTexts(0).count("Наименование признака"), 1);
            for (int p = 1; p < doc.pageCount(); ++p) {
                QCOMPARE(doc.pageTexts(p).count("Наименование признака"), 1);
                QCOMPARE(doc.pageTexts(p).first(), QString("Диагностические сообщения"));
            }
            for (const ReportPage& page : doc.pages)
                for (const ReportItem& it : page.items)
                    if (it.kind == ReportItem::Line)
                        QVERIFY(std::max(it.rect.left(), it.rect.right()) <= 190.0 + 1e-6);   // 40 + 110 + 40 mm
            const QStringList first = doc.pageTexts(0);
            const int bad = int(first.indexOf("05.03.2017 09:07:00"));
            QVERIFY(bad > 0);
            QCOMPARE(first[bad + 1], QString("Ош. КС"));
            QCOMPARE(first.count("Включение питания"), 0);
            // Whatever the count, the closing line never stands alone on a
            // page of its own: the last page holds the last row.
            for (int above = 0; above < 5; ++above)
                for (int n = 1; n <= 60; ++n) {
                    ReportBuilder c;
                    c.setPageFooter(ReportForms::pageFooterBand(c.bodyWidth()));
                    c.add(ReportBand(above));   // what stands above the form
                    form.build(c, rows.mid(0, n));
                    const ReportDocument d = c.finish();
                    QVERIFY2(d.pageTexts(d.pageCount() - 1).contains(DateTimeToText(rows[n - 1].time)),
                             qPrintable(QString("%1 mm above, %2 rows").arg(above).arg(n)));
                }
            // Without a flag-text file names are the keys.
            QVERIFY(first.count("AA") > 10);
            QCOMPARE(first.count("AA"), first.count("Установлен"));
        }
    }
};

QTEST_MAIN(TstReport)
#include "tst_report.moc"
