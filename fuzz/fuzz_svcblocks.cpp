// The service console's reading of the controller: the register blocks as the
// console reads them (identification, program versions, operating mode,
// operating settings, status, momentary values, archive states) into the data
// image, what it makes of them, and the archive record reads that an archive's
// state drives (the count of records newer than a table, a download into a
// work file). A simulated controller over the fake port answers every request
// from the input; the link runs on a virtual clock.
//
// Input:
//   0      number of the request that fails (0xFF: none)
//   1      bits 0-1: how it fails: no reply, exception 2, half a reply, a
//          broken checksum; bit 7: the working level is not shown
//   2-5    controller seconds of the newest row of the archive tables
//          (little-endian): the top-up counts look for records newer
//   6      records each download reads (the newest ones, at most 64)
//   7..    the controller's holding registers 1000-1085, 1100-1109,
//          1536-1631, 1664-1669 and 2000-2048, two bytes each as they go on
//          the wire (other registers hold 0); then the bytes of the archive
//          memory, repeated over the whole word address space (none: zeros).
//          A record read of n words at word address a gets the 2n bytes from
//          offset 2a.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: svc::ControllerBlocks::readBlock svc::ControllerBlocks::readArchive svc::TmyThread::ReadBlock
// reach: svc::parseIdentTexts svc::OnlineValuesFromImage svc::AcceptOnline svc::MomentaryTexts
// reach: svc::StorageText
// reach: svc::FirstIndex svc::SelectionFits svc::PlanRequests svc::LinkRecordReader::read
// reach: svc::ReadRecordTime svc::TakeNewestTime svc::CountNewerRecords svc::DownloadRecords
#include "complexreplies.h"
#include "fakeport.h"
#include "fuzzutil.h"

#include "arhdownload.h"
#include "archrec.h"
#include "clockcheck.h"
#include "flagdesc.h"
#include "identtexts.h"
#include "locthread.h"
#include "modbusbox.h"
#include "momdata.h"
#include "nametext.h"
#include "onlineset.h"
#include "regblocks.h"
#include "svclink.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace svc;

namespace {

constexpr int kHead = 7;

// The controller's blocks of the current input (no retry question, no window).
ControllerBlocks* g_blocks = nullptr;

DataImage& Image() { return g_blocks->image(); }

void statusText(int panel, const QString&)
{
    check(panel >= 1 && panel <= 3);
}

QByteArray imageBytes()
{
    return Image().read(0, DataImageSize);
}

// ReadBlock as the console makes it; nothing outside the block's room in the
// image changes, and nothing at all when the read fails.
bool readBlock(uint8_t block, int first, int count, bool raw = false)
{
    const QByteArray before = imageBytes();
    BlockRequest req;
    req.block = block;
    req.first = first;
    req.count = uint8_t(count);
    req.copy = raw ? modbusbox::Copy::Raw : modbusbox::Copy::Values;
    const bool ok = g_blocks->readBlock(req, statusText);
    const QByteArray after = imageBytes();
    const RegBlock& b = RegBlockTable[block];
    if (!ok) {
        check(after == before);
    } else {
        check(after.left(b.offset) == before.left(b.offset));
        check(after.mid(b.offset + b.capacity) == before.mid(b.offset + b.capacity));
    }
    return ok;
}

uint32_t imageU32(int block, int element)
{
    const QByteArray b = Image().read(BlockImageOffset(block, element), 4);
    check(b.size() == 4);
    return GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()));
}

bool allowedFileChar(QChar c)
{
    return c.isLetterOrNumber() || c == ' ' || c == '.' || c == '-' || c == '_';
}

void checkFileText(const QString& s)
{
    check(utf8Size(s) <= kNameTextMaxBytes);
    for (QChar c : s)
        check(allowedFileChar(c));
}

// Identification: blocks 10 (raw) and 11, as the start sequence reads them.
void identification()
{
    if (!readBlock(BlockIdent, 0, 48, true))
        return;
    const bool versions = readBlock(BlockVersion, 0, 3);
    QByteArray b10 = Image().block(BlockIdent);
    check(b10.size() == 192);
    const IdentTexts t = parseIdentTexts(reinterpret_cast<const uint8_t*>(b10.constData()), size_t(b10.size()));
    check(t.serialText == cutSerialText(t.serial));
    check(t.serialText.size() <= 15 && t.serial.startsWith(t.serialText));
    check(cutSerialText(t.serialText) == t.serialText);
    // The cut serial text goes back into the serial field and reads the same.
    writeSerialField(reinterpret_cast<uint8_t*>(b10.data()), t.serialText);
    const IdentTexts again = parseIdentTexts(reinterpret_cast<const uint8_t*>(b10.constData()), size_t(b10.size()));
    check(again.serial == t.serialText && again.programName == t.programName && again.build == t.build);

    const uint32_t built = versions ? imageU32(BlockVersion, 0) : 0;
    const QString line = identLine(t, built);
    check(line.contains(t.serialText) && line.contains(t.programName) && line.contains(t.build));
    check(line.endsWith(utcTimeText(built)));

    for (const QString& s : {t.fileSerial(), t.fileProgram(), t.fileBuild()})
        checkFileText(s);
    const QString suffix = t.tableSuffix();
    check(suffix.isEmpty() == (t.nameSerial().isEmpty() || t.nameProgram().isEmpty()));
    if (!t.usableForFiles())
        return;
    // A flag-description file imported for this controller is found by the
    // search of the next start.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    for (int k = 0; k < 3; ++k) {
        const auto kind = FlagFileKind(k);
        const QString name = importedFlagFileName(kind, t.fileSerial(), t.fileProgram(), t.fileBuild(), when);
        check(utf8Size(name) <= kFileNameMaxBytes);
        check(flagFileMatches(name, kind, t.fileSerial(), t.fileBuild()));
    }
}

// The operating settings (blocks 0 and 12) as the settings window shows
// them: accepted unchanged, they change nothing. True when block 0 was read.
bool operatingSettings()
{
    const bool mode = readBlock(BlockMode, 0, 5);
    const bool settings = readBlock(BlockSettings, 0, 3);
    if (!mode || !settings)
        return settings;
    const OnlineValues v = OnlineValuesFromImage(Image());
    check(v.mode == 0 || v.mode == 1);
    check(v.heater == 0 || v.heater == 1);
    std::array<QString, 6> texts;
    for (int i = 0; i < 6; ++i)
        texts[size_t(i)] = OnlineNumberText(v.number[size_t(i)], kOnlineDecimals[i]);
    const OnlineAccept a =
        AcceptOnline(texts, v.mode, v.heater, QStringLiteral("9"), v, QStringLiteral("-1e38"), QStringLiteral("1e38"));
    if (a.ok) {
        for (bool changed : a.changed)
            check(!changed);
        check(a.contractHour == 9);
    } else {
        check(!a.line1.isEmpty() && a.field >= -1 && a.field <= 6);
    }
    return true;
}

// The status block, read by the block operations and by the status thread.
std::array<uint32_t, 9> status(modbusbox& link, bool* ok)
{
    std::array<uint32_t, 9> words{};
    *ok = readBlock(BlockStatus, 0, 9);
    bool polled = false;
    std::array<uint32_t, 9> buffer{};
    {
        TmyThread thread(&link);
        polled = thread.ReadBlock(0, 9);
        buffer = thread.statusBuffer();
    }
    // The thread, stopped and gone, leaves the link to the reads that follow.
    check(!link.abortFlag.load());
    if (*ok)
        for (int i = 0; i < 9; ++i)
            words[size_t(i)] = imageU32(BlockStatus, i);
    if (*ok && polled)
        check(buffer == words);
    for (uint32_t w : words) {
        const QString letters = FlagLetters(w);
        check(letters.size() == 26);
        for (int b = 0; b < 26; ++b)
            check(letters.at(b) == ((w >> b) & 1 ? QChar(char('A' + b)) : QChar('_')));
    }
    const QString clock = controllerClockText(words[6]);
    check(clock.size() == 19 && clock.at(2) == '.' && clock.at(5) == '.' && clock.at(10) == ' ');
    (void)clockNeedsCorrection(PcClock().standardSeconds(), int64_t(words[6]));
    return words;
}

// Momentary values (blocks 9 and 15). Block 9 spans the registers of the
// operating settings (elements 26-28) and of the status (29-37).
void momentary(bool workLevelShown, bool settingsRead, bool statusRead)
{
    if (!readBlock(BlockMomentary, 0, 38))
        return;
    const bool extra = readBlock(BlockExtra, 0, 2);
    const QByteArray b9 = Image().block(BlockMomentary);
    const auto* p = reinterpret_cast<const uint8_t*>(b9.constData());
    const MomentaryShown m = MomentaryTexts(p, MakeContractSums(12.5, 0.25, 0), workLevelShown);
    for (int e : {29, 32, 33, 34, 37})
        check(m.p[size_t(e)] == FlagLetters(GetU32LE(p + 4 * e)));
    check(m.p[30].isEmpty() != workLevelShown);
    check(!m.vContr.isEmpty() && !m.mContr.isEmpty() && !m.cContr.isEmpty());
    if (extra) {
        const QByteArray b15 = Image().block(BlockExtra);
        for (int e = 0; e < 2; ++e) {
            check(StorageText(reinterpret_cast<const uint8_t*>(b15.constData()), e, false).isEmpty());
            check(!StorageText(reinterpret_cast<const uint8_t*>(b15.constData()), e, true).isEmpty());
        }
    }
    // The same registers, read as two blocks, give the same values.
    if (settingsRead)
        for (int i = 0; i < 3; ++i)
            check(imageU32(BlockSettings, i) == GetU32LE(p + 4 * (26 + i)));
    if (statusRead)
        for (int i = 0; i < 9; ++i)
            check(imageU32(BlockStatus, i) == GetU32LE(p + 4 * (29 + i)));
}

// What a record read of n words at word address a delivers.
QByteArray memoryAt(const ComplexReplies& c, uint32_t address, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(c.memoryByte(2 * uint64_t(address) + uint64_t(i))));
    return out;
}

// An archive's state, the count of newer records and a download.
void archive(const ComplexReplies& c, int number, uint32_t lastStored, int perDownload)
{
    const ArchiveInfo* info = ArchiveByNumber(number);
    check(info != nullptr);
    if (!readBlock(uint8_t(info->stateBlock), 0, 7))
        return;
    const QByteArray bytes = Image().read(RegBlockTable[info->stateBlock].offset, ArchiveState::Size);
    const ArchiveState st = ArchiveState::fromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()));
    uint8_t back[ArchiveState::Size];
    st.toBytes(back);
    check(QByteArray(reinterpret_cast<const char*>(back), ArchiveState::Size) == bytes);
    if (!ValidateArchiveState(st, number).isEmpty())
        return;
    const int number_ = st.recordCount;
    check(OldestIndex(st) < number_);
    check(uint64_t(RecordAddress(st, uint32_t(number_ - 1))) + uint64_t(st.recordSize / 2) <= 0x100000000ULL);
    const int size = info->recordSize;

    // The newest record's own time taken into the state, as the archive
    // commands and the reports take it before they count.
    const RegBlock& rb = RegBlockTable[info->recordBlock];
    LinkRecordReader reader(*g_blocks, info->recordBlock, statusText);
    ArchiveState taken = st;
    uint32_t newest = 0;
    bool newestCrcOk = false;
    if (ReadRecordTime(reader, st, st.lastIndex, newest, newestCrcOk)) {
        const QByteArray rec = memoryAt(c, RecordAddress(st, st.lastIndex), std::max(4, int(st.recordSize)));
        check(newest == GetU32LE(reinterpret_cast<const uint8_t*>(rec.constData())));
        check(newestCrcOk == RecordCrcOk(rec.left(st.recordSize)));
        const QByteArray stateBefore = Image().read(RegBlockTable[info->stateBlock].offset, ArchiveState::Size);
        TakeNewestTime(Image(), number, taken, newest, newestCrcOk);
        const QByteArray stateAfter = Image().read(RegBlockTable[info->stateBlock].offset, ArchiveState::Size);
        check(stateAfter.left(10) == stateBefore.left(10));
        if (newestCrcOk) {
            check(taken.lastTime == newest);
            check(GetU32LE(reinterpret_cast<const uint8_t*>(stateAfter.constData()) + 10) == newest);
        } else {
            check(taken.lastTime == UINT32_MAX && stateAfter == stateBefore);
        }
        check(taken.recordCount == st.recordCount && taken.lastIndex == st.lastIndex);
    }

    // Records newer than the table's newest row.
    const QByteArray before = imageBytes();
    const TopUp top = CountNewerRecords(taken, number, lastStored, reader);
    const QByteArray after = imageBytes();
    check(after.left(rb.offset) == before.left(rb.offset));
    check(after.mid(rb.offset + rb.capacity) == before.mid(rb.offset + rb.capacity));
    check(top.count >= 0 && top.count <= number_);
    int log2 = 0;
    while ((1 << log2) < number_)
        ++log2;
    check(top.reads <= log2 + 3);
    if (top.ok && top.reads > 0 && top.count < number_) {
        // The record just older than the count is not newer than the table.
        const uint32_t index = uint32_t(((int64_t(st.lastIndex) - top.count) % number_ + number_) % number_);
        const QByteArray rec = memoryAt(c, RecordAddress(st, index), size);
        check(RecordCrcOk(rec) && GetU32LE(reinterpret_cast<const uint8_t*>(rec.constData())) <= lastStored);
    }

    // The newest records into a work file, unchanged (tag records with the
    // pairs of their texts put in order).
    const int want = std::min({perDownload, number_, 64});
    const ReadSelection sel = ReadSelection::lastN(want);
    const std::vector<PlannedRequest> plan = PlanRequests(st, sel, info->recordsPerRequest);
    int planned = 0;
    for (const PlannedRequest& q : plan) {
        check(q.records >= 1 && q.records <= info->recordsPerRequest);
        check(q.index + q.records <= uint32_t(number_));
        planned += q.records;
    }
    check(planned == want);
    DownloadJob job;
    job.archive = number;
    job.state = st;
    job.selection = sel;
    job.workFile = tempPath(QStringLiteral("work.") + QString::fromLatin1(info->extension));
    const DownloadResult res = DownloadRecords(job, reader);
    check(!res.fileError && !res.dbError);
    check(res.read <= want && (res.readFailed || res.read == want));
    const QByteArray file = readFile(job.workFile);
    check(file.size() == qsizetype(res.read) * size);
    QByteArray expected;
    for (const PlannedRequest& q : plan)
        for (uint32_t i = 0; i < q.records; ++i) {
            QByteArray rec = memoryAt(c, RecordAddress(st, q.index + i), size);
            if (number == ArchTag)
                SwapTagPairs(reinterpret_cast<uint8_t*>(rec.data()));
            expected += rec;
        }
    check(file == expected.left(file.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    ComplexReplies c;
    c.failAt = data[0] == 0xFF ? -1 : data[0];
    c.failKind = data[1] & 3;
    const bool workLevelShown = !(data[1] & 0x80);
    const uint32_t lastStored = GetU32LE(data + 2);
    const int perDownload = data[6];
    c.regs = data + kHead;
    c.regsSize = std::min<size_t>(size - kHead, ComplexReplies::kRegisterBytes);
    if (size > kHead + ComplexReplies::kRegisterBytes) {
        c.memory = data + kHead + ComplexReplies::kRegisterBytes;
        c.memorySize = size - kHead - ComplexReplies::kRegisterBytes;
    }

    modbusbox link(ConsoleLinkOptions());
    VirtualLinkClock clock;
    link.linkClock = &clock;
    link.handle = FakePortHandle();
    link.retries = 1;
    link.replyTimeout = 2000;
    link.byteTimeout = 100;
    FakePortRespond(&clock, [&c](const uint8_t* q, size_t n) { return c.answer(q, n); });
    ControllerBlocks blocks(&link);
    g_blocks = &blocks;

    identification();
    const bool settingsRead = operatingSettings();
    bool statusRead = false;
    status(link, &statusRead);
    momentary(workLevelShown, settingsRead, statusRead);
    for (int a = 0; a < ArchiveCount; ++a)
        archive(c, a, lastStored, perDownload);

    g_blocks = nullptr;
    FakePortFeed(nullptr, 0, nullptr);
    return 0;
}
