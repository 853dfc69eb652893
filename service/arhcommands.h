#pragma once
// The archive commands of the service program.
//
// They work with what their context gives them (cmdcontext.h): the console,
// the window of their dialogs and the status bar. The main window's
// constructor creates one ArchiveCommands object as its child (objectName
// "ArchiveCommands") and wires the six archive menus to it: "Из контроллера"
// (N12, N14, N16, N17, N32, N36: NhdmReadClick), "Из файла" (N13, N15, N18,
// N19, N31, N35: FileReadClick); its state items (N6, N7, N10, N11, N30, N34)
// show their state through showArchiveState (TFormIndex).
//
// Every command runs as a course of the console (one command at a time); its
// record reads run on the console's status thread, and so does the download,
// which appends the records to the archive's table through a database
// connection of that thread's own; the window reads the table through its own
// connection once the download has committed. "Из контроллера" holds the
// status poll for its whole run, and every way out (failed reads, cancelled
// windows, database errors) enables the window again. A course that has
// shown a dialog goes on only while the console is open.
#include "arhdownload.h"
#include "arhviews.h"
#include "cmdcontext.h"
#include "task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace svc {

class ArchiveDb;

class ArchiveCommands : public QObject {
    Q_OBJECT
public:
    explicit ArchiveCommands(const CommandContext& context, QObject* parent = nullptr);
    ~ArchiveCommands() override;

    // The archive command for archive 0..5 (menu Tag), run as a command.
    void NhdmReadClick(int archive);
    // The hourly table topped up from the controller without asking (the
    // momentary data), run as a command.
    void TopUpHourlyArchive();
    // The state window of an archive-state command: kind 1..6 (hourly, daily,
    // diagnostics, interventions, sessions, tags) and the 7 registers read.
    void showArchiveState(int kind, const QByteArray& state);
    // Its course. With momDataCall the hourly table is topped up without
    // asking and no view is shown. The ring's newest record is read with its
    // oldest one, and its own time is taken into the ring's state (in the
    // data image too), as the reports do: a state block whose time lags its
    // ring hides no record from the top-up nor from the period's end.
    Task<> readCourse(int archive, bool momDataCall);
    // "Из файла" of archive 0..5, run as a command.
    void FileReadClick(int archive);

    // What an archive flow reads: the ring's state and the selection, and
    // whether the records go into the archive's table (a period of dates:
    // only those newer than lastStored are appended) or raw into the work
    // file.
    struct FlowSource {
        ArchiveState state;
        ReadSelection selection;
        bool toTable = false;
        uint32_t lastStored = 0;
        bool momDataCall = false;
    };
    // The archive flow (ReadHourArchive and its twins): download, then the
    // period's rows from the table or the records read, then the view (not in
    // report mode). False after a file or database failure.
    Task<bool> ReadArchiveFlow(int archive, PackedTime start, PackedTime end, bool reportMode, FlowSource source);
    // The flow in report mode for the daily and monthly reports: reads the
    // selection of ring `st` into the archive's table (records newer than
    // lastStored) and fills the report table with the period's rows. A record
    // read that fails is not told here (lastDownload().readFailed says so):
    // the report tells it once for all its parts.
    Task<bool> ReportFlow(int archive, ArchiveState st, ReadSelection sel, uint32_t lastStored, PackedTime start,
                          PackedTime end);
    // Report mode without a download: the report table of the archive filled
    // with the period's rows that the archive's table holds (the table is
    // made when missing). False after a file or database failure.
    bool ReportRows(int archive, const PackedTime& start, const PackedTime& end);

    // Opened on first use, in the program's "DB" folder (the connection of
    // the window's thread).
    ArchiveDb* database();
    // Tells the operator what the database could not do in the last failed
    // operation, followed by the database's own words.
    void databaseError();
    QString workFile(int archive) const;

    // The open dialog of "Из файла" and of the description files (title,
    // folder, filter); none: the standard file dialog.
    using OpenChooser = std::function<QString(const QString&, const QString&, const QString&)>;
    void setOpenChooser(OpenChooser c) { m_openChooser = std::move(c); }

    // State of the last download.
    const DownloadResult& lastDownload() const { return m_lastDownload; }

signals:
    // A view is about to be shown modally.
    void viewOpened(TArchiveView* view);

private:
    Task<> fileCourse(int archive);
    // The views' context for the connected controller's records, and for
    // records read from the file at `path`.
    ViewContext viewContext();
    ViewContext fileViewContext(const QString& path);
    bool runView(int archive, QByteArray& records, DatHeader& header, uint8_t timesAdjusted,
                 const ViewContext& context, const QVector<bool>* storedBad = nullptr, bool fromFile = false);
    // The period's rows of the archive's table into the work file and the
    // report tables (and `records`); false after a told failure.
    bool periodRows(int archive, const PackedTime& start, const PackedTime& end, QByteArray& records,
                    QVector<bool>& storedBad);

    QString programDir() const;
    QString tableSuffix() const;

    CommandContext m_ctx;
    std::unique_ptr<ArchiveDb> m_db;
    DownloadResult m_lastDownload;
    QString m_flagLocator, m_paramLocator;
    QString m_fileFlagLocator, m_fileParamLocator;   // a file view's own choice
    OpenChooser m_openChooser;
};


} // namespace svc
