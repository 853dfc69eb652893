/*
 * Reads and writes archive export files and whole-record work files, and turns file-dialog filter
 * text into Qt name filters. ReadExportFile checks the header against the archive's
 * ArchiveByNumber entry before reading exactly the counted records. WriteExportFile goes through
 * QSaveFile, so a failed write leaves the existing file as it was.
 */
#include "arhfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace svc {

ExportReadStatus ReadExportFile(const QString& path, int number, ExportFile& out)
{
    // Reset first, so any failure returns an empty result.
    out = ExportFile{};
    const ArchiveInfo* info = ArchiveByNumber(number);
    QFile f(path);
    if (!info || !f.open(QIODevice::ReadOnly))
        return ExportReadStatus::OpenFailed;
    const QByteArray head = f.read(DatHeader::Size);
    const std::optional<DatHeader> h = DatHeader::fromBytes(head);
    if (!h || h->lettersBytes() != QByteArray(info->letters) || h->kindCode != info->kindCode || h->marker != '$')
        return ExportReadStatus::Foreign;
    const qint64 room = f.size() - DatHeader::Size;
    // The size check runs before any read. The product is taken in qint64, so a large record count
    // cannot overflow it.
    if (room < 0 || qint64(h->recordCount) * info->recordSize > room)
        return ExportReadStatus::Truncated;
    const qint64 n = qint64(h->recordCount) * info->recordSize;
    QByteArray recs = f.read(n);
    if (recs.size() != n)
        return ExportReadStatus::Truncated;
    out.header = *h;
    out.records = recs;
    return ExportReadStatus::Ok;
}

bool WriteExportFile(const QString& path, const DatHeader& header, const QByteArray& records)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray h = header.toBytes();
    if (f.write(h) != h.size() || f.write(records) != records.size()) {
        // Discards the temporary file, leaving the target untouched.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QStringList DialogNameFilters(const QString& filter)
{
    static const QRegularExpression plain(QStringLiteral("^[a-zA-Z0-9_.,*?+;#\\-\\[\\]@{}/!<>$%&=^~:]*$"));
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Takes name and pattern in pairs; a trailing name without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (plain.match(pattern).hasMatch()) {
            out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
        } else {
            // For example, "Архив тегов*.dat" becomes "Архив?тегов*.dat".
            pattern.replace(u' ', u'?');
            out << pattern;
        }
    }
    return out;
}

bool WriteWorkFile(const QString& path, const QByteArray& records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(records) == records.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

bool ReadWorkFile(const QString& path, int recordSize, QByteArray& records)
{
    records.clear();
    QFile f(path);
    if (recordSize <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    records = f.readAll();
    // A partial record at the end is dropped: with records of 32 bytes, a 100-byte file yields 96
    // bytes.
    records.truncate(records.size() - records.size() % recordSize);   // whole records only
    return true;
}

} // namespace svc
