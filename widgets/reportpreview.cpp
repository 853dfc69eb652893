/*
 * Wraps QPrintPreviewDialog around a copy of a ReportDocument. ReportPrinterHolder is the first
 * base, so the printer it owns is created before the dialog receives its pointer and destroyed
 * after the dialog. paintRequested renders the document on the printer the dialog passes and
 * records a failure in m_printFailed. A save action added to the dialog's toolbar asks for a path
 * through m_chooser or the standard save dialog and writes the PDF through saveAsPdf, telling a
 * failure through m_report.
 */
#include "reportpreview.h"

#include "msgservice.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace {

// Room for the window manager's title bar and borders around the window.
constexpr QSize kFrameAllowance(16, 40);

} // namespace

// A HighResolution printer paints at the printer's own resolution, not the screen's.
ReportPrinterHolder::ReportPrinterHolder() : printerOwned(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

ReportPreview::ReportPreview(const ReportDocument& doc, QWidget* parent)
    : ReportPrinterHolder(), QPrintPreviewDialog(printerOwned.get(), parent), m_doc(doc)
{
    setObjectName("ReportPreview");
    if (!m_doc.title.isEmpty())
        setWindowTitle(m_doc.title);
    // The printer takes the document's page layout, so the previewed pages match the built ones.
    printerOwned->setPageLayout(m_doc.setup.layout());
    printerOwned->setDocName(m_doc.title);
    // Printed copies and PDF files of the printer's own go to the same name.
    if (printerOwned->outputFormat() == QPrinter::PdfFormat && !m_doc.title.isEmpty())
        printerOwned->setOutputFileName(QDir::current().filePath(m_doc.title + QStringLiteral(".pdf")));
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        // The failure is only recorded; the caller checks printFailed() after exec().
        if (!m_doc.render(printer))
            m_printFailed = true;
    });
    m_report = [this](const QString& a, const QString& b) {
        // The default reporter joins both lines into one error message, or shows the first alone
        // when the second is empty.
        MessageService::info(this, QString(), b.isEmpty() ? a : a + QLatin1Char('\n') + b, MsgIcon::Error);
    };
    // The action is added only when the dialog has a toolbar; otherwise m_save stays null.
    if (QToolBar* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        m_save = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить в PDF"));
        m_save->setObjectName("SavePdfAction");
        m_save->setToolTip(QStringLiteral("Сохранить в PDF"));
        connect(m_save, &QAction::triggered, this, &ReportPreview::saveClicked);
    }
    // A page at a readable size, but never more than the screen it opens on
    // holds (a 1024 x 768 display included), so that the page and the window's
    // edges stay within reach.
    QSize size(900, 1000);
    // On a screen whose available area is 1024 x 768, the bound is 1008 x 728, and the window
    // becomes 900 x 728.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
    resize(size);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setSaveTarget(const QString& folder, const QString& fileName)
{
    m_folder = folder;
    m_fileName = fileName;
    if (printerOwned->outputFormat() == QPrinter::PdfFormat)
        printerOwned->setOutputFileName(proposedPath());
}

QString ReportPreview::proposedPath() const
{
    // The file name falls back to the title plus ".pdf", then to "report.pdf", and the folder to
    // the current directory.
    const QString name = m_fileName.isEmpty() ? (m_doc.title.isEmpty() ? QStringLiteral("report") : m_doc.title)
                                                    + QStringLiteral(".pdf")
                                              : m_fileName;
    return QDir(m_folder.isEmpty() ? QDir::currentPath() : m_folder).filePath(name);
}

QString ReportPreview::saveAsPdf(const QString& chosen)
{
    QString path = chosen;
    // Only a name without any suffix gains ".pdf"; "data.txt" stays as given.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString why;
    if (!m_doc.savePdf(path, &why)) {
        if (m_report)
            m_report(QStringLiteral("Не удалось записать файл %1").arg(QFileInfo(path).fileName()), QString());
        return QString();
    }
    return path;
}

void ReportPreview::saveClicked()
{
    const QString title = QStringLiteral("Сохранить отчет в файле PDF");
    QString path;
    if (m_chooser)
        path = m_chooser(this, title, proposedPath());
    else
        path = QFileDialog::getSaveFileName(this, title, proposedPath(), QStringLiteral("PDF (*.pdf)"));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty())
        saveAsPdf(path);
}
