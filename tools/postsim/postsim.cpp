/*
 * Simulates the loading-post controller as a register image that a Modbus slave serves over a
 * pseudo-terminal. PostSimMap holds all simulated state under the image's recursive mutex: run
 * flags, running totals, a controller clock kept as an offset from a steady clock, nine status
 * words and six record rings. Every holding-register read first advances the totals, then rewrites
 * the status words and archive state blocks from that state. Writes to the clock, start/stop and
 * tag-entry registers act on that state. PostSim's script and observation methods take the same
 * lock, and most end with refreshLocked so the registers match what they changed.
 */
#include "postsim.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace sim {

namespace {

constexpr quint16 kRegSettings = 1052;
constexpr quint16 kRegStatus = 1058;
constexpr quint16 kRegClock = 1070;
constexpr quint16 kRegMode = 1100;
constexpr quint16 kRegStartStop = 1110;
constexpr quint16 kRegTagEntry = 1500;
constexpr quint16 kRegIdent = 1536;
// One seven-register state block per archive, in Archive order: base (32-bit), record size in
// bytes, filled count, newest index, and the time of the newest record (32-bit); 2028 is skipped
// between diagnostics and tags.
constexpr quint16 kStateRegs[PostSim::kArchives] = {2000, 2007, 2014, 2021, 2035, 2042};
// Default word address of each ring; setRingBase can move it.
constexpr quint32 kRingBase[PostSim::kArchives] = {0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000};
// Record bytes per archive; readRecords pads or cuts each stored record to this size, so the word
// step between records is half of it, e.g. 14 bytes gives 7 words.
constexpr int kRecordSize[PostSim::kArchives] = {14, 14, 20, 12, 32, 16};

// Bits of status word 8, set by refreshLocked from isRunning, semi and ready.
constexpr quint32 kBitIdle = 1u << 4;
constexpr quint32 kBitSemi = 1u << 5;
constexpr quint32 kBitReady = 1u << 22;

// Little-endian: 0x1234 appends 0x34, then 0x12.
void putU16(QByteArray& a, quint16 v)
{
    a.append(char(v & 0xFF));
    a.append(char(v >> 8));
}
void putU32(QByteArray& a, quint32 v)
{
    putU16(a, quint16(v & 0xFFFF));
    putU16(a, quint16(v >> 16));
}
// Stores the float's bit pattern, copied with memcpy rather than by pointer cast.
void putF32(QByteArray& a, float f)
{
    quint32 v;
    std::memcpy(&v, &f, 4);
    putU32(a, v);
}
// Reads four bytes at offset at as little-endian; each byte goes through quint8 first so bytes of
// 0x80 and above don't sign-extend into the upper bits.
quint32 getU32(const QByteArray& a, int at)
{
    auto b = [&](int i) { return quint32(quint8(a.at(at + i))); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
float getF32(const QByteArray& a, int at)
{
    const quint32 v = getU32(a, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
void finishRecord(QByteArray& r)
{
    appendCrc(r);
}

// Fixed-capacity circular buffer of encoded records; newest is the index last written (-1 before
// any), and filled counts written cells up to capacity.
struct Ring {
    std::vector<QByteArray> cells;   // capacity entries; empty = never written
    int newest = -1;
    int filled = 0;
    bool unavailable = false;
    quint32 base = 0;
    void append(const QByteArray& rec)
    {
        if (cells.empty())
            return;
        // Wraps: with capacity 3, newest goes -1, 0, 1, 2, 0, so the fourth append overwrites the
        // oldest while filled stays at 3.
        newest = (newest + 1) % int(cells.size());
        cells[size_t(newest)] = rec;
        if (filled < int(cells.size()))
            ++filled;
    }
    std::vector<QByteArray> ordered() const
    {
        std::vector<QByteArray> out;
        if (filled == 0)
            return out;
        const int cap = int(cells.size());
        // Until the ring is full the oldest is index 0; after that it sits just past newest.
        // Capacity 3 with four appends: newest is 0 and the order is 1, 2, 0.
        const int oldest = filled < cap ? 0 : (newest + 1) % cap;
        for (int i = 0; i < filled; ++i)
            out.push_back(cells[size_t((oldest + i) % cap)]);
        return out;
    }
};

// The flags this controller reports, with their state button (1..3) and class.
struct FlagText {
    const char* key;
    int button;
    int cls;    // 1 information, 2 warning, 3 alarm
    const char* text;
};
const char* const kButtonNames[3] = {"Одоризатор", "Связь", "Режим"};
const FlagText kFlags[] = {
    {"AA", 1, 3, "Авария дозирующего насоса"},
    {"AB", 1, 3, "Нет протока одоранта"},
    {"AC", 1, 2, "Низкий уровень одоранта в емкости"},
    {"BA", 2, 2, "Нет связи со счетчиком СУГ"},
    {"BB", 2, 2, "Нет сигнала расхода СУГ"},
    {"CE", 3, 1, "Одорирование не ведется"},            // status word 8 bit 4
    {"CF", 3, 1, "Режим ПОЛУАВТОМАТ"},                  // bit 5
    {"CW", 3, 1, "Сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"},          // bit 22
};

} // namespace

// Register image of the controller together with all simulated state; its read and write handlers
// advance the totals and keep the status and archive-state registers in step.
class PostSimMap : public RegisterImage {
public:
    explicit PostSimMap(const PostSim::Config& c) : cfg(c)
    {
        // Writable block 1000..1119 covering settings, status words, clock, mode and start/stop.
        addRange(1000, 120, true);            // momentary, settings, status, clock, mode, start/stop
        addRange(kRegTagEntry, 13, true);
        addRange(kRegIdent, 192, false);      // identification and version data
        addRange(2000, 49, false);            // archive states
        setText(kRegIdent, 64, c.serial);
        setText(kRegIdent + 32, 64, c.program);
        setText(kRegIdent + 64, 64, c.build);
        for (int a = 0; a < PostSim::kArchives; ++a) {
            // At least one cell even when the configured capacity is 0 or less, so the ring can
            // still take records.
            rings[a].cells.resize(size_t(qMax(1, c.capacity[a])));
            rings[a].base = kRingBase[a];
        }
        // The rate is kept in the settings register scaled by 1000, e.g. 16 g/m3 as 16000;
        // rateLocked divides it back, so a program writing that register changes the rate used for
        // the totals.
        setRegFloat(kRegSettings, c.rate * 1000.0f);
        clockBase = c.clockStart;
        clockSince = std::chrono::steady_clock::now();
        lastAdvance = clockSince;
        // Fills the status words and state blocks before any request is served.
        refreshLocked();
    }

    // ---- state (guarded by m_mutex) ----
    PostSim::Config cfg;
    Ring rings[PostSim::kArchives];
    bool ready = false;
    bool semi = false;
    bool isRunning = false;
    bool grow = true;
    float vgas = 0, modor = 0;
    // Status words 0..8; refreshLocked recomputes 6 and 8 each time, and the rest come from
    // setStatusWord.
    quint32 words[9] = {};
    quint32 clockBase = 0;
    // The controller clock is clockBase plus the whole seconds since clockSince; lastAdvance marks
    // where the totals last grew.
    std::chrono::steady_clock::time_point clockSince, lastAdvance;
    int starts = 0, stops = 0, tagWrites = 0;
    bool startRefused = false;

    // Recursive, so a thread that already holds it can take it again through nested calls.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }

    quint32 clockNow() const
    {
        // Truncated to whole seconds, so the clock ticks once per second of steady time and is
        // unaffected by wall-clock changes.
        const auto el = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clockSince);
        return clockBase + quint32(el.count());
    }
    float rateLocked() const { return regFloat(kRegSettings) / 1000.0f; }

    // Grows the totals by flow times the time since the last call, but only while a run goes on
    // and growth is on. The timestamp moves even when nothing grows, so idle time is never counted
    // later. With 2 m3/s and rate 16, three seconds add 6 to vgas and 96 to modor.
    void advanceLocked()
    {
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(now - lastAdvance).count();
        lastAdvance = now;
        if (isRunning && grow && dt > 0) {
            const float dv = float(dt) * cfg.flowPerSecond;
            vgas += dv;
            modor += dv * rateLocked();
        }
    }
    void refreshLocked()
    {
        quint32 w8 = 0;
        if (!isRunning) w8 |= kBitIdle;
        if (semi) w8 |= kBitSemi;
        if (ready) w8 |= kBitReady;
        words[8] = w8;
        // Word 6 lies at 1070, the clock register, so every refresh overwrites whatever was
        // written there with the running clock.
        words[6] = clockNow();
        for (int i = 0; i < 9; ++i)
            RegisterImage::setReg32(quint16(kRegStatus + 2 * i), words[i]);
        for (int a = 0; a < PostSim::kArchives; ++a) {
            const Ring& r = rings[a];
            const quint16 s = kStateRegs[a];
            RegisterImage::setReg32(s, r.base);
            RegisterImage::setReg(quint16(s + 2), quint16(kRecordSize[a]));
            RegisterImage::setReg(quint16(s + 3), quint16(r.filled));
            RegisterImage::setReg(quint16(s + 4), quint16(r.newest < 0 ? 0 : r.newest));
            // Time of the newest record, read from its first four bytes, where every encoder here
            // puts the time; 0 while the ring is empty.
            quint32 t = 0;
            if (r.newest >= 0 && !r.cells[size_t(r.newest)].isEmpty())
                t = getU32(r.cells[size_t(r.newest)], 0);
            RegisterImage::setReg32(quint16(s + 5), t);
        }
    }

    void bookSession(quint16 ev)
    {
        // Snapshot of the totals at the current clock, with the event code from the caller (768
        // for a start, 512 for an end).
        SessRec r{clockNow(), vgas, modor, ev};
        rings[PostSim::Sessions].append(PostSim::encode(r));
    }
    void beginRunLocked()
    {
        // Advances before the flag flips so idle time adds nothing; a second begin while already
        // running books nothing.
        advanceLocked();
        if (isRunning)
            return;
        isRunning = true;
        bookSession(768);
        // Restarts the growth interval at the moment the run was booked.
        lastAdvance = std::chrono::steady_clock::now();
    }
    bool finishRunLocked(float addV, float addM)
    {
        // Advances first so growth up to the stop is counted before isRunning drops; the added
        // amounts go in before the end record, so that record carries them.
        advanceLocked();
        if (!isRunning)
            return false;
        vgas += addV;
        modor += addM;
        isRunning = false;
        bookSession(512);
        return true;
    }

    void tagEntryLocked()
    {
        // The record takes the 13 entry registers as they stand after this write stored them.
        ++tagWrites;
        QByteArray rec;
        putU32(rec, clockNow());
        // Emits each register high byte first, the same layout addTag builds from reading-order
        // text and tagRecords undoes.
        for (int i = 0; i < 13; ++i) {              // key and text: each register high byte first
            const quint16 v = reg(quint16(kRegTagEntry + i));
            rec.append(char(v >> 8));
            rec.append(char(v & 0xFF));
        }
        finishRecord(rec);
        rings[PostSim::Tags].append(rec);
    }

    quint8 readHolding(quint16 start, quint16 count, QVector<quint16>& out) override
    {
        // Totals and registers are brought up to date under the lock before the base read copies
        // them.
        auto l = lock();
        advanceLocked();
        refreshLocked();
        return RegisterImage::readHolding(start, count, out);
    }
    quint8 writeHolding(quint16 start, const QVector<quint16>& values) override
    {
        auto l = lock();
        advanceLocked();
        // Position of register 1110 within the written values; negative or past the end when the
        // write doesn't reach it.
        const int startAt = kRegStartStop - int(start);
        // With refusal on, a write setting 1110 to 1 and 1111 to 0 (or leaving 1111 out) is
        // rejected before anything is stored.
        if (startRefused && startAt >= 0 && startAt < values.size() && values[startAt] == 1
            && (startAt + 1 >= values.size() || values[startAt + 1] == 0))
            return ExDeviceFailure;
        // Values are stored first, so the reactions below read back what was just written.
        const quint8 ex = RegisterImage::writeHolding(start, values);
        if (ex != ExOk)
            return ex;
        const int end = start + int(values.size());   // one past the last
        auto covers = [&](int r) { return start <= r && r < end; };
        // Writing the clock rebases it: writing 1000 makes clockNow 1000 now and 1005 five seconds
        // later.
        if (covers(kRegClock)) {
            clockBase = reg32(kRegClock);
            clockSince = std::chrono::steady_clock::now();
        }
        if (covers(kRegStartStop)) {
            const quint32 v = reg32(kRegStartStop);
            // A start is counted even without readiness, but then it begins no run; values other
            // than 0 or 1 do nothing.
            if (v == 1) {
                ++starts;
                if (ready)
                    beginRunLocked();
            } else if (v == 0) {
                ++stops;
                // Counted even when no run was going on, in which case nothing is booked.
                finishRunLocked(0, 0);
            }
        }
        // Only a write that includes 1500 books a tag; writing 1501..1512 alone just stages text.
        if (covers(kRegTagEntry))
            tagEntryLocked();
        refreshLocked();
        return ExOk;
    }
    quint8 readRecords(quint32 wordAddress, quint16 count, QByteArray& out) override
    {
        auto l = lock();
        // Takes the first archive in Archive order whose capacity window holds the address, so
        // overlapping bases resolve to the lower archive index.
        for (int a = 0; a < PostSim::kArchives; ++a) {
            const Ring& r = rings[a];
            const quint64 step = quint64(kRecordSize[a] / 2);
            const quint64 base = r.base;
            // 64-bit sums, so a base near the top of the 32-bit range doesn't wrap.
            const quint64 endAll = base + step * quint64(r.cells.size());
            if (wordAddress < base || wordAddress >= endAll)
                continue;
            if (r.unavailable)
                return ExIllegalAddress;
            const quint64 endWanted = quint64(wordAddress) + count;
            // The read must start on a record boundary and end within the filled records. Sessions
            // at 0x60000 with step 8 and two records filled: address 0x60008 with 8 words passes,
            // while 0x60004, or 16 words from 0x60008, fails.
            if (endWanted > base + step * quint64(r.filled) || (wordAddress - base) % step != 0)
                return ExIllegalAddress;
            QByteArray all;
            // Records are laid out by ring index from 0, not oldest first, so each address maps to
            // a fixed cell.
            for (int i = 0; i < r.filled; ++i) {
                QByteArray rec = r.cells[size_t(i)];
                rec.resize(kRecordSize[a], '\0');
                all += rec;
            }
            // The byte offset is twice the word offset, and count is in words.
            out = all.mid(int((wordAddress - base) * 2), int(count) * 2);
            return ExOk;
        }
        return ExIllegalAddress;
    }
};

// ---------------------------------------------------------------------------

PostSim::PostSim() : PostSim(Config{}) {}

// The slave is wired to the map here, but serving begins only with start().
PostSim::PostSim(const Config& c)
    : m_map(std::make_unique<PostSimMap>(c))
{
    m_slave.setRegisterMap(m_map.get());
    m_slave.setSlaveAddress(c.address);
    m_slave.setStatusRegister(kRegStatus);
}

PostSim::~PostSim()
{
    // Halts serving and closes the terminal before the members are destroyed.
    stop();
}

bool PostSim::start(const QString& linkPath)
{
    // Already serving counts as success; a terminal kept open from an earlier start is reused.
    if (m_slave.isRunning())
        return true;
    if (m_pty.masterFd() < 0 && !m_pty.open(linkPath))
        return false;
    return m_slave.start(m_pty.masterFd());
}

void PostSim::stop()
{
    m_slave.stop();
    m_pty.close();
}

QString PostSim::devicePath() const { return m_pty.devicePath(); }

void PostSim::setReadiness(bool on) { auto l = m_map->lock(); m_map->ready = on; m_map->refreshLocked(); }
bool PostSim::readiness() const { auto l = m_map->lock(); return m_map->ready; }
void PostSim::setSemiAuto(bool on) { auto l = m_map->lock(); m_map->semi = on; m_map->refreshLocked(); }
bool PostSim::semiAuto() const { auto l = m_map->lock(); return m_map->semi; }
// Only stores the flow in register 1100; the totals grow by cfg.flowPerSecond, not by this value.
void PostSim::setFlow(float flow) { m_map->setRegFloat(kRegMode, flow); }
float PostSim::rate() const { auto l = m_map->lock(); return m_map->rateLocked(); }
void PostSim::setRate(float r) { m_map->setRegFloat(kRegSettings, r * 1000.0f); }
bool PostSim::running() const { auto l = m_map->lock(); return m_map->isRunning; }
void PostSim::beginRun() { auto l = m_map->lock(); m_map->beginRunLocked(); m_map->refreshLocked(); }
bool PostSim::finishRun(float addV, float addM)
{
    auto l = m_map->lock();
    const bool ok = m_map->finishRunLocked(addV, addM);
    m_map->refreshLocked();
    return ok;
}
// Advances first so the lost run's growth up to the power cut stays in the totals; isRunning then
// drops without a session record.
void PostSim::restart(bool olderArchive, qint64 clockStep)
{
    auto l = m_map->lock();
    m_map->advanceLocked();
    m_map->isRunning = false;
    if (clockStep != 0) {
        // Clamped to the 32-bit range: a clock of 100 with a step of -200 becomes 0.
        m_map->clockBase = quint32(std::clamp<qint64>(qint64(m_map->clockNow()) + clockStep, 0, qint64(UINT32_MAX)));
        m_map->clockSince = std::chrono::steady_clock::now();
    }
    // The power-on record is stamped after any clock step.
    m_map->rings[Diagnostics].append(encode(DiagRec{m_map->clockNow(), 0, 0}));
    if (olderArchive) {
        const quint32 t = m_map->clockNow() - 3600;
        Ring& r = m_map->rings[Sessions];
        const size_t cap = r.cells.size();
        // Keeps the capacity and drops the contents, then books a start at t-120 and an end at t
        // with half the totals (plus 1 and 0.05 on the end).
        r.cells.assign(cap, QByteArray());
        r.filled = 0;
        r.newest = -1;
        r.append(encode(SessRec{t - 120, m_map->vgas / 2, m_map->modor / 2, 768}));
        r.append(encode(SessRec{t, m_map->vgas / 2 + 1, m_map->modor / 2 + 0.05f, 512}));
    }
    m_map->refreshLocked();
}

void PostSim::setStatusWord(int word, quint32 value)
{
    // Words 6 and 8 are computed by refreshLocked, so writes to them and out-of-range indexes are
    // ignored.
    if (word < 0 || word > 8 || word == 6 || word == 8)
        return;
    auto l = m_map->lock();
    m_map->words[word] = value;
    m_map->refreshLocked();
}
// Advances under the old setting so time already passed is counted, or not, before switching.
void PostSim::setTotalsGrow(bool on) { auto l = m_map->lock(); m_map->advanceLocked(); m_map->grow = on; }
// Reads bring the totals up to now first.
float PostSim::totalVgas() const { auto l = m_map->lock(); m_map->advanceLocked(); return m_map->vgas; }
float PostSim::totalModor() const { auto l = m_map->lock(); m_map->advanceLocked(); return m_map->modor; }
quint32 PostSim::clock() const { auto l = m_map->lock(); return m_map->clockNow(); }
void PostSim::setClock(quint32 s)
{
    auto l = m_map->lock();
    m_map->clockBase = s;
    m_map->clockSince = std::chrono::steady_clock::now();
    m_map->refreshLocked();
}

void PostSim::addDiag(quint32 prizn, quint16 type)
{
    auto l = m_map->lock();
    m_map->rings[Diagnostics].append(encode(DiagRec{m_map->clockNow(), prizn, type}));
    m_map->refreshLocked();
}
void PostSim::addTag(const TagRec& r)
{
    // Key as four little-endian bytes, then text cut to 22 bytes and zero-padded: 26 bytes, or 13
    // registers.
    QByteArray entry(26, '\0');                   // key and text in reading order
    for (int i = 0; i < 4; ++i)
        entry[i] = char((r.key >> (8 * i)) & 0xFF);
    entry.replace(4, qMin<int>(22, int(r.text.size())), r.text.left(22));
    QByteArray rec;
    putU32(rec, r.time);
    // Swaps the pairs into register order, as a register write would have stored them.
    for (int i = 0; i + 1 < 26; i += 2) {          // each register high byte first
        rec.append(entry.at(i + 1));
        rec.append(entry.at(i));
    }
    finishRecord(rec);
    auto l = m_map->lock();
    m_map->rings[Tags].append(rec);
    m_map->refreshLocked();
}
void PostSim::addDaily(quint32 time, float vgas, float vodor)
{
    auto l = m_map->lock();
    m_map->rings[Daily].append(encode(DayRec{time, vgas, vodor}));
    m_map->refreshLocked();
}

// Replaces a ring's contents: records[i] goes to cell i, and the capacity becomes the record count
// (one cell when empty). A non-empty ring is therefore full and ordered() starts just after
// newest; three records with newest 1 come out as 2, 0, 1.
template <class R>
static void setRing(Ring& ring, const std::vector<R>& recs, int newest)
{
    const size_t cap = qMax<size_t>(ring.cells.size(), recs.size());
    ring.cells.assign(cap, QByteArray());
    for (size_t i = 0; i < recs.size(); ++i)
        ring.cells[i] = PostSim::encode(recs[i]);
    ring.cells.resize(recs.empty() ? 1 : recs.size());
    ring.filled = int(recs.size());
    ring.newest = recs.empty() ? -1 : newest;
}
void PostSim::setSessionRing(const std::vector<SessRec>& r, int newest)
{
    auto l = m_map->lock();
    setRing(m_map->rings[Sessions], r, newest);
    m_map->refreshLocked();
}
void PostSim::setDailyRing(const std::vector<DayRec>& r, int newest)
{
    auto l = m_map->lock();
    setRing(m_map->rings[Daily], r, newest);
    m_map->refreshLocked();
}
void PostSim::setDiagRing(const std::vector<DiagRec>& r, int newest)
{
    auto l = m_map->lock();
    setRing(m_map->rings[Diagnostics], r, newest);
    m_map->refreshLocked();
}
void PostSim::setStartRefused(bool refused)
{
    auto l = m_map->lock();
    m_map->startRefused = refused;
}
void PostSim::setArchiveUnavailable(Archive a, bool u)
{
    auto l = m_map->lock();
    m_map->rings[a].unavailable = u;
}
void PostSim::setRingBase(Archive a, quint32 base)
{
    auto l = m_map->lock();
    m_map->rings[a].base = base;
    m_map->refreshLocked();
}

std::vector<SessRec> PostSim::sessionRecords() const
{
    auto l = m_map->lock();
    std::vector<SessRec> out;
    // Field offsets mirror encode(SessRec): time at 0, vgas at 4, modor at 8, event at 12..13
    // little-endian.
    for (const QByteArray& b : m_map->rings[Sessions].ordered())
        out.push_back(SessRec{getU32(b, 0), getF32(b, 4), getF32(b, 8),
                              quint16(quint8(b.at(12)) | (quint8(b.at(13)) << 8))});
    return out;
}
std::vector<TagRec> PostSim::tagRecords() const
{
    auto l = m_map->lock();
    std::vector<TagRec> out;
    for (const QByteArray& b : m_map->rings[Tags].ordered()) {
        TagRec t;
        t.time = getU32(b, 0);
        QByteArray swapped;                          // back into reading order
        // Bytes 4..29 hold 13 swapped pairs; swapping them back gives the key, then the text.
        for (int i = 4; i + 1 < 30; i += 2) {
            swapped.append(b.at(i + 1));
            swapped.append(b.at(i));
        }
        t.key = getU32(swapped, 0);
        t.text = swapped.mid(4, 22);
        // The text ends at the first zero pad byte.
        const int z = t.text.indexOf('\0');
        if (z >= 0)
            t.text.truncate(z);
        out.push_back(t);
    }
    return out;
}
std::vector<DiagRec> PostSim::diagRecords() const
{
    auto l = m_map->lock();
    std::vector<DiagRec> out;
    for (const QByteArray& b : m_map->rings[Diagnostics].ordered())
        out.push_back(DiagRec{getU32(b, 0), getU32(b, 4), quint16(quint8(b.at(8)) | (quint8(b.at(9)) << 8))});
    return out;
}
int PostSim::startWrites() const { auto l = m_map->lock(); return m_map->starts; }
int PostSim::stopWrites() const { auto l = m_map->lock(); return m_map->stops; }
int PostSim::tagWrites() const { auto l = m_map->lock(); return m_map->tagWrites; }

// Time comes first, as refreshLocked's newest-time read expects, with appendCrc last.
QByteArray PostSim::encode(const SessRec& r)
{
    QByteArray b;
    putU32(b, r.time);
    putF32(b, r.vgas);
    putF32(b, r.modor);
    putU16(b, r.ev);
    finishRecord(b);
    return b;
}
QByteArray PostSim::encode(const DayRec& r)
{
    QByteArray b;
    putU32(b, r.time);
    putF32(b, r.vgas);
    putF32(b, r.vodor);
    finishRecord(b);
    return b;
}
QByteArray PostSim::encode(const DiagRec& r)
{
    QByteArray b;
    putU32(b, r.time);
    putU32(b, r.prizn);
    putU16(b, r.type);
    finishRecord(b);
    return b;
}

FlagFileSet PostSim::flagFiles(const QDateTime& when) const
{
    FlagFileSet set;
    {
        // Only the identity copy needs the lock; the texts are built outside it.
        auto l = m_map->lock();
        set.serial = fromCp1251(m_map->cfg.serial);
        set.program = fromCp1251(m_map->cfg.program);
        set.build = fromCp1251(m_map->cfg.build);
    }
    // The serial is cut at its first CR, as file names use it.
    const qsizetype cr = set.serial.indexOf(QChar('\r'));
    if (cr >= 0)
        set.serial.truncate(cr);
    set.stamp = when.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"));

    QString locators = QStringLiteral("[Локаторы признаков]\r\n");
    for (const FlagText& f : kFlags)
        locators += QString::fromLatin1(f.key) + " = " + QString::fromUtf8(f.text) + "\r\n";
    QString dist;
    // For each of buttons 1..3, a section holding its name and a key = class line for each flag on
    // that button; button 1 gets AA = 3, AB = 3, AC = 2.
    for (int b = 1; b <= 3; ++b) {
        dist += QStringLiteral("[Button%1]\r\nname = %2\r\n").arg(b).arg(QString::fromUtf8(kButtonNames[b - 1]));
        for (const FlagText& f : kFlags)
            if (f.button == b)
                dist += QStringLiteral("%1 = %2\r\n").arg(QString::fromLatin1(f.key)).arg(f.cls);
    }
    set.files = {{QStringLiteral("Локаторы признаков"), locators},
                 {QStringLiteral("Распределение признаков"), dist}};
    return set;
}

} // namespace sim
