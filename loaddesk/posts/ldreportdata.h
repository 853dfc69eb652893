#pragma once
// What the report of one finished vehicle session prints, taken from the
// post's tables: the session row, its runs and the diagnostic records of its
// period, and the texts of the amounts, concentrations and totals. The pages
// themselves are drawn by the window side (ldreports.h).
#include "ldtables.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>
#include <vector>

namespace ld {

// A diagnostic record of the session's period, as the diagnostics report
// prints it.
struct DiagReportRow {
    QDateTime time;          // as shown to the operator
    uint32_t prizn = 0;      // flag number
    uint16_t type = 0;       // event type
};

struct SessionReportData {
    QString title1, title2;          // section "Report": object name, organisation requisites
    QString postTitle;               // the post's title
    PostRow session;                 // the session row
    std::vector<PostRow> runs;       // its runs (sessionRuns())
    QVector<DiagReportRow> diag;     // diagnostic records booked while it was open, two flags left out
    QString flagTextFile;            // the post's "Локаторы признаков" file
};

// Flags left out of the diagnostics report: C and E (17731), C and W (22339).
inline constexpr int kLeftOutFlags[2] = {17731, 22339};

// Reads the session's runs and the diagnostic records the controller booked
// while it was open (for a session without a link: those of [start, end])
// from the post's tables (names quoted, values bound). *error tells a
// database failure.
bool LoadSessionReport(QSqlDatabase& db, int post, SessionReportData& data, QString* error = nullptr);

// The texts the report prints.
QString RunConcentrationText(double mOdor, double vgas);          // g/m3, "NAN" when it cannot be divided
// An amount, or kUnknownAmount when it was never read (empty field).
QString AmountText(const QVariant& amount);
// A run's concentration: kUnknownAmount when an amount was never read.
QString RunConcentrationText(const QVariant& mOdor, const QVariant& vgas);
// The totals: a sum with an amount never read in it prints kUnknownAmount.
// sessionOdor and sessionVolume are the session row's own sums: an empty one
// (a run of the session was never read) makes that total unknown too, also
// when no run is listed.
struct SummaryTexts {
    QString massa, konc, proc, odorSum, volumeSum;
};
SummaryTexts SessionSummary(double lpgMass, const std::vector<PostRow>& runs, const QVariant& sessionOdor = 0.0,
                            const QVariant& sessionVolume = 0.0);

} // namespace ld
