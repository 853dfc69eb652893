#pragma once
// Print preview of a ReportDocument: Qt's preview window with the report's
// pages, its own "Печать" (the print dialog; on a machine without a printer
// the pages go to a PDF file), and one more command "Сохранить в PDF".
//
//   ReportPreview preview(doc, parent);
//   preview.setSaveTarget(folder, "Отчет за сутки 05.03.2017.pdf");
//   preview.exec();
//   if (preview.printFailed()) ... report "Ошибка печати данных"
#include "reportdoc.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QAction;

// The printer lives before the dialog that borrows it.
struct ReportPrinterHolder {
    ReportPrinterHolder();
    std::unique_ptr<QPrinter> printerOwned;
};

class ReportPreview : private ReportPrinterHolder, public QPrintPreviewDialog {
public:
    explicit ReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const ReportDocument& document() const { return m_doc; }
    QPrinter* reportPrinter() const { return printerOwned.get(); }

    // Folder and proposed file name of "Сохранить в PDF".
    void setSaveTarget(const QString& folder, const QString& fileName);
    QString proposedPath() const;
    // Writes the document to `path` (".pdf" added when it has no extension);
    // a failure is told through the error reporter. The saved path, or empty.
    QString saveAsPdf(const QString& path);
    QAction* saveAction() const { return m_save; }
    // Painting the pages failed (the printer or its file could not be opened).
    bool printFailed() const { return m_printFailed; }

    // The save dialog: title, proposed path -> chosen path ("" = cancelled);
    // none: the standard save dialog.
    using SaveChooser = std::function<QString(QWidget* parent, const QString& title, const QString& proposed)>;
    void setSaveChooser(SaveChooser c) { m_chooser = std::move(c); }
    // How a failed save is told (default: a message box through the message service).
    using ErrorReporter = std::function<void(const QString& line1, const QString& line2)>;
    void setErrorReporter(ErrorReporter r) { m_report = std::move(r); }

private:
    void saveClicked();

    ReportDocument m_doc;
    QString m_folder, m_fileName;
    QAction* m_save = nullptr;
    bool m_printFailed = false;
    ErrorReporter m_report;
    SaveChooser m_chooser;
};
