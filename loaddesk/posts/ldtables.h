#pragma once
// The loading posts' tables: one SQLite database in the folder "DB" holding,
// per post, a run table ("Session1"/"Session2"), a session table
// ("SessionMain1"/"SessionMain2") and a copy of the controller's diagnostic
// archive ("AlaTable1"/"AlaTable2").
//
// Every thread works through its own connection (threadDb()); the database
// runs in WAL mode with a busy time-out, so the workers' diagnostic appends and
// the window's table work do not block each other for long. Identifiers are
// quoted, every value is bound. Rows keep their append order (rowid); the
// "last row" is the one appended last.
//
// Date-times are stored as text "yyyy-MM-dd HH:mm:ss" (local wall time as the
// program shows it); an empty date-time is NULL.
//
// Beside the three tables of a post a fourth one ("SessionLinks1"/"2") ties
// each vehicle session to what was booked while it was open, since times
// cannot tell it once the controller's clock has been set back: the run rows
// appended from its start on, the diagnostic rows its report may show, and
// the steps of the controller's clock during the session. The ten-field run
// and session tables keep their layout; a session without a link (a table
// written by an earlier version) is taken by its times.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace ld {

enum TableKind {
    TblSession1 = 0, TblSession2 = 1, TblAla1 = 2, TblAla2 = 3, TblSessMain1 = 4, TblSessMain2 = 5,
    TblLinks1 = 6, TblLinks2 = 7,
};

QString tableName(int kind);
inline int runTableKind(int post) { return post == 1 ? TblSession1 : TblSession2; }
inline int sessionTableKind(int post) { return post == 1 ? TblSessMain1 : TblSessMain2; }
inline int diagTableKind(int post) { return post == 1 ? TblAla1 : TblAla2; }
inline int linkTableKind(int post) { return post == 1 ? TblLinks1 : TblLinks2; }

QString quoteIdent(const QString& name);

// The database file in a "DB" folder.
QString databaseFile(const QString& dbFolder);

// This thread's connection to the database file (opened on first use).
// Invalid (not open) on failure; *error then tells why.
QSqlDatabase threadDb(const QString& dbFile, QString* error = nullptr);
// Whether this thread's connection can read and write the database; *error
// tells why not.
bool databaseWritable(const QString& dbFile, QString* error = nullptr);
// Closes and removes this thread's connection to the file.
void closeThreadDb(const QString& dbFile);

bool tableExists(QSqlDatabase& db, int kind);
// Creates the table (an existing one of that name is replaced).
bool CreatePostTable(QSqlDatabase& db, int kind, QString* error = nullptr);
// Creates it only when it does not exist.
bool ensureTable(QSqlDatabase& db, int kind, QString* error = nullptr);

QString dateTimeToSql(const QDateTime& dt);
QDateTime dateTimeFromSql(const QVariant& v);

// A row of a run or session table.
struct PostRow {
    qint64 rowid = -1;
    int index = 0;
    QDateTime dTimeB;       // invalid: empty
    QDateTime dTimeE;       // invalid: empty
    QString gosNumb;
    QVariant norma, mgas, mOdor, vgas, regim, hRasx;   // null: empty
    double num(const QVariant& v) const { return v.isNull() ? 0.0 : v.toDouble(); }
};

// An amount that was never read from the controller (a run whose start or
// end totals the session archive does not hold, and a session with such a
// run) is stored empty and shown as this text, never as a zero.
inline const QString kUnknownAmount = QStringLiteral("—");

std::optional<PostRow> lastRow(QSqlDatabase& db, int kind, QString* error = nullptr);
std::vector<PostRow> allRows(QSqlDatabase& db, int kind);
// Index of the next row: last Index + 1, 0 in an empty table.
int nextIndex(QSqlDatabase& db, int kind);
// Appends a row; its Index as given. Returns the new rowid or -1.
qint64 appendRow(QSqlDatabase& db, int kind, const PostRow& row, QString* error = nullptr);
// Sets the named columns of a row (values bound; QDateTime values stored as text).
bool updateRow(QSqlDatabase& db, int kind, qint64 rowid, const QVariantMap& columns, QString* error = nullptr);

// Diagnostic rows.
struct DiagRow {
    QDateTime dateTime;
    int prizn = 0;
    int type = 0;
    int ringIndex = 0;      // stored as decimal text in "CRC"
};
// Ring index of the last stored row (the "CRC" field), none for an empty table.
std::optional<int> lastDiagRingIndex(QSqlDatabase& db, int kind, QString* error = nullptr);
bool appendDiagRows(QSqlDatabase& db, int kind, const std::vector<DiagRow>& rows, QString* error = nullptr);
int rowCount(QSqlDatabase& db, int kind);
// The rowid of the table's last row; 0 when it is empty or does not exist.
qint64 lastRowid(QSqlDatabase& db, int kind);

// ---- sessions and what was booked while they were open -------------------

// A step of the controller's clock while a session was open (a restart, a
// clock set by hand): the controller's clock just before it, carried on to
// the moment the step was seen, and the earliest time on the new clock at
// which the controller may have booked anything after it.
struct ClockStep {
    QDateTime before, after;
};

// A session's link.
struct SessionLink {
    qint64 session = -1;            // rowid of the session row
    qint64 firstRun = 0;            // its runs: run rows from this rowid on, before the next session's
    qint64 diagFrom = 0;            // diagnostic rows after this rowid may be its records ...
    std::optional<qint64> diagTo;   // ... up to this one (its own copy), once copied
    std::vector<ClockStep> clockSteps;
};

// Links the session row just appended: its runs are the run rows appended
// from now on, its diagnostics those copied from now on.
bool openSessionLink(QSqlDatabase& db, int post, qint64 sessionRowid, QString* error = nullptr);
std::optional<SessionLink> sessionLink(QSqlDatabase& db, int post, qint64 sessionRowid);
// A step of the controller's clock while the session was open.
bool addClockStep(QSqlDatabase& db, int post, qint64 sessionRowid, const ClockStep& step, QString* error = nullptr);
// The session's diagnostics have been copied: the rows up to the last one now.
bool closeDiagnosticsOf(QSqlDatabase& db, int post, qint64 sessionRowid, QString* error = nullptr);

// The periods of the controller's clock during which the session was open:
// from its start to its end, cut at each step of the clock (an open end:
// invalid).
using ClockSpan = std::pair<QDateTime, QDateTime>;
std::vector<ClockSpan> sessionSpans(const PostRow& session, const std::optional<SessionLink>& link);

// The runs of a session, in append order: the run rows booked while it was
// open; for a session without a link, those that began at or after its
// start and before its end (and before any later session's runs).
std::vector<PostRow> sessionRuns(QSqlDatabase& db, int post, const PostRow& session, QString* error = nullptr);

} // namespace ld
