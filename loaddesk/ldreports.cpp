/*
 * Lays out the session report as a sequence of bands on a Letter page. It adds the title, the
 * session captions, one merged band per run and the summary. The page footer is set before the
 * first band, and the running head stays on from after the header until the summary is done. When
 * there are diagnostic rows, they go on a fresh page through TQRA, drawn into the same builder.
 */
#include "ldreports.h"

#include "dtfun.h"
#include "ldlinkoptions.h"
#include "qar.h"
#include "suplfunc.h"

namespace ld {

namespace {

QString num(float v) { return FloatToText(v, MassFormat()); }

// A caption and its value on one line.
ReportBand captionBand(const QString& caption, const QString& value, bool bold = false)
{
    // Each caption band is 6.5 high: the caption sits in x 0 to 115, and the value, always bold,
    // in x 118 to 193.
    ReportBand b(6.5);
    b.text(QRectF(0, 0, 115, 6), caption, Qt::AlignLeft | Qt::AlignVCenter, {10, bold});
    b.text(QRectF(118, 0, 75, 6), value, Qt::AlignLeft | Qt::AlignVCenter, {10, true});
    return b;
}

ReportBand rule(double width)
{
    // The band is 3 high, with a 0.3-thick line across its middle at y 1.5.
    ReportBand b(3);
    b.line(QPointF(0, 1.5), QPointF(width, 1.5), 0.3);
    return b;
}

} // namespace

ReportDocument BuildSessionReport(const SessionReportData& data)
{
    ReportPageSetup setup;
    setup.pageSize = QPageSize::Letter;          // portrait, margins 10 mm
    ReportBuilder b(setup);
    const double w = b.bodyWidth();
    // The footer is set before any band is added, so it applies to every page, the first one
    // included.
    b.setPageFooter(ReportForms::pageFooterBand(w));
    const PostRow& s = data.session;

    // Title.
    ReportBand head(22);
    // Three 7-high text rows at y 0, 7 and 14 fill the top 21 of the 22-high title band.
    head.text(QRectF(0, 0, w, 7), data.title1, Qt::AlignCenter, {12, true});
    head.text(QRectF(0, 7, w, 7), data.title2, Qt::AlignCenter, {10});
    head.text(QRectF(0, 14, w, 7), data.postTitle, Qt::AlignCenter, {12, true});
    b.add(head);
    b.add(captionBand(QStringLiteral("Госномер автомобиля"), s.gosNumb));
    b.add(captionBand(QStringLiteral("Начало сессии"), DateTimeToText(s.dTimeB)));
    b.add(captionBand(QStringLiteral("Конец сессии"), DateTimeToText(s.dTimeE)));
    b.add(captionBand(QStringLiteral("Заданная степень одоризации, г/м3"), QString::number(s.num(s.norma), 'f', 3)));
    // The rate line appears only when regim is 1; any other value, or one that does not convert,
    // omits it.
    if (s.regim.toInt() == 1)                    // semi-automatic mode
        b.add(captionBand(QStringLiteral("Заданный расход СУГ, м3/час"), num(float(s.num(s.hRasx)))));
    b.add(rule(w));
    // The session's pages after the first begin with its name.
    b.setContinuationHeader(ReportForms::runningHeadBand(w, QStringLiteral("Отчет по сессии: ") + s.gosNumb));

    // One block per run.
    for (const PostRow& r : data.runs) {
        // The run's height is 5 × 6.5 + 3 = 35.5. The five caption bands are merged at y 0, 6.5,
        // 13, 19.5 and 26, and a separating line is drawn at y 34.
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
    const SummaryTexts t = SessionSummary(s.num(s.mgas), data.runs, s.mOdor, s.vgas);
    b.add(captionBand(QStringLiteral("Отпущено СУГ, тонн"), t.massa));
    b.add(captionBand(QStringLiteral("Итоговая концентр. одоранта, г/т"), t.konc));
    b.add(captionBand(QStringLiteral("Итоговая концентр. одоранта, %"), t.proc));
    b.add(captionBand(QStringLiteral("Отпущено одоранта всего, г"), t.odorSum));
    b.add(captionBand(QStringLiteral("Учтено СУГ всего, м3"), t.volumeSum));
    ReportBand sign(14);
    sign.text(QRectF(0, 6, w, 6), QStringLiteral("Подпись оператора                 ____________________________"),
              Qt::AlignLeft | Qt::AlignVCenter, {10});
    b.add(sign);
    // The running head is cleared after the signature, so the diagnostics pages that follow do not
    // carry the session's name.
    b.clearContinuationHeader();

    // The diagnostics of the period, when there are any.
    if (!data.diag.isEmpty()) {
        // The diagnostics always start on a page of their own.
        b.newPage();
        TQRAOptions o;
        o.flagTextFile = data.flagTextFile;
        o.upperCaseKeys = false;                 // key letters as stored
        o.resetText = QStringLiteral("Сброшен");
        QVector<TQRARow> rows;
        rows.reserve(data.diag.size());
        for (const DiagReportRow& r : data.diag)
            rows.push_back(TQRARow{r.time, r.prizn, r.type, false});
        TQRA(o).build(b, rows);
    }
    // The document is named after the vehicle's registration number, like the running head.
    return b.finish(QStringLiteral("Отчет по сессии ") + s.gosNumb);
}

} // namespace ld
