/*
 * Turns archive records into paged report documents. Build picks the builder for an archive
 * number. Each builder counts the whole records and gives buildPrintout a function that turns
 * record i into one text per column. buildPrintout adds the footer and the title band, splits the
 * count into page slices with PaginateLines, and adds one tableBand per slice. That band draws the
 * archive's BandLayout and puts line r of the slice at memoTop + r·16 pixels. A row marked bad
 * shows only a CRC-failure text, never its values.
 */
#include "prnhdm.h"

#include "arhviews.h"
#include "cp1251.h"
#include "inifile.h"
#include "qar.h"
#include "suplfunc.h"
#include "svclink.h"

#include <cmath>
#include <functional>
#include <limits>

namespace svc {

namespace {

// Pixel layout of a table band (96 dpi, positions within the band).
struct Heading {
    // Text of a centred heading label (UTF-8); top, left and width place it in band pixels, and
    // its height is always kTextPx.
    const char* text;
    int top, left, width;
};
struct Memo {
    // Horizontal extent of one record column; its lines begin at memoTop and each is kLinePx high.
    int left, width;
};
struct BandLayout {
    QVector<Heading> headings;
    QVector<int> separators;   // left edges
    // Height of every separator line, drawn downward from pixel 1.
    int separatorHeight;
    // When set, the first separator also gets a line at its left edge, not only 3 pixels to its
    // right.
    bool firstSeparatorBothSides;
    // The rule under the headings: its y, and its length measured from x 0.
    int ruleTop, ruleWidth;
    QVector<Memo> memos;       // memo 1 (date) first
    // Top of the first record line; together with the line count it also sets the band height.
    int memoTop;
};

// Hourly, daily and session printouts.
const BandLayout kHdm{{{"Дата время", 10, 0, 141},
                       {"( дд.мм.гг  чч:мм:сс )", 28, 0, 141},
                       {"Объем газа", 10, 146, 109},
                       {"( нм3 )", 28, 146, 109},
                       {"Масса одоранта", 10, 280, 116},
                       {"( г )", 28, 280, 116},
                       {"Средняя степень", 3, 399, 120},
                       {"одоризации", 20, 399, 120},
                       {"( мг/нм3 )", 38, 399, 120},
                       {"Примечание", 20, 520, 107}},
                      {142, 277, 395, 516},
                      58,
                      false,
                      56,
                      754,
                      {{0, 141}, {146, 130}, {280, 109}, {399, 116}, {522, 200}},
                      67};

// Diagnostics.
const BandLayout kAla{{{"Дата время", 10, 0, 140},
                       {"( дд.мм.гг  чч:мм:сс )", 28, 0, 140},
                       {"Наименование признака", 10, 155, 300},
                       {"Тип события", 10, 465, 80},
                       {"Примечание", 10, 550, 140}},
                      {147, 460, 547},
                      52,
                      true,
                      51,
                      754,
                      {{0, 140}, {155, 300}, {465, 80}, {550, 140}},
                      63};

// Interventions.
const BandLayout kAud{{{"Дата время", 10, 0, 140},
                       {"( дд.мм.гг  чч:мм:сс )", 28, 0, 140},
                       {"Наименование  параметра", 16, 155, 272},
                       {"Старое", 9, 450, 130},
                       {"значение", 23, 450, 130},
                       {"Новое", 9, 580, 130},
                       {"значение", 23, 580, 130}},
                      {147, 430, 580},
                      50,
                      false,
                      51,
                      750,
                      {{2, 130}, {157, 270}, {440, 130}, {580, 130}},
                      63};

// Tags.
const BandLayout kTag{{{"Дата время", 10, 0, 160},
                       {"( дд.мм.гг  чч:мм:сс )", 28, 0, 160},
                       {"Тег", 10, 160, 160},
                       {"Ключ", 10, 320, 160}},
                      {160, 320, 480},
                      58,
                      false,
                      56,
                      754,
                      {{0, 160}, {160, 160}, {320, 160}},
                      67};

constexpr int kLinePx = 16;       // one record line of a memo
constexpr int kTextPx = 16;       // height of a heading label
constexpr int kTitlePx = 108;     // title band
constexpr int kFooterPx = 23;     // page footer band
// One font for every heading and record cell of a table band.
const ReportFont kBandFont{9, false};

ReportPageSetup printSetup()
{
    // QMarginsF takes left, top, right, bottom, so the side margins are 5 and the top and bottom
    // margins are 10.
    ReportPageSetup s;
    s.pageSize = QPageSize::A4;
    s.margins = QMarginsF(5, 10, 5, 10);
    return s;
}

// One table band: headings, separators, rule, and the lines of the memos.
ReportBand tableBand(const BandLayout& l, const QVector<QStringList>& lines)
{
    // Rows may be zero, and max keeps room for one line. Before px(), kHdm gives 67 + 16 + 11 = 94
    // pixels with no records and 67 + 48 + 11 = 126 with three.
    const int rows = int(lines.size());
    // The band grows by a line per record beyond the first.
    ReportBand b(px(l.memoTop + std::max(1, rows) * kLinePx + 11));
    // The top frame line always spans the full 754 pixels, even where a layout's rule is shorter
    // (kAud's is 750).
    b.line(QPointF(0, 0), QPointF(px(754), 0), 0.2);   // frame: top line
    for (const Heading& h : l.headings)
        b.text(QRectF(px(h.left), px(h.top), px(h.width), px(kTextPx)), QString::fromUtf8(h.text), Qt::AlignCenter,
               kBandFont);
    for (int i = 0; i < l.separators.size(); ++i) {
        // A separator is a 3-pixel label with its frame line on the right.
        const double x = px(l.separators[i] + 3);
        // Each separator is drawn 3 pixels right of its listed edge, from y 1 to 1 +
        // separatorHeight; kHdm's 142 gives a line at x 145 from y 1 to 59.
        b.line(QPointF(x, px(1)), QPointF(x, px(1 + l.separatorHeight)), 0.2);
        // Only kAla sets this flag, so its first separator has lines at both 147 and 150.
        if (i == 0 && l.firstSeparatorBothSides)
            b.line(QPointF(px(l.separators[i]), px(1)), QPointF(px(l.separators[i]), px(1 + l.separatorHeight)), 0.2);
    }
    b.line(QPointF(0, px(l.ruleTop)), QPointF(px(l.ruleWidth), px(l.ruleTop)), 0.2);
    // Row r sits at memoTop + r·kLinePx. Cells beyond the layout's columns are dropped, and a row
    // with fewer cells leaves the remaining columns blank.
    for (int r = 0; r < rows; ++r) {
        const QStringList& cells = lines[r];
        for (int c = 0; c < l.memos.size() && c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;   // an empty line keeps the columns level
            b.text(QRectF(px(l.memos[c].left), px(l.memoTop + r * kLinePx), px(l.memos[c].width), px(kLinePx)),
                   cells[c], Qt::AlignCenter, kBandFont);
        }
    }
    return b;
}

// The printout: title band, then one table band per page of lines.
ReportDocument buildPrintout(const QString& controllerLine, const QString& title, const BandLayout& l, int count,
                             const std::function<QStringList(int)>& lineOf)
{
    ReportBuilder b(printSetup());
    ReportBand footer(px(kFooterPx));
    // The page number box sits against the right edge of the 754-pixel width; %1 and %2 are left
    // for the builder to fill in.
    footer.pageNumberText(QRectF(px(649), px(3), px(100), px(17)), QStringLiteral("Стр. %1 из %2"),
                          Qt::AlignRight | Qt::AlignVCenter, {10});
    b.setPageFooter(footer);
    ReportBand titleBand(px(kTitlePx));
    titleBand.text(QRectF(0, px(3), px(754), px(22)), controllerLine, Qt::AlignCenter, {12, true});
    titleBand.text(QRectF(0, px(32), px(752), px(18)), title, Qt::AlignCenter, {10, true});
    b.add(titleBand);
    // Each slice gives the first record index and the count for one page: 50 lines on the first
    // page and 57 on later ones. For example, 120 records split into 50, 57 and 13.
    const QVector<PageSlice> pages =
        PaginateLines(count, TFormPrnHDM::FirstPageLines, TFormPrnHDM::OtherPageLines, true);
    for (int p = 0; p < pages.size(); ++p) {
        // Every slice after the first begins a new page before its band, so each table band fills
        // exactly one page.
        if (p > 0)
            b.newPage();
        QVector<QStringList> lines;
        lines.reserve(pages[p].count);
        // Slice indices are record numbers, so lineOf(i) builds the row for record i of the whole
        // archive.
        for (qsizetype i = pages[p].first; i < pages[p].first + pages[p].count; ++i)
            lines.append(lineOf(int(i)));
        b.add(tableBand(l, lines));
    }
    return b.finish(title);
}

QString dateLine(uint32_t shownSeconds)
{
    // Surrounding whitespace is trimmed from the view's time text before it is centred in the date
    // column.
    return ViewTimeText(shownSeconds).trimmed();
}

const uint8_t* recordAt(const QByteArray& records, int size, int i)
{
    // The product i·size is widened to qsizetype before multiplying, so a large index does not
    // overflow int. Callers keep i below countOf.
    return reinterpret_cast<const uint8_t*>(records.constData()) + qsizetype(i) * size;
}

int countOf(const QByteArray& records, int size)
{
    // Only whole records count, because integer division drops a trailing partial record; 100
    // bytes of 32-byte records count 3.
    return int(records.size() / size);
}

bool isBad(const QVector<bool>& bad, int i)
{
    // An index past the end of the marks counts as good, so a shorter or empty mark list is
    // accepted.
    return i < bad.size() && bad[i];
}

QString text(float v)
{
    // Every printed number goes through the console's shared value format.
    return FloatToText(v, ValueFormat());
}

// The odorant mass cut to whole grams (towards zero), as an unsigned count:
// what cannot be such a count (NaN, negative, too large) counts 0 or the
// largest count.
uint32_t wholeGrams(float odor)
{
    // The negated test also sends NaN to 0, because every comparison with NaN is false; 12.9 gives
    // 12.
    if (!(odor > 0))
        return 0;
    const double t = std::trunc(double(odor));
    // The comparison is done in double, where the uint32 maximum is exact, so values at or above
    // it clamp to that maximum.
    return t >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max() : uint32_t(t);
}

} // namespace

TFormPrnHDM::TFormPrnHDM(const PrintSource& source) : m_src(source) {}

QString TFormPrnHDM::controllerLine() const
{
    // A file name takes precedence over the controller identification. If only one of serial or
    // program is set, the other placeholder is filled with an empty text.
    if (!m_src.sourceFile.isEmpty())
        return QStringLiteral("Файл  %1").arg(m_src.sourceFile);
    if (m_src.serialText.isEmpty() && m_src.programText.isEmpty())
        return QString();
    return QStringLiteral("Зав. № контроллера  %1. Программа  %2.").arg(m_src.serialText, m_src.programText);
}

QString TFormPrnHDM::SessEventText(uint16_t type)
{
    // Any code other than these four returns an empty text, which tableBand skips, so the remark
    // cell stays blank.
    switch (type) {
    case 0: return QStringLiteral("Включение питания");
    case 256: return QStringLiteral("Возобновление сессии");
    case 512: return QStringLiteral("Конец сессии");
    case 768: return QStringLiteral("Начало сессии");
    default: return QString();
    }
}

namespace {

QStringList hdmLine(const uint8_t* r, bool bad)
{
    // A bad row fills only its fifth cell, the remark column, with the CRC-failure text.
    if (bad)
        return {QString(), QString(), QString(), QString(), ReportForms::kCrcFailed};
    const HourRecord h = HourRecord::fromBytes(r);
    // The degree is odorant × 1000 / gas volume, so Vodor 2.5 with Vgas 500 gives 5. A zero gas
    // volume prints "0" instead of dividing.
    const QString degree = h.Vgas != 0 ? text(h.Vodor * 1000 / h.Vgas) : QStringLiteral("0");
    // The remark column stays empty (the view's "Вкл.пит." is not printed).
    return {dateLine(h.time), text(h.Vgas), text(h.Vodor), degree, QString()};
}

} // namespace

void TFormPrnHDM::BuildHourReport(const QByteArray& records, const QVector<bool>& badRows)
{
    const int n = countOf(records, HourRecord::Size);
    // The lambda captures records and badRows by reference; buildPrintout calls it only before it
    // returns, so both outlive every call.
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Часовые измерительные данные"), kHdm, n, [&](int i) {
        return hdmLine(recordAt(records, HourRecord::Size, i), isBad(badRows, i));
    });
}

void TFormPrnHDM::BuildDayReport(const QByteArray& records, const QVector<bool>& badRows)
{
    // Day records use HourRecord's size and layout, so this printout differs from the hourly one
    // only in its title.
    const int n = countOf(records, HourRecord::Size);
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Суточные измерительные данные"), kHdm, n, [&](int i) {
        return hdmLine(recordAt(records, HourRecord::Size, i), isBad(badRows, i));
    });
}

void TFormPrnHDM::BuildSessReport(const QByteArray& records, const QVector<bool>& badRows)
{
    const int n = countOf(records, SessRecord::Size);
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Данные архива сессий"), kHdm, n, [&](int i) {
        if (isBad(badRows, i))
            return QStringList{QString(), QString(), QString(), QString(), ReportForms::kCrcFailed};
        const SessRecord s = SessRecord::fromBytes(recordAt(records, SessRecord::Size, i));
        // The mass is cut to whole grams first, and both the mass cell and the degree use that
        // value: Modor 12.7 with Vgas 2 prints 12 and 6000.
        const uint32_t grams = wholeGrams(s.Modor);
        const QString degree = s.Vgas != 0 ? text(float(grams) * 1000 / s.Vgas) : QStringLiteral("0");
        return QStringList{dateLine(s.time), text(s.Vgas), text(float(grams)), degree, SessEventText(s.EvType)};
    });
}

void TFormPrnHDM::BuildTagReport(const QByteArray& records, const QVector<bool>&)
{
    // Tag records are never marked: the tag view shows every record.
    const int n = countOf(records, TagRecord::Size);
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Данные архива тегов"), kTag, n, [&](int i) {
        const TagRecord g = TagRecord::fromBytes(recordAt(records, TagRecord::Size, i));
        // The tag is read from a fixed-size CP1251 field of GosNumbSize bytes; the key is given as
        // raw bytes to TagKeyText.
        return QStringList{dateLine(g.time), readCp1251Field(g.GosNumb.data(), TagRecord::GosNumbSize),
                           TagKeyText(g.Key.data())};
    });
}

void TFormPrnHDM::BuildAlaReport(const QByteArray& records, const QVector<bool>& badRows)
{
    IniFile ini;
    // Without a locator file the IniFile stays empty but is still passed to AlaFlagName.
    if (!m_src.flagLocatorFile.isEmpty())
        ini.load(m_src.flagLocatorFile);
    const int n = countOf(records, AlaRecord::Size);
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Диагностические сообщения"), kAla, n, [&](int i) {
        if (isBad(badRows, i))
            return QStringList{QString(), QString(), QStringLiteral("Ошибка КС"), QString()};
        const AlaRecord a = AlaRecord::fromBytes(recordAt(records, AlaRecord::Size, i));
        return QStringList{dateLine(a.time), AlaFlagName(a.Prizn, a.Type, &ini).trimmed(),
                           AlaTypeText(a.Prizn, a.Type).trimmed(), QString()};
    });
}

void TFormPrnHDM::BuildAudReport(const QByteArray& records, const QVector<bool>& badRows)
{
    IniFile ini;
    // Parameter names come from this file when one is set; otherwise an empty IniFile is passed to
    // AudParamName.
    if (!m_src.paramLocatorFile.isEmpty())
        ini.load(m_src.paramLocatorFile);
    const int n = countOf(records, AudRecord::Size);
    m_doc = buildPrintout(controllerLine(), QStringLiteral("Сообщения о вмешательствах"), kAud, n, [&](int i) {
        if (isBad(badRows, i))
            return QStringList{QStringLiteral("Ошибка КС"), QString(), QString(), QString()};
        const AudRecord a = AudRecord::fromBytes(recordAt(records, AudRecord::Size, i));
        // A power-on entry prints its date and a fixed name, with no old or new value.
        if (AudPowerOn(a.Param, a.NewVal, a.OldVal, a.ParType))
            return QStringList{dateLine(a.time), QStringLiteral("Включение питания"), QString(), QString()};
        return QStringList{dateLine(a.time), AudParamName(a.Param, &ini).trimmed(),
                           AudValueText(a.ParType, a.OldVal).trimmed(), AudValueText(a.ParType, a.NewVal).trimmed()};
    });
}

void TFormPrnHDM::Build(int archive, const QByteArray& records, const QVector<bool>& badRows)
{
    // Archive numbers map through the Arch constants. An unknown number replaces the document with
    // an empty one, so a previous printout is not kept.
    switch (archive) {
    case ArchHour: BuildHourReport(records, badRows); break;
    case ArchDay: BuildDayReport(records, badRows); break;
    case ArchAla: BuildAlaReport(records, badRows); break;
    case ArchAud: BuildAudReport(records, badRows); break;
    case ArchSess: BuildSessReport(records, badRows); break;
    case ArchTag: BuildTagReport(records, badRows); break;
    default: m_doc = ReportDocument(); break;
    }
}

} // namespace svc
