#pragma once
// Simulated odorization-complex controller: the register map the service
// program VAXOL22 reads (identification, momentary data, status block with a
// running clock, operating settings, mode block, clock, archive states) and six
// ring archives read by function 20. Runs in-process (tests) or as the command
// line program `vaxsim`.
//
// Register map (holding registers; a 32-bit value is two registers, LOW half in
// the first register; f32 values are IEEE bit patterns):
//   1000..1075  momentary values, 38 x 32-bit (element e at 1000 + 2e); it
//               overlaps the blocks below (1052 settings, 1058 status)
//   1052..1057  operating settings: norm f32, density f32, mercaptan f32  (writable)
//   1058..1075  status block, nine 32-bit words: 0 flags B, 1 working-tank level
//               f32, 2 cabinet temperature f32, 3 flags A, 4 flags X, 5 flags Z,
//               6 controller clock (seconds, local standard time), 7 measuring-tube
//               level f32, 8 flags C (bits 4/5/6: service / semi-auto / drip)
//   1070..1071  clock (status word 6), writable: sets the clock
//   1082..1085  storage-tank level f32, storage-tank overpressure f32
//   1100..1109  mode block: flow f32, gas-accounting mode i32 (0 auto, 1 semi),
//               heater on f32, heater off f32, automatic heater i32      (writable)
//   1536..1727  identification: serial number text (1536, 64 bytes), program
//               name (1568, 64 bytes), build number (1600, 64 bytes) as raw bytes
//               in reading order (first character = high byte of the register, so
//               a master copying the bytes in arrival order gets the text);
//               1632..1633 the slave address (32-bit); 1664..1669 three times in
//               seconds (program version, BSP version, hardware compatibility)
//   2000..2048  archive states, 7 registers each: base address in words (32-bit),
//               record size in bytes, number of records, last index, time of the
//               last record (32-bit). Hourly 2000, daily 2007, interventions 2014,
//               diagnostics 2021, tags 2035, sessions 2042.
// Other registers answer exception 2; writes outside the writable ranges too.
// A function-3 request to address 0 for register 1632 is answered (discovery).
//
// Archive records (little-endian, CRC-16/MODBUS of the preceding bytes in the
// last two bytes, low byte first): hourly/daily 14 B {time, Vgas f32, Vodor f32},
// diagnostics 12 B {time, Prizn u32, Type u16}, interventions 20 B {time, Param,
// NewVal, OldVal, ParType u16}, sessions 16 B {time, Vgas f32, Modor f32, EvType
// u16}, tags 32 B {time, Key[4], GosNumb[22]}. Tag records are held and sent as
// the controller delivers them: each byte pair of Key and GosNumb exchanged, the
// CRC over the bytes as delivered. Record i of a ring lies at base + i * size/2.
#include "flagfiles.h"
#include "modbusslave.h"
#include "ptypair.h"
#include "recordring.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <memory>

namespace sim {

// Archive numbers as the service program's menus count them.
enum class Archive : int { Hourly = 0, Daily = 1, Diagnostics = 2, Interventions = 3, Sessions = 4, Tags = 5 };
constexpr int ArchiveCount = 6;

class ComplexSim : public RegisterImage {
public:
    // Register numbers of the map.
    static constexpr quint16 RegMomentary = 1000;
    static constexpr quint16 RegSettings = 1052;
    static constexpr quint16 RegStatus = 1058;
    static constexpr quint16 RegClock = 1070;
    static constexpr quint16 RegExtra = 1082;
    static constexpr quint16 RegMode = 1100;
    static constexpr quint16 RegIdent = 1536;
    static constexpr quint16 RegSerial = 1536;
    static constexpr quint16 RegProgramName = 1568;
    static constexpr quint16 RegBuild = 1600;
    static constexpr quint16 RegAddress = 1632;
    static constexpr quint16 RegVersions = 1664;

    // Builds the image with plausible values and fills the six archives with
    // time-ordered records ending at the current controller time (spanning
    // winter and summer dates).
    ComplexSim();
    ~ComplexSim() override;

    // --- serving ---------------------------------------------------------
    // Opens a fresh pseudo-terminal (with a symlink when linkPath is given) and
    // starts the slave. devicePath() is what the program opens.
    bool start(const QString& linkPath = QString());
    void stop();
    QString devicePath() const;    // link if any, else /dev/pts/N
    QString slavePath() const;     // /dev/pts/N
    ModbusSlave& slave() { return m_slave; }   // faults, request log
    void setAddress(quint8 address);           // slave address (also registers 1632)
    quint8 address() const;

    // --- clock -------------------------------------------------------------
    // PC's local standard time in seconds (UTC + the zone's standard offset,
    // without the summer hour).
    static qint64 pcStandardTime();
    quint32 controllerTime() const;            // pcStandardTime() + clock offset
    void setClockOffset(qint64 seconds);       // controller clock ahead (+) / behind (-)
    qint64 clockOffset() const;

    // --- image -------------------------------------------------------------
    // (reg/setReg/reg32/setReg32/regFloat/setRegFloat/setText of RegisterImage;
    // registers 1070..1071 there hold the clock as last served: use statusWord(6)
    // or controllerTime() for the running clock.)
    // The bytes a master's data image holds after reading count registers from
    // first (the clock refreshed): each register as a little-endian 16-bit value,
    // or with raw set its two bytes in wire order (high byte first), as a copy
    // in arrival order gives them. Unmapped registers give zero bytes.
    QByteArray imageBytes(quint16 first, int count, bool raw = false) const;
    quint32 statusWord(int i) const;           // i = 0..8; word 6 is the running clock
    void setStatusWord(int i, quint32 v);      // word 6: sets the clock offset
    // Sets or clears one state flag: group 'A', 'B', 'C', 'X' or 'Z', bit 0..25.
    void setFlag(char group, int bit, bool on);
    enum class Mode { Automatic, Service, SemiAutomatic, Drip };   // word 8 bits none/4/5/6
    void setOperatingMode(Mode m);
    float momentary(int element) const;        // block at 1000, element 0..37 as f32 (35 is the clock)
    void setMomentary(int element, float v);
    // The gas and odorant counters (elements 2..4 and 8..10: since the start
    // of the hour, the day, the month) rise with the flow of element 0 and the
    // concentration of element 1 while they run (the default); the hour
    // counters start again at every hour of the controller clock. Stopped, they
    // keep the values last set or reached.
    void setCountersRunning(bool on);
    float setting(int element) const;          // 1052: 0 norm, 1 density, 2 mercaptan
    void setSetting(int element, float v);
    quint32 modeElement(int element) const;    // 1100: raw 32-bit element 0..4
    void setModeElement(int element, quint32 raw);
    void setSerial(const QByteArray& text);    // e.g. "77" vs "777"; may end in CR
    void setProgramName(const QByteArray& text);
    void setBuild(const QByteArray& text);     // build number text, e.g. "5.1"
    QByteArray serial() const;
    QByteArray programName() const;
    QByteArray build() const;
    void setVersionTimes(quint32 program, quint32 bsp, quint32 hardware);

    // --- flag-description files ------------------------------------------------
    // The three files VAXOL22 looks for, describing the flags and parameters
    // this controller reports (the diagnostics and intervention archives, the
    // mode bits of group C): flag texts, parameter texts, and five state
    // buttons (one per group A, B, C, X, Z) with a class for each flag, plus
    // section "MODBUS". Named with the serial text (cut at its first CR after
    // the first character, at most 15 characters), the program name and the
    // build, the time written "yyyy_MM_dd_HH_mm_ss".
    FlagFileSet flagFiles(const QDateTime& when) const;

    // --- archives ----------------------------------------------------------
    static int recordSize(Archive a);          // 14, 14, 12, 20, 16, 32
    static quint16 stateRegister(Archive a);   // 2000, 2007, 2021, 2014, 2042, 2035
    RingState ringState(Archive a) const;
    // Refills a ring with generated records: number records (0 = empty), the
    // newest at lastIndex with time newestTime (0: now, rounded down to the
    // archive's period), older ones going back around the ring. capacity < 0:
    // capacity = number (a wrapped ring); capacity > number: the ring is still
    // filling and appends grow it (then lastIndex should be number - 1).
    void configureRing(Archive a, int number, int lastIndex, quint32 newestTime = 0, int capacity = -1);
    // Appends one record (as delivered, CRC included) after the newest.
    void appendRecord(Archive a, const QByteArray& record);
    // Appends n generated records following the newest one's time.
    void appendGenerated(Archive a, int n);
    QByteArray record(Archive a, int index) const;   // as delivered; empty if out of range
    // Record reads of the archive answer exception 4 (its state still reads).
    void setArchiveUnreadable(Archive a, bool unreadable);
    // The archive's state block tells a last time `seconds` older than the
    // newest record's own time (0: the same), as a controller whose state
    // lags its ring does; the records themselves stay as they are.
    void setStateTimeLag(Archive a, quint32 seconds);
    // Reads that touch registers first .. first + count - 1 answer exception
    // 2 (count 0: none), as if those registers were missing from the map.
    void setUnreadableRange(quint16 first, quint16 count);
    // Puts these bytes at ring index `index` as they stand (a damaged record
    // keeps its place; the ring's state stays as it was).
    void setRecord(Archive a, int index, const QByteArray& bytes);
    // Damages the record `back` places before the newest (0: the newest): one
    // byte of its values changes while its time and checksum stay, so its
    // checksum fails. Returns its ring index, or -1 when there is none.
    int damageRecord(Archive a, int back);

    // Record builders (CRC appended); the same as the free functions of recordring.h.
    static QByteArray makeHourRecord(quint32 time, float vgas, float vodor);
    static QByteArray makeAlaRecord(quint32 time, quint32 prizn, quint16 type);
    static QByteArray makeAudRecord(quint32 time, quint32 param, quint32 newVal, quint32 oldVal, quint16 parType);
    static QByteArray makeSessRecord(quint32 time, float vgas, float modor, quint16 evType);
    // Tag record in the delivered form: key (4 bytes) and plate (up to 22 bytes,
    // zero-filled) in reading order are byte-pair exchanged, then the CRC is
    // taken over the exchanged bytes.
    static QByteArray makeTagRecord(quint32 time, const QByteArray& key, const QByteArray& plate);
    // Exchanges the byte pairs at 4..29 (delivered <-> reading order).
    static QByteArray swapTagTexts(const QByteArray& record);

    // RegisterMap
    quint8 readHolding(quint16 start, quint16 count, QVector<quint16>& out) override;
    quint8 writeHolding(quint16 start, const QVector<quint16>& values) override;
    quint8 readRecords(quint32 wordAddress, quint16 count, QByteArray& out) override;

private:
    void publishRing(Archive a);           // state registers from the ring
    QByteArray generate(Archive a, quint32 time, int serial) const;
    quint32 periodOf(Archive a, int serial) const;

    // Counters at the time they were last set or reached (elements 2, 3, 4,
    // 8, 9, 10), and that controller time.
    void rebaseCounters();
    void refreshCounters();
    static constexpr int kCounterElements[6] = {2, 3, 4, 8, 9, 10};
    bool m_countersRunning = true;
    quint16 m_unreadableFirst = 0, m_unreadableCount = 0;
    float m_counterBase[6] = {};
    quint32 m_counterBaseTime = 0;

    RecordRing m_rings[ArchiveCount];
    bool m_unreadable[ArchiveCount] = {};
    quint32 m_stateLag[ArchiveCount] = {};
    qint64 m_clockOffset = 0;
    PtyPair m_pty;
    ModbusSlave m_slave;
};

} // namespace sim
