// Archive views, the choice window and export files, without a controller.
#include "boxcheck.h"
#include "arhfiles.h"
#include "arhviews.h"
#include "cp1251.h"
#include "dtfun.h"
#include "msgservice.h"
#include "question.h"
#include "recordring.h"
#include "shortdt.h"
#include "suplfunc.h"
#include "svclink.h"
#include "utctime.h"
#include "viewrig.h"
#include "wait.h"

#include <QApplication>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace svc;

namespace {

// Concatenates the records in order into one archive block, as the views expect them laid end to
// end. An empty vector gives an empty array.
QByteArray join(const QVector<QByteArray>& v)
{
    QByteArray a;
    for (const QByteArray& r : v)
        a += r;
    return a;
}

QVector<MsgRequest> texts()
{
    QVector<MsgRequest> v;
    for (const MsgRequest& r : MessageService::history())
        v << r;
    return v;
}

// A description file in Windows-1251.
QString writeIni(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    // The path is joined with a plain "/". If the file cannot be opened, nothing is written but
    // the path is still returned, so a later read finds no description file.
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(toCp1251(text));
    return path;
}

// Matches only whole strings. The text must equal a message's main text or one of its lines
// exactly; a fragment of a line does not count.
bool shown(const QString& text)
{
    for (const MsgRequest& r : MessageService::history())
        if (r.text == text || r.lines.contains(text))
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test case. Each slot named with "_data" supplies the rows
// for the slot of the same name without the suffix.
class TstArhViews : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so shown() sees only messages raised by the current test and not by
    // earlier ones.
    void init() { MessageService::clearHistory(); }
    void hourlyCellsSummerOnceAndBadCrc();
    void exportNameSerial_data();
    void exportNameSerial();
    void diagnosticsFromLocatorFile();
    void interventionsCells();
    void sessionCells();
    void tagCells();
    void layoutRowsAndHeight();
    void saveAndReopenByteIdentical();
    void exportFilesRefused_data();
    void exportFilesRefused();
    void choiceWindowChecks();
    void choiceWindowByDate();
    void waitWindowCloseBoxStops();
    void dialogFiltersShowTheFiles_data();
    void dialogFiltersShowTheFiles();
};

void TstArhViews::hourlyCellsSummerOnceAndBadCrc()
{
    // The same clock hour in July and in January. The view shows the July record one hour later
    // (10:00 becomes 11:00) and the January record as stored.
    const uint32_t summer = utc(2024, 7, 1, 10);
    const uint32_t winter = utc(2024, 1, 1, 10);
    QVector<QByteArray> v{sim::makeHourRecord(winter, 100, 2), sim::makeHourRecord(summer, 0, 0),
                          sim::makeHourRecord(summer + 3600, 0, 2.5f), sim::makeHourRecord(summer + 7200, 5, 1)};
    // Flipping one bit at byte 9 breaks the fourth record's checksum. That row then shows the
    // checksum-error mark in column 5 and leaves its time column empty.
    v[3][9] = char(v[3][9] ^ 1);   // corrupted
    QByteArray recs = join(v);
    DatHeader h = header(ArchHour, 4);
    auto view = showView(ArchHour, recs, h, 0);
    QCOMPARE(view->StringGrid1->rowCount(), 4);
    QCOMPARE(view->cell(0, 1), QString("   01.01.2024  10:00:00"));
    QCOMPARE(view->cell(0, 2), Centered("100.00", 28));
    QCOMPARE(view->cell(0, 3), Centered("2.000", 28));
    QCOMPARE(view->cell(0, 4), Centered("20.000", 26));
    QCOMPARE(view->cell(0, 5), QString());
    QCOMPARE(view->cell(1, 1), QString("   01.07.2024  11:00:00"));   // the summer hour
    QCOMPARE(view->cell(1, 4), Centered("0", 26));
    QCOMPARE(view->cell(1, 5), QString("Вкл.пит."));
    QCOMPARE(view->cell(2, 5), QString());
    QCOMPARE(view->cell(3, 5), QString("Ош. КС"));
    QCOMPARE(view->cell(3, 1), QString());
    // After filling, the selection is on the last row, index 3 of 4.
    QCOMPARE(view->StringGrid1->currentRow(), 3);
    // The record itself carries the shifted time once, however often shown.
    QCOMPARE(GetU32LE(reinterpret_cast<const uint8_t*>(recs.constData()) + 14), summer + 3600);
    // Hiding and showing the window again must not shift the time a second time; the check after
    // it expects the same value.
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    QCOMPARE(GetU32LE(reinterpret_cast<const uint8_t*>(recs.constData()) + 14), summer + 3600);
    // A bad record is not shown, but its time is adjusted all the same, so a
    // saved file holds every time once adjusted.
    QCOMPARE(GetU32LE(reinterpret_cast<const uint8_t*>(recs.constData()) + 42), summer + 7200 + 3600);
    // From disk (times adjusted, CRC skipped): as stored, no "Ош. КС".
    ViewContext fromDisk;
    // Records read back from a file are not checksum-checked. Row 3 therefore shows its time even
    // though its bytes were corrupted above.
    fromDisk.skipRecordCrc = true;
    // The header kind sets the title, so hourly records appear under the daily title. The already
    // shifted July time still reads 11:00, not 12:00.
    DatHeader h2 = header(ArchDay, 4);
    QByteArray again = recs;
    auto v2 = showView(ArchDay, again, h2, 1, fromDisk);
    QCOMPARE(v2->cell(1, 1), QString("   01.07.2024  11:00:00"));
    QVERIFY(!v2->cell(3, 1).isEmpty());
    QCOMPARE(v2->windowTitle(), QString(" Суточные измерительные данные"));
}

void TstArhViews::diagnosticsFromLocatorFile()
{
    QTemporaryDir dir;
    // The text is written in Windows-1251 with CRLF line ends, under the section the view looks
    // up. Key AA maps to the shown message text.
    QString flagFile = writeIni(dir, "flags.ini", "[ЛОКАТОРЫ ПРИЗНАКОВ]\r\nAA = Нет связи с расходомером\r\n");
    ViewContext ctx;
    // The context holds a pointer to the path string. The local string must therefore outlive the
    // view that reads it.
    ctx.flagLocatorFile = &flagFile;
    const uint32_t t = utc(2024, 2, 2, 2, 2, 2);
    QVector<QByteArray> v{sim::makeAlaRecord(t, 0x4141, 9),        // "AA" set
                          sim::makeAlaRecord(t, 0x4242, 8),        // "BB": no text, key shown
                          sim::makeAlaRecord(t, 0, 0),             // power on
                          sim::makeAlaRecord(t, 0x4161, 11),       // lower-case first byte
                          sim::makeAlaRecord(t, 0x4141, 5),        // type without text
                          sim::makeAlaRecord(t, 0x4141, 9)};
    // Flipping bit 0x40 of byte 11 breaks the last record's checksum. The state column then
    // carries the error text and the time column is empty.
    v[5][11] = char(v[5][11] ^ 0x40);
    QByteArray recs = join(v);
    DatHeader h = header(ArchAla, 6);
    auto view = showView(ArchAla, recs, h, 0, ctx);
    const QString name = QString("Нет связи с расходомером");
    QCOMPARE(view->cell(0, 1), QString("   02.02.2024  02:02:02"));
    // Message texts are right-aligned in 70 columns by left padding. A 24-character text gets 46
    // blanks, and a bare two-letter key gets 68.
    QCOMPARE(view->cell(0, 2), QString(70 - name.size(), ' ') + name);
    QCOMPARE(view->cell(0, 3), QString("    Установлен"));
    QCOMPARE(view->cell(1, 2), QString(68, ' ') + "BB");
    QCOMPARE(view->cell(1, 3), QString(10, ' ') + "Снят");
    QCOMPARE(view->cell(2, 2).trimmed(), QString("Включение питания"));
    // A power-on record has no state, so its state cell is 14 blanks.
    QCOMPARE(view->cell(2, 3), QString(14, ' '));
    // A key whose first byte is lower case gets no text and no key, only 70 blanks.
    QCOMPARE(view->cell(3, 2), QString(70, ' '));
    QCOMPARE(view->cell(3, 3).trimmed(), QString("Подтвержден"));
    // A type with no state word shows its number, right-aligned in 14 columns.
    QCOMPARE(view->cell(4, 3), QString(13, ' ') + "5");
    QCOMPARE(view->cell(5, 3), QString("    Ошибка КС"));
    QCOMPARE(view->cell(5, 1), QString());
    QCOMPARE(view->windowTitle(), QString(" Диагностические сообщения"));
    // Without a file the operator is asked once; a cancelled choice shows keys.
    QString none;
    int asked = 0;
    ViewContext c2;
    c2.flagLocatorFile = &none;
    // The chooser stands in for the file dialog. Returning an empty string acts as a cancelled
    // choice, so keys are shown in place of texts.
    c2.chooseLocator = [&](const QString& title, const QString&, const QString& filter) {
        ++asked;
        // The checks sit in an inner void lambda because QCOMPARE returns from its enclosing
        // function on failure, while the chooser itself must return a QString.
        [&] { QCOMPARE(title, QString("Выберите файл локаторов признаков")); QCOMPARE(filter, QString("Локаторы признаков")); }();
        return QString();
    };
    QByteArray recs2 = join({sim::makeAlaRecord(t, 0x4141, 9)});
    DatHeader h3 = header(ArchAla, 1);
    auto v3 = showView(ArchAla, recs2, h3, 0, c2);
    // One view with one record asks for the file exactly once.
    QCOMPARE(asked, 1);
    QCOMPARE(v3->cell(0, 2).trimmed(), QString("AA"));
}

void TstArhViews::interventionsCells()
{
    QTemporaryDir dir;
    // A parameter description file whose only key, NORM, is written in upper case.
    QString paramFile = writeIni(dir, "params.ini", "[Локаторы параметров]\r\nNORM = Норма одоранта\r\n");
    ViewContext ctx;
    ctx.paramLocatorFile = &paramFile;
    const uint32_t t = utc(2024, 3, 3, 3);
    float a = 12.5f, b = -0.25f;
    uint32_t ab, bb;
    // The float bit patterns are copied into integers so the record fields carry raw float bits
    // for the view to decode.
    std::memcpy(&ab, &a, 4);
    std::memcpy(&bb, &b, 4);
    // Packs the four lower-case letters little-endian into a key. The file lists the key in upper
    // case, yet row 0 still finds its text.
    const uint32_t norm = uint32_t('n') | uint32_t('o') << 8 | uint32_t('r') << 16 | uint32_t('m') << 24;
    const uint32_t summer = utc(2024, 8, 1, 6);
    QVector<QByteArray> v{sim::makeAudRecord(t, norm, ab, bb, 4),
                          sim::makeAudRecord(t, 0, summer, 0, 10),
                          sim::makeAudRecord(t, 0x5858, 1, 0, 12),
                          sim::makeAudRecord(t, 0x5858, uint32_t(-5), 7, 1),
                          sim::makeAudRecord(t, 0, 0, 0, 0),
                          sim::makeAudRecord(t, 0x5858, 1, 2, 9),
                          sim::makeAudRecord(t, 0x5858, 1, 2, 1)};
    // Changing byte 0 breaks the last record's checksum. For this archive the error text lands in
    // column 1 and the text column stays empty.
    v[6][0] = char(v[6][0] ^ 1);
    QByteArray recs = join(v);
    DatHeader h = header(ArchAud, 7);
    auto view = showView(ArchAud, recs, h, 0, ctx);
    QCOMPARE(view->cell(0, 2).trimmed(), QString("Норма одоранта"));
    // Parameter texts are padded to 60 columns, not the 70 used for diagnostics.
    QCOMPARE(view->cell(0, 2).size(), 60);
    // The value given later to the record builder (b) is shown in column 3 and the earlier one (a)
    // in column 4. Row 2 likewise shows 0 as "Снят" in column 3 and 1 as "Установлен" in column 4.
    QCOMPARE(view->cell(0, 3), FloatBitsToText(b));
    QCOMPARE(view->cell(0, 4), FloatBitsToText(a));
    QCOMPARE(view->cell(1, 2).trimmed(), QString("Время выключения и включения питания"));
    QCOMPARE(view->cell(1, 3), QString("   00.00.00  00:00:00"));
    // A time value stored in a type-10 record gets the summer shift too: 06:00 in August is shown
    // as 07:00.
    QCOMPARE(view->cell(1, 4), QString("   01.08.2024  07:00:00"));   // summer hour
    QCOMPARE(view->cell(2, 3), QString("Снят"));
    QCOMPARE(view->cell(2, 4), QString("Установлен"));
    // The field is shown as a signed number, so the stored value uint32_t(-5) appears as "-5".
    QCOMPARE(view->cell(3, 4), QString("-5"));
    QCOMPARE(view->cell(3, 2).trimmed(), QString("XX"));
    QCOMPARE(view->cell(4, 2).trimmed(), QString("Включение питания"));
    QCOMPARE(view->cell(4, 3), QString());
    QCOMPARE(view->cell(5, 3), QString());   // type 9: nothing
    QCOMPARE(view->cell(6, 1), QString("    Ошибка КС"));
    QCOMPARE(view->cell(6, 2), QString());
}

void TstArhViews::sessionCells()
{
    // Noon in July is shown as 13:00 after the summer shift.
    const uint32_t t = utc(2024, 7, 5, 12);
    QVector<QByteArray> v{sim::makeSessRecord(t, 10, 2, 512), sim::makeSessRecord(t + 60, 10, 2, 768),
                          sim::makeSessRecord(t + 120, 3.5f, 1, 2048), sim::makeSessRecord(t + 180, 1, 1, 0)};
    // Flipping bit 0x20 of byte 4 breaks the fourth record's checksum. Its mark goes in column 3
    // and its time column is empty.
    v[3][4] = char(v[3][4] ^ 0x20);
    QByteArray recs = join(v);
    DatHeader h = header(ArchSess, 4);
    auto view = showView(ArchSess, recs, h, 0);
    QCOMPARE(view->cell(0, 0), QString("   05.07.2024  13:00:00"));
    // The last builder argument picks the text. Here 512 gives the start line and 768 the end
    // line; 2048 in row 2 gives no text.
    QCOMPARE(view->cell(0, 3), QString("   Начало режима НАСТРОЙКА"));
    QCOMPARE(view->cell(1, 3), QString("   Конец режима НАСТРОЙКА"));
    // Values are formatted with the default ValueFormat and centered in 28 columns.
    QCOMPARE(view->cell(2, 1), Centered(FloatToText(3.5f, ValueFormat()), 28));
    QCOMPARE(view->cell(2, 3), QString());
    QCOMPARE(view->cell(3, 3), QString("Ош. КС"));
    QCOMPARE(view->cell(3, 0), QString());
}

void TstArhViews::tagCells()
{
    const uint32_t t = utc(2024, 7, 5, 12);
    const uint32_t keyTime = utc(2024, 7, 5, 8);   // summer, shown without the hour
    QByteArray k1(4, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(k1.data()), keyTime);
    const QByteArray k2("\x00\x01\x00\x00", 4);    // first byte 0, key not 0
    QVector<QByteArray> v{sim::swapTagTexts(sim::makeTagRecord(t, QByteArray(4, '\0'), "A777AA")),
                          sim::swapTagTexts(sim::makeTagRecord(t, k1, "A123BC77RUS-0123456789")),
                          sim::swapTagTexts(sim::makeTagRecord(t, k2, "X"))};
    v[2][20] = char(v[2][20] ^ 1);   // corrupted: shown all the same
    QByteArray recs = join(v);
    DatHeader h = header(ArchTag, 3);
    auto view = showView(ArchTag, recs, h, 0);
    QCOMPARE(view->cell(0, 0), QString("   05.07.2024  13:00:00"));
    QCOMPARE(view->cell(0, 1), Centered("A777AA", 28));
    // An all-zero key is shown as "0".
    QCOMPARE(view->cell(0, 2), Centered("0", 28));
    QCOMPARE(view->cell(1, 1), Centered("A123BC77RUS-0123456789", 28));
    // The key time is 08:00 in July and stays 08:00, although the record time in column 0 is
    // shifted.
    QCOMPARE(view->cell(1, 2), Centered("05.07.2024 08:00:00", 28));
    // The bytes 00 01 00 00, read little-endian, give 256. The key is therefore shown as the time
    // 256 seconds after the epoch.
    QCOMPARE(view->cell(2, 2), Centered(DateTimeToText(SecondsToDateTime(256)), 28));
    // Unlike the other archives, a tag record with a bad checksum keeps its time.
    QVERIFY(!view->cell(2, 0).isEmpty());
}

void TstArhViews::layoutRowsAndHeight()
{
    QVector<QByteArray> v;
    for (int i = 0; i < 22; ++i)
        v << sim::makeHourRecord(utc(2024, 1, 1, 0) + uint32_t(i) * 3600, 1, 1);
    QByteArray r21 = join(v.mid(0, 21)), r22 = join(v);
    DatHeader h21 = header(ArchHour, 21), h22 = header(ArchHour, 22);
    auto a = showView(ArchHour, r21, h21, 0);
    auto b = showView(ArchHour, r22, h22, 0);
    // The header height is subtracted so that only the body of the grid is compared.
    const int head = a->StringGrid1->horizontalHeader()->sizeHint().height();
    // 21 rows of 21 pixels plus one give 442.
    QCOMPARE(a->StringGrid1->height() - head, 21 * 21 + 1);
    // 22 rows give 443, one pixel more than 21 rows and far less than 22 × 21 + 1 = 463. The grid
    // grows row by row only up to 21 rows.
    QCOMPARE(b->StringGrid1->height() - head, 443);
    // Empty: no rows, no crash.
    QByteArray none;
    DatHeader h0 = header(ArchHour, 0);
    auto c = showView(ArchHour, none, h0, 0);
    QCOMPARE(c->StringGrid1->rowCount(), 0);
}

void TstArhViews::saveAndReopenByteIdentical()
{
    QTemporaryDir dir;
    // The chooser is expected to start in the SESSDATA folder under the program folder (checked
    // below), so that folder must exist.
    QDir().mkpath(dir.path() + "/SESSDATA");
    ViewContext ctx;
    ctx.programDir = dir.path() + "/";
    // The serial goes into the proposed file name between " ! " separators.
    ctx.serialText = "10457";
    const uint32_t t = utc(2024, 7, 5, 12);
    QByteArray recs = join({sim::makeSessRecord(t, 10, 2, 512), sim::makeSessRecord(t + 60, 10, 2, 768)});
    DatHeader h = header(ArchSess, 2);
    // Sets the period that appears in square brackets in the proposed name.
    h.setPeriodSeconds(t, t + 60);
    QString proposed, folder;
    QString target = dir.path() + "/SESSDATA/saved";   // no extension: ".dat" added
    auto view = showView(ArchSess, recs, h, 0, ctx);
    // The chooser replaces the save dialog. It records the starting folder and proposed name, and
    // returns the path to save to.
    view->setSaveChooser([&](const QString&, const QString& dir_, const QString& name, const QString&) {
        folder = dir_;
        proposed = name;
        return target;
    });
    const QString firstRow = view->cell(0, 0);
    const vaxtest::ExpectBoxes expected {
        {"Данные сохранены в файле saved.dat."},
        {"Файл again.dat уже есть."},
        {"Данные сохранены в файле again.dat."},
        {"Сбой при работе с файлом"},
    };
    {
        // Answers every message box with Ok while in scope. The braces end it before the next save
        // installs its own answers.
        ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
        view->BitBtn2Click();
    }
    QCOMPARE(folder, dir.path() + "/SESSDATA");
    QVERIFY2(proposed.startsWith("Архив сессий ! 10457 ! ["), qPrintable(proposed));
    QVERIFY(proposed.endsWith("].dat"));
    QVERIFY(shown("Данные сохранены в файле saved.dat."));
    ExportFile f;
    QCOMPARE(ReadExportFile(target + ".dat", ArchSess, f), ExportReadStatus::Ok);
    // The file holds the in-memory bytes, whose times were already shifted when the view was first
    // shown.
    QCOMPARE(f.records, recs);   // shifted times, as shown
    // Reopened: the same rows, not shifted again; saved again: the same bytes.
    ViewContext fromDisk = ctx;
    fromDisk.skipRecordCrc = true;
    // Reopened with the checksum check skipped, the rows must match the first view, which shows
    // the stored times were not shifted again.
    auto v2 = showView(ArchSess, f.records, f.header, 1, fromDisk);
    QCOMPARE(v2->cell(0, 0), firstRow);
    QCOMPARE(v2->cell(1, 3), view->cell(1, 3));
    // Saving over an existing file: "Нет" offers the dialog again, "Да" replaces.
    const QString second = dir.path() + "/SESSDATA/again.dat";
    int dialogs = 0;
    target = second;
    // `target.left(0)` is an empty string. Copying the first save to again.dat makes the next save
    // hit an existing file.
    QFile::copy(target.left(0) + dir.path() + "/SESSDATA/saved.dat", second);
    // Counts dialog calls. On the second call the proposed name must be the file that was just
    // refused.
    v2->setSaveChooser([&](const QString&, const QString&, const QString& name, const QString&) {
        ++dialogs;
        if (dialogs == 2)
            [&] { QCOMPARE(name, QString("again.dat")); }();
        return second;
    });
    int answers = 0;
    {
        // The first Yes/No question gets No, which brings the dialog back. The second gets Yes,
        // which replaces the file. Every other box gets Ok.
        ScopedResponder yesSecond([&](const MsgRequest& r) {
            if (r.buttons & QMessageBox::Yes)
                return int(++answers == 1 ? QMessageBox::No : QMessageBox::Yes);
            return int(QMessageBox::Ok);
        });
        v2->BitBtn2Click();
    }
    QCOMPARE(dialogs, 2);
    QVERIFY(shown("Файл again.dat уже есть."));
    QFile a(dir.path() + "/SESSDATA/saved.dat"), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The replaced file must be byte-for-byte the same as the first save.
    QCOMPARE(b.readAll(), a.readAll());
    // A file that cannot be written: "Сбой при работе с файлом".
    MessageService::clearHistory();
    // A path inside folders that do not exist, so the write fails and the failure message is
    // expected.
    v2->setSaveChooser([&](const QString&, const QString&, const QString&, const QString&) {
        return dir.path() + "/no/such/folder/x.dat";
    });
    {
        ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
        v2->BitBtn2Click();
    }
    QVERIFY(shown("Сбой при работе с файлом"));
}

void TstArhViews::exportFilesRefused_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("kind");
    QTest::addColumn<char>("marker");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("records");   // records actually in the file
    QTest::addColumn<int>("expected");  // ExportReadStatus
    QTest::newRow("good") << QByteArray("HOU") << 0 << '$' << 3 << 3 << int(ExportReadStatus::Ok);
    QTest::newRow("count 0") << QByteArray("HOU") << 0 << '$' << 0 << 0 << int(ExportReadStatus::Ok);
    // The header claims 5 records but the file holds 3, so the file is refused as Truncated.
    QTest::newRow("count beyond file") << QByteArray("HOU") << 0 << '$' << 5 << 3 << int(ExportReadStatus::Truncated);
    // The count -1 is stored as uint32_t, giving 0xFFFFFFFF records, which the file cannot hold.
    QTest::newRow("huge count") << QByteArray("HOU") << 0 << '$' << -1 << 3 << int(ExportReadStatus::Truncated);
    // The letters and the kind code must both match the hourly archive. A mismatch in either one
    // alone, or a missing '$' marker, gives Foreign.
    QTest::newRow("daily file") << QByteArray("DAY") << 1 << '$' << 3 << 3 << int(ExportReadStatus::Foreign);
    QTest::newRow("foreign kind") << QByteArray("HOU") << 3 << '$' << 3 << 3 << int(ExportReadStatus::Foreign);
    QTest::newRow("MON") << QByteArray("MON") << 2 << '$' << 3 << 3 << int(ExportReadStatus::Foreign);
    QTest::newRow("no marker") << QByteArray("HOU") << 0 << 'x' << 3 << 3 << int(ExportReadStatus::Foreign);
    // Only two letters are copied, and the file is cut to 20 bytes, shorter than a full header.
    QTest::newRow("shorter than header") << QByteArray("HO") << 0 << '$' << 0 << 0 << int(ExportReadStatus::Foreign);
}

void TstArhViews::exportFilesRefused()
{
    QFETCH(QByteArray, letters);
    QFETCH(int, kind);
    QFETCH(char, marker);
    QFETCH(int, count);
    QFETCH(int, records);
    QFETCH(int, expected);
    QTemporaryDir dir;
    DatHeader h = DatHeader::forArchive(ArchHour);
    h.kindCode = uint8_t(kind);
    h.marker = uint8_t(marker);
    h.recordCount = uint32_t(count);
    QByteArray bytes = h.toBytes();
    // Overwrites the first three header bytes with the row's letters, copying at most three.
    std::memcpy(bytes.data(), letters.constData(), size_t(std::min<qsizetype>(3, letters.size())));
    if (letters.size() < 3)
        bytes.truncate(20);
    for (int i = 0; i < records; ++i)
        bytes += sim::makeHourRecord(utc(2024, 1, 1, 0) + uint32_t(i) * 3600, 1, 1);
    QFile f(dir.path() + "/x.dat");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ExportFile out;
    QCOMPARE(int(ReadExportFile(f.fileName(), ArchHour, out)), expected);
    if (expected == int(ExportReadStatus::Ok))
        QCOMPARE(int(out.records.size()), count * 14);
    // Every row also checks that a missing file reports OpenFailed rather than Foreign.
    QCOMPARE(int(ReadExportFile(dir.path() + "/missing.dat", ArchHour, out)), int(ExportReadStatus::OpenFailed));
}

void TstArhViews::choiceWindowChecks()
{
    ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
    const PackedTime oldest{24, 1, 1, 0, 0, 0}, newest{24, 1, 2, 0, 0, 0};
    {
        TFormShortDate d(nullptr);
        // With 12 records and 11 as the last argument, the count box shows 11 and the label shows
        // the total, 12. For the hourly archive the combo box is disabled.
        d.setup(oldest, newest, ArchHour, 12, 11);
        QCOMPARE(d.nZapH->text(), QString("11"));
        QCOMPARE(d.Label9->text(), QString("Количество записей в архиве:  12"));
        QVERIFY(!d.ComboBox1->isEnabled());
    }
    {
        TFormShortDate d(nullptr);
        d.setup(oldest, newest, ArchAla, 500, 7);
        d.show();
        // With 500 records the proposed count is 20, not 7. The 7 shows up instead as the range's
        // upper bound in Edit2.
        QCOMPARE(d.nZapH->text(), QString("20"));
        // Only what "Принять" takes is shown: the count, the range or the dates.
        QVERIFY(d.Panel2->isVisible() && !d.Panel3->isVisible() && !d.Panel1->isVisible());
        d.RadioGroup4->setItemIndex(1);
        QVERIFY(!d.Panel2->isVisible() && d.Panel3->isVisible());
        QCOMPARE(d.Edit2->text(), QString("7"));
        d.RadioGroup1->setItemIndex(0);
        QVERIFY(!d.Panel2->isVisible() && !d.Panel3->isVisible() && d.Panel1->isVisible());
        d.RadioGroup1->setItemIndex(1);
        d.RadioGroup4->setItemIndex(0);
        QVERIFY(d.Panel2->isVisible() && !d.Panel3->isVisible());
    }
    {
        TFormShortDate d(nullptr);
        d.setup(oldest, newest, ArchTag, 1, 0);
        // With one record and 0 given, the proposed count is 1.
        QCOMPARE(d.nZapH->text(), QString("1"));   // never 0
    }
    struct Case {
        int group4;
        QString n, first, last;
        bool accepted;
        QString message;
    };
    // Each case uses 12 records. Counts above 12 are refused for lack of data; zero, negative or
    // non-numeric counts are input errors. A range must be two non-negative numbers with first ≤
    // last and last ≤ 11.
    const QList<Case> cases = {
        {0, "12", "", "", true, ""},
        {0, "13", "", "", false, "В архиве нет столько данных "},
        {0, "0", "", "", false, "Ошибка задания количества записей "},
        {0, "-4", "", "", false, "Ошибка задания количества записей "},
        {0, "1x", "", "", false, "Ошибка задания количества записей "},
        {1, "", "10", "9", false, "Ошибка задания диапазона индексов "},
        {1, "", "-1", "3", false, "Ошибка задания диапазона индексов "},
        {1, "", "a", "3", false, "Ошибка задания диапазона индексов "},
        {1, "", "5", "12", false, "В архиве нет столько данных "},
        {1, "", "4", "4", true, ""},
        {1, "", "0", "11", true, ""},
    };
    for (const Case& c : cases) {
        MessageService::clearHistory();
        const vaxtest::ExpectBoxes expected {{c.message}};
        TFormShortDate d(nullptr);
        d.setup(oldest, newest, ArchAud, 12, 11);
        d.RadioGroup4->setItemIndex(c.group4);
        if (c.group4 == 0) {
            d.nZapH->setText(c.n);
        } else {
            d.Edit1->setText(c.first);
            d.Edit2->setText(c.last);
        }
        d.BitBtn3Click();
        QCOMPARE(d.accepted(), c.accepted);
        if (!c.accepted) {
            // The inputs are printed on failure to identify which case broke.
            QVERIFY2(shown(c.message), qPrintable(c.n + c.first + c.last));
        } else {
            QVERIFY(!d.choiceByDate());
            const ReadSelection s = d.selection();
            if (c.group4 == 0)
                QCOMPARE(s.count, c.n.toInt());
            else
                QCOMPARE(s.count, c.last.toInt() - c.first.toInt() + 1);
        }
    }
}

void TstArhViews::choiceWindowByDate()
{
    ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
    const vaxtest::ExpectBoxes expected {
        {"Дата и время конца опроса должны быть"},
        {"В архиве нет данных за указанный период"},
    };
    // Years are counted from 2000 (year 5 is 2005), and the fields run year, month, day, hour,
    // minute, second. The archive spans 1 February 00:00 to 20 March 14:00.
    const PackedTime oldest{5, 2, 1, 0, 0, 0}, newest{5, 3, 20, 14, 0, 0};
    auto make = [&](QDate b, int hb, QDate e, int he) {
        auto d = std::make_unique<TFormShortDate>(nullptr);
        d->setup(oldest, newest, ArchHour, 1200, 5);
        d->RadioGroup1->setItemIndex(0);
        d->RadioGroup3->setItemIndex(1);
        d->tdHb->setDate(b);
        // The combo box index is the hour: index 10 turns into hour 10 in the accepted start.
        d->ComboBox6->setCurrentIndex(hb);
        d->tdHe->setDate(e);
        d->ComboBox7->setCurrentIndex(he);
        d->BitBtn3Click();
        return d;
    };
    MessageService::clearHistory();
    // The end, 09:00, comes before the start, 10:00, on the same day, so the choice is refused.
    auto d1 = make(QDate(2005, 3, 1), 10, QDate(2005, 3, 1), 9);
    // The date boxes' calendars speak Russian on any machine.
    for (QDateEdit* e : {d1->tdHb, d1->tdHe}) {
        QVERIFY(e->calendarWidget());
        QCOMPARE(e->calendarWidget()->locale().language(), QLocale::Russian);
        // Index 12 is December. Its stand-alone Russian name must come from the widget's own
        // locale and not from the system's.
        QCOMPARE(e->calendarWidget()->locale().standaloneMonthName(12), QString("декабрь"));
    }
    QVERIFY(!d1->accepted());
    QVERIFY(shown("Дата и время конца опроса должны быть"));
    MessageService::clearHistory();
    // 1–20 January 2005 ends before the oldest record on 1 February, so there is no data.
    auto d2 = make(QDate(2005, 1, 1), 0, QDate(2005, 1, 20), 0);
    QVERIFY(!d2->accepted());
    QVERIFY(shown("В архиве нет данных за указанный период"));
    // The end, 1 April, lies past the newest record. It is accepted and clamped to `newest`, while
    // the start is kept as entered.
    auto d3 = make(QDate(2005, 3, 1), 10, QDate(2005, 4, 1), 0);
    QVERIFY(d3->accepted());
    QVERIFY(d3->choiceByDate());
    QCOMPARE(d3->periodEnd(), newest);
    QCOMPARE(d3->periodStart(), (PackedTime{5, 3, 1, 10, 0, 0}));
}

void TstArhViews::waitWindowCloseBoxStops()
{
    // The window is up while a download runs: its close box stops it like Esc
    // and the window stays; Esc stops it wherever in the program it is
    // pressed. Each window (each download) has a cancel of its own.
    TFormWait w(nullptr, 1, "тегов");
    // The word passed in is appended to the reading message.
    QCOMPARE(w.Label2->text(), QString("Выполняется чтение тегов"));
    QCOMPARE(w.Label3->text(), QString("ESCAPE - прервать чтение"));
    w.show();
    QVERIFY(!w.cancelled());
    // close() is refused, returning false. The window stays visible and the download is marked
    // cancelled.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(w.cancelled());
    TFormWait second(nullptr, 1, "тегов");
    second.show();
    QVERIFY(!second.cancelled());
    QTest::keyClick(&second, Qt::Key_Escape);
    QVERIFY(second.cancelled());
    QVERIFY(second.isVisible());
    TFormWait third(nullptr, 1, "тегов");
    third.show();
    // Esc pressed in an unrelated widget still cancels the open wait window, so the key is caught
    // application-wide.
    QWidget elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_Escape);
    QVERIFY(third.cancelled());
    // The flag is shared as an atomic that can be read from another thread. It stays valid for as
    // long as this pointer is held.
    const std::shared_ptr<const std::atomic<bool>> cancel = third.cancel();
    QVERIFY(cancel->load());
}

void TstArhViews::dialogFiltersShowTheFiles_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");   // under the first filter
    const QStringList files{"Архив тегов ! 10457 ! [01_02_2024_03_04_05].dat", "other.dat",
                            "Локаторы признаков ! 10457 ! VAXO-K22 ! 5.1.ini"};
    // Filters come as pipe-separated pairs of description and pattern. "shown" lists the files the
    // first pattern matches: here only the tag archive, not the .txt with the same prefix.
    QTest::newRow("open, tags") << "DataFiles(*.dat)|Архив тегов*.dat|DataFiles(*.*)|*.*" << QStringList{files[0]};
    // A bare *.dat pattern matches both .dat files.
    QTest::newRow("save, hourly") << "DataFiles(*.dat)|*.dat|DataFiles(*.*)|*.*" << QStringList{files[0], files[1]};
    QTest::newRow("description files") << "Локаторы признаков|Локаторы признаков*.ini" << QStringList{files[2]};
}

void TstArhViews::dialogFiltersShowTheFiles()
{
    // The file dialogs' filters, with Cyrillic patterns and blanks, list the
    // files they are meant to (Qt's own parsing would list none).
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QTemporaryDir dir;
    // Creates four empty files. The .txt file shares the tag prefix so that the extension in the
    // pattern is what decides.
    for (const QString& n : {QString("Архив тегов ! 10457 ! [01_02_2024_03_04_05].dat"), QString("other.dat"),
                             QString("Локаторы признаков ! 10457 ! VAXO-K22 ! 5.1.ini"), QString("Архив тегов.txt")}) {
        QFile f(dir.path() + "/" + n);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFileDialog d(nullptr, "t", dir.path());
    // The non-native dialog is a Qt widget, so its file list can be found by the object name
    // "listView".
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // Turns the pipe-separated form into the name filters that QFileDialog takes.
    d.setNameFilters(DialogNameFilters(filter));
    d.show();
    auto* list = d.findChild<QListView*>("listView");
    QVERIFY(list);
    auto names = [list] {
        QStringList v;
        for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
            v << list->model()->index(i, 0, list->rootIndex()).data().toString();
        v.sort();
        return v;
    };
    // Both sides are sorted, so the order of the listing does not matter.
    shown.sort();
    // The listing is filled from a worker thread: wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(names(), shown, 10000);
}

// The serial part of an export file's name, as a view read from that file
// proposes it when saved again.
void TstArhViews::exportNameSerial_data()
{
    // The serial is the text between the first and second " ! " separators, taken as is. A percent
    // sign stays, and an empty field gives an empty serial.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::newRow("hourly") << "Архив часовых данных ! 10457 ! [2024_01_02_03_04_05].dat" << "10457";
    QTest::newRow("escaped") << "Архив диагностики ! 12%2234 ! [2024_01_02_03_04_05].dat" << "12%2234";
    QTest::newRow("tags") << "Архив тегов ! 7 ! [02_01_2024_03_04_05].dat" << "7";
    QTest::newRow("no serial") << "Архив сессий !  ! [02_01_2024_03_04_05].dat" << "";
    // A name without separators gives an empty serial.
    QTest::newRow("other name") << "saved.dat" << "";
}

void TstArhViews::exportNameSerial()
{
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QCOMPARE(ExportNameSerial(name), serial);
}

// Creates the application object that the widgets need and runs every test slot. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstArhViews)
#include "tst_arhviews.moc"
