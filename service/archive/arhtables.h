#pragma once
// Archive tables of the service program: one SQLite database "archives.sqlite"
// in the program's "DB" folder holds, per controller and program version, the
// six tables "HourTable ! <suffix>" ... "TagsTable ! <suffix>" and the report
// tables that the last period read filled ("RepTab", "TableP", "RepTabAla",
// "RepTabAud").
//
// Every row keeps the record time twice: the date-time column ("DateTime", or
// "DateTimeBeg" for sessions and tags) as the operator sees it (summer hour
// added), written "yyyy-MM-dd hh:mm:ss" so that text order is time order, and
// "Seconds", the controller's own seconds as delivered. Top-ups compare
// "Seconds"; period queries select and order by the date-time column. Records
// rebuilt from rows carry the controller's seconds, so views add the summer
// hour exactly once. Tag keys are stored as their 4 exact bytes and plates as
// their bytes up to the first zero (at most 22), both as BLOBs.
//
// The last column, "CrcOk", keeps each row's CRC verdict (1: the record's
// checksum held when it was read, 0: it failed). A record that fails is stored
// too, as it came, so that nothing read vanishes; views and reports mark such
// a row, sums leave it out, and the newest stored time of a top-up counts only
// rows whose checksum held (a damaged time may lie anywhere). A table made
// before the column existed gets it when it is next used, every older row
// counting as held (only such records were stored then). The report tables
// carry the column too.
//
// The indexes of an archive table are named after it: the table's name, "#"
// and "date" (date-time column, then "Seconds") or "seconds" ("Seconds").
// Tables and indexes share one name space, and no table name holds "#" (the
// name escaping of the controller's texts never leaves it as it is), so no
// table can be named like an index. Databases made before kept the indexes as
// "<table> by date" and "<table> by seconds", names that another controller's
// table could take; the first table made on such a database renames them.
//
// A failed operation leaves two texts: failure(), what could not be done, in
// the operator's words, and lastError(), the database's own words.
//
// Identifiers are quoted, every value is bound. One ArchiveDb (one Qt SQL
// connection) belongs to the thread that opened it.
#include "archrec.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace svc {

// The database's own words on an error (without the driver's additions).
QString DatabaseWords(const QSqlError& e);
// "name" with inner double quotes doubled.
QString QuoteIdent(const QString& name);
// The date-time column text of controller seconds as shown (summer hour added).
QString ShownTimeText(uint32_t controllerSeconds);
// "yyyy-MM-dd hh:mm:ss" of a PackedTime (year 2000 + stored year).
QString PackedTimeText(const PackedTime& p);
// The record as a row keeps it and gives it back: a float that is not a
// number becomes the quiet NaN, a tag plate is zero after its first zero.
QByteArray NormalizedRecord(int archive, const QByteArray& record);
// Name of the column that keeps each row's CRC verdict.
inline constexpr const char* kCrcOkColumn = "CrcOk";

class ArchiveDb {
public:
    // dbFolder: the folder of the database file (created when missing).
    explicit ArchiveDb(const QString& dbFolder);
    ~ArchiveDb();
    ArchiveDb(const ArchiveDb&) = delete;
    ArchiveDb& operator=(const ArchiveDb&) = delete;

    bool open();
    bool isOpen() const;
    // What the last failed operation could not do ("Не удалось ..."), and the
    // database's own words on it.
    QString failure() const { return m_failure; }
    QString lastError() const { return m_error; }
    // Records a failure of work done on this database's connection elsewhere.
    void noteFailure(const QString& failure, const QString& error);
    QString filePath() const { return m_path; }
    // The Qt SQL connection of this database (same thread only).
    QString connectionName() const { return m_conn; }

    // "HourTable ! " + suffix etc.; empty for an unknown archive.
    static QString tableName(int archive, const QString& suffix);
    // The date-time column of an archive: "DateTime" or "DateTimeBeg".
    static QString dateColumn(int archive);
    // The names of an archive table's two indexes (by date-time and seconds).
    static QString dateIndexName(const QString& table);
    static QString secondsIndexName(const QString& table);

    bool tableExists(const QString& table);
    // CreateTable: drops nothing; creates the table (and its indexes) when missing.
    bool createTable(int archive, const QString& table);
    // Controller seconds of the newest row whose checksum held (largest
    // "Seconds"); nullopt when there is none or on an error (see lastError()).
    std::optional<uint32_t> lastSeconds(const QString& table, bool* error = nullptr);
    // Date-times ("yyyy-MM-dd hh:mm:ss", as shown) of the oldest and newest
    // rows whose checksum held; both empty when there is none (or no such
    // table). False on a database error.
    bool storedRange(int archive, const QString& table, QString& oldest, QString& newest);
    // Rows whose checksum failed.
    int badRowCount(const QString& table);
    int rowCount(const QString& table);

    // Appending: begin, append records (as the controller delivered them, tag
    // texts in reading order), commit or roll back. Rows are inserted in
    // groups, so an append's database error may surface at a later append or
    // at the commit (either way the transaction is then rolled back).
    bool beginAppend(int archive, const QString& table);
    bool append(const uint8_t* record, bool crcOk = true);
    bool commit();
    void rollback();

    // Rows whose date-time lies in [start, end] (both "yyyy-MM-dd hh:mm:ss"),
    // ordered by date-time then controller seconds, rebuilt as records of the
    // archive's kind (time = controller seconds). `bad`, when given, receives
    // one entry per record: true where the row's checksum failed. False on a
    // database error.
    bool selectPeriod(int archive, const QString& table, const QString& start, const QString& end,
                      QByteArray& records, QVector<bool>* bad = nullptr);

    // The records of the rows whose checksum failed, as a row keeps them
    // (see NormalizedRecord): a download stores each such record once.
    bool badRecords(int archive, const QString& table, QVector<QByteArray>& records);

    // Sums of the hourly or daily table over the rows whose date-time lies in
    // [start, end) ("yyyy-MM-dd hh:mm:ss", bound as values): gas and odorant
    // over the rows whose checksum held, and how many rows were left out.
    struct PeriodSums {
        double gas = 0;
        double odorant = 0;
        int rows = 0;      // rows summed
        int badRows = 0;   // rows left out: checksum failed
    };
    bool sumPeriod(const QString& table, const QString& start, const QString& end, PeriodSums& sums);

    // Report tables filled by a period read of the hourly/daily (RepTab and
    // TableP), diagnostics (RepTabAla) or interventions (RepTabAud) archive;
    // sessions and tags fill none. `records` as selectPeriod gives them.
    // RepTab holds, for each window [t, t + step] (step one hour or one day)
    // from the period's start while the window's end is not after the period's
    // end, the last row of the window.
    // `bad` (one entry per record, as selectPeriod gives it) keeps the
    // verdicts; without it every row counts as held.
    bool fillReportTables(int archive, const QByteArray& records, const PackedTime& start,
                          const PackedTime& end, const QVector<bool>* bad = nullptr);
    static QString reportTable(int archive);   // "RepTabAla" etc.; empty for none

private:
    // Opens the database and names what the operation that follows does,
    // should it fail.
    bool begin(const QString& failure);
    bool exec(QSqlQuery& q);
    bool execText(const QString& sql);
    // Renames the indexes a database made before got (once per connection).
    bool renameOldIndexes();
    bool createOf(int archive, const QString& table, bool index);
    bool insertRecords(int archive, const QString& table, const QByteArray& records, const QVector<int>& which,
                       const QVector<bool>* bad);
    bool bindRecord(QSqlQuery& q, int archive, const uint8_t* r, int base, bool crcOk);
    // Adds "CrcOk" to a table made without it (once per table and connection).
    bool ensureVerdictColumn(const QString& table);
    bool flushPending();
    static constexpr int kBatchRows = 32;

    QString m_conn;
    QString m_path;
    QString m_error;
    QString m_failure;
    bool m_indexesRenamed = false;
    int m_appendArchive = -1;
    std::unique_ptr<QSqlQuery> m_insert;   // one row
    std::unique_ptr<QSqlQuery> m_batch;    // kBatchRows rows
    QByteArray m_pending;                  // records not yet inserted
    QVector<bool> m_pendingOk;             // their verdicts
    int m_columns = 0;
    QStringList m_verdictChecked;          // tables known to have "CrcOk"
};

} // namespace svc
