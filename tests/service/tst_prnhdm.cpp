// Printouts of the archive views: pages of 50 and then 57 records, any
// number of records, the cells of every archive as the views show them (a
// record failing its CRC test marked, not printed as valid), the "Печать"
// button with its preview, and the PDF files (pages, footer, pictures left
// for review).
#include "../pdftools.h"
#include "arhviews.h"
#include "cp1251.h"
#include "dtfun.h"
#include "msgservice.h"
#include "prnhdm.h"
#include "question.h"
#include "recordring.h"
#include "reportpreview.h"
#include "utctime.h"
#include "viewrig.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace svc;

namespace {

QByteArray hours(int n, uint32_t from = 0)
{
    if (!from)
        from = utc(2017, 1, 10, 0);
    QByteArray a;
    for (int i = 0; i < n; ++i)
        a += sim::makeHourRecord(from + uint32_t(i) * 3600, 100.0f + float(i % 7), 2.0f);
    return a;
}

PrintSource source()
{
    PrintSource s;
    s.serialText = "10457";
    s.programText = "VAXO-K22";
    return s;
}

// Texts of the record lines of a page (the date column) in page order.
int dateLines(const ReportDocument& doc, int page)
{
    int n = 0;
    for (const QString& t : doc.pageTexts(page))
        n += QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d$").match(t).hasMatch();
    return n;
}

// The line of the page that follows `text` (cells in column order).
QStringList lineAfter(const ReportDocument& doc, int page, const QString& text, int cells)
{
    const QStringList t = doc.pageTexts(page);
    const int i = int(t.indexOf(text));
    return i < 0 ? QStringList() : t.mid(i, cells);
}

} // namespace

class TstPrnHdm : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        MessageService::clearHistory();
    }

    void pagesOfFiftyThenFiftySeven_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QVector<int>>("lines");
        QTest::newRow("49") << 49 << QVector<int>{49};
        QTest::newRow("50") << 50 << QVector<int>{50, 0};
        QTest::newRow("51") << 51 << QVector<int>{50, 1};
        QTest::newRow("107") << 107 << QVector<int>{50, 57, 0};
        QTest::newRow("empty") << 0 << QVector<int>{0};
    }
    void pagesOfFiftyThenFiftySeven()
    {
        QFETCH(int, records);
        QFETCH(QVector<int>, lines);
        TFormPrnHDM f(source());
        f.BuildHourReport(hours(records), {});
        const ReportDocument& doc = f.document();
        QCOMPARE(doc.pageCount(), int(lines.size()));
        QCOMPARE(doc.setup.pageSize, QPageSize::A4);
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QStringList t = doc.pageTexts(p);
            QCOMPARE(dateLines(doc, p), lines[p]);
            // Every page has the headings and the footer; only the first the title.
            QVERIFY(t.contains("( дд.мм.гг  чч:мм:сс )"));
            QCOMPARE(t.last(), QString("Стр. %1 из %2").arg(p + 1).arg(lines.size()));
            QCOMPARE(t.contains("Часовые измерительные данные"), p == 0);
            QCOMPARE(t.contains("Зав. № контроллера  10457. Программа  VAXO-K22."), p == 0);
            for (const ReportItem& it : doc.pages[p].items)
                QVERIFY2(it.rect.bottom() <= doc.setup.bodySize().height() + 1e-6, "inside the page");
        }
    }

    void anyNumberOfRecords()
    {
        // 11,393 records needed a 201st band of a 200-entry list: now simply
        // 201 pages, the last with headings only.
        const QByteArray recs = hours(11393);
        TFormPrnHDM f(source());
        f.BuildHourReport(recs, {});
        QCOMPARE(f.PageCount(), 201);
        QCOMPARE(dateLines(f.document(), 199), 57);
        QCOMPARE(dateLines(f.document(), 200), 0);
        QCOMPARE(f.document().pageTexts(200).last(), QString("Стр. 201 из 201"));
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        const QString pdf = m_dir.filePath("many.pdf");
        QVERIFY(f.document().savePdf(pdf));
        QCOMPARE(pdftools::pageCount(pdf), 201);
        QVERIFY(pdftools::text(pdf, 201).contains("Стр. 201 из 201"));
        QVERIFY(pdftools::text(pdf, 200).contains("Стр. 200 из 201"));
    }

    void cellsOfEveryArchive()
    {
        TFormPrnHDM f(source());
        // Hourly: degree from grams and nm3; a record with no gas and no
        // odorant keeps the remark empty; a record failing its CRC test is
        // marked and prints no time and no values.
        QByteArray h = sim::makeHourRecord(utc(2017, 1, 10, 1), 100, 2) + sim::makeHourRecord(utc(2017, 1, 10, 2), 0, 0)
                       + sim::makeHourRecord(utc(2017, 1, 10, 3), 5, 1);
        f.BuildHourReport(h, {false, false, true});
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  01:00:00", 4),
                 QStringList({"10.01.2017  01:00:00", "100.00", "2.000", "20.000"}));
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  02:00:00", 4),
                 QStringList({"10.01.2017  02:00:00", "0", "0", "0"}));
        QVERIFY(!f.document().pageTexts(0).contains("Вкл.пит."));
        QVERIFY(!f.document().pageTexts(0).contains("10.01.2017  03:00:00"));
        QCOMPARE(f.document().pageTexts(0).count("Ош. КС"), 1);

        // Sessions: whole grams of odorant, the printout's own event texts.
        QByteArray s = sim::makeSessRecord(utc(2017, 1, 10, 4), 10, 2.75f, 768)
                       + sim::makeSessRecord(utc(2017, 1, 10, 5), 10, 2.75f, 2048)
                       + sim::makeSessRecord(utc(2017, 1, 10, 6), 10, -3, 0);
        f.BuildSessReport(s, {});
        QCOMPARE(f.document().pageTexts(0).at(1), QString("Данные архива сессий"));
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  04:00:00", 5),
                 QStringList({"10.01.2017  04:00:00", "10.000", "2.000", "200.00", "Начало сессии"}));
        // Type 2048: no event text; the next record stays on its own line.
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  05:00:00", 5),
                 QStringList({"10.01.2017  05:00:00", "10.000", "2.000", "200.00", "10.01.2017  06:00:00"}));
        // A negative odorant mass counts no whole grams.
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  06:00:00", 5),
                 QStringList({"10.01.2017  06:00:00", "10.000", "0", "0", "Включение питания"}));

        // Interventions: the old value before the new one; a type without a
        // form of its own prints empty cells.
        auto bits = [](float v) {
            uint32_t b;
            std::memcpy(&b, &v, 4);
            return b;
        };
        QByteArray a = sim::makeAudRecord(utc(2017, 1, 10, 7), 'N' | 'O' << 8 | 'R' << 16 | 'M' << 24, bits(17),
                                          bits(16), 4)
                       + sim::makeAudRecord(utc(2017, 1, 10, 8), 'X', 5, 6, 8)
                       + sim::makeAudRecord(utc(2017, 1, 10, 9), 0, 0, 0, 0);
        const QString params = m_dir.filePath("params.ini");
        {
            QFile file(params);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(toCp1251("[Локаторы параметров]\r\nNORM = Норма одоранта\r\n"));
        }
        PrintSource src = source();
        src.paramLocatorFile = params;
        TFormPrnHDM g(src);
        g.BuildAudReport(a, {});
        QCOMPARE(lineAfter(g.document(), 0, "10.01.2017  07:00:00", 4),
                 QStringList({"10.01.2017  07:00:00", "Норма одоранта", "16.000", "17.000"}));
        QCOMPARE(lineAfter(g.document(), 0, "10.01.2017  08:00:00", 3),
                 QStringList({"10.01.2017  08:00:00", "X", "10.01.2017  09:00:00"}));
        QCOMPARE(lineAfter(g.document(), 0, "10.01.2017  09:00:00", 2),
                 QStringList({"10.01.2017  09:00:00", "Включение питания"}));

        // Tags: plate and key as the tag view forms them.
        QByteArray t = sim::makeTagRecord(utc(2017, 1, 10, 10), QByteArray("\x00\x00\x00\x00", 4), "B777OP99");
        t = sim::swapTagTexts(t);   // the records as the view holds them: reading order
        f.BuildTagReport(t, {});
        QCOMPARE(lineAfter(f.document(), 0, "10.01.2017  10:00:00", 3),
                 QStringList({"10.01.2017  10:00:00", "B777OP99", "0"}));
    }

    // A view's printout: the summer hour as the view shows it, and the row the
    // view marks as failing its CRC test marked the same way; "Печать" opens
    // the preview, whose pages can be saved as PDF. A picture of each
    // archive's first page is left for review.
    void printButtonOfEveryView_data()
    {
        QTest::addColumn<int>("archive");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mark");
        QTest::newRow("hourly") << int(ArchHour) << "Часовые измерительные данные" << "Ош. КС";
        QTest::newRow("daily") << int(ArchDay) << "Суточные измерительные данные" << "Ош. КС";
        QTest::newRow("diagnostics") << int(ArchAla) << "Диагностические сообщения" << "Ошибка КС";
        QTest::newRow("interventions") << int(ArchAud) << "Сообщения о вмешательствах" << "Ошибка КС";
        QTest::newRow("sessions") << int(ArchSess) << "Данные архива сессий" << "Ош. КС";
        QTest::newRow("tags") << int(ArchTag) << "Данные архива тегов" << "";
    }
    void printButtonOfEveryView()
    {
        QFETCH(int, archive);
        QFETCH(QString, title);
        QFETCH(QString, mark);
        const uint32_t summer = utc(2017, 7, 1, 10);
        QVector<QByteArray> v;
        for (int i = 0; i < 60; ++i) {
            const uint32_t t = summer + uint32_t(i) * 3600;
            switch (archive) {
            case ArchHour:
            case ArchDay: v << sim::makeHourRecord(t, 1000 + i, 16.2f); break;
            case ArchAla: v << sim::makeAlaRecord(t, 'A' | 'A' << 8, 9); break;
            case ArchAud: v << sim::makeAudRecord(t, 'M' | 'O' << 8 | 'D' << 16 | 'E' << 24, 1, 0, 1); break;
            case ArchSess: v << sim::makeSessRecord(t, 1000 + i, 16.2f, 512); break;
            default: v << sim::swapTagTexts(sim::makeTagRecord(t, "1234", "\xC0" "123\xC2\xD1" "77")); break;
            }
        }
        v[5][9] = char(v[5][9] ^ 1);   // corrupted
        QByteArray recs;
        for (const QByteArray& r : v)
            recs += r;
        DatHeader h = header(archive, uint32_t(v.size()));
        ViewContext ctx;
        ctx.programDir = m_dir.path() + "/";
        ctx.identSerial = "10457";
        ctx.identProgram = "VAXO-K22";
        QString flags;
        ctx.flagLocatorFile = &flags;
        ctx.paramLocatorFile = &flags;
        auto view = showView(archive, recs, h, 0, ctx);
        QVERIFY(view->BitBtn3->isEnabled());
        QCOMPARE(view->BitBtn3->text(), QString("Печать"));

        QDir().mkpath(m_dir.filePath("REPORT"));
        ScopedResponder answer([](const MsgRequest&) { return int(QMessageBox::Ok); });
        QString saved;
        int previews = 0;
        ReportDocument shown;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* p = dynamic_cast<ReportPreview*>(QApplication::activeModalWidget());
            if (!p || p->property("seen").toBool())
                return;
            p->setProperty("seen", true);
            ++previews;
            shown = p->document();
            p->setSaveChooser([&](QWidget*, const QString&, const QString& proposed) {
                saved = proposed;
                return proposed;
            });
            p->saveAction()->trigger();
            QMetaObject::invokeMethod(p, "reject", Qt::QueuedConnection);
        });
        poll.start();
        view->BitBtn3->click();
        poll.stop();
        QCOMPARE(previews, 1);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.pageCount(), 2);   // 50 + 10
        QVERIFY(shown.pageTexts(0).contains("Зав. № контроллера  10457. Программа  VAXO-K22."));
        // Summer time: one hour later than stored, as in the view.
        QVERIFY(shown.pageTexts(0).contains("01.07.2017  11:00:00"));
        QVERIFY(!shown.pageTexts(0).contains("01.07.2017  10:00:00"));
        const bool marked = !mark.isEmpty();
        QCOMPARE(view->badRows().value(5), marked);
        QCOMPARE(shown.pageTexts(0).count(mark), marked ? 1 : 0);
        // The marked record's time is not printed as valid.
        QCOMPARE(shown.pageTexts(0).contains("01.07.2017  16:00:00"), !marked);
        QCOMPARE(saved, m_dir.filePath("REPORT/" + title + ".pdf"));
        QVERIFY(QFile::exists(saved));
        QVERIFY(MessageService::history().empty());
        if (!pdftools::available())
            return;
        const QString pdf = m_dir.filePath(QString("print-%1.pdf").arg(archive));
        QVERIFY(shown.savePdf(pdf));
        QCOMPARE(pdftools::pageCount(pdf), 2);
        const QString page1 = pdftools::text(pdf, 1);
        QVERIFY2(page1.contains(title), qPrintable(page1));
        QVERIFY(page1.contains("Стр. 1 из 2"));
        QVERIFY(pdftools::pictures(pdf, QString("printout-%1").arg(archive), 1, 1, 100));
    }
};

QTEST_MAIN(TstPrnHdm)
#include "tst_prnhdm.moc"
