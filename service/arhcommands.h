#pragma once
// The archive commands of the service program's main window.
//
// The main window's constructor creates one ArchiveCommands object as its
// child (objectName "ArchiveCommands"); it wires the six archive menus: "Из
// контроллера" (N12, N14, N16, N17, N32, N36: NhdmReadClick), "Из файла" (N13,
// N15, N18, N19, N31, N35); the main window's state items (N6, N7, N10, N11,
// N30, N34) get TFormIndex as their viewer.
//
// Every command raises UiBusy for its whole run, and every way out (failed
// reads, cancelled windows, database errors) lowers it again and enables the
// main window.
#include "arhdownload.h"
#include "arhviews.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace svc {

class TFormMain;
class ArchiveDb;

class ArchiveCommands : public QObject {
    Q_OBJECT
public:
    explicit ArchiveCommands(TFormMain& mainWindow);
    ~ArchiveCommands() override;

    // The archive command for archive 0..5 (menu Tag). With momDataCall the
    // hourly table is topped up without asking and no view is shown. The
    // ring's newest record is read with its oldest one, and its own time is
    // taken into the ring's state (in the data image too), as the reports
    // do: a state block whose time lags its ring hides no record from the
    // top-up nor from the period's end.
    void NhdmReadClick(int archive, bool momDataCall = false);
    // "Из файла" of archive 0..5.
    void FileReadClick(int archive);

    // The archive flow (ReadHourArchive and its twins): download, then the
    // period's rows from the table or the records read, then the view (not in
    // report mode). False after a file or database failure.
    bool ReadArchiveFlow(int archive, const PackedTime& start, const PackedTime& end, bool reportMode);
    // The flow in report mode for the daily and monthly reports: reads the
    // selection of ring `st` into the archive's table (records newer than
    // lastStored) and fills the report table with the period's rows. A record
    // read that fails is not told here (lastDownload().readFailed says so):
    // the report tells it once for all its parts.
    bool ReportFlow(int archive, const ArchiveState& st, const ReadSelection& sel, uint32_t lastStored,
                    const PackedTime& start, const PackedTime& end);
    // Report mode without a download: the report table of the archive filled
    // with the period's rows that the archive's table holds (the table is
    // made when missing). False after a file or database failure.
    bool ReportRows(int archive, const PackedTime& start, const PackedTime& end);

    // Opened on first use, in the program's "DB" folder.
    ArchiveDb* database();
    // Tells the operator what the database could not do in the last failed
    // operation, followed by the database's own words.
    void databaseError();
    QString workFile(int archive) const;

    // Test hooks: the open dialog of "Из файла" (title, folder, filter) and
    // the file dialog of the description files.
    using OpenChooser = std::function<QString(const QString&, const QString&, const QString&)>;
    void setOpenChooser(OpenChooser c) { m_openChooser = std::move(c); }

    // State of the last command.
    const DownloadResult& lastDownload() const { return m_lastDownload; }

signals:
    // A view is about to be shown modally (tests look at it here).
    void viewOpened(TArchiveView* view);

private:
    // The views' context for the connected controller's records, and for
    // records read from the file at `path`.
    ViewContext viewContext();
    ViewContext fileViewContext(const QString& path);
    bool runView(int archive, QByteArray& records, DatHeader& header, uint8_t timesAdjusted,
                 const QVector<bool>* storedBad = nullptr, const ViewContext* fileContext = nullptr);
    // The period's rows of the archive's table into the work file and the
    // report tables (and `records`); false after a told failure.
    bool periodRows(int archive, const PackedTime& start, const PackedTime& end, QByteArray& records,
                    QVector<bool>& storedBad);

    TFormMain& m_main;
    std::unique_ptr<ArchiveDb> m_db;
    ArchiveState m_state;
    ReadSelection m_sel;
    uint32_t m_lastStored = 0;
    bool m_momDataCall = false;
    DownloadResult m_lastDownload;
    QString m_flagLocator, m_paramLocator;
    QString m_fileFlagLocator, m_fileParamLocator;   // a file view's own choice
    OpenChooser m_openChooser;
};

// Tops up the hourly table from the controller without asking (momentary data).
void TopUpHourlyArchive(TFormMain& mainWindow);

} // namespace svc
