#pragma once
// Archive export files ("dat"): a 39-byte DatHeader followed by exactly its
// record count of records of the kind's size.
//
// Reading checks the letters, the kind code and the "$" marker against the
// archive asked for (a file of another kind, "MON" included, is foreign) and
// that the record count fits the file's size; writing checks every write and
// the close.
#include "archrec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace svc {

enum class ExportReadStatus {
    Ok,
    OpenFailed,   // "Сбой при работе с файлом"
    Foreign,      // not this archive's file (letters, kind code or marker)
    Truncated,    // the record count does not fit the file's size
};

struct ExportFile {
    DatHeader header;
    QByteArray records;   // header.recordCount records
};

// Reads `path` as an export file of archive `number` (0..5).
ExportReadStatus ReadExportFile(const QString& path, int number, ExportFile& out);
// Writes header and records; false (and the file removed) when any write or
// the close failed.
bool WriteExportFile(const QString& path, const DatHeader& header, const QByteArray& records);

// A file dialog's filter text "name|pattern|name|pattern" as Qt name filters.
// Qt takes the patterns of "name (patterns)" only when they are plain Latin
// and splits them at blanks, so a pattern with other letters ("Архив тегов*.dat")
// stands alone with its blanks matched by '?'.
QStringList DialogNameFilters(const QString& filter);

// Writes bare records (a work file); false when any write or the close failed.
bool WriteWorkFile(const QString& path, const QByteArray& records);
// Reads a work file of whole records; false when it cannot be opened.
bool ReadWorkFile(const QString& path, int recordSize, QByteArray& records);

} // namespace svc
