#pragma once
// The report of one finished vehicle session, drawn: the session report
// (header with the organisation texts, the vehicle and the settings, one
// block per filling run, totals and concentrations) and, when the controller
// reported state changes during the session, the diagnostics report of the
// period. Its data come from ldreportdata.h.
#include "ldreportdata.h"
#include "reportdoc.h"

namespace ld {

// The session report, then the diagnostics report when it has rows.
ReportDocument BuildSessionReport(const SessionReportData& data);

} // namespace ld
