/*
 * Keeps each loading post's run, session, diagnostic and link tables in one SQLite file, reached
 * through one named connection per thread and file that threadDb opens and closeThreadDb drops. A
 * table kind becomes a name through tableName; every statement puts that name through quoteIdent
 * and binds its values. Run and session tables share one ten-column layout that rowFrom reads into
 * PostRow in the order of kRowColumns; diagnostic rows hold four columns, with the ring index as
 * text. openSessionLink writes a link row when a session row is appended, addClockStep and
 * closeDiagnosticsOf update it, and sessionRuns reads it to pick a session's runs by rowid rather
 * than by time.
 */
#include "ldtables.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimeZone>

#include <limits>

namespace ld {

QString tableName(int kind)
{
    // A kind outside the eight enum values gives an empty name. CreatePostTable refuses such a
    // name, and tableExists finds no table for it.
    switch (kind) {
    case TblSession1: return QStringLiteral("Session1");
    case TblSession2: return QStringLiteral("Session2");
    case TblAla1: return QStringLiteral("AlaTable1");
    case TblAla2: return QStringLiteral("AlaTable2");
    case TblSessMain1: return QStringLiteral("SessionMain1");
    case TblSessMain2: return QStringLiteral("SessionMain2");
    case TblLinks1: return QStringLiteral("SessionLinks1");
    case TblLinks2: return QStringLiteral("SessionLinks2");
    }
    return QString();
}

QString quoteIdent(const QString& name)
{
    QString s = name;
    // Embedded double quotes are doubled, so a"b becomes "a""b" and still reads as a single
    // identifier.
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString databaseFile(const QString& dbFolder)
{
    // The file name is fixed, so a folder holds exactly one database.
    return QDir(dbFolder).filePath(QStringLiteral("LoadDesk.sqlite"));
}

static QString connectionName(const QString& dbFile)
{
    // The key joins the thread id in hex with the cleaned path. Each thread and file pair
    // therefore has its own connection, as Qt requires a connection to be used only by the thread
    // that created it.
    return QStringLiteral("ld:%1:%2")
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(QDir::cleanPath(dbFile));
}

QSqlDatabase threadDb(const QString& dbFile, QString* error)
{
    const QString name = connectionName(dbFile);
    if (QSqlDatabase::contains(name)) {
        // The connection is fetched without opening it, and opened here only if it was closed. On
        // failure the handle is returned unopened and *error explains why.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open())
            return db;
        if (error)
            *error = db.lastError().text();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(dbFile);
    // A writer that meets a lock waits up to 5000 ms before the statement fails.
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
        // The handle sits in its own block so that it is destroyed before removeDatabase; Qt warns
        // about a connection that is still in use otherwise.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// These four kinds share the ten-column run and session layout.
static bool isRunOrSession(int kind) { return kind == TblSession1 || kind == TblSession2 || kind == TblSessMain1 || kind == TblSessMain2; }

bool tableExists(QSqlDatabase& db, int kind)
{
    QSqlQuery q(db);
    // The name is bound as a value, so an unknown kind with its empty name simply finds no row.
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    q.addBindValue(tableName(kind));
    return q.exec() && q.next();
}

bool CreatePostTable(QSqlDatabase& db, int kind, QString* error)
{
    const QString t = quoteIdent(tableName(kind));
    // An unknown kind quotes to just two characters, "". It returns false without setting *error.
    if (t.size() <= 2)
        return false;
    QSqlQuery q(db);
    // Any existing table of this name is dropped along with its rows, so this call also serves as
    // a reset.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    QString def;
    if (kind == TblLinks1 || kind == TblLinks2) {
        def = QStringLiteral("CREATE TABLE %1 (\"Session\" INTEGER, \"FirstRun\" INTEGER, \"DiagFrom\" INTEGER, "
                             "\"DiagTo\" INTEGER, \"ClockSteps\" TEXT)").arg(t);
    } else if (isRunOrSession(kind)) {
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
    if (tableExists(db, kind))
        return true;
    return CreatePostTable(db, kind, error);
}

// An invalid date-time becomes an empty string. sqlValue turns it into NULL before binding.
QString dateTimeToSql(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime dateTimeFromSql(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    // The stored format is tried first and ISO text second. Anything else, like an empty or null
    // value, yields an invalid QDateTime.
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        return QDateTime();
    // The date and time are rebuilt as UTC, so the stored wall time is kept as read, with no
    // local-zone shift.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

static QVariant sqlValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // The null QString variant is stored as NULL. Values of any other type pass through
        // unchanged.
        return dt.isValid() ? QVariant(dateTimeToSql(dt)) : QVariant(QMetaType(QMetaType::QString));
    }
    return v;
}

static PostRow rowFrom(const QSqlQuery& q)
{
    PostRow r;
    // Position 0 is rowid, and the other positions follow kRowColumns. Numeric columns stay
    // QVariant, so NULL survives as an empty amount.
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
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1")
                    .arg(QLatin1String(kRowColumns), quoteIdent(tableName(kind))))) {
        if (error) *error = q.lastError().text();
        // The result is nullopt both on failure, with *error set, and on an empty table, with
        // *error left untouched.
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
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(QLatin1String(kRowColumns), quoteIdent(tableName(kind)))))
        return out;
    while (q.next())
        out.push_back(rowFrom(q));
    return out;
}

int nextIndex(QSqlDatabase& db, int kind)
{
    const auto last = lastRow(db, kind);
    // If the last Index is 41, this returns 42. It returns 0 when the table is empty or lastRow
    // fails.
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
    // SQLite does not enforce VARCHAR(20), so the text is cut to 20 characters here.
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
    // For SQLite the last insert id is the new row's rowid.
    return q.lastInsertId().toLongLong();
}

bool updateRow(QSqlDatabase& db, int kind, qint64 rowid, const QVariantMap& columns, QString* error)
{
    // An empty map runs no statement and counts as success.
    if (columns.isEmpty())
        return true;
    QStringList sets;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        sets << quoteIdent(it.key()) + QStringLiteral("=?");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdent(tableName(kind)), sets.join(u',')));
    // This loop walks the map in the same key order as the loop above, so each value meets its own
    // placeholder. The rowid is bound last.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QVariant v = sqlValue(it.value());
        if (it.key() == QLatin1String("GosNumb"))
            v = v.toString().left(20);
        q.addBindValue(v);
    }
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
    // Text such as " 17 " gives 17. Non-numeric text gives 0 rather than nullopt, so nullopt means
    // only an empty table or a failed query.
    return ok ? std::optional<int>(v) : std::optional<int>(0);
}

bool appendDiagRows(QSqlDatabase& db, int kind, const std::vector<DiagRow>& rows, QString* error)
{
    if (rows.empty())
        return true;
    // All rows go in one transaction, so a failure leaves none of them stored.
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (\"DateTime\", \"Prizn\", \"Type\", \"CRC\") VALUES (?,?,?,?)")
                  .arg(quoteIdent(tableName(kind))));
    for (const DiagRow& r : rows) {
        // The prepared statement is reused, with the four values bound again on each pass.
        q.addBindValue(dateTimeToSql(r.dateTime));
        q.addBindValue(r.prizn);
        q.addBindValue(r.type);
        // The ring index is written as decimal text, which lastDiagRingIndex parses back.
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
    // A missing table or a failed query counts as 0 rows.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdent(tableName(kind)))) || !q.next())
        return 0;
    return q.value(0).toInt();
}

qint64 lastRowid(QSqlDatabase& db, int kind)
{
    // The existence check comes first, so a missing table returns 0 instead of a failing query.
    if (!tableExists(db, kind))
        return 0;
    QSqlQuery q(db);
    // COALESCE turns the NULL that MAX gives on an empty table into 0.
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(quoteIdent(tableName(kind)))) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// ---- session links ---------------------------------------------------------

namespace {

// The clock steps as stored: "before>after" pairs separated by ";".
QString stepsText(const std::vector<ClockStep>& steps)
{
    // An invalid date-time writes an empty side. stepsFrom then drops that pair when reading it
    // back.
    QStringList parts;
    for (const ClockStep& s : steps)
        parts << dateTimeToSql(s.before) + QLatin1Char('>') + dateTimeToSql(s.after);
    return parts.join(QLatin1Char(';'));
}

std::vector<ClockStep> stepsFrom(const QString& text)
{
    std::vector<ClockStep> out;
    // Parts without exactly one ">" are skipped, and so are parts where either side does not
    // parse.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList two = part.split(QLatin1Char('>'));
        if (two.size() != 2)
            continue;
        const ClockStep s{dateTimeFromSql(two[0]), dateTimeFromSql(two[1])};
        if (s.before.isValid() && s.after.isValid())
            out.push_back(s);
    }
    return out;
}

} // namespace

bool openSessionLink(QSqlDatabase& db, int post, qint64 sessionRowid, QString* error)
{
    // The link table is created on first use. The run and diagnostic tables may still be missing,
    // and lastRowid gives 0 for them.
    if (!ensureTable(db, linkTableKind(post), error))
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (\"Session\", \"FirstRun\", \"DiagFrom\", \"DiagTo\", \"ClockSteps\") "
                             "VALUES (?,?,?,?,?)")
                  .arg(quoteIdent(tableName(linkTableKind(post)))));
    q.addBindValue(sessionRowid);
    // If the run table's last rowid is 57, FirstRun is 58. sessionRuns then takes run rows from
    // rowid 58 on.
    q.addBindValue(lastRowid(db, runTableKind(post)) + 1);
    // The current last diagnostic rowid is stored; only rows after it may belong to this session.
    q.addBindValue(lastRowid(db, diagTableKind(post)));
    // DiagTo starts as NULL and stays so until closeDiagnosticsOf fills it in.
    q.addBindValue(QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(QString());
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

std::optional<SessionLink> sessionLink(QSqlDatabase& db, int post, qint64 sessionRowid)
{
    // A negative rowid, such as the PostRow default of -1, belongs to no stored session, so no
    // link is looked up.
    if (sessionRowid < 0 || !tableExists(db, linkTableKind(post)))
        return std::nullopt;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"FirstRun\", \"DiagFrom\", \"DiagTo\", \"ClockSteps\" FROM %1 WHERE "
                             "\"Session\" = ? ORDER BY rowid DESC LIMIT 1")
                  .arg(quoteIdent(tableName(linkTableKind(post)))));
    q.addBindValue(sessionRowid);
    if (!q.exec() || !q.next())
        return std::nullopt;
    SessionLink l;
    l.session = sessionRowid;
    l.firstRun = q.value(0).toLongLong();
    l.diagFrom = q.value(1).toLongLong();
    // A NULL DiagTo leaves diagTo empty, which marks diagnostics as not yet copied.
    if (!q.value(2).isNull())
        l.diagTo = q.value(2).toLongLong();
    l.clockSteps = stepsFrom(q.value(3).toString());
    return l;
}

static bool updateLink(QSqlDatabase& db, int post, qint64 sessionRowid, const QString& column, const QVariant& value,
                       QString* error)
{
    QSqlQuery q(db);
    // Every link row that names this session is updated.
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"Session\" = ?")
                  .arg(quoteIdent(tableName(linkTableKind(post))), quoteIdent(column)));
    q.addBindValue(value);
    q.addBindValue(sessionRowid);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    return true;
}

bool addClockStep(QSqlDatabase& db, int post, qint64 sessionRowid, const ClockStep& step, QString* error)
{
    std::optional<SessionLink> l = sessionLink(db, post, sessionRowid);
    if (!l)
        return true;                         // a session of an earlier version: taken by its times
    // The whole step list is read, extended and written back as a single text value.
    l->clockSteps.push_back(step);
    return updateLink(db, post, sessionRowid, QStringLiteral("ClockSteps"), stepsText(l->clockSteps), error);
}

bool closeDiagnosticsOf(QSqlDatabase& db, int post, qint64 sessionRowid, QString* error)
{
    if (!sessionLink(db, post, sessionRowid))
        return true;
    // DiagTo takes the diagnostic table's last rowid at the moment of the call.
    return updateLink(db, post, sessionRowid, QStringLiteral("DiagTo"), lastRowid(db, diagTableKind(post)), error);
}

std::vector<ClockSpan> sessionSpans(const PostRow& session, const std::optional<SessionLink>& link)
{
    std::vector<ClockSpan> spans;
    QDateTime from = session.dTimeB;
    if (link)
        for (const ClockStep& s : link->clockSteps) {
            // Start S, steps b1>a1 and b2>a2, and end E give three spans: S to b1, a1 to b2, and
            // a2 to E.
            spans.push_back({from, s.before});
            from = s.after;
        }
    // An invalid end stays invalid in the last span, which marks an open session.
    spans.push_back({from, session.dTimeE});
    return spans;
}

std::vector<PostRow> sessionRuns(QSqlDatabase& db, int post, const PostRow& session, QString* error)
{
    std::vector<PostRow> out;
    const int runs = runTableKind(post);
    if (!tableExists(db, runs))
        return out;
    const std::optional<SessionLink> link = sessionLink(db, post, session.rowid);
    // The runs of the next linked session begin where this session's end.
    std::optional<qint64> nextFirst;
    if (session.rowid >= 0 && tableExists(db, linkTableKind(post))) {
        QSqlQuery q(db);
        // The nearest later linked session is found, and its FirstRun is an exclusive upper bound.
        // With FirstRun 58 here and 73 next, rowids 58 to 72 are taken.
        q.prepare(QStringLiteral("SELECT \"FirstRun\" FROM %1 WHERE \"Session\" > ? ORDER BY \"Session\" LIMIT 1")
                      .arg(quoteIdent(tableName(linkTableKind(post)))));
        q.addBindValue(session.rowid);
        if (!q.exec()) {
            if (error) *error = q.lastError().text();
            return out;
        }
        if (q.next())
            nextFirst = q.value(0).toLongLong();
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ? AND rowid < ? ORDER BY rowid")
                  .arg(QLatin1String(kRowColumns), quoteIdent(tableName(runs))));
    // A session without a link starts at rowid 0 and is filtered by times below. It is still cut
    // off at the next linked session's first run.
    q.addBindValue(link ? link->firstRun : qint64(0));
    // Without a later link, no upper bound applies.
    q.addBindValue(nextFirst.value_or(std::numeric_limits<qint64>::max()));
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        PostRow r = rowFrom(q);
        // Without a link: by its times.
        if (!link && !(r.dTimeB.isValid() && r.dTimeB >= session.dTimeB
                       && (!session.dTimeE.isValid() || r.dTimeB < session.dTimeE)))
            continue;
        out.push_back(std::move(r));
    }
    return out;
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
    // ROLLBACK releases the lock taken by BEGIN IMMEDIATE; its result is not checked. The thread's
    // connection stays open for later use.
    q.exec(QStringLiteral("ROLLBACK"));
    return true;
}

} // namespace ld
