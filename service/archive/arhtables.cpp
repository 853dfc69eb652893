/*
 * Stores controller archive records in an SQLite database and reads them back as records of the
 * same byte layout. Each archive kind has a fixed column list (date text, "Seconds", the record's
 * values, "CrcOk") that drives table creation, placeholder rows, binding in bindRecord and
 * rebuilding in rowRecord, so all four must keep the same order. Appending follows beginAppend,
 * any number of append calls, then commit or rollback. Appended records are buffered and inserted
 * in groups of kBatchRows by one prepared statement, with any remainder going row by row at
 * commit. Each public operation calls begin first, which opens the connection and sets the
 * operator text that failure() reports, while exec and execText set the database's own text.
 */
#include "arhtables.h"

#include <QDir>
#include <QStringList>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace svc {

namespace {

// Name and SQLite type of one value column, used both in CREATE TABLE and, by count, in the
// placeholder rows.
struct Column {
    const char* name;
    const char* type;
};

// Columns after the date-time and "Seconds", in record order.
QVector<Column> valueColumns(int archive)
{
    // An unknown archive gives an empty list, which createOf reports as an unknown archive and
    // which leaves columnCount at 3.
    switch (archive) {
    case ArchHour:
    case ArchDay:
        return {{"Vgas", "REAL"}, {"Vodor", "REAL"}, {"CRC", "INTEGER"}};
    case ArchAla:
        return {{"Prizn", "INTEGER"}, {"Type", "INTEGER"}, {"CRC", "TEXT"}};
    case ArchAud:
        return {{"Param", "INTEGER"}, {"NewVal", "INTEGER"}, {"OldVal", "INTEGER"}, {"ParType", "INTEGER"},
                {"CRC", "TEXT"}};
    case ArchSess:
        return {{"Vgas", "REAL"}, {"Modor", "REAL"}, {"EvType", "INTEGER"}, {"CRC", "INTEGER"}};
    case ArchTag:
        return {{"Key", "BLOB"}, {"GosNumb", "BLOB"}, {"CRC", "INTEGER"}};
    default:
        return {};
    }
}

// Maps any NaN to a NULL of double type, so a float that is not a number is stored as SQL NULL
// rather than as a number.
QVariant floatValue(float f)
{
    if (std::isnan(f))
        return QVariant(QMetaType(QMetaType::Double));   // NULL
    return QVariant(double(f));
}

// Inverse of floatValue: a NULL column gives back the quiet NaN, so any NaN that was stored comes
// back as that one bit pattern.
float toFloat(const QVariant& v)
{
    if (v.isNull())
        return std::numeric_limits<float>::quiet_NaN();
    return float(v.toDouble());
}

// Goes through a 64-bit value so that seconds above INT32_MAX, stored as qlonglong, come back
// unchanged once truncated to 32 bits.
uint32_t toU32(const QVariant& v) { return uint32_t(v.toLongLong()); }

// Columns of a row: date-time, "Seconds", the values, "CrcOk".
int columnCount(int archive) { return 3 + int(valueColumns(archive).size()); }

// The archive as the operator's texts name it: "часового архива" ...
QString archiveWords(int archive)
{
    // Indexed by archive number, so the order must follow the archive numbering; any other number
    // falls back to the generic word.
    static const char* const words[ArchiveCount] = {"часового архива", "суточного архива", "архива диагностики",
                                                    "архива вмешательств", "архива сессий", "архива тегов"};
    return QString::fromUtf8(archive >= 0 && archive < ArchiveCount ? words[archive] : "архива");
}

// The archive whose table this is (by its name's start); -1 for none.
int archiveOfTable(const QString& table)
{
    // Matches the prefix "<table> ! " that tableName builds, so a table of another program's
    // naming gives -1 and the generic word.
    for (const ArchiveInfo& a : Archives)
        if (table.startsWith(QString::fromLatin1(a.table) + QStringLiteral(" ! ")))
            return a.number;
    return -1;
}

QString readFailure(const QString& table)
{
    return QStringLiteral("Не удалось прочитать таблицу %1").arg(archiveWords(archiveOfTable(table)));
}

QString saveFailure(int archive)
{
    return QStringLiteral("Не удалось сохранить записи %1 в базе данных").arg(archiveWords(archive));
}

// The characters that follow an archive table's name in its indexes' names.
const QString kDateIndex = QStringLiteral("#date");
// Both new suffixes contain "#", which the header says no table name holds, so an index name can
// never equal a table name.
const QString kSecondsIndex = QStringLiteral("#seconds");
// The same in a database made before: another table's name could take them.
const QString kOldDateIndex = QStringLiteral(" by date");
const QString kOldSecondsIndex = QStringLiteral(" by seconds");

// "(?,?,...)": one row of an archive's columns for INSERT ... VALUES.
QString rowPlaceholders(int archive)
{
    // For the hourly archive, with three value columns and six columns in all, this gives
    // "(?,?,?,?,?,?)".
    const int n = columnCount(archive);
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(u',') + QLatin1Char(')');
}

} // namespace

// Prefers the driver's database text; when it is empty (as for errors raised by Qt itself) the
// general error text is used.
QString DatabaseWords(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

// Doubling inner quotes keeps a name such as a"b one identifier: it becomes "a""b".
QString QuoteIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString ShownTimeText(uint32_t controllerSeconds)
{
    // Calendar fields of the seconds taken as UTC (days-from-civil inverse);
    // written by hand, as this runs once per appended row.
    const int64_t t = ShownSeconds(controllerSeconds);
    // Splits into whole days and seconds of the day; the fix below makes the remainder
    // non-negative for times before the epoch, e.g. t = -1 gives days -1 and rem 86399, shown as
    // 1969-12-31 23:59:59.
    int64_t days = t / 86400;
    int64_t rem = t % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // 719468 moves day zero to 0000-03-01 so that leap days fall at the end of each computed year;
    // an era is 400 years, that is 146097 days.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year of the era from its day, correcting for the 4-, 100- and 400-year leap rules; months
    // then count from March (mp 0 is March, 10 and 11 are January and February).
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    // Traced for t = 86400: z 719469, era 4, doe 135081, yoe 369, doy 307, mp 10, giving day 2,
    // month 1 and year 1970, so the text is 1970-01-02 00:00:00.
    const int y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    const int hh = int(rem / 3600), mi = int(rem / 60 % 60), ss = int(rem % 60);
    // Exactly 19 characters, "yyyy-MM-dd hh:mm:ss", with no terminating zero because fromLatin1 is
    // given the length.
    char b[19];
    auto two = [&b](int at, int v) {
        b[at] = char('0' + v / 10);
        b[at + 1] = char('0' + v % 10);
    };
    // The year is written as four digits taken separately, so years from 0 to 9999 keep the fixed
    // width that text ordering needs.
    b[0] = char('0' + y / 1000 % 10);
    b[1] = char('0' + y / 100 % 10);
    two(2, y % 100);
    b[4] = '-';
    two(5, m);
    b[7] = '-';
    two(8, d);
    b[10] = ' ';
    two(11, hh);
    b[13] = ':';
    two(14, mi);
    b[16] = ':';
    two(17, ss);
    return QString::fromLatin1(b, 19);
}

// asprintf pads each field, so the text has the same fixed width and order as ShownTimeText and
// the two can be compared as strings.
QString PackedTimeText(const PackedTime& p)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", 2000 + p.year, p.month, p.day, p.hour, p.minute,
                             p.second);
}

// Makes a record byte-equal to what a stored row gives back through rowRecord, so a record read
// again can be compared with a stored one.
QByteArray NormalizedRecord(int archive, const QByteArray& record)
{
    QByteArray r = record;
    const ArchiveInfo* info = ArchiveByNumber(archive);
    // A short record or an unknown archive is returned unchanged, since the offsets below assume a
    // full record.
    if (!info || r.size() < info->recordSize)
        return r;
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    // Any NaN payload is replaced by the quiet NaN, because storing writes NULL for every NaN and
    // reading NULL yields the quiet NaN.
    auto nanToQuiet = [p](int offset) {
        float f;
        std::memcpy(&f, p + offset, 4);
        if (std::isnan(f)) {
            f = std::numeric_limits<float>::quiet_NaN();
            std::memcpy(p + offset, &f, 4);
        }
    };
    // Hourly, daily and session records have floats at bytes 4 and 8; alarm and audit records
    // carry no floats and are left as they are.
    switch (archive) {
    case ArchHour:
    case ArchDay:
    case ArchSess:
        nanToQuiet(4);
        nanToQuiet(8);
        break;
    // Every byte after the plate's first zero is cleared, matching bindRecord, which stores the
    // plate only up to that zero.
    case ArchTag: {
        bool end = false;
        for (int i = 0; i < TagRecord::GosNumbSize; ++i) {
            end = end || p[8 + i] == 0;
            if (end)
                p[8 + i] = 0;
        }
        break;
    }
    default:
        break;
    }
    return r;
}

// Nothing is opened here; the connection is added on the first open().
ArchiveDb::ArchiveDb(const QString& dbFolder)
{
    QDir().mkpath(dbFolder);
    m_path = QDir(dbFolder).filePath(QStringLiteral("archives.sqlite"));
    // A name of this object's own among those alive (the destructor removes
    // the connection, so a later object at the same place takes it anew).
    m_conn = QStringLiteral("vaxarchives_%1").arg(quintptr(this), 0, 16);
}

// The queries are released and the local QSqlDatabase handle goes out of scope in its block before
// removeDatabase, so no copy of the connection is still alive when it is removed.
ArchiveDb::~ArchiveDb()
{
    m_insert.reset();
    m_batch.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        if (db.isValid()) {
            if (db.isOpen())
                db.close();
        }
    }
    if (QSqlDatabase::contains(m_conn))
        QSqlDatabase::removeDatabase(m_conn);
}

// An existing connection of this name is reused, so reopening after a failed open does not add the
// name twice.
bool ArchiveDb::open()
{
    if (isOpen())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_conn) ? QSqlDatabase::database(m_conn, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        m_failure = QStringLiteral("Не удалось открыть базу данных архивов");
        m_error = DatabaseWords(db.lastError());
        return false;
    }
    execText(QStringLiteral("PRAGMA journal_mode=WAL"));
    execText(QStringLiteral("PRAGMA synchronous=NORMAL"));
    m_error.clear();
    return true;
}

// Every public operation starts here: the failure text is set before any work, so whatever fails
// afterwards is reported with it.
bool ArchiveDb::begin(const QString& failure)
{
    if (!open())
        return false;
    m_failure = failure;
    m_error.clear();
    return true;
}

// Lets code that uses connectionName() directly leave its texts where failure() and lastError()
// report them.
void ArchiveDb::noteFailure(const QString& failure, const QString& error)
{
    m_failure = failure;
    m_error = error;
}

// false is passed so that checking does not open the connection as a side effect.
bool ArchiveDb::isOpen() const
{
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    return db.isValid() && db.isOpen();
}

// For example archive ArchHour and suffix S give "HourTable ! S", the form archiveOfTable
// recognises.
QString ArchiveDb::tableName(int archive, const QString& suffix)
{
    const ArchiveInfo* a = ArchiveByNumber(archive);
    if (!a)
        return QString();
    return QString::fromLatin1(a->table) + QStringLiteral(" ! ") + suffix;
}

// Sessions and tags key their rows by a beginning time; every other archive uses "DateTime".
QString ArchiveDb::dateColumn(int archive)
{
    return (archive == ArchSess || archive == ArchTag) ? QStringLiteral("DateTimeBeg") : QStringLiteral("DateTime");
}

QString ArchiveDb::dateIndexName(const QString& table) { return table + kDateIndex; }
QString ArchiveDb::secondsIndexName(const QString& table) { return table + kSecondsIndex; }

// The hourly and daily archives share RepTab; an empty name makes fillReportTables do nothing for
// that archive.
QString ArchiveDb::reportTable(int archive)
{
    switch (archive) {
    case ArchHour:
    case ArchDay:
        return QStringLiteral("RepTab");
    case ArchAla:
        return QStringLiteral("RepTabAla");
    case ArchAud:
        return QStringLiteral("RepTabAud");
    default:
        return QString();
    }
}

// Only m_error is set; the operator's text stays the one set by begin or by the caller.
bool ArchiveDb::exec(QSqlQuery& q)
{
    if (q.exec())
        return true;
    m_error = DatabaseWords(q.lastError());
    return false;
}

bool ArchiveDb::execText(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (q.exec(sql))
        return true;
    m_error = DatabaseWords(q.lastError());
    return false;
}

// Runs once per connection: the flag is set only after success, so after a failure the next table
// creation tries again.
bool ArchiveDb::renameOldIndexes()
{
    if (m_indexesRenamed)
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    struct Renamed {
        QString table, from, to;
    };
    QVector<Renamed> old;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Index rows from sqlite_master are matched exactly against "<tbl_name> by date" and
        // "<tbl_name> by seconds", so an index named otherwise is left alone.
        if (!q.exec(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"))) {
            m_error = DatabaseWords(q.lastError());
            return false;
        }
        while (q.next()) {
            const QString name = q.value(0).toString(), table = q.value(1).toString();
            if (name == table + kOldDateIndex)
                old.append({table, name, dateIndexName(table)});
            else if (name == table + kOldSecondsIndex)
                old.append({table, name, secondsIndexName(table)});
        }
    }
    // A database with no old names marks the work done without opening a transaction.
    if (old.isEmpty()) {
        m_indexesRenamed = true;
        return true;
    }
    // Each index again under its new name, on the same columns, in one
    // transaction: the database keeps either the old names or the new.
    if (!db.transaction()) {
        m_error = DatabaseWords(db.lastError());
        return false;
    }
    for (const Renamed& r : old) {
        QStringList columns;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Column 2 of index_info is the column name; the columns come in index order, so the new
        // index covers the same key.
        if (!q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(QuoteIdent(r.from)))) {
            m_error = DatabaseWords(q.lastError());
            db.rollback();
            return false;
        }
        while (q.next())
            columns << QuoteIdent(q.value(2).toString());
        // The reading statement is finished before CREATE and DROP run on the same connection.
        q.finish();
        // An index with no columns found is rolled back without a new error text, so lastError()
        // keeps whatever it held before.
        if (columns.isEmpty()
            || !execText(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                             .arg(QuoteIdent(r.to), QuoteIdent(r.table), columns.join(QStringLiteral(", "))))
            || !execText(QStringLiteral("DROP INDEX %1").arg(QuoteIdent(r.from)))) {
            db.rollback();
            return false;
        }
    }
    // On a failed commit the rollback restores the old names, and m_indexesRenamed stays false.
    if (!db.commit()) {
        m_error = DatabaseWords(db.lastError());
        db.rollback();
        return false;
    }
    m_indexesRenamed = true;
    return true;
}

// Clears m_error through begin, so an empty lastError() after false means the table is missing
// rather than that reading failed.
bool ArchiveDb::tableExists(const QString& table)
{
    if (!begin(QStringLiteral("Не удалось прочитать базу данных архивов")))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    return exec(q) && q.next();
}

// index is false for the report tables, which are dropped and rebuilt each time and get no
// indexes.
bool ArchiveDb::createOf(int archive, const QString& table, bool index)
{
    const QVector<Column> cols = valueColumns(archive);
    if (cols.isEmpty()) {
        m_error = QStringLiteral("неизвестный архив");
        return false;
    }
    // For the hourly archive this builds ("DateTime" TEXT, "Seconds" INTEGER, "Vgas" REAL, "Vodor"
    // REAL, "CRC" INTEGER, "CrcOk" INTEGER NOT NULL DEFAULT 1); for instance an old index
    // "HourTable ! S by date" of table "HourTable ! S" would make a table of that name impossible
    // to create, which is why the renaming comes first.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT, \"Seconds\" INTEGER")
                      .arg(QuoteIdent(table), QuoteIdent(dateColumn(archive)));
    for (const Column& c : cols)
        sql += QStringLiteral(", %1 %2").arg(QuoteIdent(QString::fromLatin1(c.name)), QString::fromLatin1(c.type));
    sql += QStringLiteral(", %1 INTEGER NOT NULL DEFAULT 1)").arg(QuoteIdent(QString::fromLatin1(kCrcOkColumn)));
    // Indexes named the old way first: one of them may bear this table's name.
    if ((index && !renameOldIndexes()) || !execText(sql) || !ensureVerdictColumn(table))
        return false;
    // The date index leads with the date column and then "Seconds", matching the ORDER BY of
    // selectPeriod; the seconds index serves MAX("Seconds").
    if (index) {
        if (!execText(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, \"Seconds\")")
                          .arg(QuoteIdent(dateIndexName(table)), QuoteIdent(table), QuoteIdent(dateColumn(archive)))))
            return false;
        if (!execText(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"Seconds\")")
                          .arg(QuoteIdent(secondsIndexName(table)), QuoteIdent(table))))
            return false;
    }
    return true;
}

// Creates indexes as well, and adds "CrcOk" to an existing table made without it.
bool ArchiveDb::createTable(int archive, const QString& table)
{
    if (!begin(QStringLiteral("Не удалось создать таблицу %1").arg(archiveWords(archive))))
        return false;
    return createOf(archive, table, true);
}

bool ArchiveDb::ensureVerdictColumn(const QString& table)
{
    // The cache holds only tables that were seen with the column, so a table that does not exist
    // yet is checked again on its next use.
    if (m_verdictChecked.contains(table))
        return true;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(table)))) {
        m_error = DatabaseWords(q.lastError());
        return false;
    }
    bool exists = false, has = false;
    while (q.next()) {
        exists = true;
        // Column 1 of each table_info row is the column's name.
        has = has || q.value(1).toString() == QLatin1String(kCrcOkColumn);
    }
    q.finish();
    if (!exists)
        return true;   // no such table (yet): nothing to add
    // Rows stored before the column existed were stored only when their
    // checksum held.
    if (!has && !execText(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 1")
                              .arg(QuoteIdent(table), QuoteIdent(QString::fromLatin1(kCrcOkColumn)))))
        return false;
    m_verdictChecked << table;
    return true;
}

// The error flag separates "no held rows" (nullopt, false) from a failure (nullopt, true); a
// missing table makes the query fail, so it counts as an error.
std::optional<uint32_t> ArchiveDb::lastSeconds(const QString& table, bool* error)
{
    if (error)
        *error = false;
    if (!begin(readFailure(table)) || !ensureVerdictColumn(table)) {
        if (error)
            *error = true;
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    // Rows with a failed checksum are left out, as their time may be damaged.
    q.prepare(QStringLiteral("SELECT MAX(\"Seconds\") FROM %1 WHERE %2 <> 0")
                  .arg(QuoteIdent(table), QuoteIdent(QString::fromLatin1(kCrcOkColumn))));
    if (!exec(q)) {
        if (error)
            *error = true;
        return std::nullopt;
    }
    // MAX over no rows gives one NULL row, which is taken as no value rather than zero.
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return toU32(q.value(0));
}

// Returns true with both texts empty when the table is missing, when it has no rows, or when every
// row failed its checksum.
bool ArchiveDb::storedRange(int archive, const QString& table, QString& oldest, QString& newest)
{
    oldest.clear();
    newest.clear();
    // tableExists set m_error only if its query failed, so an empty m_error here means the table
    // is simply absent.
    if (!tableExists(table))
        return m_error.isEmpty();   // no such table, or an error
    if (!begin(readFailure(table)) || !ensureVerdictColumn(table))
        return false;
    const QString dc = QuoteIdent(dateColumn(archive));
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    // MIN and MAX work on the date text because its fixed "yyyy-MM-dd hh:mm:ss" form sorts in time
    // order.
    q.prepare(QStringLiteral("SELECT MIN(%2), MAX(%2) FROM %1 WHERE %3 <> 0")
                  .arg(QuoteIdent(table), dc, QuoteIdent(QString::fromLatin1(kCrcOkColumn))));
    if (!exec(q) || !q.next())
        return false;
    // Both aggregates are NULL together when no row is held; the texts are set only when both are
    // present.
    if (!q.value(0).isNull() && !q.value(1).isNull()) {
        oldest = q.value(0).toString();
        newest = q.value(1).toString();
    }
    return true;
}

// -1 on any error, including a table that does not exist.
int ArchiveDb::badRowCount(const QString& table)
{
    if (!begin(readFailure(table)) || !ensureVerdictColumn(table))
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 0")
                  .arg(QuoteIdent(table), QuoteIdent(QString::fromLatin1(kCrcOkColumn))));
    if (!exec(q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// No verdict column is needed here, since every row is counted whatever its checksum.
int ArchiveDb::rowCount(const QString& table)
{
    if (!begin(readFailure(table)))
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdent(table)));
    if (!exec(q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Binds one record as columns base .. base + columnCount - 1, so batch row i of the hourly archive
// (six columns) uses positions 6i to 6i + 5.
bool ArchiveDb::bindRecord(QSqlQuery& q, int archive, const uint8_t* r, int base, bool crcOk)
{
    // The verdict goes into the last column first, since the lambda below advances pos only
    // through the date, seconds and value columns.
    q.bindValue(base + columnCount(archive) - 1, crcOk ? 1 : 0);
    int pos = base;
    // Positional binding: cheaper than addBindValue, which names every value.
    auto bind = [&q, &pos](const QVariant& v) { q.bindValue(pos++, v); };
    // The first four bytes are the controller's seconds, bound twice: as shown text for the date
    // column and as a raw number for "Seconds".
    const uint32_t t = GetU32LE(r);
    bind(ShownTimeText(t));
    bind(qlonglong(t));
    switch (archive) {
    case ArchHour:
    case ArchDay: {
        const HourRecord h = HourRecord::fromBytes(r);
        bind(floatValue(h.Vgas));
        bind(floatValue(h.Vodor));
        bind(int(h.CRC));
        return true;
    }
    case ArchAla: {
        const AlaRecord a = AlaRecord::fromBytes(r);
        bind(qlonglong(a.Prizn));
        bind(int(a.Type));
        // The alarm and audit CRC columns are TEXT, so the number is stored as decimal text and
        // rowRecord parses it back.
        bind(QString::number(a.CRC));
        return true;
    }
    case ArchAud: {
        const AudRecord a = AudRecord::fromBytes(r);
        bind(qlonglong(a.Param));
        bind(qlonglong(a.NewVal));
        bind(qlonglong(a.OldVal));
        bind(int(a.ParType));
        bind(QString::number(a.CRC));
        return true;
    }
    case ArchSess: {
        const SessRecord s = SessRecord::fromBytes(r);
        bind(floatValue(s.Vgas));
        bind(floatValue(s.Modor));
        bind(int(s.EvType));
        bind(int(s.CRC));
        return true;
    }
    case ArchTag: {
        const TagRecord g = TagRecord::fromBytes(r);
        bind(QByteArray(reinterpret_cast<const char*>(g.Key.data()), TagRecord::KeySize));
        int n = 0;
        // The plate's length is counted up to its first zero, at most GosNumbSize bytes, so
        // trailing zeros are never stored.
        while (n < TagRecord::GosNumbSize && g.GosNumb[size_t(n)] != 0)
            ++n;
        bind(QByteArray(reinterpret_cast<const char*>(g.GosNumb.data()), n));
        bind(int(g.CRC));
        return true;
    }
    default:
        return false;
    }
}

// Any append state left from an earlier run is discarded first, so a missing commit or rollback
// cannot leak buffered rows into a new table.
bool ArchiveDb::beginAppend(int archive, const QString& table)
{
    m_insert.reset();
    m_batch.reset();
    m_pending.clear();
    m_pendingOk.clear();
    // Creating the table here means appending to a missing table builds it, with indexes and
    // verdict column, before the transaction starts.
    if (!begin(saveFailure(archive)) || !createOf(archive, table, true))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    if (!db.transaction()) {
        m_error = DatabaseWords(db.lastError());
        return false;
    }
    const int n = columnCount(archive);
    const QString row = rowPlaceholders(archive);
    QStringList rows;
    // The batch statement repeats the row kBatchRows times: 32 rows of six columns give 192
    // parameters for the hourly archive.
    for (int i = 0; i < kBatchRows; ++i)
        rows << row;
    m_insert = std::make_unique<QSqlQuery>(db);
    m_batch = std::make_unique<QSqlQuery>(db);
    if (!m_insert->prepare(QStringLiteral("INSERT INTO %1 VALUES %2").arg(QuoteIdent(table), row))
        || !m_batch->prepare(QStringLiteral("INSERT INTO %1 VALUES %2").arg(QuoteIdent(table), rows.join(u',')))) {
        // Whichever statement holds a valid error is reported; the transaction is rolled back so a
        // failed beginAppend leaves none open.
        m_error = DatabaseWords(m_insert->lastError().isValid() ? m_insert->lastError() : m_batch->lastError());
        m_insert.reset();
        m_batch.reset();
        db.rollback();
        return false;
    }
    // m_appendArchive and m_columns are set only on success, and append and flushPending rely on
    // them.
    m_appendArchive = archive;
    m_columns = n;
    return true;
}

// Requires a successful beginAppend; record must hold at least recordSize bytes of the archive
// given there.
bool ArchiveDb::append(const uint8_t* record, bool crcOk)
{
    if (!m_insert)
        return false;
    const ArchiveInfo* info = ArchiveByNumber(m_appendArchive);
    // Only recordSize bytes are copied, so with R-byte records the 32nd call brings m_pending to
    // 32·R bytes and sends the group.
    m_pending.append(reinterpret_cast<const char*>(record), info->recordSize);
    m_pendingOk.append(crcOk);
    if (m_pending.size() < qsizetype(kBatchRows) * info->recordSize)
        return true;
    // Rows go in groups: one statement per group.
    const auto* p = reinterpret_cast<const uint8_t*>(m_pending.constData());
    // Row i of the group binds at base i·m_columns, matching the order of the placeholder groups
    // in the batch statement.
    for (int i = 0; i < kBatchRows; ++i)
        bindRecord(*m_batch, m_appendArchive, p + qsizetype(i) * info->recordSize, i * m_columns, m_pendingOk[i]);
    // The buffer is emptied before the statement runs, so after a failed group those rows are gone
    // and the caller is expected to roll back.
    m_pending.clear();
    m_pendingOk.clear();
    if (exec(*m_batch))
        return true;
    m_failure = saveFailure(m_appendArchive);
    return false;
}

// Sends the fewer than kBatchRows records left in the buffer, one statement per row.
bool ArchiveDb::flushPending()
{
    const ArchiveInfo* info = ArchiveByNumber(m_appendArchive);
    if (!m_insert || !info)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(m_pending.constData());
    // Whole records only: the buffer always grows by recordSize, so this is exact.
    const int n = int(m_pending.size() / info->recordSize);
    for (int i = 0; i < n; ++i) {
        // A missing verdict entry counts as held, the same default the "CrcOk" column has.
        bindRecord(*m_insert, m_appendArchive, p + qsizetype(i) * info->recordSize, 0, m_pendingOk.value(i, true));
        if (!exec(*m_insert)) {
            m_failure = saveFailure(m_appendArchive);
            return false;
        }
    }
    m_pending.clear();
    m_pendingOk.clear();
    return true;
}

// The statements are released whether or not flushing worked, so none outlives the transaction it
// belonged to.
bool ArchiveDb::commit()
{
    const bool flushed = flushPending();
    m_insert.reset();
    m_batch.reset();
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    // A failed flush has already set both texts; the rollback discards every group inserted
    // earlier in this append.
    if (!flushed) {
        db.rollback();
        return false;
    }
    // On a failed commit the database's error is read before rollback, which could replace it.
    if (!db.commit()) {
        m_failure = saveFailure(m_appendArchive);
        m_error = DatabaseWords(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// Drops buffered rows without inserting them; the isValid check keeps it harmless when no
// connection was ever added.
void ArchiveDb::rollback()
{
    m_insert.reset();
    m_batch.reset();
    m_pending.clear();
    m_pendingOk.clear();
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    // Rolling back with no transaction open returns false, which is ignored here.
    if (db.isValid())
        db.rollback();
}

namespace {

// The record of the archive's kind that a row (SELECT *) stands for: time =
// controller seconds, then the values in record order.
bool rowRecord(int archive, const QSqlQuery& q, uint8_t* r)
{
    // The whole 64-byte buffer is cleared so bytes past a short record's end are zero; callers
    // pass a 64-byte buffer and take only recordSize bytes.
    std::memset(r, 0, 64);
    // Column 1 is "Seconds" and column 0 the shown date, so the rebuilt time is the controller's
    // own value, not the shown one.
    const uint32_t t = toU32(q.value(1));
    switch (archive) {
    case ArchHour:
    case ArchDay: {
        HourRecord h;
        h.time = t;
        h.Vgas = toFloat(q.value(2));
        h.Vodor = toFloat(q.value(3));
        h.CRC = uint16_t(q.value(4).toUInt());
        h.toBytes(r);
        break;
    }
    case ArchAla: {
        AlaRecord a;
        a.time = t;
        a.Prizn = toU32(q.value(2));
        a.Type = uint16_t(q.value(3).toUInt());
        // Read back as text and parsed, matching the decimal text that bindRecord wrote for this
        // CRC column.
        a.CRC = uint16_t(q.value(4).toString().toUInt());
        a.toBytes(r);
        break;
    }
    case ArchAud: {
        AudRecord a;
        a.time = t;
        a.Param = toU32(q.value(2));
        a.NewVal = toU32(q.value(3));
        a.OldVal = toU32(q.value(4));
        a.ParType = uint16_t(q.value(5).toUInt());
        a.CRC = uint16_t(q.value(6).toString().toUInt());
        a.toBytes(r);
        break;
    }
    case ArchSess: {
        SessRecord s;
        s.time = t;
        s.Vgas = toFloat(q.value(2));
        s.Modor = toFloat(q.value(3));
        s.EvType = uint16_t(q.value(4).toUInt());
        s.CRC = uint16_t(q.value(5).toUInt());
        s.toBytes(r);
        break;
    }
    case ArchTag: {
        TagRecord g;
        g.time = t;
        const QByteArray key = q.value(2).toByteArray();
        const QByteArray plate = q.value(3).toByteArray();
        // The key is its 4 bytes; the plate at most 22 bytes, the rest zero.
        std::memcpy(g.Key.data(), key.constData(), size_t(std::min<qsizetype>(key.size(), TagRecord::KeySize)));
        std::memcpy(g.GosNumb.data(), plate.constData(),
                    size_t(std::min<qsizetype>(plate.size(), TagRecord::GosNumbSize)));
        g.CRC = uint16_t(q.value(4).toUInt());
        g.toBytes(r);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace

// Both bounds are inclusive and compared as text, so they must use the same fixed form as the
// stored date column.
bool ArchiveDb::selectPeriod(int archive, const QString& table, const QString& start, const QString& end,
                             QByteArray& records, QVector<bool>* bad)
{
    records.clear();
    if (bad)
        bad->clear();
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info || !begin(QStringLiteral("Не удалось прочитать записи %1 за период").arg(archiveWords(archive)))
        || !ensureVerdictColumn(table))
        return false;
    const QString dc = QuoteIdent(dateColumn(archive));
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    // Forward-only, since rows are read once in order and large periods need not be cached.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 >= ? AND %2 <= ? ORDER BY %2, \"Seconds\"")
                  .arg(QuoteIdent(table), dc));
    q.addBindValue(start);
    q.addBindValue(end);
    if (!exec(q))
        return false;
    // The verdict is the last column, index 5 for the hourly archive, and an entry is appended for
    // each record so bad stays parallel to records.
    const int verdict = columnCount(archive) - 1;
    uint8_t r[64];
    while (q.next()) {
        if (!rowRecord(archive, q, r))
            return false;
        records.append(reinterpret_cast<const char*>(r), info->recordSize);
        if (bad)
            bad->append(q.value(verdict).toInt() == 0);
    }
    return true;
}

// Rows come in the order SQLite returns them, as no ORDER BY is given.
bool ArchiveDb::badRecords(int archive, const QString& table, QVector<QByteArray>& out)
{
    out.clear();
    const ArchiveInfo* info = ArchiveByNumber(archive);
    if (!info || !begin(readFailure(table)) || !ensureVerdictColumn(table))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = 0")
                  .arg(QuoteIdent(table), QuoteIdent(QString::fromLatin1(kCrcOkColumn))));
    if (!exec(q))
        return false;
    uint8_t r[64];
    while (q.next()) {
        if (!rowRecord(archive, q, r))
            return false;
        out.append(QByteArray(reinterpret_cast<const char*>(r), info->recordSize));
    }
    return true;
}

// The bounds are half-open, so adjacent periods such as [00:00, 01:00) and [01:00, 02:00) never
// count a row twice.
bool ArchiveDb::sumPeriod(const QString& table, const QString& start, const QString& end, PeriodSums& sums)
{
    sums = PeriodSums();
    if (!begin(readFailure(table)) || !ensureVerdictColumn(table))
        return false;
    const QString ok = QuoteIdent(QString::fromLatin1(kCrcOkColumn));
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    // CASE without ELSE gives NULL for the other rows, which TOTAL and COUNT skip; TOTAL gives 0.0
    // rather than NULL when no row matches.
    q.prepare(QStringLiteral("SELECT TOTAL(CASE WHEN %3 <> 0 THEN \"Vgas\" END), "
                             "TOTAL(CASE WHEN %3 <> 0 THEN \"Vodor\" END), "
                             "COUNT(CASE WHEN %3 <> 0 THEN 1 END), COUNT(CASE WHEN %3 = 0 THEN 1 END) "
                             "FROM %1 WHERE %2 >= ? AND %2 < ?")
                  .arg(QuoteIdent(table), QuoteIdent(dateColumn(ArchHour)), ok));
    q.addBindValue(start);
    q.addBindValue(end);
    if (!exec(q) || !q.next())
        return false;
    // Every aggregate returns exactly one row, so q.next() failing here means a database error.
    sums.gas = q.value(0).toDouble();
    sums.odorant = q.value(1).toDouble();
    sums.rows = q.value(2).toInt();
    sums.badRows = q.value(3).toInt();
    return true;
}

// Does not call begin: it runs inside the transaction that fillReportTables opened, and the caller
// rolls back on failure.
bool ArchiveDb::insertRecords(int archive, const QString& table, const QByteArray& records, const QVector<int>& which,
                              const QVector<bool>* bad)
{
    const ArchiveInfo* info = ArchiveByNumber(archive);
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES %2").arg(QuoteIdent(table), rowPlaceholders(archive)))) {
        m_error = DatabaseWords(q.lastError());
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(records.constData());
    for (int i : which) {
        // which holds indices into records; a verdict entry missing from bad counts as held.
        bindRecord(q, archive, p + qsizetype(i) * info->recordSize, 0, !(bad && bad->value(i, false)));
        if (!exec(q))
            return false;
    }
    return true;
}

// Rebuilds the report tables from scratch each call, all inside one transaction, so a failure
// leaves the previous reports in place.
bool ArchiveDb::fillReportTables(int archive, const QByteArray& records, const PackedTime& start,
                                 const PackedTime& end, const QVector<bool>* bad)
{
    const QString rep = reportTable(archive);
    const ArchiveInfo* info = ArchiveByNumber(archive);
    // Archives without a report table return true without opening the database.
    if (rep.isEmpty() || !info)
        return true;
    if (!begin(QStringLiteral("Не удалось заполнить таблицы отчета")))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    if (!db.transaction()) {
        m_error = DatabaseWords(db.lastError());
        return false;
    }
    // all lists every record index, for the tables that take each row.
    const int count = int(records.size() / info->recordSize);
    QVector<int> all(count);
    for (int i = 0; i < count; ++i)
        all[i] = i;
    // Each failure path rolls back; the error texts were set by the call that failed.
    auto fail = [&] {
        db.rollback();
        return false;
    };
    const bool hourDay = archive == ArchHour || archive == ArchDay;
    QStringList tables{rep};
    if (hourDay)
        tables << QStringLiteral("TableP");
    for (const QString& t : tables) {
        // Dropping first means a report table left with another archive's columns is always
        // rebuilt with this archive's layout.
        if (!execText(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QuoteIdent(t))) || !createOf(archive, t, false))
            return fail();
    }
    if (hourDay) {
        if (!insertRecords(archive, QStringLiteral("TableP"), records, all, bad))
            return fail();
        // RepTab: the last row of each window [t, t + step] of the period.
        const qint64 step = archive == ArchHour ? 3600 : 86400;
        const QDateTime ps = DateTimeToQDateTime(PackedToDateTime(start));
        const QDateTime pe = DateTimeToQDateTime(PackedToDateTime(end));
        // The shown texts sort in record order because selectPeriod ordered rows by the date
        // column, which holds exactly these texts; upper_bound relies on that.
        QVector<QString> shown(count);
        const auto* p = reinterpret_cast<const uint8_t*>(records.constData());
        for (int i = 0; i < count; ++i)
            shown[i] = ShownTimeText(GetU32LE(p + qsizetype(i) * info->recordSize));
        QVector<int> picked;
        // The first window is always taken, even when the period is shorter than one step; from
        // 10:00 to 12:00 hourly, the windows are [10:00, 11:00] and [11:00, 12:00].
        for (QDateTime w = ps; w == ps || w.addSecs(step) <= pe; w = w.addSecs(step)) {
            const QString a = w.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const QString b = w.addSecs(step).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // Rows come ordered by date: the last one not after b. A window
            // whose last row is the one its predecessor took (no row at its
            // end: the newest hour, or a gap) adds nothing: a row is listed
            // and summed once.
            const int last = int(std::upper_bound(shown.begin(), shown.end(), b) - shown.begin()) - 1;
            // With rows at 10:00, 10:30, 11:00 and 12:30, the first window takes the 11:00 row,
            // and the second finds that same row as its last and adds nothing.
            if (last >= 0 && shown[last] >= a && (picked.isEmpty() || picked.last() != last))
                picked << last;
            // The loop stops on an invalid date-time or after 100000 picked rows, bounding the
            // work for any period.
            if (!w.isValid() || picked.size() > 100000)
                break;
        }
        if (!insertRecords(archive, rep, records, picked, bad))
            return fail();
    } else if (!insertRecords(archive, rep, records, all, bad)) {
        return fail();
    }
    // The report tables change together: a failed commit rolls back to the tables that existed
    // before this call.
    if (!db.commit()) {
        m_error = DatabaseWords(db.lastError());
        return fail();
    }
    return true;
}

} // namespace svc
