/*
 * Turns bands of items positioned in millimetres into pages and paints them on any QPainter.
 * ReportBuilder keeps a cursor m_y on its last page and places each band's items offset by it. It
 * opens a new page when a band does not fit above the footer, and stamps the footer onto every
 * page in finish. ReportTable produces header and row bands of framed cells. ReportDocument scales
 * millimetres by pxPerMm when painting and fills page-number patterns with the final page count;
 * render and savePdf hand it a paged device. PaginateLines is separate arithmetic for layouts with
 * fixed line counts.
 */
#include "reportdoc.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace {

// Arial where it exists; elsewhere the system's sans-serif stands in for it.
const char* const kReportFamily = "Arial";

// An empty family falls back to Arial with a sans-serif style hint, a non-positive size falls back
// to 10 pt, and kerning is switched off.
QFont itemFont(const ReportFont& f)
{
    QFont font(f.family.isEmpty() ? QString::fromLatin1(kReportFamily) : f.family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.bold);
    font.setKerning(false);
    return font;
}

} // namespace

// ---------------------------------------------------------------------------
// Pagination

QVector<PageSlice> PaginateLines(qsizetype lines, int firstPageLines, int otherPageLines, bool openPageWhenFull)
{
    QVector<PageSlice> pages;
    // Capacities below 1 are raised to 1, so every full page advances the count.
    const qsizetype first = std::max(1, firstPageLines);
    const qsizetype other = std::max(1, otherPageLines);
    qsizetype done = 0;
    qsizetype capacity = first;
    lines = std::max<qsizetype>(0, lines);
    for (;;) {
        // Example with 5 lines, 3 on the first page and 2 on the others: the pages are {0,3} and
        // {3,2}. With openPageWhenFull, the last page is full, so {5,0} follows. Zero lines give
        // the single page {0,0}.
        const qsizetype n = std::min(capacity, lines - done);
        pages.append({done, n});
        done += n;
        // A page filled to the last line begins the next one at once (when
        // asked), so a page of headings alone may close the printout.
        if (done >= lines && !(openPageWhenFull && n == capacity))
            break;
        capacity = other;
    }
    return pages;
}

// ---------------------------------------------------------------------------
// Items, bands, tables

QString ReportItem::textOnPage(int page, int pages) const
{
    if (!pageNumbers)
        return text;
    QString s = text;
    // Replacing %1 first is harmless, because a page number holds only digits and cannot form a
    // new "%2".
    s.replace(QStringLiteral("%1"), QString::number(page));
    s.replace(QStringLiteral("%2"), QString::number(pages));
    return s;
}

ReportItem& ReportBand::text(const QRectF& r, const QString& t, int align, const ReportFont& f, int frame)
{
    ReportItem it;
    it.kind = ReportItem::Text;
    it.rect = r;
    it.text = t;
    it.align = align;
    it.font = f;
    it.frame = frame;
    items.append(it);
    // The returned reference lets the caller adjust the item, for example to set pageNumbers,
    // until the band's items grow again.
    return items.last();
}

ReportItem& ReportBand::pageNumberText(const QRectF& r, const QString& pattern, int align, const ReportFont& f)
{
    ReportItem& it = text(r, pattern, align, f);
    it.pageNumbers = true;
    return it;
}

ReportItem& ReportBand::line(const QPointF& from, const QPointF& to, double widthMm, bool dashed)
{
    ReportItem it;
    it.kind = ReportItem::Line;
    // The two ends are stored as the rect's corners, so the rect may have negative width or
    // height. paintPage reads left/top/right/bottom, which return the ends as given.
    it.rect = QRectF(from, to);
    it.penWidth = widthMm;
    it.dashed = dashed;
    items.append(it);
    return items.last();
}

void ReportBand::merge(const ReportBand& other, double dx, double dy)
{
    // Each item is copied, so translating it leaves `other` unchanged.
    for (ReportItem it : other.items) {
        it.rect.translate(dx, dy);
        items.append(it);
    }
}

ReportTable::ReportTable(QVector<ReportColumn> columns, double x0) : m_columns(std::move(columns)), m_x0(x0) {}

double ReportTable::width() const
{
    double w = 0;
    for (const ReportColumn& c : m_columns)
        w += c.width;
    return w;
}

double ReportTable::columnLeft(int i) const
{
    double x = m_x0;
    // Sums the widths before column i. With widths 40 and 35 from x0 = 0, column 1 starts at 40,
    // and i = 2 gives the right edge, 75.
    for (int k = 0; k < i && k < m_columns.size(); ++k)
        x += m_columns[k].width;
    return x;
}

ReportBand ReportTable::headerBand(double heightMm, const ReportFont& f) const
{
    ReportBand b(heightMm);
    for (int i = 0; i < m_columns.size(); ++i)
        b.text(QRectF(columnLeft(i), 0, m_columns[i].width, heightMm), m_columns[i].caption,
               Qt::AlignCenter, f, EdgeAll);
    return b;
}

ReportBand ReportTable::rowBand(const QStringList& cells, double heightMm, const ReportFont& f) const
{
    ReportBand b(heightMm);
    for (int i = 0; i < m_columns.size(); ++i)
        b.text(QRectF(columnLeft(i), 0, m_columns[i].width, heightMm), i < cells.size() ? cells[i] : QString(),
               m_columns[i].align | Qt::AlignVCenter, f, EdgeAll);
    return b;
}

// ---------------------------------------------------------------------------
// Page set-up and document

QPageLayout ReportPageSetup::layout() const
{
    return QPageLayout(QPageSize(pageSize), orientation, margins, QPageLayout::Millimeter);
}

QSizeF ReportPageSetup::bodySize() const
{
    // For A4 portrait with 10 mm margins, this is 210 x 297 less 20 on each axis: 190 x 277 mm.
    return layout().paintRect(QPageLayout::Millimeter).size();
}

QStringList ReportDocument::pageTexts(int index) const
{
    QStringList out;
    if (index < 0 || index >= pages.size())
        return out;
    for (const ReportItem& it : pages[index].items)
        if (it.kind == ReportItem::Text && !it.text.isEmpty())
            out << it.textOnPage(index + 1, pageCount());
    return out;
}

void ReportDocument::paintPage(QPainter& p, int index, double pxPerMm) const
{
    if (index < 0 || index >= pages.size())
        return;
    const int total = pageCount();
    QPaintDevice* dev = p.device();
    auto dr = [pxPerMm](const QRectF& r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const ReportItem& it : pages[index].items) {
        QPen pen(Qt::black);
        // penWidth is in millimetres, with a floor of 0.05 mm, and is scaled to device pixels.
        pen.setWidthF(std::max(0.05, it.penWidth) * pxPerMm);
        pen.setStyle(it.dashed ? Qt::DashLine : Qt::SolidLine);
        p.setPen(pen);
        if (it.kind == ReportItem::Line) {
            p.drawLine(QPointF(it.rect.left() * pxPerMm, it.rect.top() * pxPerMm),
                       QPointF(it.rect.right() * pxPerMm, it.rect.bottom() * pxPerMm));
            continue;
        }
        const QRectF r = dr(it.rect);
        // Each flagged edge is drawn on its own, so neighbouring table cells draw their shared
        // edge twice, at the same place.
        if (it.frame & EdgeLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (it.frame & EdgeTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (it.frame & EdgeRight)
            p.drawLine(r.topRight(), r.bottomRight());
        if (it.frame & EdgeBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
        const QString text = it.textOnPage(index + 1, total);
        if (text.isEmpty())
            continue;
        // A little room inside framed cells; the text shrinks until it fits.
        const double pad = (it.frame ? 0.8 : 0.0) * pxPerMm;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        QFont font = itemFont(it.font);
        // Single-line layout unless the text holds a line break of its own.
        const int flags = it.align | (text.contains(u'\n') ? 0 : int(Qt::TextSingleLine));
        for (int step = 0; step < 16; ++step) {
            const QFontMetricsF fm(font, dev);
            // The text is measured in an unbounded rect without alignment flags, giving its
            // natural size.
            const QRectF need = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), flags & ~int(Qt::AlignHorizontal_Mask)
                                                                             & ~int(Qt::AlignVertical_Mask),
                                                text);
            // The fit test allows the text to run 25% taller than the cell. Each step shrinks the
            // font by 8% until the text fits or the size is below 3 pt; from 10 pt it can shrink
            // to about 2.9 pt.
            if ((need.width() <= inner.width() + 0.5 && need.height() <= inner.height() * 1.25 + 0.5)
                || font.pointSizeF() < 3)
                break;
            font.setPointSizeF(font.pointSizeF() * 0.92);
        }
        // The font is bound to the device so that the drawn size matches the metrics used above.
        p.setFont(QFont(font, dev));
        p.drawText(inner, flags, text);
    }
    p.restore();
}

bool ReportDocument::render(QPagedPaintDevice* device) const
{
    if (!device)
        return false;
    QPainter p;
    if (!p.begin(device))
        return false;
    // Logical dpi gives the scale: at 600 dpi, 600 / 25.4 ≈ 23.6 pixels per millimetre.
    const double pxPerMm = device->logicalDpiX() / 25.4;
    // A document without pages still yields one blank page.
    const int n = std::max(1, pageCount());
    for (int i = 0; i < n; ++i) {
        // A painter on a paged device already stands on the first page, so a new page is requested
        // only before the later ones.
        if (i > 0 && !device->newPage()) {
            p.end();
            return false;
        }
        paintPage(p, i, pxPerMm);
    }
    return p.end();
}

bool ReportDocument::savePdf(const QString& path, QString* error) const
{
    auto fail = [error, &path](const QString& why) {
        if (error)
            *error = why.isEmpty() ? QFileInfo(path).fileName() : why;
        return false;
    };
    {
        // The braces destroy the writer, ending the file, before the file is checked below.
        QPdfWriter w(path);
        w.setResolution(600);
        w.setTitle(title);
        w.setCreator(QStringLiteral("VaxoSuite"));
        if (!w.setPageLayout(setup.layout()))
            return fail(QString());
        if (!render(&w))
            return fail(QString());
    }
    const QFileInfo fi(path);
    // A missing or empty file counts as a failure, even when painting reported success.
    if (!fi.exists() || fi.size() == 0)
        return fail(QString());
    return true;
}

// ---------------------------------------------------------------------------
// Builder

ReportBuilder::ReportBuilder(const ReportPageSetup& setup) : m_setup(setup), m_body(setup.bodySize())
{
    // The first page exists from the start, so place() always has m_pages.last().
    beginPage();
}

void ReportBuilder::setPageFooter(const ReportBand& band)
{
    m_footer = band;
    m_hasFooter = true;
}

void ReportBuilder::setContinuationHeader(const ReportBand& band)
{
    m_continuation = band;
    m_hasContinuation = true;
}

void ReportBuilder::clearContinuationHeader()
{
    m_hasContinuation = false;
}

double ReportBuilder::roomLeft() const
{
    // With a body 277 mm high, a 6 mm footer and m_y at 250, the room left is 21 mm.
    return m_body.height() - (m_hasFooter ? m_footer.height : 0) - m_y;
}

void ReportBuilder::place(const ReportBand& band, double y)
{
    ReportPage& page = m_pages.last();
    for (ReportItem it : band.items) {
        it.rect.translate(0, y);
        page.items.append(it);
    }
}

void ReportBuilder::beginPage()
{
    m_pages.append(ReportPage{});
    m_y = 0;
    // The continuation header stands at the top, and m_contentTop marks where content begins, for
    // pageEmpty.
    if (m_hasContinuation) {
        place(m_continuation, m_y);
        m_y += m_continuation.height;
    }
    m_contentTop = m_y;
}

void ReportBuilder::newPage()
{
    beginPage();
}

void ReportBuilder::add(const ReportBand& band)
{
    // A band taller than what is left goes to the next page, unless the page
    // holds nothing but its headers (then it could fit nowhere better).
    if (band.height > roomLeft() + 1e-6 && !pageEmpty())
        beginPage();
    place(band, m_y);
    m_y += band.height;
}

ReportDocument ReportBuilder::finish(const QString& title)
{
    ReportDocument doc;
    doc.setup = m_setup;
    doc.title = title;
    doc.pages = m_pages;
    if (m_hasFooter) {
        // The footer's top sits at the body's height less its own height, for example 277 - 6 =
        // 271 mm. It is applied here, so every page receives it, whenever setPageFooter was
        // called.
        const double y = m_body.height() - m_footer.height;
        for (ReportPage& page : doc.pages)
            for (ReportItem it : m_footer.items) {
                it.rect.translate(0, y);
                page.items.append(it);
            }
    }
    return doc;
}
