/*
 * Drops the report tables and reads their rows back into report row structures through the archive
 * database's named connection. The three readers share readRows, which runs one query per table,
 * looks columns up by name and passes each row's CRC verdict to a per-table lambda that builds the
 * row. Failures are recorded on the database with noteFailure before false is returned.
 */
#include "reptables.h"

#include "arhtables.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <limits>

namespace svc {

namespace {

const char* const kReportTables[] = {"RepTab", "TableP", "RepTabAla", "RepTabAud"};

QDateTime rowTime(const QVariant& v)
{
    QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The stored text is taken as UTC as it stands, not converted; text not in this format gives
    // an invalid time.
    t.setTimeSpec(Qt::UTC);
    return t;
}

float rowFloat(const QVariant& v)
{
    // NULL becomes NaN so an absent value stays apart from zero.
    return v.isNull() ? std::numeric_limits<float>::quiet_NaN() : float(v.toDouble());
}

// Runs "SELECT * FROM table" in stored order and hands each row over with a
// lookup of its columns by name; a missing table gives no rows.
bool readRows(ArchiveDb& db, const QString& table,
              const std::function<void(const std::function<QVariant(const char*)>&, bool crcFailed)>& row)
{
    if (!db.tableExists(table))
        return db.lastError().isEmpty();   // no such table, or an error
    QSqlQuery q(QSqlDatabase::database(db.connectionName(), false));
    q.setForwardOnly(true);
    auto failed = [&db, &q] {
        db.noteFailure(QStringLiteral("Не удалось прочитать таблицы отчета"), DatabaseWords(q.lastError()));
        return false;
    };
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QuoteIdent(table))))
        return failed();
    const QSqlRecord rec = q.record();
    const int verdict = rec.indexOf(QString::fromLatin1(kCrcOkColumn));
    while (q.next()) {
        auto value = [&q, &rec](const char* name) {
            const int i = rec.indexOf(QString::fromLatin1(name));
            // A column absent from the table reads as a null QVariant, so a float field becomes
            // NaN and an integer field 0.
            return i < 0 ? QVariant() : q.value(i);
        };
        // Only an explicit 0 marks a failed CRC; a NULL verdict or a table without the column
        // counts the row as passed.
        const bool crcFailed = verdict >= 0 && !q.value(verdict).isNull() && q.value(verdict).toInt() == 0;
        row(value, crcFailed);
    }
    // next() also stops on an error, which is recorded and reported here.
    return !q.lastError().isValid() || failed();
}

} // namespace

bool ClearReportTables(ArchiveDb& db)
{
    if (!db.open())
        return false;
    QSqlQuery q(QSqlDatabase::database(db.connectionName(), false));
    for (const char* t : kReportTables)
        if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QuoteIdent(QString::fromLatin1(t))))) {
            db.noteFailure(QStringLiteral("Не удалось очистить таблицы отчета"), DatabaseWords(q.lastError()));
            return false;
        }
    return true;
}

bool ReadHdRows(ArchiveDb& db, QVector<HdRow>& rows)
{
    // The vector is emptied first; after a read error it holds the rows appended before the error.
    rows.clear();
    return readRows(db, QStringLiteral("RepTab"), [&rows](const auto& v, bool failed) {
        HdRow r;
        r.time = rowTime(v("DateTime"));
        r.Vgas = rowFloat(v("Vgas"));
        r.Vodor = rowFloat(v("Vodor"));
        r.crcFailed = failed;
        rows.append(r);
    });
}

bool ReadAlaRows(ArchiveDb& db, QVector<TQRARow>& rows)
{
    rows.clear();
    return readRows(db, QStringLiteral("RepTabAla"), [&rows](const auto& v, bool failed) {
        TQRARow r;
        r.time = rowTime(v("DateTime"));
        r.Prizn = uint32_t(v("Prizn").toLongLong());
        r.Type = uint16_t(v("Type").toUInt());
        r.crcFailed = failed;
        rows.append(r);
    });
}

bool ReadAudRows(ArchiveDb& db, QVector<AudRow>& rows)
{
    rows.clear();
    return readRows(db, QStringLiteral("RepTabAud"), [&rows](const auto& v, bool failed) {
        AudRow r;
        r.time = rowTime(v("DateTime"));
        r.Param = uint32_t(v("Param").toLongLong());
        r.NewVal = uint32_t(v("NewVal").toLongLong());
        r.OldVal = uint32_t(v("OldVal").toLongLong());
        r.ParType = uint16_t(v("ParType").toUInt());
        r.crcFailed = failed;
        rows.append(r);
    });
}

} // namespace svc
