// The service program's files: archive export files, work files, the
// binary settings records "connect.ini" and "rd_arh.ini", and the reports'
// requisites record "REPORT/firmdata.ini".
//
// Input: one byte choosing the file (bits 0-2: archive number 0..7, of which
// 6 and 7 name no archive; bits 3-4: export file, work file, connect.ini,
// rd_arh.ini; bit 5: firmdata.ini instead), then the file's bytes. What is
// read is decoded as the archive views, the reports and the requisites
// dialog decode it, written back and read again.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: svc::ReadExportFile svc::WriteExportFile svc::ReadWorkFile svc::WriteWorkFile
// reach: DatHeader::fromBytes HourRecord::fromBytes AlaRecord::fromBytes AudRecord::fromBytes
// reach: SessRecord::fromBytes TagRecord::fromBytes SwapTagPairs
// reach: svc::ConnectSettings::load svc::ConnectSettings::save svc::ArhSettings::load svc::ArhSettings::save
// reach: FirmData::load FirmData::objectName FirmData::setObjectName FirmData::save
#include "arhfiles.h"
#include "cp1251.h"
#include "firm.h"
#include "fuzzutil.h"
#include "settingsrec.h"

#include <cmath>

using namespace svc;

namespace {

// The fields the views show of one record.
void decodeRecord(int number, const uint8_t* r)
{
    const int size = ArchiveByNumber(number)->recordSize;
    (void)RecordCrcOk(r, size);
    uint32_t time = 0;
    switch (number) {
    case ArchHour:
    case ArchDay: {
        const HourRecord h = HourRecord::fromBytes(r);
        time = h.time;
        (void)QString::number(double(h.Vgas), 'f', 3);
        uint8_t back[HourRecord::Size];
        h.toBytes(back);
        check(std::memcmp(back, r, HourRecord::Size) == 0);
        break;
    }
    case ArchAla: {
        const AlaRecord a = AlaRecord::fromBytes(r);
        time = a.time;
        uint8_t back[AlaRecord::Size];
        a.toBytes(back);
        check(std::memcmp(back, r, AlaRecord::Size) == 0);
        break;
    }
    case ArchAud: {
        const AudRecord a = AudRecord::fromBytes(r);
        time = a.time;
        if (a.ParType == 10) {
            (void)SecondsToQDateTime(ShownSeconds(a.NewVal));
            (void)SecondsToQDateTime(ShownSeconds(a.OldVal));
        }
        uint8_t back[AudRecord::Size];
        a.toBytes(back);
        check(std::memcmp(back, r, AudRecord::Size) == 0);
        break;
    }
    case ArchSess: {
        const SessRecord s = SessRecord::fromBytes(r);
        time = s.time;
        uint8_t back[SessRecord::Size];
        s.toBytes(back);
        check(std::memcmp(back, r, SessRecord::Size) == 0);
        break;
    }
    case ArchTag: {
        uint8_t swapped[TagRecord::Size];
        std::memcpy(swapped, r, TagRecord::Size);
        SwapTagPairs(swapped);
        SwapTagPairs(swapped);
        check(std::memcmp(swapped, r, TagRecord::Size) == 0);
        const TagRecord t = TagRecord::fromBytes(r);
        time = t.time;
        check(t.keyText().size() <= TagRecord::KeySize);
        check(t.gosNumbText().size() <= TagRecord::GosNumbSize);
        uint8_t back[TagRecord::Size];
        t.toBytes(back);
        check(std::memcmp(back, r, TagRecord::Size) == 0);
        break;
    }
    default:
        check(false);
    }
    const QDateTime shown = SecondsToQDateTime(ShownSeconds(time));
    check(shown.isValid());
    (void)DateTimeToText(SecondsToDateTime(time));
}

void exportFile(int number, const QByteArray& bytes)
{
    const QString path = tempPath(QStringLiteral("export.dat"));
    writeFile(path, bytes);
    ExportFile f;
    const ExportReadStatus st = ReadExportFile(path, number, f);
    const ArchiveInfo* info = ArchiveByNumber(number);
    if (!info) {
        check(st == ExportReadStatus::OpenFailed);
        return;
    }
    if (st != ExportReadStatus::Ok) {
        check(f.records.isEmpty());
        return;
    }
    check(bytes.size() >= DatHeader::Size);
    check(f.header.archive() == info);
    check(f.records.size() == qint64(f.header.recordCount) * info->recordSize);
    const auto* recs = reinterpret_cast<const uint8_t*>(f.records.constData());
    for (qsizetype off = 0; off < f.records.size(); off += info->recordSize)
        decodeRecord(number, recs + off);
    // The header as the views show it.
    if (number == ArchHour || number == ArchDay) {
        (void)DateTimeToText(PackedToDateTime(f.header.periodStartPacked()));
        (void)DateTimeToText(PackedToDateTime(f.header.periodEndPacked()));
    } else {
        (void)SecondsToQDateTime(ShownSeconds(f.header.periodStartSeconds()));
        (void)SecondsToQDateTime(ShownSeconds(f.header.periodEndSeconds()));
    }
    (void)DateTimeToText(PackedToDateTime(f.header.created));
    // Saved again (as "Сохранить" does) and read back: the same file.
    const QString copy = tempPath(QStringLiteral("copy.dat"));
    check(WriteExportFile(copy, f.header, f.records));
    ExportFile g;
    check(ReadExportFile(copy, number, g) == ExportReadStatus::Ok);
    check(g.header.toBytes() == f.header.toBytes());
    check(g.records == f.records);
    check(readFile(copy) == bytes.left(DatHeader::Size + f.records.size()));
}

void workFile(int number, const QByteArray& bytes)
{
    const ArchiveInfo* info = ArchiveByNumber(number);
    const int size = info ? info->recordSize : number;   // 6, 7: sizes of no archive
    const QString path = tempPath(QStringLiteral("work.tmp"));
    writeFile(path, bytes);
    QByteArray records;
    check(ReadWorkFile(path, size, records));
    check(records.size() % size == 0 && records.size() <= bytes.size());
    check(records == bytes.left(records.size()));
    if (info) {
        const auto* recs = reinterpret_cast<const uint8_t*>(records.constData());
        for (qsizetype off = 0; off < records.size(); off += size)
            decodeRecord(number, recs + off);
    }
    check(WriteWorkFile(path, records));
    QByteArray again;
    check(ReadWorkFile(path, size, again));
    check(again == records);
}

void connectIni(const QByteArray& bytes)
{
    const QString path = tempPath(QStringLiteral("connect.ini"));
    writeFile(path, bytes);
    ConnectSettings s;
    check(s.load(path));
    ConnectSettings fromBytes;
    fromBytes.loadBytes(bytes);
    check(s.bytes == fromBytes.bytes);
    // Loading leaves nothing out of range.
    check(s.sanitize() == 0);
    check(s.slaveAddress() >= 1 && s.slaveAddress() <= 247);
    check(s.portNumber() >= 1 && s.portNumber() <= 8);
    check(s.dataBits() >= 4 && s.dataBits() <= 8);
    check(s.baud() >= 1);
    // Bytes the program does not use travel unchanged.
    for (size_t i = 51; i < 306 && qsizetype(i) < bytes.size(); ++i)
        check(s.u8(i) == uint8_t(bytes[qsizetype(i)]));
    check(s.save(path));
    const QByteArray saved = readFile(path);
    check(saved.size() == qsizetype(ConnectSettings::size()));
    ConnectSettings back;
    check(back.load(path));
    check(back.bytes == s.bytes);
}

void arhIni(const QByteArray& bytes)
{
    const QString path = tempPath(QStringLiteral("rd_arh.ini"));
    writeFile(path, bytes);
    ArhSettings s;
    check(s.load(path));
    const int hour = s.contractHour();
    check(hour >= 0 && hour <= 23);
    (void)DateTimeToText(s.firstStart());
    check(s.save(path));
    check(readFile(path).size() == qsizetype(ArhSettings::size()));
    ArhSettings back;
    check(back.load(path));
    check(back.bytes == s.bytes);
}

// The requisites record: the two texts the reports print in their heading,
// each read within its 106-byte field whatever the file holds; accepted in
// the requisites dialog ("Принять": the texts written back, each cut to 105
// bytes and followed by a zero), the file holds exactly 212 bytes and reads
// the texts as written.
void firmData(const QByteArray& bytes)
{
    const QString path = tempPath(QStringLiteral("firmdata.ini"));
    writeFile(path, bytes);
    FirmData f;
    check(f.load(path));
    const QString object = f.objectName(), organisation = f.organisationName();
    check(object.size() <= FirmData::kFieldSize && organisation.size() <= FirmData::kFieldSize);
    check(!object.contains(QChar(0)) && !organisation.contains(QChar(0)));
    FirmData accepted;
    if (!object.isEmpty())
        accepted.setObjectName(object);
    if (!organisation.isEmpty())
        accepted.setOrganisationName(organisation);
    check(accepted.bytes[FirmData::kFieldSize - 1] == 0 && accepted.bytes[FirmData::kSize - 1] == 0);
    check(accepted.save(path));
    check(readFile(path).size() == FirmData::kSize);
    FirmData back;
    check(back.load(path));
    check(back.bytes == accepted.bytes);
    // Every byte of the code page reads as a character that writes as it.
    check(back.objectName() == object.left(FirmData::kFieldSize - 1));
    check(back.organisationName() == organisation.left(FirmData::kFieldSize - 1));
    // Written once more, the texts stay.
    FirmData again;
    again.setObjectName(back.objectName());
    again.setOrganisationName(back.organisationName());
    check(again.bytes == back.bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int number = data[0] & 7;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    if (data[0] & 0x20) {
        firmData(bytes);
        return 0;
    }
    switch ((data[0] >> 3) & 3) {
    case 0:
        exportFile(number, bytes);
        break;
    case 1:
        workFile(number, bytes);
        break;
    case 2:
        connectIni(bytes);
        break;
    default:
        arhIni(bytes);
        break;
    }
    // The open-dialog filters of the archive commands, built from any text.
    (void)DialogNameFilters(QString::fromLatin1(bytes.left(200)));
    return 0;
}
