/*
 * Keeps each post's tables in one SQLite file, LoadDesk.sqlite in the given folder. threadDb opens
 * one connection per thread and file and reuses it until closeThreadDb removes it. Table kinds map
 * to fixed names. The Session and SessionMain kinds share one column layout, read and written as
 * PostRow. The AlaTable kinds hold diagnostics rows. Date-times are stored as "yyyy-MM-dd
 * HH:mm:ss" text and read back as the same wall time; failing calls put the driver's error text
 * into *error when one is given.
 */
#include "ldtables.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimeZone>

namespace ld {

// An unknown kind gives an empty name, which CreatePostTable refuses.
QString tableName(int kind)
{
    switch (kind) {
    case TblSession1: return QStringLiteral("Session1");
    case TblSession2: return QStringLiteral("Session2");
    case TblAla1: return QStringLiteral("AlaTable1");
    case TblAla2: return QStringLiteral("AlaTable2");
    case TblSessMain1: return QStringLiteral("SessionMain1");
    case TblSessMain2: return QStringLiteral("SessionMain2");
    }
    return QString();
}

// Doubles each embedded quote and wraps the name, so a"b becomes "a""b". Table and column names
// cannot be bound as parameters, so they are quoted this way instead.
QString quoteIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString databaseFile(const QString& dbFolder)
{
    return QDir(dbFolder).filePath(QStringLiteral("LoadDesk.sqlite"));
}

static QString connectionName(const QString& dbFile)
{
    // The thread id, in hex, and the cleaned path make the name. Each thread thus works on its own
    // connection, and two spellings of one path share it.
    return QStringLiteral("ld:%1:%2")
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(QDir::cleanPath(dbFile));
}

QSqlDatabase threadDb(const QString& dbFile, QString* error)
{
    const QString name = connectionName(dbFile);
    // A connection closed earlier is reopened. On failure the unopened handle is still returned,
    // so callers must check isOpen.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open())
            return db;
        if (error)
            *error = db.lastError().text();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dbFile);
    // A write waits up to 5 s for another connection's lock instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return db;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return db;
}

void closeThreadDb(const QString& dbFile)
{
    const QString name = connectionName(dbFile);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

static bool isRunOrSession(int kind) { return kind == TblSession1 || kind == TblSession2 || kind == TblSessMain1 || kind == TblSessMain2; }

bool tableExists(QSqlDatabase& db, int kind)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    q.addBindValue(tableName(kind));
    return q.exec() && q.next();
}

bool CreatePostTable(QSqlDatabase& db, int kind, QString* error)
{
    const QString t = quoteIdent(tableName(kind));
    // An empty name quotes to just two characters, so an unknown kind is refused before any SQL
    // runs.
    if (t.size() <= 2)
        return false;
    QSqlQuery q(db);
    // Any existing table is dropped, so the created table always starts empty.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    QString def;
    if (isRunOrSession(kind)) {
        def = QStringLiteral("CREATE TABLE %1 (\"Index\" INTEGER, \"DTimeB\" DATETIME, \"DTimeE\" DATETIME, "
                             "\"GosNumb\" VARCHAR(20), \"Norma\" DOUBLE, \"Mgas\" DOUBLE, \"MOdor\" DOUBLE, "
                             "\"Vgas\" DOUBLE, \"Regim\" INTEGER, \"HRasx\" DOUBLE)").arg(t);
    } else {
        def = QStringLiteral("CREATE TABLE %1 (\"DateTime\" DATETIME, \"Prizn\" INTEGER, \"Type\" INTEGER, "
                             "\"CRC\" VARCHAR(20))").arg(t);
    }
    if (!q.exec(def)) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

bool ensureTable(QSqlDatabase& db, int kind, QString* error)
{
    // Creates the table only when it is missing, so rows already stored are kept.
    if (tableExists(db, kind))
        return true;
    return CreatePostTable(db, kind, error);
}

QString dateTimeToSql(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    // An invalid date-time becomes an empty string, which dateTimeFromSql reads back as invalid.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime dateTimeFromSql(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Falls back to ISO text, such as a value with a 'T' between date and time.
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        return QDateTime();
    // The wall time read is kept unchanged and only tagged UTC, so no time-zone shift happens
    // between writing and reading.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

static QVariant sqlValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // An invalid date-time is bound as a null string, so the column gets NULL rather than
        // text.
        return dt.isValid() ? QVariant(dateTimeToSql(dt)) : QVariant(QMetaType(QMetaType::QString));
    }
    return v;
}

// Column positions follow kRowColumns. The amount columns stay QVariant, so NULL (unknown) remains
// distinct from zero.
static PostRow rowFrom(const QSqlQuery& q)
{
    PostRow r;
    r.rowid = q.value(0).toLongLong();
    r.index = q.value(1).toInt();
    r.dTimeB = dateTimeFromSql(q.value(2));
    r.dTimeE = dateTimeFromSql(q.value(3));
    r.gosNumb = q.value(4).toString();
    r.norma = q.value(5);
    r.mgas = q.value(6);
    r.mOdor = q.value(7);
    r.vgas = q.value(8);
    r.regim = q.value(9);
    r.hRasx = q.value(10);
    return r;
}

static const char* kRowColumns =
    "rowid, \"Index\", \"DTimeB\", \"DTimeE\", \"GosNumb\", \"Norma\", \"Mgas\", \"MOdor\", \"Vgas\", \"Regim\", \"HRasx\"";

std::optional<PostRow> lastRow(QSqlDatabase& db, int kind, QString* error)
{
    QSqlQuery q(db);
    // "Last" means the highest rowid, not the highest Index. An empty table gives nullopt with
    // *error untouched, while a failed query sets it.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1")
                    .arg(QLatin1String(kRowColumns), quoteIdent(tableName(kind))))) {
        if (error) *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return rowFrom(q);
}

std::vector<PostRow> allRows(QSqlDatabase& db, int kind)
{
    std::vector<PostRow> out;
    QSqlQuery q(db);
    // A failed query gives an empty list, like an empty table, with no error text.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(QLatin1String(kRowColumns), quoteIdent(tableName(kind)))))
        return out;
    while (q.next())
        out.push_back(rowFrom(q));
    return out;
}

std::vector<PostRow> rowsSince(QSqlDatabase& db, int kind, const QDateTime& from, QString* error)
{
    std::vector<PostRow> out;
    // Date-times are stored as text that sorts as they do.
    QSqlQuery q(db);
    const QString table = quoteIdent(tableName(kind));
    // Finds the last row (by rowid) that began before from or has no start, and returns every row
    // after it. With rows 1–5 where row 3 is the last before from, rows 4 and 5 come back; with no
    // such row, COALESCE gives 0 and all rows come back.
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid > (SELECT COALESCE(MAX(rowid), 0) FROM %2 WHERE "
                             "\"DTimeB\" IS NULL OR \"DTimeB\" < ?) ORDER BY rowid")
                  .arg(QLatin1String(kRowColumns), table));
    q.addBindValue(dateTimeToSql(from));
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out.push_back(rowFrom(q));
    return out;
}

int nextIndex(QSqlDatabase& db, int kind)
{
    const auto last = lastRow(db, kind);
    // Yields 0 for an empty table or a failed read.
    return last ? last->index + 1 : 0;
}

qint64 appendRow(QSqlDatabase& db, int kind, const PostRow& row, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (\"Index\", \"DTimeB\", \"DTimeE\", \"GosNumb\", \"Norma\", \"Mgas\", "
                             "\"MOdor\", \"Vgas\", \"Regim\", \"HRasx\") VALUES (?,?,?,?,?,?,?,?,?,?)")
                  .arg(quoteIdent(tableName(kind))));
    q.addBindValue(row.index);
    q.addBindValue(sqlValue(QVariant(row.dTimeB)));
    q.addBindValue(sqlValue(QVariant(row.dTimeE)));
    // The plate is cut to the column's declared 20 characters.
    q.addBindValue(row.gosNumb.left(20));
    q.addBindValue(row.norma);
    q.addBindValue(row.mgas);
    q.addBindValue(row.mOdor);
    q.addBindValue(row.vgas);
    q.addBindValue(row.regim);
    q.addBindValue(row.hRasx);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return -1;
    }
    // Returns the new rowid, or -1 when the insert fails.
    return q.lastInsertId().toLongLong();
}

bool updateRow(QSqlDatabase& db, int kind, qint64 rowid, const QVariantMap& columns, QString* error)
{
    // An empty map succeeds without touching the database.
    if (columns.isEmpty())
        return true;
    QStringList sets;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        sets << quoteIdent(it.key()) + QStringLiteral("=?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdent(tableName(kind)), sets.join(u',')));
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QVariant v = sqlValue(it.value());
        // The plate is shortened as in appendRow.
        if (it.key() == QLatin1String("GosNumb"))
            v = v.toString().left(20);
        q.addBindValue(v);
    }
    // The rowid binds the last placeholder, the one in the WHERE clause.
    q.addBindValue(rowid);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

std::optional<int> lastDiagRingIndex(QSqlDatabase& db, int kind, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT \"CRC\" FROM %1 ORDER BY rowid DESC LIMIT 1").arg(quoteIdent(tableName(kind))))) {
        if (error) *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    bool ok = false;
    const int v = q.value(0).toString().trimmed().toInt(&ok);
    // The CRC column holds the ring index as text. An empty table or a failed query gives nullopt;
    // text that is not a number gives 0.
    return ok ? std::optional<int>(v) : std::optional<int>(0);
}

bool appendDiagRows(QSqlDatabase& db, int kind, const std::vector<DiagRow>& rows, QString* error)
{
    if (rows.empty())
        return true;
    // The whole batch goes in one transaction: any failed insert rolls back every row of it.
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (\"DateTime\", \"Prizn\", \"Type\", \"CRC\") VALUES (?,?,?,?)")
                  .arg(quoteIdent(tableName(kind))));
    for (const DiagRow& r : rows) {
        q.addBindValue(dateTimeToSql(r.dateTime));
        q.addBindValue(r.prizn);
        q.addBindValue(r.type);
        q.addBindValue(QString::number(r.ringIndex));
        if (!q.exec()) {
            if (error) *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        if (error) *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

int rowCount(QSqlDatabase& db, int kind)
{
    QSqlQuery q(db);
    // Any failure, a missing table included, counts as 0 rows.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdent(tableName(kind)))) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool databaseWritable(const QString& dbFile, QString* error)
{
    QString err;
    QSqlDatabase db = threadDb(dbFile, &err);
    if (!db.isOpen()) {
        if (error)
            *error = err;
        return false;
    }
    // Reading the schema finds a file that is not a database; taking the
    // write lock finds one that cannot be written.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !q.next()
        || !q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Ends the immediate transaction unused, so the write lock is released and nothing is written.
    q.exec(QStringLiteral("ROLLBACK"));
    return true;
}

} // namespace ld
