#include "ldreports.h"

#include "dtfun.h"
#include "ldlinkoptions.h"
#include "suplfunc.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace ld {

namespace {

QString num(float v) { return FloatToText(v, MassFormat()); }

// A caption and its value on one line.
ReportBand captionBand(const QString& caption, const QString& value, bool bold = false)
{
    ReportBand b(6.5);
    b.text(QRectF(0, 0, 115, 6), caption, Qt::AlignLeft | Qt::AlignVCenter, {10, bold});
    b.text(QRectF(118, 0, 75, 6), value, Qt::AlignLeft | Qt::AlignVCenter, {10, true});
    return b;
}

ReportBand rule(double width)
{
    ReportBand b(3);
    b.line(QPointF(0, 1.5), QPointF(width, 1.5), 0.3);
    return b;
}

} // namespace

bool LoadSessionReport(QSqlDatabase& db, int post, SessionReportData& data, QString* error)
{
    data.runs.clear();
    data.diag.clear();
    const QString start = dateTimeToSql(data.session.dTimeB);
    const QString end = dateTimeToSql(data.session.dTimeE);
    // The runs that began at or after the session's start and before its end.
    if (tableExists(db, runTableKind(post))) {
        for (PostRow& r : allRows(db, runTableKind(post)))
            if (r.dTimeB.isValid() && r.dTimeB >= data.session.dTimeB && r.dTimeB < data.session.dTimeE)
                data.runs.push_back(std::move(r));
    }
    // The diagnostic records from the start to the end, both included.
    if (tableExists(db, diagTableKind(post))) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT \"DateTime\", \"Prizn\", \"Type\" FROM %1 WHERE \"DateTime\" >= ? AND "
                                 "\"DateTime\" <= ? AND \"Prizn\" != ? AND \"Prizn\" != ? ORDER BY rowid")
                      .arg(quoteIdent(tableName(diagTableKind(post)))));
        q.addBindValue(start);
        q.addBindValue(end);
        q.addBindValue(kLeftOutFlags[0]);
        q.addBindValue(kLeftOutFlags[1]);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            TQRARow r;
            r.time = dateTimeFromSql(q.value(0));
            r.Prizn = uint32_t(q.value(1).toLongLong());
            r.Type = uint16_t(q.value(2).toInt());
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

SummaryTexts SessionSummary(double lpgMass, const std::vector<PostRow>& runs)
{
    // The running sums, as printed; a sum with an amount never read in it is
    // not known.
    float odor = 0, volume = 0;
    bool odorKnown = true, volumeKnown = true;
    for (const PostRow& r : runs) {
        odorKnown = odorKnown && !r.mOdor.isNull();
        volumeKnown = volumeKnown && !r.vgas.isNull();
        odor += float(r.num(r.mOdor));
        volume += float(r.num(r.vgas));
    }
    SummaryTexts t;
    const float mass = float(lpgMass);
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

ReportDocument BuildSessionReport(const SessionReportData& data)
{
    ReportPageSetup setup;
    setup.pageSize = QPageSize::Letter;          // portrait, margins 10 mm
    ReportBuilder b(setup);
    const double w = b.bodyWidth();
    b.setPageFooter(ReportForms::pageFooterBand(w));
    const PostRow& s = data.session;

    // Title.
    ReportBand head(22);
    head.text(QRectF(0, 0, w, 7), data.title1, Qt::AlignCenter, {12, true});
    head.text(QRectF(0, 7, w, 7), data.title2, Qt::AlignCenter, {10});
    head.text(QRectF(0, 14, w, 7), data.postTitle, Qt::AlignCenter, {12, true});
    b.add(head);
    b.add(captionBand(QStringLiteral("Госномер автомобиля"), s.gosNumb));
    b.add(captionBand(QStringLiteral("Начало сессии"), DateTimeToText(s.dTimeB)));
    b.add(captionBand(QStringLiteral("Конец сессии"), DateTimeToText(s.dTimeE)));
    b.add(captionBand(QStringLiteral("Заданная степень одоризации, г/м3"), QString::number(s.num(s.norma), 'f', 3)));
    if (s.regim.toInt() == 1)                    // semi-automatic mode
        b.add(captionBand(QStringLiteral("Заданный расход СУГ, м3/час"), num(float(s.num(s.hRasx)))));
    b.add(rule(w));
    // The session's pages after the first begin with its name.
    b.setContinuationHeader(ReportForms::runningHeadBand(w, QStringLiteral("Отчет по сессии: ") + s.gosNumb));

    // One block per run.
    for (const PostRow& r : data.runs) {
        ReportBand block(5 * 6.5 + 3);
        block.merge(captionBand(QStringLiteral("Начало налива"), DateTimeToText(r.dTimeB)), 0, 0);
        block.merge(captionBand(QStringLiteral("Конец налива"), DateTimeToText(r.dTimeE)), 0, 6.5);
        block.merge(captionBand(QStringLiteral("Масса отпущенного одоранта, г"), AmountText(r.mOdor)), 0, 13);
        block.merge(captionBand(QStringLiteral("Количество учтенного СУГ, м3"), AmountText(r.vgas)), 0, 19.5);
        block.merge(captionBand(QStringLiteral("Расчетная концентрация одоранта, г/м3"),
                                RunConcentrationText(r.mOdor, r.vgas)),
                    0, 26);
        block.line(QPointF(0, 34), QPointF(w, 34), 0.2);
        b.add(block);
    }

    // Summary.
    const SummaryTexts t = SessionSummary(s.num(s.mgas), data.runs);
    b.add(captionBand(QStringLiteral("Отпущено СУГ, тонн"), t.massa));
    b.add(captionBand(QStringLiteral("Итоговая концентр. одоранта, г/т"), t.konc));
    b.add(captionBand(QStringLiteral("Итоговая концентр. одоранта, %"), t.proc));
    b.add(captionBand(QStringLiteral("Отпущено одоранта всего, г"), t.odorSum));
    b.add(captionBand(QStringLiteral("Учтено СУГ всего, м3"), t.volumeSum));
    ReportBand sign(14);
    sign.text(QRectF(0, 6, w, 6), QStringLiteral("Подпись оператора                 ____________________________"),
              Qt::AlignLeft | Qt::AlignVCenter, {10});
    b.add(sign);
    b.clearContinuationHeader();

    // The diagnostics of the period, when there are any.
    if (!data.diag.isEmpty()) {
        b.newPage();
        TQRAOptions o;
        o.flagTextFile = data.flagTextFile;
        o.upperCaseKeys = false;                 // key letters as stored
        o.resetText = QStringLiteral("Сброшен");
        TQRA(o).build(b, data.diag);
    }
    return b.finish(QStringLiteral("Отчет по сессии ") + s.gosNumb);
}

} // namespace ld
