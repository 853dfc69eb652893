#include "ldreportdata.h"

#include "ldlinkoptions.h"
#include "ldnumbers.h"
#include "suplfunc.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <limits>

namespace ld {

namespace {

QString num(float v) { return FloatToText(v, MassFormat()); }

} // namespace

bool LoadSessionReport(QSqlDatabase& db, int post, SessionReportData& data, QString* error)
{
    data.runs.clear();
    data.diag.clear();
    QString err;
    data.runs = sessionRuns(db, post, data.session, &err);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    if (!tableExists(db, diagTableKind(post)))
        return true;
    // The diagnostic records the controller booked while the session was
    // open: those of its clock's periods (start to end, both included, cut
    // at each step of the clock), among the rows copied since it began.
    const std::optional<SessionLink> link = sessionLink(db, post, data.session.rowid);
    const std::vector<ClockSpan> spans = sessionSpans(data.session, link);
    QStringList periods;
    for (size_t i = 0; i < spans.size(); ++i)
        periods << QStringLiteral("(\"DateTime\" >= ? AND \"DateTime\" <= ?)");
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"DateTime\", \"Prizn\", \"Type\" FROM %1 WHERE (%2) AND rowid > ? AND rowid <= ? "
                             "AND \"Prizn\" != ? AND \"Prizn\" != ? ORDER BY rowid")
                  .arg(quoteIdent(tableName(diagTableKind(post))), periods.join(QLatin1String(" OR "))));
    for (const ClockSpan& span : spans) {
        q.addBindValue(dateTimeToSql(span.first));
        // An open end (a session not closed) reaches every record after its start.
        q.addBindValue(span.second.isValid() ? dateTimeToSql(span.second) : QStringLiteral("9999"));
    }
    q.addBindValue(link ? link->diagFrom : qint64(0));
    q.addBindValue(link && link->diagTo ? *link->diagTo : std::numeric_limits<qint64>::max());
    q.addBindValue(kLeftOutFlags[0]);
    q.addBindValue(kLeftOutFlags[1]);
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
    bool odorKnown = !sessionOdor.isNull(), volumeKnown = !sessionVolume.isNull();
    for (const PostRow& r : runs) {
        odorKnown = odorKnown && !r.mOdor.isNull();
        volumeKnown = volumeKnown && !r.vgas.isNull();
        odor += float(r.num(r.mOdor));
        volume += float(r.num(r.vgas));
    }
    SummaryTexts t;
    const float mass = float(lpgMass);
    if (mass > 0) {
        t.massa = massShownText(lpgMass);       // as entered, with at least the decimals of masses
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
