/*
 * Builds the diagnostics report. The ReportForms helpers make small fixed-height bands: heading,
 * running head, no-data text, rule and page footer. TQRA::build stacks these bands with table rows
 * into a ReportBuilder. TQRA loads the flag-text file once at construction and looks up each row's
 * flag name in it; the type text comes from a fixed switch.
 */
#include "qar.h"

#include "cp1251.h"
#include "dtfun.h"
#include "inifile.h"

#include <algorithm>

namespace ReportForms {

ReportBand headingBand(double width, const QString& text, double pointSize)
{
    ReportBand b(10);
    b.text(QRectF(0, 1, width, 8), text, Qt::AlignCenter, {pointSize, true});
    return b;
}

ReportBand runningHeadBand(double width, const QString& name)
{
    ReportBand b(8);
    b.text(QRectF(0, 0, width, 6), name, Qt::AlignLeft | Qt::AlignVCenter, {9, true});
    b.line(QPointF(0, 6.5), QPointF(width, 6.5), 0.3);
    return b;
}

ReportBand noDataBand(double width)
{
    ReportBand b(9);
    b.text(QRectF(0, 1, width, 7), kNoData, Qt::AlignCenter, {11, true});
    return b;
}

ReportBand lineBand(double width)
{
    ReportBand b(3);
    b.line(QPointF(0, 1.5), QPointF(width, 1.5), 0.3);
    return b;
}

ReportBand pageFooterBand(double width)
{
    ReportBand b(6);
    b.pageNumberText(QRectF(width - 50, 1, 50, 5), QStringLiteral("Стр. %1 из %2"), Qt::AlignRight | Qt::AlignVCenter,
                     {9});
    return b;
}

} // namespace ReportForms

namespace {

const QString kSection = QStringLiteral("Локаторы признаков");

ReportTable diagTable()
{
    return ReportTable({{QStringLiteral("Дата       Время"), 40, Qt::AlignCenter},
                        {QStringLiteral("Наименование признака"), 110, Qt::AlignLeft},
                        {QStringLiteral("Тип события"), 40, Qt::AlignCenter}});
}

} // namespace

TQRA::TQRA(const TQRAOptions& options) : m_options(options), m_ini(std::make_unique<IniFile>())
{
    // Without a flag-text file nothing is loaded, so each lookup falls back to the key itself.
    if (!m_options.flagTextFile.isEmpty())
        m_ini->load(m_options.flagTextFile);
}

TQRA::~TQRA() = default;

QString TQRA::flagText(uint32_t prizn, uint16_t type) const
{
    if (prizn == 0 && type == 0)
        return QStringLiteral("Включение питания");
    const uint8_t low = uint8_t(prizn);
    // A zero field with a nonzero type names nothing. The low byte is tested as signed, so low
    // bytes of 0x80 and above read as negative and go on to the lookup.
    if (prizn == 0 || int8_t(low) > 'Z')
        return QString();
    // The key is the low byte followed by the next byte, read as two Windows-1251 characters;
    // prizn 0x4241 gives the key "AB".
    uint8_t key[2] = {low, uint8_t(prizn >> 8)};
    if (m_options.upperCaseKeys)
        for (uint8_t& c : key)
            if (c >= 'a' && c <= 'z')
                c = uint8_t(c - 'a' + 'A');
    const QString k = readCp1251Field(key, 2);
    return m_ini->readString(kSection, k, k);
}

QString TQRA::typeText(uint32_t prizn, uint16_t type) const
{
    if (prizn == 0 && type == 0)
        return QStringLiteral(" ");
    switch (type) {
    case 9: return QStringLiteral("Установлен");
    case 11: return QStringLiteral("Подтвержден");
    case 8: return m_options.resetText;
    default: return QString();   // a type without a text prints nothing
    }
}

void TQRA::build(ReportBuilder& b, const QVector<TQRARow>& rows) const
{
    using namespace ReportForms;
    const double w = b.bodyWidth();
    const ReportTable t = diagTable();
    // The rules of the form end where the table ends.
    const double tw = std::min(w, t.width());
    // The title band: heading and captions together, kept on one page.
    ReportBand title = headingBand(w, QStringLiteral("Диагностические сообщения"));
    const ReportBand head = t.headerBand(8);
    // The captions are merged at the heading's current height and the height is then grown, so
    // heading and captions are added as one band.
    title.merge(head, 0, title.height);
    title.height += head.height;
    // The closing line stays with the last row (or with "ДАННЫХ НЕТ").
    auto closed = [tw](ReportBand band) {
        const ReportBand line = lineBand(tw);
        band.merge(line, 0, band.height);
        band.height += line.height;
        return band;
    };
    if (rows.isEmpty()) {
        // Title and "ДАННЫХ НЕТ" on one page.
        const ReportBand none = closed(noDataBand(w));
        title.merge(none, 0, title.height);
        title.height += none.height;
        b.add(title);
        return;
    }
    // The title stays with the first row (a single row carries the line).
    const double first = kRowHeight + (rows.size() == 1 ? lineBand(tw).height : 0);
    // When the room left cannot hold the title and the first row, a new page is started first. An
    // empty page is the exception, since a break there would gain nothing.
    if (b.roomLeft() < title.height + first && !b.pageEmpty())
        b.newPage();
    b.add(title);
    // Every page the table runs on begins with the form's name and the
    // column captions.
    ReportBand continued = runningHeadBand(tw, QStringLiteral("Диагностические сообщения"));
    continued.merge(head, 0, continued.height);
    continued.height += head.height;
    // Set only after the title is added, so the first page gets no running head. It is cleared
    // after the last row so that later forms do not inherit it.
    b.setContinuationHeader(continued);
    for (int i = 0; i < rows.size(); ++i) {
        const TQRARow& r = rows[i];
        // A CRC-failed row shows its time and the "Ош. КС" mark in the type column, with an empty
        // flag column.
        const ReportBand row =
            r.crcFailed ? t.rowBand({DateTimeToText(r.time), QString(), kCrcFailed}, kRowHeight)
                        : t.rowBand({DateTimeToText(r.time), flagText(r.Prizn, r.Type), typeText(r.Prizn, r.Type)},
                                    kRowHeight);
        b.add(i + 1 < rows.size() ? row : closed(row));
    }
    b.clearContinuationHeader();
}
