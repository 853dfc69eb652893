#pragma once
// The report tables of the daily and monthly reports, in the archive
// database: "RepTab" (measured data), "RepTabAla" (diagnostics), "RepTabAud"
// (interventions), filled by the period reads of the archive flows.
//
// A report empties them when it starts, so that no row of an earlier report
// stands in for a part; every part then fills its table with the period's
// rows of its archive table, read from the controller or not.
// A row whose record failed its CRC test (its column "CrcOk" holding 0; a
// table without the column counts every row as held) is read as such.
#include "qreports.h"

#include <QString>
#include <QVector>

namespace svc {

class ArchiveDb;

// Drops "RepTab", "TableP", "RepTabAla" and "RepTabAud" (a missing table
// reads as empty). False on a database error.
bool ClearReportTables(ArchiveDb& db);

// The rows of a report table in the order they were stored; a missing table
// gives none. False on a database error.
bool ReadHdRows(ArchiveDb& db, QVector<HdRow>& rows);
bool ReadAlaRows(ArchiveDb& db, QVector<TQRARow>& rows);
bool ReadAudRows(ArchiveDb& db, QVector<AudRow>& rows);

} // namespace svc
