// The forms of the daily and monthly report without a controller: header
// texts, measured-data rows and totals, intervention rows, the whole
// document of an empty report, the report tables (emptied, rows read back
// with their CRC verdict), "firmdata.ini" fields, and the period window.
#include "boxcheck.h"
#include "arhtables.h"
#include "dtfun.h"
#include "firm.h"
#include "msgservice.h"
#include "qreports.h"
#include "question.h"
#include "repdt.h"
#include "reptables.h"
#include "suplfunc.h"
#include "svclink.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace svc;

namespace {

// Gives a float's bit pattern as uint32_t through memcpy. Interventions store float values this
// way in their new and old fields.
uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// UTC times keep the row texts the same whatever the machine's time zone.
QDateTime at(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// The year is stored as an offset from 2000; minutes and seconds are zero. For example, 2017
// becomes 17.
PackedTime packed(int y, int mo, int d, int h = 0)
{
    return PackedTime{uint8_t(y - 2000), uint8_t(mo), uint8_t(d), uint8_t(h), 0, 0};
}

// Returns the texts of every message box raised since init() cleared the history, oldest first.
QStringList texts()
{
    QStringList t;
    for (const MsgRequest& r : MessageService::history())
        t << r.text;
    return t;
}

} // namespace

// Each test starts with an empty message history. Files written by the tests go to m_dir.
class TstRepForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { MessageService::clearHistory(); }

    // Kind 0 is the daily report and kind 1 the monthly one, and the year is given with two
    // digits. A daily header prints the day with the month in the genitive; a monthly header
    // prints the month name alone.
    void headerTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("text");
        QTest::newRow("daily") << 0 << 5 << 3 << 17 << "5 марта 2017";
        QTest::newRow("daily, December") << 0 << 31 << 12 << 16 << "31 декабря 2016";
        QTest::newRow("monthly") << 1 << 1 << 3 << 17 << "март 2017";
        QTest::newRow("monthly, January") << 1 << 1 << 1 << 17 << "январь 2017";
    }
    void headerTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QString, text);
        QCOMPARE(TQRHead::DateText(kind, day, month, year), text);
        QCOMPARE(TQRHead::KindText(kind), kind ? QString("Отчет за месяц") : QString("Отчет за сутки"));
    }

    // The third value cell is the degree, odorant over gas × 1000. For example, 2 and 100 give
    // 20.000.
    void measuredDataRows_data()
    {
        QTest::addColumn<float>("gas");
        QTest::addColumn<float>("odor");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<QStringList>("cells");
        const QString d = "05.03.2017 10:00:00";
        QTest::newRow("degree") << 100.0f << 2.0f << false << QStringList{d, "100.00", "2.000", "20.000", " "};
        // Zero gas and zero odorant print "0" cells with the power-on remark.
        QTest::newRow("power on") << 0.0f << 0.0f << false << QStringList{d, "0", "0", "0", "Вкл.пит."};
        // Odorant without gas prints a degree of 0, with no division by zero gas.
        QTest::newRow("odorant, no gas") << 0.0f << 5.0f << false << QStringList{d, "0", "5.000", "0", " "};
        // A gas volume of 1e-11 prints as 0 and gives a degree of 0, like no gas at all.
        QTest::newRow("trace of gas") << 1e-11f << 5.0f << false << QStringList{d, "0", "5.000", "0", " "};
        // A row that failed its CRC test prints its time, empty values and the "Ош. КС" remark.
        QTest::newRow("crc failed") << 100.0f << 2.0f << true << QStringList{d, "", "", "", "Ош. КС"};
        // A NaN gas volume prints as "NAN" and makes the degree 0.
        QTest::newRow("unreadable") << std::numeric_limits<float>::quiet_NaN() << 2.0f << false
                                    << QStringList{d, "NAN", "2.000", "0", " "};
    }
    void measuredDataRows()
    {
        QFETCH(float, gas);
        QFETCH(float, odor);
        QFETCH(bool, bad);
        QFETCH(QStringList, cells);
        QCOMPARE(TQRHD::rowCells({at(2017, 3, 5, 10), gas, odor, bad}), cells);
    }

    // The totals are 100 + 50 = 150 gas and 2 + 1 + 0.5 = 3.5 odorant. The CRC-failed row adds
    // nothing, and the NaN gas adds no gas while its odorant 0.5 still counts.
    void measuredDataTotals()
    {
        // Rows that failed their CRC test and values that cannot be read add nothing.
        const QVector<HdRow> rows{{at(2017, 3, 5, 10), 100, 2, false},
                                  {at(2017, 3, 5, 11), 50, 1, false},
                                  {at(2017, 3, 5, 12), 1000, 99, true},
                                  {at(2017, 3, 5, 13), std::numeric_limits<float>::quiet_NaN(), 0.5f, false}};
        ReportBuilder b;
        TQRHD hd;
        hd.build(b, DailyReport, rows);
        QCOMPARE(hd.gasSum(), 150.0f);
        QCOMPARE(hd.odorSum(), 3.5f);
        const QStringList t = b.finish().pageTexts(0);
        // The totals line must follow other texts, so its index is above 0.
        const int i = int(t.indexOf("Итого за сутки"));
        QVERIFY(i > 0);
        QCOMPARE(t.mid(i, 3), QStringList({"Итого за сутки", "150.00", "3.500"}));
        // The heading carries an embedded newline and a trailing space. The comparison matches
        // that text exactly.
        QVERIFY(t.contains("Средняя степень \nодоризации,  мг/нм3 "));
        QCOMPARE(t.count("Ош. КС"), 1);
    }

    void interventionRows_data()
    {
        QTest::addColumn<uint>("param");
        QTest::addColumn<uint>("newVal");
        QTest::addColumn<uint>("oldVal");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("cells");   // name, new, old
        // Packs up to four characters with the first in the lowest byte, in the same layout as 'N'
        // | 'O' << 8 in the printout test.
        auto key = [](const char* k) {
            uint v = 0;
            for (int i = 0; i < 4 && k[i]; ++i)
                v |= uint(uint8_t(k[i])) << (8 * i);
            return v;
        };
        QTest::newRow("power on") << 0u << 0u << 0u << 0 << QStringList{"Включение питания", "", ""};
        // Type 10 prints zero times as date texts in both value cells.
        QTest::newRow("time base") << 0u << 0u << 0u << 10
                                   << QStringList{"Установка базы времени при включении питания", "00.00.00  00:00:00",
                                                  "00.00.00  00:00:00"};
        // The lower-case key still finds NORM in the locator file. This row shows the name lookup
        // ignores case.
        QTest::newRow("float, lower-case key") << key("norm") << bits(17) << bits(16) << 4
                                               << QStringList{"Норма одоранта", "17.000", "16.000"};
        // Type 1 prints its value as a signed integer, so uint(-3) prints as -3.
        QTest::newRow("integer") << key("MODE") << uint(-3) << 7u << 1 << QStringList{"MODE", "-3", "7"};
        // Type 12 prints a flag: 1 gives one text and 0 the other.
        QTest::newRow("flag") << key("HEAT") << 1u << 0u << 12 << QStringList{"HEAT", "Установлен", "Снят"};
        // A type without a form of its own: empty, not the previous row's values.
        QTest::newRow("unlisted type") << key("MODE") << 5u << 6u << 8 << QStringList{"MODE", "", ""};
        QTest::newRow("type 13") << key("MODE") << 5u << 6u << 13 << QStringList{"MODE", "", ""};
    }
    void interventionRows()
    {
        QFETCH(uint, param);
        QFETCH(uint, newVal);
        QFETCH(uint, oldVal);
        QFETCH(int, type);
        QFETCH(QStringList, cells);
        // The locator file is rewritten for every data row. Its bytes are given already encoded in
        // Windows-1251.
        const QString file = m_dir.filePath("params.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[\xCB\xEE\xEA\xE0\xF2\xEE\xF0\xFB \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xEE\xE2]\r\n"
                "NORM = \xCD\xEE\xF0\xEC\xE0 \xEE\xE4\xEE\xF0\xE0\xED\xF2\xE0\r\n");   // Windows-1251
        f.close();
        const TQRV v(file);
        // The record carries the new value before the old one. The cells come out as name, new,
        // old.
        QCOMPARE(v.rowCells({at(2017, 3, 5, 10), param, newVal, oldVal, uint16_t(type), false}), cells);
        // A row that failed its CRC test puts the mark in the name cell and leaves both value
        // cells empty.
        QCOMPARE(v.rowCells({at(2017, 3, 5, 10), param, newVal, oldVal, uint16_t(type), true}),
                 QStringList({"Ош. КС", "", ""}));
    }

    void emptyReportSaysNoData()
    {
        ReportData d;
        d.header.kind = MonthlyReport;
        d.header.month = 3;
        d.header.year = 17;
        d.header.made = QDateTime(QDate(2017, 4, 2), QTime(10, 0));
        const ReportDocument doc = BuildCompositeReport(d);
        // The title joins the kind text with the month and the four-digit year taken from month 3
        // and year 17.
        QCOMPARE(doc.title, QString("Отчет за месяц 03.2017"));
        QCOMPARE(doc.setup.pageSize, QPageSize::A4);
        QStringList all;
        // Texts of all pages are gathered, since the forms of an empty report can fall on
        // different pages.
        for (int p = 0; p < doc.pageCount(); ++p)
            all += doc.pageTexts(p);
        // Data, interventions and diagnostics: each says it has nothing.
        QCOMPARE(all.count("ДАННЫХ НЕТ"), 3);
        QVERIFY(all.contains("РЕЗУЛЬТАТЫ ОПРОСА  КОНТРОЛЛЕРА"));
        QVERIFY(all.contains("Сообщения о вмешательствах"));
        QVERIFY(all.contains("Диагностические сообщения"));
        QVERIFY(all.contains("март 2017"));
        QVERIFY(all.contains("02.04.2017 10:00:00"));
        QVERIFY(all.contains("Составлен программой VAXOL22"));
        QVERIFY(all.contains("Конец отчета"));
        // The last text of the last page is its footer, "page N of N".
        QCOMPARE(all.last(), QString("Стр. %1 из %1").arg(doc.pageCount()));
    }

    // The padding band grows from 230 to 270 mm one step at a time. This moves the start of each
    // form across the foot of the page, for both a filled form and an empty one.
    void formsKeepTheirHeadingsWithWhatFollows()
    {
        // Wherever a form begins on a page, its heading never stands alone at
        // the page's foot: the first row, or "ДАННЫХ НЕТ", is on its page.
        auto pageOf = [](const ReportDocument& d, const QString& text) {
            for (int p = 0; p < d.pageCount(); ++p)
                if (d.pageTexts(p).contains(text))
                    return p;
            return -1;
        };
        const QVector<HdRow> hd{{at(2017, 3, 5, 10), 100, 2, false}, {at(2017, 3, 5, 11), 100, 2, false}};
        const QVector<AudRow> aud{{at(2017, 3, 5, 10, 5), 0, 0, 0, 0, false}};
        const QVector<TQRARow> ala{{at(2017, 3, 5, 10, 7), 0, 0, false}};
        for (int above = 230; above <= 270; ++above) {
            for (bool empty : {false, true}) {
                const QString what = QString("%1 mm above, %2").arg(above).arg(empty ? "empty" : "rows");
                auto start = [above](ReportBuilder& b) {
                    // The page footer is set as in a real report, so the body height, and with it
                    // where a page breaks, matches.
                    b.setPageFooter(ReportForms::pageFooterBand(b.bodyWidth()));
                    b.add(ReportBand(above));
                };
                {
                    ReportBuilder b;
                    start(b);
                    // An empty form must keep its title with "ДАННЫХ НЕТ". A filled one must keep
                    // its column heading with its first row.
                    TQRHD().build(b, DailyReport, empty ? QVector<HdRow>() : hd);
                    const ReportDocument d = b.finish();
                    if (empty)
                        QVERIFY2(pageOf(d, "РЕЗУЛЬТАТЫ ОПРОСА  КОНТРОЛЛЕРА") == pageOf(d, "ДАННЫХ НЕТ"), qPrintable(what));
                    else
                        QVERIFY2(pageOf(d, "Объем газа, нм3") == pageOf(d, "05.03.2017 10:00:00"), qPrintable(what));
                }
                {
                    ReportBuilder b;
                    start(b);
                    TQRV(QString()).build(b, empty ? QVector<AudRow>() : aud);
                    const ReportDocument d = b.finish();
                    QVERIFY2(pageOf(d, "Сообщения о вмешательствах")
                                 == pageOf(d, empty ? "ДАННЫХ НЕТ" : "05.03.2017 10:05:00"),
                             qPrintable(what));
                }
                {
                    ReportBuilder b;
                    start(b);
                    TQRA(TQRAOptions{}).build(b, empty ? QVector<TQRARow>() : ala);
                    const ReportDocument d = b.finish();
                    QVERIFY2(pageOf(d, "Диагностические сообщения")
                                 == pageOf(d, empty ? "ДАННЫХ НЕТ" : "05.03.2017 10:07:00"),
                             qPrintable(what));
                }
            }
        }
    }

    void reportTablesEmptiedAndRead()
    {
        ArchiveDb db(m_dir.filePath("DB"));
        QVERIFY(db.open());
        // An earlier report's rows, one of them with a failed CRC verdict.
        QSqlQuery q(QSqlDatabase::database(db.connectionName()));
        // The CrcOk column gives the verdict: 1 passed and 0 failed. NULL reads back as passed, as
        // hd[2] shows.
        QVERIFY(q.exec("CREATE TABLE \"RepTab\" (\"DateTime\" TEXT, \"Seconds\" INTEGER, \"Vgas\" REAL, "
                       "\"Vodor\" REAL, \"CRC\" INTEGER, \"CrcOk\" INTEGER)"));
        // A NULL Vgas reads back as NaN, not as 0.
        QVERIFY(q.exec("INSERT INTO \"RepTab\" VALUES ('2017-03-05 10:00:00', 0, 100, 2, 0, 1), "
                       "('2017-03-05 11:00:00', 0, NULL, 2, 0, 0), ('2017-03-05 12:00:00', 0, 5, 1, 0, NULL)"));
        // This table has no verdict column, and its rows still read back as passed.
        QVERIFY(q.exec("CREATE TABLE \"RepTabAla\" (\"DateTime\" TEXT, \"Seconds\" INTEGER, \"Prizn\" INTEGER, "
                       "\"Type\" INTEGER, \"CRC\" TEXT)"));
        QVERIFY(q.exec("INSERT INTO \"RepTabAla\" VALUES ('2017-03-05 10:30:00', 0, 16705, 9, '0')"));
        QVector<HdRow> hd;
        QVERIFY(ReadHdRows(db, hd));
        QCOMPARE(hd.size(), 3);
        QCOMPARE(DateTimeToText(hd[0].time), QString("05.03.2017 10:00:00"));
        QCOMPARE(hd[0].Vgas, 100.0f);
        QVERIFY(!hd[0].crcFailed);
        QVERIFY(hd[1].crcFailed);
        QVERIFY(std::isnan(hd[1].Vgas));
        QVERIFY(!hd[2].crcFailed);
        QVector<TQRARow> ala;
        QVERIFY(ReadAlaRows(db, ala));   // a table without the verdict column
        QCOMPARE(ala.size(), 1);
        QCOMPARE(ala[0].Prizn, 16705u);
        QVERIFY(!ala[0].crcFailed);
        // One row is put in first, so the checks show that a missing table empties the vector and
        // still returns true.
        QVector<AudRow> aud{AudRow{}};
        QVERIFY(ReadAudRows(db, aud));   // no table: no rows
        QVERIFY(aud.isEmpty());
        // A report starts with empty tables.
        QVERIFY(ClearReportTables(db));
        QVERIFY(ReadHdRows(db, hd));
        QVERIFY(ReadAlaRows(db, ala));
        QVERIFY(hd.isEmpty() && ala.isEmpty());
    }

    // The first field takes exactly 106 bytes. The second gets the 3 remaining bytes, decoded from
    // Windows-1251, and the rest of it is zero-filled, giving a 3-character name.
    void firmDataFields()
    {
        // Each text within its 106-byte field; a short file is zero-filled.
        const QString dir = m_dir.filePath("prog");
        QDir().mkpath(dir + "/REPORT");
        QFile f(FirmData::pathIn(dir));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(106, 'B') + QByteArray("\xCE\xEE\xCE", 3));   // "ОоО", then the file ends
        f.close();
        FirmData d;
        QVERIFY(d.load(FirmData::pathIn(dir)));
        QCOMPARE(d.objectName(), QString(106, 'B'));
        QCOMPARE(d.organisationName(), QString("ОоО"));
        // A failed load returns false and empties both fields, dropping the values from the
        // earlier load.
        QVERIFY(!d.load(m_dir.filePath("none/firmdata.ini")));
        QVERIFY(d.objectName().isEmpty() && d.organisationName().isEmpty());
    }

    void periodWindowDaily()
    {
        ScopedResponder resp([](const MsgRequest&) { return int(QMessageBox::Ok); });
        const vaxtest::ExpectBoxes expected {{"Введены не все данные"}, {"Неверно задан период"}};
        TFormRepDt d(nullptr);
        // The last argument is the report kind, 0 for daily. The range runs from 4 March 13:00 to
        // 31 March 08:00 of 2017.
        d.setup(packed(2017, 3, 4, 13), packed(2017, 3, 31, 8), 0);
        QCOMPARE(d.Label1->text(), QString("Допустимый дипазон: с 04.03.17 по 31.03.17"));
        QCOMPARE(d.UpDown1->value(), 2017);
        // Month index 2 is March. Day index 30 is the 31st, the newest record's day.
        QCOMPARE(d.ComboBox1->currentIndex(), 2);
        QCOMPARE(d.ComboBox2->count(), 31);
        QCOMPARE(d.ComboBox2->currentIndex(), 30);   // the newest record's day
        QVERIFY(!d.ComboBox2->isHidden());
        // 31 March, then April: no day; "Принять" asks for one.
        d.ComboBox1->setCurrentIndex(3);
        QCOMPARE(d.ComboBox2->count(), 30);
        QCOMPARE(d.ComboBox2->currentIndex(), -1);
        d.BitBtn1Click();
        QVERIFY(!d.accepted());
        QCOMPARE(texts().last(), QString("Введены не все данные"));
        // A day before the range.
        d.ComboBox1->setCurrentIndex(2);
        // Day index 2 is 3 March, one day before the oldest record, so it is refused.
        d.ComboBox2->setCurrentIndex(2);
        d.BitBtn1Click();
        QVERIFY(!d.accepted());
        QCOMPARE(texts().last(), QString("Неверно задан период"));
        QCOMPARE(MessageService::history().back().lines.value(0), QString("(см. диапазон времени заполнения базы данных)"));
        // The oldest day is within it.
        d.ComboBox2->setCurrentIndex(3);
        d.BitBtn1Click();
        QVERIFY(d.accepted());
        // The fields are the year less 2000, the month, the day and the hour.
        QCOMPARE(d.chosen(), (CompactTime{17, 3, 4, 0}));
    }

    void periodWindowLeapDay()
    {
        ScopedResponder resp([](const MsgRequest&) { return int(QMessageBox::Ok); });
        const vaxtest::ExpectBoxes expected {{"Введены не все данные"}};
        TFormRepDt d(nullptr);
        d.setup(packed(2020, 1, 1), packed(2025, 12, 31), 0);
        d.UpDown1->setValue(2024);
        d.ComboBox1->setCurrentIndex(1);
        // Index 28 is the 29th day of February.
        d.ComboBox2->setCurrentIndex(28);   // 29 February 2024
        QCOMPARE(d.chosen(), (CompactTime{24, 2, 29, 0}));
        // 2023 has no 29 February: the day list follows the year.
        d.UpDown1->setValue(2023);
        // 2023 lists 28 days, and the 29th can no longer be selected.
        QCOMPARE(d.ComboBox2->count(), 28);
        QCOMPARE(d.ComboBox2->currentIndex(), -1);
        d.BitBtn1Click();
        QVERIFY(!d.accepted());
        QCOMPARE(texts().last(), QString("Введены не все данные"));
        // Back to a leap year: the day is there again.
        d.UpDown1->setValue(2024);
        QCOMPARE(d.ComboBox2->count(), 29);
        // The earlier choice of the 29th comes back with the leap year.
        QCOMPARE(d.ComboBox2->currentIndex(), 28);
        d.BitBtn1Click();
        QVERIFY(d.accepted());
    }

    void periodWindowMonthly()
    {
        ScopedResponder resp([](const MsgRequest&) { return int(QMessageBox::Ok); });
        const vaxtest::ExpectBoxes expected {{"Неверно задан период"}};
        TFormRepDt d(nullptr);
        // Kind 1 is monthly. The label shows months as MM.YY, and the day list is hidden.
        d.setup(packed(2016, 11, 10), packed(2017, 2, 10), 1);
        QCOMPARE(d.Label1->text(), QString("Допустимый дипазон: с 11.16 по 02.17"));
        QVERIFY(d.ComboBox2->isHidden());
        d.UpDown1->setValue(2016);
        // Index 9 is October 2016, a month before the oldest record.
        d.ComboBox1->setCurrentIndex(9);   // October 2016: before the range
        d.BitBtn1Click();
        QVERIFY(!d.accepted());
        QCOMPARE(texts().last(), QString("Неверно задан период"));
        d.ComboBox1->setCurrentIndex(10);   // November: the oldest month counts whole
        d.BitBtn1Click();
        QVERIFY(d.accepted());
        // November counts as a whole month although the oldest record is from the 10th. The day
        // chosen is 1.
        QCOMPARE(d.chosen(), (CompactTime{16, 11, 1, 0}));
    }
};

QTEST_MAIN(TstRepForms)
#include "tst_repforms.moc"
