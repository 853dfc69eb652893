/*
 * Builds the daily or monthly commercial report as one paginated document. The forms are fed into
 * a single ReportBuilder in a fixed order: title, measured-data table with totals, interventions,
 * diagnostics (the shared TQRA form) and the signature footer. The builder lays bands out one
 * after another, so that order is the order on paper. Two local helpers decide where pages may
 * break: addKeptWith forces a break so that a band starts on the same page as the band after it,
 * and stacked fuses two bands into one that cannot be split. Each table sets a continuation header
 * only while its rows are added, so only its own page breaks repeat its heading.
 */
#include "qreports.h"

#include "arhviews.h"
#include "cp1251.h"
#include "dtfun.h"
#include "inifile.h"
#include "suplfunc.h"
#include "svclink.h"

#include <cmath>

namespace svc {

namespace {

using namespace ReportForms;

// Every numeric cell goes through the shared ValueFormat, so gas, odorant, degree and totals all
// print in the same form.
QString num(float v)
{
    return FloatToText(v, ValueFormat());
}

// The column widths add up to 190 mm (40+36+36+44+34), which is the body width of A4 portrait with
// 10 mm margins, the page set up in BuildCompositeReport.
ReportTable hdTable()
{
    return ReportTable({{QStringLiteral("Дата       Время"), 40, Qt::AlignCenter},
                        {QStringLiteral("Объем газа, нм3"), 36, Qt::AlignCenter},
                        {QStringLiteral("Масса одоранта, г"), 36, Qt::AlignCenter},
                        {QStringLiteral("Средняя степень \nодоризации,  мг/нм3 "), 44, Qt::AlignCenter},
                        {QStringLiteral("Примечание"), 34, Qt::AlignCenter}});
}

// These widths also add up to 190 mm (40+80+35+35). The first column takes the date, which
// TQRV::build puts in front of the three cells from rowCells.
ReportTable audTable()
{
    return ReportTable({{QStringLiteral("Дата       Время"), 40, Qt::AlignCenter},
                        {QStringLiteral("Наименование параметра"), 80, Qt::AlignLeft},
                        {QStringLiteral("Новое значение"), 35, Qt::AlignCenter},
                        {QStringLiteral("Старое значение"), 35, Qt::AlignCenter}});
}

// Height of one table row. It is also the look-ahead used to keep a table header on the same page
// as its first row.
constexpr double kRow = 5.0;   // mm

// A band that is kept on one page with the band of `next` mm after it.
void addKeptWith(ReportBuilder& b, const ReportBand& band, double next)
{
    // The page breaks only when the band plus the look-ahead does not fit. For example, with 8 mm
    // left, an 11 mm header and a 5 mm row need 16 mm, so a new page is started. On an empty page
    // there is no break, so a band taller than the page is still added and cannot cause endless
    // new pages.
    if (b.roomLeft() < band.height + next && !b.pageEmpty())
        b.newPage();
    b.add(band);
}

// The lower band is merged at an offset equal to the top band's height, and the heights are added.
// For example, an 11 mm heading over the no-data band becomes one band that the builder cannot
// split across pages.
ReportBand stacked(const ReportBand& top, const ReportBand& below)
{
    ReportBand b = top;
    b.merge(below, 0, top.height);
    b.height = top.height + below.height;
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Header

QString TQRHead::KindText(int kind)
{
    // Any kind other than MonthlyReport is treated as daily.
    return kind == MonthlyReport ? QStringLiteral("Отчет за месяц") : QStringLiteral("Отчет за сутки");
}

QString TQRHead::DateText(int kind, int day, int month, int year)
{
    // A month outside 1..12 is mapped to index 0 of the name lists, so the lists are never indexed
    // past their range.
    const int m = (month >= 1 && month <= 12) ? month : 0;
    // The year is stored as an offset from 2000 and padded to four digits. For example, 17 prints
    // as "2017".
    if (kind == MonthlyReport)
        return MonthNamesLower().value(m) + QLatin1Char(' ') + QString::asprintf("%.4d", 2000 + year);
    return QString::number(day) + QLatin1Char(' ') + MonthNamesLowerGenitive().value(m) + QLatin1Char(' ')
           + QString::asprintf("%.4d", 2000 + year);
}

void TQRHead::build(ReportBuilder& b, const ReportHeader& h)
{
    const double w = b.bodyWidth();
    // The title band is 72 mm tall. The y values below are offsets in mm from its top.
    ReportBand t(72);
    t.text(QRectF(0, 0, w, 7), h.objectName, Qt::AlignCenter, {12, true});           // QRFirma
    t.text(QRectF(0, 7, w, 6), h.organisationName, Qt::AlignCenter, {10});          // QRRekv
    t.line(QPointF(0, 15), QPointF(w, 15), 0.3);
    t.text(QRectF(0, 19, w, 9), QStringLiteral("Коммерческий отчет"), Qt::AlignCenter, {16, true});
    t.text(QRectF(0, 29, w, 7), KindText(h.kind), Qt::AlignCenter, {12, true});      // QRKind
    t.text(QRectF(0, 36, w, 7), DateText(h.kind, h.day, h.month, h.year), Qt::AlignCenter, {12, true});   // QRDate
    QString zav;
    // The identification line stays empty only when both texts are empty. If just one text is set,
    // the other prints as an empty gap in the sentence.
    if (!h.serialText.isEmpty() || !h.programText.isEmpty())
        zav = QStringLiteral("Зав. № контроллера  %1. Программа  %2.").arg(h.serialText, h.programText);
    t.text(QRectF(0, 45, w, 6), zav, Qt::AlignCenter, {10});                          // QRZavN
    // This text is right-aligned so that it ends 2 mm before the 43 mm cell that holds the
    // creation time at the right edge.
    t.text(QRectF(0, 52, w - 45, 5), QStringLiteral("Составлен программой VAXOL22"), Qt::AlignRight | Qt::AlignVCenter,
           {8});
    t.text(QRectF(w - 43, 52, 43, 5), DateTimeToText(h.made), Qt::AlignLeft | Qt::AlignVCenter, {8});   // Dat1
    t.text(QRectF(0, 60, w, 8), QStringLiteral("ИЗМЕРИТЕЛЬНЫЕ  ДАННЫЕ"), Qt::AlignCenter, {12, true});
    b.add(t);
}

// ---------------------------------------------------------------------------
// Measured data

QStringList TQRHD::rowCells(const HdRow& r)
{
    const QString date = DateTimeToText(r.time);
    // A row that failed its CRC check keeps its date and shows only the marker in the remark
    // column. Its values are not printed.
    if (r.crcFailed)
        return {date, QString(), QString(), QString(), kCrcFailed};
    QString remark = QStringLiteral(" ");
    QString degree;
    // The degree is the odorant mass in g times 1000 divided by the gas volume in nm3, which gives
    // mg/nm3. For example, 2.5 g over 100 nm3 gives 25. The threshold keeps zero or near-zero
    // volumes out of the division. A NaN volume also fails this test and falls into the else
    // branch.
    if (r.Vgas > 1e-10f) {
        degree = num(r.Vodor * 1000.0f / r.Vgas);
    } else {
        // When there is no gas flow the degree is printed as "0". Only when the odorant is exactly
        // zero as well does the remark change from a single space to "Вкл.пит.".
        degree = QStringLiteral("0");
        if (r.Vodor == 0)
            remark = QStringLiteral("Вкл.пит.");
    }
    return {date, num(r.Vgas), num(r.Vodor), degree, remark};
}

void TQRHD::build(ReportBuilder& b, int kind, const QVector<HdRow>& rows)
{
    // The totals are reset on every build, so a TQRHD object that is reused does not carry sums
    // over from an earlier report.
    m_gas = 0;
    m_odor = 0;
    const double w = b.bodyWidth();
    // With no rows, the heading and the no-data band are added as one band. No totals row and no
    // closing line are printed.
    if (rows.isEmpty()) {
        b.add(stacked(headingBand(w, QStringLiteral("РЕЗУЛЬТАТЫ ОПРОСА  КОНТРОЛЛЕРА"), 11), noDataBand(w)));
        return;
    }
    const ReportTable t = hdTable();
    const ReportBand head = t.headerBand(11);
    // The column header is kept on the same page as the first data row.
    addKeptWith(b, head, kRow);
    // On pages that the rows run onto, the builder repeats a running head with the report kind,
    // and the column captions under it.
    b.setContinuationHeader(stacked(runningHeadBand(w, TQRHead::KindText(kind)), head));
    for (const HdRow& r : rows) {
        b.add(t.rowBand(rowCells(r), kRow));
        if (r.crcFailed)
            continue;
        // A value that cannot be read adds nothing.
        if (std::isfinite(r.Vgas))
            m_gas += r.Vgas;
        if (std::isfinite(r.Vodor))
            m_odor += r.Vodor;
    }
    // The continuation header is cleared before the totals row, so later forms do not inherit it.
    b.clearContinuationHeader();
    // The totals row is 6 mm tall with bold 9 pt text. The degree and remark cells stay empty.
    ReportBand sum = t.rowBand({kind == MonthlyReport ? QStringLiteral("Итого за месяц") : QStringLiteral("Итого за сутки"),
                                num(m_gas), num(m_odor), QString(), QString()},
                               6, {9, true});
    // The totals row and the closing line are one band, so the line never ends up alone at the top
    // of a page.
    b.add(stacked(sum, lineBand(w)));
}

// ---------------------------------------------------------------------------
// Interventions

TQRV::TQRV(const QString& paramLocatorFile) : m_ini(new IniFile)
{
    // With no locator file the ini stays empty. paramName then falls back to printing the key
    // itself.
    if (!paramLocatorFile.isEmpty())
        m_ini->load(paramLocatorFile);
}

TQRV::~TQRV()
{
    // TQRV owns m_ini, which is why copying is deleted in the class.
    delete m_ini;
}

QString TQRV::paramName(uint32_t param) const
{
    // Parameter code 0 gets a fixed name instead of a locator lookup.
    if (param == 0)
        return QStringLiteral("Установка базы времени при включении питания");
    // The code is split into four bytes, lowest byte first. Lower-case ASCII letters are turned
    // into upper case, and the bytes are read as a 4-byte CP1251 field. That text is the key in
    // the "Локаторы параметров" section, with the key itself as the default. For example, bytes
    // 'a','b','c','d' give the key "ABCD".
    uint8_t key[4] = {uint8_t(param), uint8_t(param >> 8), uint8_t(param >> 16), uint8_t(param >> 24)};
    for (uint8_t& c : key)
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
    const QString k = readCp1251Field(key, 4);
    return m_ini->readString(QStringLiteral("Локаторы параметров"), k, k);
}

QStringList TQRV::rowCells(const AudRow& r) const
{
    // For a row that failed its CRC check, the marker goes into the name column and both value
    // columns stay empty.
    if (r.crcFailed)
        return {kCrcFailed, QString(), QString()};
    // AudPowerOn decides from all four fields whether the record is a power-on record. Such
    // records get a fixed name and no values.
    if (AudPowerOn(r.Param, r.NewVal, r.OldVal, r.ParType))
        return {QStringLiteral("Включение питания"), QString(), QString()};
    // A type without a form of its own prints empty values.
    return {paramName(r.Param), AudValueText(r.ParType, r.NewVal).trimmed(),
            AudValueText(r.ParType, r.OldVal).trimmed()};
}

void TQRV::build(ReportBuilder& b, const QVector<AudRow>& rows) const
{
    const double w = b.bodyWidth();
    const ReportTable t = audTable();
    // The form heading and the column header are fused into one title band, so the captions never
    // start a page without the heading.
    const ReportBand title = stacked(headingBand(w, QStringLiteral("Сообщения о вмешательствах")), t.headerBand(8));
    // The closing line stays with the last row (or with "ДАННЫХ НЕТ", which
    // stays with the title).
    if (rows.isEmpty()) {
        // With no rows, the title, the no-data band and the closing line are added as one band.
        b.add(stacked(title, stacked(noDataBand(w), lineBand(w))));
        return;
    }
    // A single row carries the closing line.
    addKeptWith(b, title, kRow + (rows.size() == 1 ? lineBand(w).height : 0));
    b.setContinuationHeader(runningHeadBand(w, QStringLiteral("Сообщения о вмешательствах")));
    for (int i = 0; i < rows.size(); ++i) {
        // The date cell is put in front of the three cells that rowCells returns.
        const ReportBand row = t.rowBand(QStringList{DateTimeToText(rows[i].time)} + rowCells(rows[i]), kRow);
        // The last row is stacked with the closing line, so the line cannot be pushed onto a page
        // by itself.
        b.add(i + 1 < rows.size() ? row : stacked(row, lineBand(w)));
    }
    b.clearContinuationHeader();
}

// ---------------------------------------------------------------------------
// Footer

void TQRFoot::build(ReportBuilder& b)
{
    const double w = b.bodyWidth();
    // The footer is one 44 mm band, so the signature lines and the end mark always stay together
    // on one page.
    ReportBand f(44);
    f.line(QPointF(0, 3), QPointF(w, 3), 0.3, true);
    f.text(QRectF(0, 9, 80, 6), QStringLiteral("Представитель поставщика"), Qt::AlignLeft | Qt::AlignVCenter, {10});
    f.text(QRectF(90, 9, w - 90, 6), QStringLiteral("______________________________"),
           Qt::AlignLeft | Qt::AlignVCenter, {10});
    f.text(QRectF(0, 19, 80, 6), QStringLiteral("Представитель потребителя"), Qt::AlignLeft | Qt::AlignVCenter, {10});
    f.text(QRectF(90, 19, w - 90, 6), QStringLiteral("______________________________"),
           Qt::AlignLeft | Qt::AlignVCenter, {10});
    f.line(QPointF(0, 30), QPointF(w, 30), 0.3, true);
    f.text(QRectF(0, 34, w, 7), QStringLiteral("Конец отчета"), Qt::AlignCenter, {10, true});
    b.add(f);
}

// ---------------------------------------------------------------------------

QString ReportTitle(const ReportHeader& h)
{
    // The title is also used as the saved PDF's file name. For example, month 3 and year 17 give
    // "Отчет за месяц 03.2017", and day 5 of the same month gives "Отчет за сутки 05.03.2017".
    if (h.kind == MonthlyReport)
        return QStringLiteral("Отчет за месяц ") + QString::asprintf("%02d.%04d", h.month, 2000 + h.year);
    return QStringLiteral("Отчет за сутки ") + QString::asprintf("%02d.%02d.%04d", h.day, h.month, 2000 + h.year);
}

ReportDocument BuildCompositeReport(const ReportData& data)
{
    ReportPageSetup setup;   // A4 portrait, margins 10 mm
    ReportBuilder b(setup);
    // The page footer is set before any band is added, so it applies to every page, the first one
    // included.
    b.setPageFooter(pageFooterBand(b.bodyWidth()));
    TQRHead::build(b, data.header);
    TQRHD hd;
    // TQRHD needs an instance because build keeps its totals in member fields.
    hd.build(b, data.header.kind, data.hd);
    // The temporary TQRV loads its locator file in the constructor and frees it at the end of this
    // statement.
    TQRV(data.paramLocatorFile).build(b, data.aud);
    TQRAOptions o;
    o.flagTextFile = data.flagLocatorFile;
    // Flag keys for the diagnostics form are upper-cased, in the same way TQRV::paramName
    // upper-cases parameter keys.
    o.upperCaseKeys = true;
    o.resetText = QStringLiteral("Снят");
    TQRA(o).build(b, data.ala);
    TQRFoot::build(b);
    // finish closes the document under the period title built by ReportTitle.
    return b.finish(ReportTitle(data.header));
}

} // namespace svc
