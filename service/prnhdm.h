#pragma once
// Printouts of the archive views: the records of a view as a paged table.
//
// A title band on the first page (the controller line "Зав. № контроллера  %s.
// Программа  %s.", or "Файл  %s" for records read from a file, and the
// archive's title), then the table band of the
// archive's kind: its column headings, separators and rule, and one line per
// record in each column. The first page holds 50 record lines, every further
// page 57; a page that has just been filled begins the next one at once. The
// footer of every page says "Стр. n из m". A4 portrait, margins 10/10/5/5 mm;
// the bands keep the 96-dpi pixel layout of the original forms.
//
// Records are printed as the view shows them: their times as the view holds
// them (summer hour added), and a row the view marks as failing its CRC test
// is marked the same way ("Ош. КС", "Ошибка КС") without its values. Any
// number of records (one band per page, no fixed list).
#include "archrec.h"
#include "reportdoc.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace svc {

struct PrintSource {
    QString serialText;        // identification of the controller; both empty:
    QString programText;       // the controller line stays empty
    // Records read from an archive file on disk: the file's name (without
    // its folder), which the controller line names instead ("Файл  %s"); the
    // file's header names no controller.
    QString sourceFile;
    QString flagLocatorFile;   // "Локаторы признаков" (diagnostics)
    QString paramLocatorFile;  // "Локаторы параметров" (interventions)
};

class TFormPrnHDM {
public:
    explicit TFormPrnHDM(const PrintSource& source);

    // The six builders: the records as the view holds them (whole records of
    // the kind) and the rows it marks as failing their CRC test.
    void BuildHourReport(const QByteArray& records, const QVector<bool>& badRows);
    void BuildDayReport(const QByteArray& records, const QVector<bool>& badRows);
    void BuildSessReport(const QByteArray& records, const QVector<bool>& badRows);
    void BuildTagReport(const QByteArray& records, const QVector<bool>& badRows);
    void BuildAlaReport(const QByteArray& records, const QVector<bool>& badRows);
    void BuildAudReport(const QByteArray& records, const QVector<bool>& badRows);
    // Builds the printout of archive 0..5 (menu numbers).
    void Build(int archive, const QByteArray& records, const QVector<bool>& badRows);

    const ReportDocument& document() const { return m_doc; }
    int PageCount() const { return m_doc.pageCount(); }
    // The controller line of the title band.
    QString controllerLine() const;

    static constexpr int LinesPerPage = 65;
    static constexpr int FirstPageLines = LinesPerPage - 15;   // the title band takes 15
    static constexpr int OtherPageLines = LinesPerPage - 8;    // the headings take 8

    // The session printout's event texts (0, 256, 512, 768; others none).
    static QString SessEventText(uint16_t type);

private:
    PrintSource m_src;
    ReportDocument m_doc;
};

} // namespace svc
