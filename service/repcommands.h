#pragma once
// The daily and monthly reports of the service program's main window.
//
// The main window's constructor creates one ReportCommands object as its
// child (objectName "ReportCommands"); it wires "Отчеты": "Отчет за сутки" and
// "Отчет за месяц", each with "Создание" (N24, N26: NRep_Cr) and "Просмотр"
// (N25, N28: LookRep).
//
// "Создание": the range of the report's archive (hourly for the daily report,
// daily for the monthly one) is read from the controller, the period window
// asks for the day or month, the report tables are emptied, then the
// archive, the diagnostics and the interventions are topped up from the
// controller and their period rows go into the report tables (the archive
// commands' flow in report mode); the report is built from those tables and
// "firmdata.ini" and shown in the print preview, where it prints and is saved
// as PDF in the folder "REPORT". The status thread idles until the report is
// built.
//
// "Просмотр": a report saved as PDF is chosen in "REPORT" and opened with the
// desktop's PDF viewer.
#include "archrec.h"
#include "qreports.h"

#include <QObject>
#include <functional>

namespace svc {

class TFormMain;
class ArchiveCommands;

class ReportCommands : public QObject {
    Q_OBJECT
public:
    explicit ReportCommands(TFormMain& mainWindow);

    // kind 0: daily report, 1: monthly report.
    void NRep_Cr(int kind);
    void LookRep();

    // Test hooks: the open dialog of "Просмотр" (title, folder, filter ->
    // path, "" = cancelled) and what opens a chosen file (false: failed).
    using OpenChooser = std::function<QString(const QString&, const QString&, const QString&)>;
    void setOpenChooser(OpenChooser c) { m_openChooser = std::move(c); }
    using PdfOpener = std::function<bool(const QString& path)>;
    void setPdfOpener(PdfOpener o) { m_opener = std::move(o); }

    // The data and document of the last report built.
    const ReportData& lastData() const { return m_data; }
    const ReportDocument& lastDocument() const { return m_doc; }

private:
    enum class Part { Done, Skipped, Failed };
    // Steps up to the report tables (UiBusy held); false: no report.
    bool gather(int kind, PackedTime& start);
    Part runPart(ArchiveCommands& ac, int archive, const ArchiveState& st, const PackedTime& start,
                 const PackedTime& end);
    bool readRecordTime(int archive, const ArchiveState& st, uint16_t index, PackedTime& out);
    bool loadData(int kind, const PackedTime& start);
    ArchiveCommands* archiveCommands() const;

    TFormMain& m_main;
    ReportData m_data;
    ReportDocument m_doc;
    OpenChooser m_openChooser;
    PdfOpener m_opener;
};

} // namespace svc
