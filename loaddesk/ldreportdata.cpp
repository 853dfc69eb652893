/*
 * Gathers and formats the data of one session report. LoadSessionReport fills the runs and
 * diagnostic records of a post for the time span that the caller has already put into
 * data.session. The text helpers then turn the amounts into printed numbers, or into
 * kUnknownAmount when a value was never read. SessionSummary adds up the runs in float, the same
 * way they are printed, and derives the totals and concentrations.
 */
#include "ldreportdata.h"

#include "ldlinkoptions.h"
#include "suplfunc.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ld {

namespace {

// Every number in the report goes through the same mass format, so the totals match the per-run
// figures digit for digit.
QString num(float v) { return FloatToText(v, MassFormat()); }

} // namespace

bool LoadSessionReport(QSqlDatabase& db, int post, SessionReportData& data, QString* error)
{
    // Both lists are emptied first, so a reused data object keeps no rows from a previous session,
    // even when a table is missing.
    data.runs.clear();
    data.diag.clear();
    const QString start = dateTimeToSql(data.session.dTimeB);
    const QString end = dateTimeToSql(data.session.dTimeE);
    // The runs that began at or after the session's start and before its end.
    if (tableExists(db, runTableKind(post))) {
        // The whole run table is read and filtered in memory. Rows with an invalid start time are
        // skipped, and the kept rows are moved out of the returned list.
        for (PostRow& r : allRows(db, runTableKind(post)))
            if (r.dTimeB.isValid() && r.dTimeB >= data.session.dTimeB && r.dTimeB < data.session.dTimeE)
                data.runs.push_back(std::move(r));
    }
    // The diagnostic records from the start to the end, both included.
    if (tableExists(db, diagTableKind(post))) {
        QSqlQuery q(db);
        // The two flag values in kLeftOutFlags are excluded in SQL, and ORDER BY rowid keeps the
        // records in the order they were stored.
        q.prepare(QStringLiteral("SELECT \"DateTime\", \"Prizn\", \"Type\" FROM %1 WHERE \"DateTime\" >= ? AND "
                                 "\"DateTime\" <= ? AND \"Prizn\" != ? AND \"Prizn\" != ? ORDER BY rowid")
                      .arg(quoteIdent(tableName(diagTableKind(post)))));
        q.addBindValue(start);
        q.addBindValue(end);
        q.addBindValue(kLeftOutFlags[0]);
        q.addBindValue(kLeftOutFlags[1]);
        // On failure the runs already read stay in data and diag stays empty; error is written
        // only when the caller passed one.
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            DiagReportRow r;
            r.time = dateTimeFromSql(q.value(0));
            r.prizn = uint32_t(q.value(1).toLongLong());
            r.type = uint16_t(q.value(2).toInt());
            data.diag.push_back(r);
        }
    }
    return true;
}

QString RunConcentrationText(double mOdor, double vgas)
{
    const float m = float(mOdor), v = float(vgas);
    if (v == 0.0f)
        return QStringLiteral("NAN");            // the division fails
    return num(m / v);
}

QString AmountText(const QVariant& amount)
{
    return amount.isNull() ? kUnknownAmount : num(float(amount.toDouble()));
}

QString RunConcentrationText(const QVariant& mOdor, const QVariant& vgas)
{
    if (mOdor.isNull() || vgas.isNull())
        return kUnknownAmount;                   // an amount never read
    return RunConcentrationText(mOdor.toDouble(), vgas.toDouble());
}

SummaryTexts SessionSummary(double lpgMass, const std::vector<PostRow>& runs, const QVariant& sessionOdor,
                            const QVariant& sessionVolume)
{
    // The running sums, as printed; a sum with an amount never read in it is
    // not known.
    float odor = 0, volume = 0;
    // A sum starts as known only when the session's own value is known, and one null run amount
    // makes it unknown for good.
    bool odorKnown = !sessionOdor.isNull(), volumeKnown = !sessionVolume.isNull();
    for (const PostRow& r : runs) {
        odorKnown = odorKnown && !r.mOdor.isNull();
        volumeKnown = volumeKnown && !r.vgas.isNull();
        odor += float(r.num(r.mOdor));
        volume += float(r.num(r.vgas));
    }
    SummaryTexts t;
    const float mass = float(lpgMass);
    // A mass of zero or less turns all three mass-based texts into "Нет данных". For example, odor
    // 20 and mass 10 give konc 2 and proc 0.0002.
    if (mass > 0) {
        t.massa = num(mass);
        t.konc = odorKnown ? num(odor / mass) : kUnknownAmount;
        t.proc = odorKnown ? num(odor / mass * 0.0001f) : kUnknownAmount;
    } else {
        t.massa = t.konc = t.proc = QStringLiteral("Нет данных");
    }
    t.odorSum = odorKnown ? num(odor) : kUnknownAmount;
    t.volumeSum = volumeKnown ? num(volume) : kUnknownAmount;
    return t;
}

} // namespace ld
