#pragma once
// The daily and monthly reports of the service program.
//
// They work with what their context gives them (cmdcontext.h: the console,
// the window of their dialogs, the status bar) and with the archive commands'
// flows. The main window's constructor creates one ReportCommands object as
// its child (objectName "ReportCommands") and wires "Отчеты" to it: "Отчет за
// сутки" and "Отчет за месяц", each with "Создание" (N24, N26: NRep_Cr) and
// "Просмотр" (N25, N28: LookRepCommand).
//
// "Создание": the range of the report's archive (hourly for the daily report,
// daily for the monthly one) is read from the controller, the period window
// asks for the day or month, the report tables are emptied, then the
// archive, the diagnostics and the interventions are topped up from the
// controller and their period rows go into the report tables (the archive
// commands' flow in report mode); the report is built from those tables and
// "firmdata.ini" and shown in the print preview, where it prints and is saved
// as PDF in the folder "REPORT". The command runs as a course of the console;
// the status poll is held until the report's tables are filled. Once a
// dialog of the course has been answered, it goes on only while the console
// is open.
//
// A report is built from what the computer holds: when a part cannot be read
// from the controller (no link, a busy line, a state that fails its check),
// only its download is left out, and its period's stored rows still go into
// the report. When the report's own ring cannot be read, the period window
// offers the range of the stored rows. Once a read has failed for good (its
// retry declined), nothing more is read for that report; and the operator is
// told once, before the preview, that the newest records could not be read.
// A ring that holds no record has nothing to read and is not told.
// The newest record's own time is taken into the ring's state (in the data
// image too), so that a state block whose time lags its ring does not hide
// the newest records from the top-up.
//
// "Просмотр": a report saved as PDF is chosen in "REPORT" and opened with the
// desktop's PDF viewer.
#include "archrec.h"
#include "cmdcontext.h"
#include "qreports.h"
#include "task.h"

#include <QObject>
#include <functional>
#include <optional>

namespace svc {

class ArchiveCommands;

class ReportCommands : public QObject {
    Q_OBJECT
public:
    ReportCommands(const CommandContext& context, ArchiveCommands& archives, QObject* parent = nullptr);

    // kind 0: daily report, 1: monthly report; run as a command.
    void NRep_Cr(int kind);
    // "Просмотр" at once, and run as a command (after the one under way).
    void LookRep();
    void LookRepCommand();

    // The open dialog of "Просмотр" (title, folder, filter -> path, "" =
    // cancelled) and what opens a chosen file (false: failed); none: the
    // standard file dialog and the desktop's viewer.
    using OpenChooser = std::function<QString(const QString&, const QString&, const QString&)>;
    void setOpenChooser(OpenChooser c) { m_openChooser = std::move(c); }
    using PdfOpener = std::function<bool(const QString& path)>;
    void setPdfOpener(PdfOpener o) { m_opener = std::move(o); }

    // The data of the last report built.
    const ReportData& lastData() const { return m_data; }

    // The box that tells the newest records could not be read (two lines).
    static const char* const kNewestUnreadText[2];
    // The last report could not read every newest record from the controller.
    bool newestUnread() const { return m_newestUnread; }

private:
    enum class Part { Done, Skipped, Failed };
    struct RecordTime {
        uint32_t seconds = 0;
        bool crcOk = false;
    };
    struct Range {
        ArchiveState state;   // the newest record's time taken in
        PackedTime oldest{}, newest{};
    };
    Task<> reportCourse(int kind);
    // Steps up to the report tables (the poll held): the period's start;
    // none: no report.
    Task<std::optional<PackedTime>> gather(int kind);
    // One part: topped up from the controller when it can be read (`known`:
    // the ring's state as the range read it; none: read here), then the
    // period's stored rows into its report table. Failed: no report.
    Task<Part> runPart(ArchiveCommands& ac, int archive, std::optional<ArchiveState> known, PackedTime start,
                       PackedTime end);
    // The part's stored rows alone (its download left out, to be told).
    bool fromStored(ArchiveCommands& ac, int archive, const PackedTime& start, const PackedTime& end);
    // Reads of the controller; each fails at once after one has failed for good.
    Task<std::optional<ArchiveState>> readState(int archive);
    Task<std::optional<RecordTime>> readRecord(int archive, ArchiveState st, uint16_t index);
    // The newest and oldest records' times; the newest one's taken into the
    // state.
    Task<std::optional<Range>> readRange(int archive, ArchiveState st);
    // The oldest and newest stored rows of the archive's table; any = false
    // when it holds none. False (told) on a database error.
    bool storedRange(ArchiveCommands& ac, int archive, PackedTime& oldest, PackedTime& newest, bool& any);
    bool loadData(int kind, const PackedTime& start);

    bool m_linkDown = false;       // a read of this report failed for good
    bool m_newestUnread = false;   // a part's download was left out or cut short

    CommandContext m_ctx;
    ArchiveCommands& m_archives;
    ReportData m_data;
    ReportDocument m_doc;
    OpenChooser m_openChooser;
    PdfOpener m_opener;
};

} // namespace svc
