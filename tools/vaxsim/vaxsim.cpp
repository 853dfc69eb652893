/*
 * Simulates an odorization-complex controller as a register image plus six record rings, answered
 * by a Modbus slave over a pseudo-terminal. The constructor lays out the register ranges, fills
 * them with plausible values and generates the archives. It then hands itself to the slave as the
 * register map, whose readHolding, writeHolding and readRecords add the clock, counters,
 * unreadable ranges and archives on top of the plain image. The clock is never stored: it is PC
 * standard time plus an offset, written into the clock registers at each read. The gas and odorant
 * counters advance from a base value and base time when refreshed. Archive contents are pure
 * functions of archive kind, time and serial, so the same inputs always give the same records.
 * m_mutex guards the shared state.
 */
#include "vaxsim.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace sim {

namespace {

// Archive k has its base at (k + 1) * 0x100000 words, and readRecords gives it the whole window up
// to the next base.
constexpr quint32 RingBaseStep = 0x100000;   // words between the rings' bases

quint64 mix(quint64 x)
{
    // The SplitMix64 mixing steps, so neighbouring inputs give unrelated outputs.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Deterministic value in [0, 1) for a record of an archive at a time.
double unit(int kind, quint64 t, int salt = 0)
{
    // The top 53 bits of the mix, divided by 2^53, fill a double's mantissa exactly. Kind and salt
    // go into high bits, so different archives, or different uses within one archive, get
    // independent values for the same time.
    return double(mix((quint64(kind) << 56) ^ (quint64(salt) << 48) ^ t) >> 11) / double(1ull << 53);
}

quint32 floatBits(float f)
{
    quint32 r;
    std::memcpy(&r, &f, 4);
    return r;
}

quint32 keyBits(const char* k)
{
    // Up to four characters, the first in the lowest byte, stopping at a terminating zero; "AC"
    // fills only the two low bytes.
    quint32 v = 0;
    for (int i = 0; i < 4 && k[i]; ++i)
        v |= quint32(quint8(k[i])) << (8 * i);
    return v;
}

// Gas flow of a moment, nm3/h: more in winter, more by day.
double flowAt(quint64 t)
{
    // Base 900, times a season factor peaking on day 15 of the year (1.45) and a daily factor
    // peaking at hour 15 (1.25). The flow therefore ranges from 900 * 0.55 * 0.75 = 371.25 to 900
    // * 1.45 * 1.25 = 1631.25.
    const double day = double(t % (365ull * 86400)) / 86400.0;
    const double hour = double(t % 86400) / 3600.0;
    const double season = 1.0 + 0.45 * std::cos(2 * M_PI * (day - 15) / 365.0);
    const double daily = 1.0 + 0.25 * std::sin(2 * M_PI * (hour - 9) / 24.0);
    return 900.0 * season * daily;
}

// The flags this controller reports, one state button per group (A, B, C, X,
// Z in button order), each flag with its class on its group's button.
struct FlagText {
    // Its first letter is the group, which picks both the status word in setFlag and the button in
    // flagFiles.
    const char* key;
    int cls;    // 1 information, 2 warning, 3 alarm
    const char* text;
};
// In the same order as the letters "ABCXZ" used in flagFiles.
const char* const kButtonNames[5] = {"Одоризация", "Расход газа", "Режим", "Датчики", "Шкаф"};
const FlagText kFlags[] = {
    {"AA", 3, "Авария дозирующего насоса"},
    {"AC", 2, "Низкий уровень одоранта в рабочей емкости"},
    {"AF", 3, "Нет подачи одоранта"},
    {"AK", 2, "Концентрация одоранта вне нормы"},
    {"BB", 2, "Нет сигнала расходомера газа"},
    {"BD", 1, "Расход газа ниже предела измерения"},
    {"CA", 1, "Питание от резервного источника"},
    {"CE", 1, "Режим ОБСЛУЖИВАНИЕ"},
    {"CF", 1, "Режим ПОЛУАВТОМАТ"},
    {"CG", 1, "Режим КАПЕЛЬНИЦА"},
    {"XE", 2, "Обрыв цепи датчика уровня"},
    {"ZB", 1, "Открыта дверь шкафа"},
};
// Parameters of the intervention archive.
const char* const kParams[][2] = {
    {"NORM", "Норма одоризации"},
    {"DENS", "Плотность одоранта"},
    {"MERC", "Содержание меркаптановой серы"},
    {"TIME", "Время контроллера"},
    {"HEAT", "Автоматическое управление подогревом"},
    {"MODE", "Режим учета газа"},
};

} // namespace

// ---------------------------------------------------------------------------

ComplexSim::ComplexSim()
{
    // Counts are in registers: 76 hold the 38 two-register elements 0..37 that setMomentary
    // accepts, 6 hold settings 0..2, and 10 hold mode elements 0..4.
    addRange(RegMomentary, 76, false);
    addRange(RegSettings, 6, true);
    addRange(RegClock, 2, true);
    addRange(RegExtra, 4, false);
    addRange(RegMode, 10, true);
    addRange(RegIdent, 192, false);
    // Registers 2000..2048 hold the six seven-register archive state blocks at the addresses
    // stateRegister() gives; the last block starts at 2042.
    addRange(2000, 49, false);

    m_slave.setRegisterMap(this);
    m_slave.setStatusRegister(RegStatus);
    m_slave.setDiscoveryRegister(RegAddress);
    // setAddress also writes the discovery register, so the reply the slave gives to discovery
    // matches the address it answers to.
    setAddress(1);

    setSerial("10457");
    setProgramName("VAXO-K22");
    setBuild("5.1");
    // Program version, BSP version and hardware code as build times.
    setVersionTimes(1741910400u /* 2025-03-14 */, 1704067200u /* 2024-01-01 */, 1672531200u /* 2023-01-01 */);

    // Operating settings.
    setSetting(0, 16.0f);     // norm, mg/m3
    setSetting(1, 815.0f);    // density, g/dm3
    setSetting(2, 2.5f);      // mercaptan sulphur, mg/m3
    // Mode block: semi-auto flow, accounting mode, heater on/off, automatic heater.
    setRegFloat(RegMode + 0, 1000.0f);
    setReg32(RegMode + 2, 0);
    setRegFloat(RegMode + 4, 5.0f);
    setRegFloat(RegMode + 6, 10.0f);
    setReg32(RegMode + 8, 1);
    // Momentary values.
    const float flow = 1250.5f;
    setMomentary(0, flow);
    setMomentary(1, 18.2f);
    const float vol[6] = {416.8f, 11230.0f, 161200.0f, 1248.0f, 29750.0f, 905300.0f};
    for (int i = 0; i < 6; ++i) {
        setMomentary(2 + i, vol[i]);
        // The odorant totals are the gas totals times 0.0162, the same factor the generated
        // archive records use.
        setMomentary(8 + i, vol[i] * 0.0162f);
        setMomentary(14 + i, 16.2f);
    }
    setMomentary(20, 16.1f);
    setMomentary(21, 4.5f);
    setMomentary(22, 12.0f);
    setMomentary(23, 11.0f);
    setMomentary(24, 7.0f);
    setMomentary(25, 20.25f);
    // 26..28 are the operating settings; 29..37 the status block.
    setStatusWord(0, 0);
    setRegFloat(RegStatus + 2, 412.0f);    // working-tank level, mm
    setRegFloat(RegStatus + 4, 18.5f);     // cabinet temperature
    setStatusWord(3, 0);
    setStatusWord(4, 0);
    setStatusWord(5, 0);
    setRegFloat(RegStatus + 14, 236.0f);   // measuring-tube level, mm
    setStatusWord(8, 0);
    setRegFloat(RegExtra, 1320.0f);        // storage-tank level, mm
    setRegFloat(RegExtra + 2, 35.5f);      // storage-tank overpressure, kPa

    // Arguments are number of records, index of the newest, newest time (0 means now) and
    // capacity. Interventions get 300 records with room for 320, so the first 20 appends grow that
    // ring before it wraps.
    configureRing(Archive::Hourly, 4416, 4415);       // 184 days, not yet wrapped
    configureRing(Archive::Daily, 400, 117);          // wrapped, 400 days
    configureRing(Archive::Diagnostics, 500, 211);
    configureRing(Archive::Interventions, 300, 299, 0, 320);
    configureRing(Archive::Sessions, 400, 57);
    configureRing(Archive::Tags, 200, 144);
}

ComplexSim::~ComplexSim() { stop(); }

bool ComplexSim::start(const QString& linkPath)
{
    // Restarting first tears down the running slave and pair.
    stop();
    if (!m_pty.open(linkPath))
        return false;
    if (!m_slave.start(m_pty.masterFd())) {
        // Closing here removes the link, so a failed start leaves no path for the program to open.
        m_pty.close();
        return false;
    }
    return true;
}

void ComplexSim::stop()
{
    // The slave, which was given the master descriptor, stops before close() releases that
    // descriptor.
    m_slave.stop();
    m_pty.close();
}

QString ComplexSim::devicePath() const { return m_pty.devicePath(); }
QString ComplexSim::slavePath() const { return m_pty.slavePath(); }

void ComplexSim::setAddress(quint8 address)
{
    m_slave.setSlaveAddress(address);
    setReg32(RegAddress, address);
}

quint8 ComplexSim::address() const { return m_slave.slaveAddress(); }

// ---------------------------------------------------------------------------
// Clock

qint64 ComplexSim::pcStandardTime()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Adds the zone's standard offset, not the daylight-saving one, so the controller clock does
    // not jump when the PC's clock changes.
    return now.toSecsSinceEpoch() + QTimeZone::systemTimeZone().standardTimeOffset(now);
}

quint32 ComplexSim::controllerTime() const
{
    std::lock_guard lock(m_mutex);
    // The sum is cut to 32 bits, the width of the clock registers.
    return quint32(pcStandardTime() + m_clockOffset);
}

void ComplexSim::setClockOffset(qint64 seconds)
{
    std::lock_guard lock(m_mutex);
    m_clockOffset = seconds;
}

qint64 ComplexSim::clockOffset() const
{
    std::lock_guard lock(m_mutex);
    return m_clockOffset;
}

// ---------------------------------------------------------------------------
// Image

quint32 ComplexSim::statusWord(int i) const
{
    // Word 6 is the clock, so it is read live, not from the image.
    if (i == 6)
        return controllerTime();
    return reg32(quint16(RegStatus + 2 * i));
}

void ComplexSim::setStatusWord(int i, quint32 v)
{
    if (i < 0 || i > 8)
        return;
    if (i == 6) {
        std::lock_guard lock(m_mutex);
        // Setting word 6 moves the clock: the value is kept as an offset from PC standard time and
        // keeps running from there.
        m_clockOffset = qint64(v) - pcStandardTime();
        return;
    }
    setReg32(quint16(RegStatus + 2 * i), v);
}

void ComplexSim::setFlag(char group, int bit, bool on)
{
    int word;
    switch (group) {
    // Each flag group lives in its own 32-bit status word.
    case 'A': word = 3; break;
    case 'B': word = 0; break;
    case 'C': word = 8; break;
    case 'X': word = 4; break;
    case 'Z': word = 5; break;
    default: return;
    }
    if (bit < 0 || bit > 31)
        return;
    std::lock_guard lock(m_mutex);
    quint32 v = statusWord(word);
    v = on ? (v | (1u << bit)) : (v & ~(1u << bit));
    setStatusWord(word, v);
}

void ComplexSim::setOperatingMode(Mode m)
{
    std::lock_guard lock(m_mutex);
    // Bits 4..6 are cleared first, so at most one mode bit is set; Automatic sets none.
    quint32 v = statusWord(8) & ~quint32(0x70);
    switch (m) {
    case Mode::Automatic: break;
    case Mode::Service: v |= 1u << 4; break;
    case Mode::SemiAutomatic: v |= 1u << 5; break;
    case Mode::Drip: v |= 1u << 6; break;
    }
    setStatusWord(8, v);
}

void ComplexSim::setCountersRunning(bool on)
{
    std::lock_guard lock(m_mutex);
    // Counting up to now under the old state, then rebasing, keeps stopping or starting from
    // changing the totals already accumulated.
    refreshCounters();
    m_countersRunning = on;
    rebaseCounters();
}

void ComplexSim::rebaseCounters()
{
    for (int i = 0; i < 6; ++i)
        m_counterBase[i] = regFloat(quint16(RegMomentary + 2 * kCounterElements[i]));
    // Later refreshes add rate times the seconds since this moment to these saved values.
    m_counterBaseTime = controllerTime();
}

void ComplexSim::refreshCounters()
{
    if (!m_countersRunning)
        return;
    const quint32 t = controllerTime();
    // A clock moved back by a new offset gives dt 0 rather than a negative increase.
    const double dt = t >= m_counterBaseTime ? double(t - m_counterBaseTime) : 0.0;
    const double gasRate = double(regFloat(RegMomentary)) / 3600.0;                     // nm3/s
    const double odorRate = gasRate * double(regFloat(RegMomentary + 2)) / 1000.0;      // g/s
    // Crossing an hour boundary restarts counters 0 and 3 from the seconds into the current hour.
    // With 1250.5 nm3/h and t % 3600 = 600, counter 0 becomes 1250.5 / 3600 * 600, about 208.4.
    const bool newHour = t / 3600 != m_counterBaseTime / 3600;
    for (int i = 0; i < 6; ++i) {
        const bool odor = i >= 3;
        const double rate = odor ? odorRate : gasRate;
        double v = double(m_counterBase[i]) + rate * dt;
        if (newHour && (i == 0 || i == 3))
            v = rate * double(t % 3600);
        setRegFloat(quint16(RegMomentary + 2 * kCounterElements[i]), float(v));
    }
}

float ComplexSim::momentary(int element) const
{
    {
        std::lock_guard lock(m_mutex);
        // Refreshing writes the image, hence the const_cast. The lock is released before the
        // element is read.
        const_cast<ComplexSim*>(this)->refreshCounters();
    }
    if (element == 35) {
        // Element 35 returns the clock's 32-bit value with its bits reinterpreted as a float, not
        // converted, so the master sees the raw time bits.
        const quint32 t = controllerTime();
        float f;
        std::memcpy(&f, &t, 4);
        return f;
    }
    return regFloat(quint16(RegMomentary + 2 * element));
}

QByteArray ComplexSim::imageBytes(quint16 first, int count, bool raw) const
{
    std::lock_guard lock(m_mutex);
    const quint32 clock = controllerTime();
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const int r = first + i;
        quint16 v = reg(quint16(r));
        if (r == RegClock)
            v = quint16(clock & 0xFFFF);
        else if (r == RegClock + 1)
            v = quint16(clock >> 16);
        const quint8 hi = quint8(v >> 8), lo = quint8(v & 0xFF);
        // raw gives each register high byte first; otherwise low byte first. The clock registers
        // take the live time, low half at RegClock.
        out.append(char(raw ? hi : lo));
        out.append(char(raw ? lo : hi));
    }
    return out;
}

void ComplexSim::setMomentary(int element, float v)
{
    if (element < 0 || element > 37)
        return;
    std::lock_guard lock(m_mutex);
    // Refresh, then set, then rebase: the new value, such as a new flow, counts only from now and
    // does not change time already counted.
    refreshCounters();
    setRegFloat(quint16(RegMomentary + 2 * element), v);
    rebaseCounters();
}

float ComplexSim::setting(int element) const { return regFloat(quint16(RegSettings + 2 * element)); }

void ComplexSim::setSetting(int element, float v)
{
    if (element < 0 || element > 2)
        return;
    setRegFloat(quint16(RegSettings + 2 * element), v);
}

quint32 ComplexSim::modeElement(int element) const { return reg32(quint16(RegMode + 2 * element)); }

void ComplexSim::setModeElement(int element, quint32 raw)
{
    if (element < 0 || element > 4)
        return;
    setReg32(quint16(RegMode + 2 * element), raw);
}

void ComplexSim::setSerial(const QByteArray& text) { setText(RegSerial, 64, text); }
void ComplexSim::setProgramName(const QByteArray& text) { setText(RegProgramName, 64, text); }
void ComplexSim::setBuild(const QByteArray& text) { setText(RegBuild, 64, text); }
QByteArray ComplexSim::serial() const { return text(RegSerial, 64); }
QByteArray ComplexSim::programName() const { return text(RegProgramName, 64); }
QByteArray ComplexSim::build() const { return text(RegBuild, 64); }

void ComplexSim::setVersionTimes(quint32 program, quint32 bsp, quint32 hardware)
{
    setReg32(RegVersions, program);
    setReg32(RegVersions + 2, bsp);
    setReg32(RegVersions + 4, hardware);
}

// ---------------------------------------------------------------------------
// Flag-description files

FlagFileSet ComplexSim::flagFiles(const QDateTime& when) const
{
    FlagFileSet set;
    QString serialText = fromCp1251(serial());
    // Cut at the first carriage return after the first character, then to at most 15 characters.
    const qsizetype cr = serialText.indexOf(QChar('\r'), 1);
    if (cr >= 1)
        serialText.truncate(cr);
    set.serial = serialText.left(15);
    set.program = fromCp1251(programName());
    set.build = fromCp1251(build());
    set.stamp = when.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));

    QString locators = QStringLiteral("[Локаторы признаков]\r\n");
    for (const FlagText& f : kFlags)
        locators += QString::fromLatin1(f.key) + " = " + QString::fromUtf8(f.text) + "\r\n";
    QString params = QStringLiteral("[Локаторы параметров]\r\n");
    for (const auto& p : kParams)
        params += QString::fromLatin1(p[0]) + " = " + QString::fromUtf8(p[1]) + "\r\n";
    QString dist;
    for (int b = 0; b < 5; ++b) {
        // One section per button, listing the flags whose key starts with that button's letter,
        // each with its class. All files use CRLF line ends.
        dist += QStringLiteral("[Button%1]\r\nname = %2\r\n").arg(b + 1).arg(QString::fromUtf8(kButtonNames[b]));
        for (const FlagText& f : kFlags)
            if (f.key[0] == "ABCXZ"[b])
                dist += QStringLiteral("%1 = %2\r\n").arg(QString::fromLatin1(f.key)).arg(f.cls);
    }
    dist += QStringLiteral("[MODBUS]\r\n"
                           "mb1080 = 1 ; уровень одоранта в рабочей емкости\r\n"
                           "mb1082 = 1 ; уровень одоранта в емкости хранения\r\n"
                           "mb1084 = 1 ; избыточное давление в емкости хранения\r\n"
                           "mb1052 = 1, 100, 2, мг/м3 ; норма одоранта: единица в четвертом поле\r\n");
    set.files = {{QStringLiteral("Локаторы признаков"), locators},
                 {QStringLiteral("Локаторы параметров"), params},
                 {QStringLiteral("Распределение признаков"), dist}};
    return set;
}

// ---------------------------------------------------------------------------
// Register map

void ComplexSim::setUnreadableRange(quint16 first, quint16 count)
{
    std::lock_guard lock(m_mutex);
    m_unreadableFirst = first;
    m_unreadableCount = count;
}

quint8 ComplexSim::readHolding(quint16 start, quint16 count, QVector<quint16>& out)
{
    std::lock_guard lock(m_mutex);
    // Rejects any read overlapping [first, first + count). With first 100 and count 10, start 105
    // and count 1 fails, because 105 < 110 and 106 > 100.
    if (m_unreadableCount && start < m_unreadableFirst + m_unreadableCount && start + count > m_unreadableFirst)
        return ExIllegalAddress;
    // The clock and counters are written into the image just before the read, so the reply carries
    // current values.
    setReg32(RegClock, controllerTime());
    refreshCounters();
    return RegisterImage::readHolding(start, count, out);
}

quint8 ComplexSim::writeHolding(quint16 start, const QVector<quint16>& values)
{
    std::lock_guard lock(m_mutex);
    // Refreshing the clock first means a write to only one clock register combines with the
    // current other half.
    setReg32(RegClock, controllerTime());
    const quint8 ex = RegisterImage::writeHolding(start, values);
    // When the write touched either clock register, the new clock value becomes the offset from PC
    // time.
    if (ex == ExOk && start <= RegClock + 1 && start + values.size() > RegClock)
        m_clockOffset = qint64(reg32(RegClock)) - pcStandardTime();
    return ex;
}

quint8 ComplexSim::readRecords(quint32 wordAddress, quint16 count, QByteArray& out)
{
    std::lock_guard lock(m_mutex);
    for (int a = 0; a < ArchiveCount; ++a) {
        const RecordRing& r = m_rings[a];
        // Address 0x200010 falls in archive 1's window (base 0x200000), 16 words into it. An
        // address inside a window but beyond the records fails with illegal address, not with a
        // search of other archives.
        if (wordAddress < r.state().base || wordAddress >= r.state().base + RingBaseStep)
            continue;
        if (m_unreadable[a])
            return ExDeviceFailure;
        return r.readWords(wordAddress, count, out) ? ExOk : ExIllegalAddress;
    }
    return ExIllegalAddress;
}

void ComplexSim::setArchiveUnreadable(Archive a, bool unreadable)
{
    std::lock_guard lock(m_mutex);
    m_unreadable[int(a)] = unreadable;
}

// ---------------------------------------------------------------------------
// Archives

int ComplexSim::recordSize(Archive a)
{
    // Record bytes per archive, matching the builders' layouts: time, fields, then 2 CRC bytes.
    static const int sizes[ArchiveCount] = {14, 14, 12, 20, 16, 32};
    return sizes[int(a)];
}

quint16 ComplexSim::stateRegister(Archive a)
{
    // Indexed by archive number; the blocks are not in archive order.
    static const quint16 regs[ArchiveCount] = {2000, 2007, 2021, 2014, 2042, 2035};
    return regs[int(a)];
}

RingState ComplexSim::ringState(Archive a) const
{
    std::lock_guard lock(m_mutex);
    return m_rings[int(a)].state();
}

void ComplexSim::setStateTimeLag(Archive a, quint32 seconds)
{
    std::lock_guard lock(m_mutex);
    m_stateLag[int(a)] = seconds;
    publishRing(a);
}

void ComplexSim::publishRing(Archive a)
{
    QVector<quint16> regs = m_rings[int(a)].stateRegisters();
    // The lag changes only the published time registers (5 low, 6 high), not the ring. Time
    // 0x00010000 with lag 1 becomes 0x0000FFFF, so register 5 is 0xFFFF and register 6 is 0.
    if (const quint32 lag = m_stateLag[int(a)]) {
        const quint32 t = (quint32(regs[6]) << 16 | regs[5]) - lag;
        regs[5] = quint16(t & 0xFFFF);
        regs[6] = quint16(t >> 16);
    }
    for (int i = 0; i < regs.size(); ++i)
        setReg(quint16(stateRegister(a) + i), regs[i]);
}

quint32 ComplexSim::periodOf(Archive a, int serial) const
{
    switch (a) {
    case Archive::Hourly: return 3600;
    case Archive::Daily: return 86400;
    default:
        // Events come irregularly, 2 to 40 hours apart.
        return quint32(7200 + unit(int(a), quint64(serial), 7) * 38 * 3600);
    }
}

QByteArray ComplexSim::generate(Archive a, quint32 t, int serial) const
{
    const int k = int(a);
    switch (a) {
    case Archive::Hourly: {
        // Uses the flow at the middle of the hour before t, varied by ±5%. The gas value is
        // rounded to 0.01 and the odorant value to v * 0.0162 at 0.001 resolution: v = 1000 gives
        // 1000.00 and 16.2.
        const double v = flowAt(t - 1800) * (0.95 + 0.1 * unit(k, t));
        return makeHourRecord(t, float(std::round(v * 100) / 100), float(std::round(v * 16.2) / 1000));
    }
    case Archive::Daily: {
        double v = 0;
        // Sums the mid-hour flows of the 24 hours before t, then varies the sum by ±3%.
        for (int h = 0; h < 24; ++h)
            v += flowAt(t - 86400 + 3600 * h + 1800);
        v *= 0.97 + 0.06 * unit(k, t);
        return makeHourRecord(t, float(std::round(v * 10) / 10), float(std::round(v * 16.2) / 1000));
    }
    case Archive::Diagnostics: {
        static const char* keys[] = {"AC", "AF", "BB", "BD", "CA", "XE", "ZB", "AK"};
        // pick is 0..9: 9, about one record in ten, is the empty power-on record, and 8 wraps to
        // keys[0], so "AC" comes up twice as often.
        const int pick = int(unit(k, t) * 10);
        if (pick >= 9)
            return makeAlaRecord(t, 0, 0);    // power-on
        const quint32 prizn = keyBits(keys[pick % 8]);
        static const quint16 types[] = {9, 11, 8};
        return makeAlaRecord(t, prizn, types[serial % 3]);
    }
    case Archive::Interventions: {
        // pick is 0..5, one case each; 5 falls to MODE.
        const int pick = int(unit(k, t) * 6);
        switch (pick) {
        case 0: return makeAudRecord(t, 0, 0, 0, 0);   // power-on
        case 1: return makeAudRecord(t, keyBits("NORM"), floatBits(16.0f + (serial % 3)), floatBits(16.0f), 4);
        case 2: return makeAudRecord(t, keyBits("DENS"), floatBits(815.0f), floatBits(812.5f), 4);
        case 3: return makeAudRecord(t, keyBits("TIME"), t, t - 95, 10);
        case 4: return makeAudRecord(t, keyBits("HEAT"), quint32(serial % 2), quint32(1 - serial % 2), 12);
        default: return makeAudRecord(t, keyBits("MODE"), quint32(serial % 2), quint32((serial + 1) % 2), 1);
        }
    }
    case Archive::Sessions: {
        static const quint16 events[] = {512, 768, 1024, 1280, 256, 0};
        // Running totals of the complex: they grow with time.
        const double total = 20000.0 + (double(t) - 1.5e9) / 3600.0 * 35.0;
        return makeSessRecord(t, float(total), float(total * 0.0162), events[serial % 6]);
    }
    case Archive::Tags: {
        static const char* plates[] = {
            "\xC0" "123\xC2\xD1" "77",            // cp1251 А123ВС77
            "\xCA" "456\xCC\xCE" "150",           // К456МО150
            "B777OP99",
            "\xD5" "001\xD2\xD2" "50",            // Х001ТТ50
            "ABCDEFGHIJKLMNOPQRSTUV",             // 22 characters, no terminator
            "E318KX197",
        };
        // 1000 + serial % 9000 is always four digits, exactly the key's four bytes.
        const QByteArray key = QByteArray::number(1000 + serial % 9000);
        return makeTagRecord(t, key, plates[serial % 6]);
    }
    }
    return {};
}

void ComplexSim::configureRing(Archive a, int number, int lastIndex, quint32 newestTime, int capacity)
{
    std::lock_guard lock(m_mutex);
    number = qBound(0, number, 65535);
    if (newestTime == 0) {
        newestTime = controllerTime();
        // The newest record is aligned to the start of the controller's current hour or day; event
        // archives end 60 s before now.
        if (a == Archive::Hourly)
            newestTime -= newestTime % 3600;
        else if (a == Archive::Daily)
            newestTime -= newestTime % 86400;
        else
            newestTime -= 60;
    }
    QVector<QByteArray> records(number);
    quint32 t = newestTime;
    for (int j = 0; j < number; ++j) {
        // Generates backwards from the newest record, so the oldest gets serial 1 and the newest
        // serial number. Each step back uses that record's own period.
        const int serial = number - j;    // grows with time
        records[number - 1 - j] = generate(a, t, serial);
        t -= periodOf(a, serial);
    }
    RecordRing& r = m_rings[int(a)];
    // Replaces the ring entirely, fixing its base and record size, before filling it.
    r = RecordRing(RingBaseStep * quint32(int(a) + 1), recordSize(a));
    r.fill(records, lastIndex, capacity);
    publishRing(a);
}

void ComplexSim::appendRecord(Archive a, const QByteArray& record)
{
    std::lock_guard lock(m_mutex);
    m_rings[int(a)].append(record);
    publishRing(a);
}

void ComplexSim::appendGenerated(Archive a, int n)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < n; ++i) {
        const RingState st = m_rings[int(a)].state();
        const int serial = st.number + 1 + i;
        // An empty ring starts at the current controller time; otherwise each record comes one
        // period after the newest.
        const quint32 t = st.number ? st.lastTime + periodOf(a, serial) : controllerTime();
        appendRecord(a, generate(a, t, serial));
    }
}

QByteArray ComplexSim::record(Archive a, int index) const
{
    std::lock_guard lock(m_mutex);
    return m_rings[int(a)].record(index);
}

void ComplexSim::setRecord(Archive a, int index, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    // A wrong size or an unused index is ignored without a signal.
    m_rings[int(a)].replace(index, bytes);
}

int ComplexSim::damageRecord(Archive a, int back)
{
    std::lock_guard lock(m_mutex);
    RecordRing& r = m_rings[int(a)];
    const RingState st = r.state();
    if (st.number == 0 || back < 0 || back >= st.number)
        return -1;
    // back 0 is the newest record. With last 2, number 5 and back 4, the index is (2 - 4 + 5) % 5
    // = 3.
    const int index = (int(st.last) - back + st.number) % st.number;
    QByteArray rec = r.record(index);
    // Byte 4 is the first after the time, so the record's time and the ring's lastTime stay intact
    // while its CRC no longer checks.
    rec[4] = char(quint8(rec[4]) ^ 0x5A);
    r.replace(index, rec);
    return index;
}

QByteArray ComplexSim::makeHourRecord(quint32 time, float vgas, float vodor)
{
    // These members only forward to the free builders, so records made either way are identical
    // byte for byte.
    return sim::makeHourRecord(time, vgas, vodor);
}

QByteArray ComplexSim::makeAlaRecord(quint32 time, quint32 prizn, quint16 type)
{
    return sim::makeAlaRecord(time, prizn, type);
}

QByteArray ComplexSim::makeAudRecord(quint32 time, quint32 param, quint32 newVal, quint32 oldVal, quint16 parType)
{
    return sim::makeAudRecord(time, param, newVal, oldVal, parType);
}

QByteArray ComplexSim::makeSessRecord(quint32 time, float vgas, float modor, quint16 evType)
{
    return sim::makeSessRecord(time, vgas, modor, evType);
}

QByteArray ComplexSim::makeTagRecord(quint32 time, const QByteArray& key, const QByteArray& plate)
{
    return sim::makeTagRecord(time, key, plate);
}

QByteArray ComplexSim::swapTagTexts(const QByteArray& record)
{
    return sim::swapTagTexts(record);
}

} // namespace sim
