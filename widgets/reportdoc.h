#pragma once
// Report pages of the two Modbus programs, drawn with QPainter in millimetres.
//
// A report is a ReportDocument: a page set-up (A4 or Letter, margins) and
// pages of items (texts in framed or open cells, lines), every position in
// millimetres from the top-left corner of the page's printable area. The same
// document is shown in the print preview, printed on a QPrinter and saved as
// PDF; nothing in it depends on the device, so pagination can be tested
// without printing.
//
// How a program builds a report:
//
//   ReportBuilder b(ReportPageSetup{});              // A4 portrait, 10 mm margins
//   ReportBand foot(6);
//   foot.pageNumberText({150, 0, 40, 5}, QStringLiteral("Стр. %1 из %2"), Qt::AlignRight);
//   b.setPageFooter(foot);                            // at the bottom of every page
//
//   ReportBand title(12);
//   title.text({0, 0, b.bodyWidth(), 8}, QStringLiteral("Отчет"), Qt::AlignCenter, {12, true});
//   b.add(title);                                     // bands flow down the page
//
//   ReportTable t({{QStringLiteral("Дата"), 40}, {QStringLiteral("Объем газа, нм3"), 35}});
//   b.add(t.headerBand(10));
//   b.setContinuationHeader(t.headerBand(10));        // repeated on the pages that follow
//   for (...) b.add(t.rowBand({date, volume}, 5));    // a band that does not fit opens a page
//   b.clearContinuationHeader();
//
//   ReportDocument doc = b.finish();                  // page numbers are known now
//   ReportPreview(doc, parent).exec();                // reportpreview.h: preview, print, PDF
//   doc.savePdf(path);
//
// Texts that do not fit their cell are drawn in a smaller size rather than cut.
// Fixed-capacity layouts (so many lines on the first page, so many on the
// others) split their records with PaginateLines() and start each page with
// ReportBuilder::newPage().
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

// ---- Pagination -------------------------------------------------------------

// Lines [first, first + count) of one page.
struct PageSlice {
    qsizetype first = 0;
    qsizetype count = 0;
    friend bool operator==(const PageSlice&, const PageSlice&) = default;
};

// Splits `lines` lines into pages of firstPageLines lines (first page) and
// otherPageLines lines (the others). With openPageWhenFull a page that has
// just been filled opens the next page at once, even when no line is left for
// it (the printout then ends with a page of headings only). There is always
// at least one page. No upper limit: any count that fits in memory.
QVector<PageSlice> PaginateLines(qsizetype lines, int firstPageLines, int otherPageLines, bool openPageWhenFull);

// ---- Items and bands ----------------------------------------------------------

struct ReportFont {
    double pointSize = 10;
    bool bold = false;
    QString family;   // empty: the report's sans-serif family
};

enum ReportEdge : int { EdgeNone = 0, EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8, EdgeAll = 15 };

struct ReportItem {
    enum Kind { Text, Line };
    Kind kind = Text;
    // Text: the cell; Line: from rect.topLeft() to rect.bottomRight().
    QRectF rect;
    QString text;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFont font;
    int frame = EdgeNone;     // cell edges drawn around a text
    double penWidth = 0.2;    // mm, lines and frames
    bool dashed = false;
    // The text is a pattern: "%1" becomes the page number, "%2" the page count.
    bool pageNumbers = false;

    // The text as printed on page `page` (1-based) of `pages`.
    QString textOnPage(int page, int pages) const;
};

// A horizontal strip of a page: items placed relative to its top-left corner.
struct ReportBand {
    double height = 0;   // mm
    QVector<ReportItem> items;

    ReportBand() = default;
    explicit ReportBand(double heightMm) : height(heightMm) {}

    ReportItem& text(const QRectF& r, const QString& t, int align = Qt::AlignLeft | Qt::AlignVCenter,
                     const ReportFont& f = {}, int frame = EdgeNone);
    ReportItem& pageNumberText(const QRectF& r, const QString& pattern, int align = Qt::AlignRight | Qt::AlignVCenter,
                               const ReportFont& f = {});
    ReportItem& line(const QPointF& from, const QPointF& to, double widthMm = 0.2, bool dashed = false);
    // Places `other`'s items at (dx, dy) in this band (the height stays).
    void merge(const ReportBand& other, double dx, double dy);
};

// A table of framed cells: columns side by side from x0.
struct ReportColumn {
    QString caption;   // may hold line breaks
    double width = 20; // mm
    int align = Qt::AlignCenter;
};

class ReportTable {
public:
    explicit ReportTable(QVector<ReportColumn> columns, double x0 = 0);
    const QVector<ReportColumn>& columns() const { return m_columns; }
    double width() const;
    double columnLeft(int i) const;
    // The captions in framed cells.
    ReportBand headerBand(double heightMm, const ReportFont& f = {9, true}) const;
    // One row of framed cells (missing cells are empty).
    ReportBand rowBand(const QStringList& cells, double heightMm, const ReportFont& f = {9}) const;

private:
    QVector<ReportColumn> m_columns;
    double m_x0 = 0;
};

// ---- Document -------------------------------------------------------------------

struct ReportPageSetup {
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};   // mm: left, top, right, bottom

    QPageLayout layout() const;
    // The printable area in mm (page less margins).
    QSizeF bodySize() const;
};

struct ReportPage {
    QVector<ReportItem> items;   // positions from the printable area's top-left corner
};

class ReportDocument {
public:
    ReportPageSetup setup;
    QString title;               // window title of the preview, PDF title
    QVector<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page as printed (page numbers filled in), in item order.
    QStringList pageTexts(int index) const;

    // Draws page `index` with the painter's origin at the printable area's
    // top-left corner, at pxPerMm device pixels per millimetre.
    void paintPage(QPainter& p, int index, double pxPerMm) const;
    // Draws every page on the device (a QPrinter or a QPdfWriter whose page
    // layout is already set); false when painting cannot begin.
    bool render(QPagedPaintDevice* device) const;
    // Writes the document as a PDF file; false (with a reason) when the file
    // cannot be written.
    bool savePdf(const QString& path, QString* error = nullptr) const;
};

// ---- Builder ----------------------------------------------------------------------

// Lays bands down pages: a band that does not fit in what is left of a page
// (above the page footer) starts a new one. Pure layout: no device is used.
class ReportBuilder {
public:
    explicit ReportBuilder(const ReportPageSetup& setup = {});

    double bodyWidth() const { return m_body.width(); }

    // Printed at the bottom of every page.
    void setPageFooter(const ReportBand& band);
    // Printed at the top of every page begun while it is set: the column
    // headings of a table running on.
    void setContinuationHeader(const ReportBand& band);
    void clearContinuationHeader();

    void add(const ReportBand& band);
    // Starts a new page (the current one is kept even when empty).
    void newPage();
    // Room left on the current page above the footer, mm.
    double roomLeft() const;
    int pageCount() const { return int(m_pages.size()); }
    // True when nothing but the continuation header stands on the current page.
    bool pageEmpty() const { return m_y <= m_contentTop + 1e-9; }

    ReportDocument finish(const QString& title = QString());

private:
    void beginPage();
    void place(const ReportBand& band, double y);

    ReportPageSetup m_setup;
    QSizeF m_body;
    ReportBand m_footer, m_continuation;
    bool m_hasFooter = false, m_hasContinuation = false;
    QVector<ReportPage> m_pages;
    double m_y = 0;            // next free position on the current page
    double m_contentTop = 0;   // below the headers of the current page
};

// Millimetres per pixel of the 96-dpi layouts that report forms are drawn in.
inline constexpr double kMmPerPixel = 25.4 / 96.0;
inline double px(double pixels) { return pixels * kMmPerPixel; }
