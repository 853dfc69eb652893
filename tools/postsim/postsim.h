#pragma once
// Simulated odorization controller of one LPG loading post.
//
// A Modbus RTU slave (ModbusSlave) on a pseudo-terminal with the loading-post
// register map:
//   1052..1057  operating settings, element 0 = odorization rate x 1000 (f32)
//   1058..1075  nine 32-bit status words (word 6 = clock, word 8 = mode/run bits)
//   1070..1071  clock (writable)
//   1100..1109  mode block, element 0 = flow of the semi-automatic mode (f32)
//   1110..1113  odorization start (1) / stop (0), element 0 as a 32-bit integer
//   1500..1512  tag-archive entry: writing register 1500 books a tag record
//   1536..1631  identification texts: serial (+0), program (+64), build (+128)
//   2000..2048  archive state blocks (hourly 2000, daily 2007, interventions
//               2014, diagnostics 2021, tags 2035, sessions 2042)
// and the archive rings, read by function 20 record reads (little-endian
// records with CRC; tag texts come pair-swapped, one register per pair, high
// byte first).
//
// Status word 8: bit 4 = not odorizing (set while idle / run finished),
// bit 5 = semi-automatic mode, bit 22 = external readiness.
// A start write with readiness present begins a run (session record of event
// 768 with the totals); the totals grow while it runs; finishRun() or a stop
// write ends it (event 512).
//
// All methods are thread-safe; the slave serves on its own thread.
#include "flagfiles.h"
#include "modbusslave.h"
#include "ptypair.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

namespace sim {

struct SessRec { quint32 time = 0; float vgas = 0; float modor = 0; quint16 ev = 0; };
struct DayRec { quint32 time = 0; float vgas = 0; float vodor = 0; };
struct DiagRec { quint32 time = 0; quint32 prizn = 0; quint16 type = 0; };
struct TagRec { quint32 time = 0; quint32 key = 0; QByteArray text; };   // text in reading order

class PostSimMap;

class PostSim {
public:
    enum Archive { Hourly = 0, Daily = 1, Interventions = 2, Diagnostics = 3, Tags = 4, Sessions = 5 };
    static constexpr int kArchives = 6;

    struct Config {
        quint8 address = 1;
        QByteArray serial = "PS-0001";
        QByteArray program = "PostOdor";
        QByteArray build = "3.1.7";
        int capacity[kArchives] = {24, 30, 20, 100, 40, 60};
        quint32 clockStart = 1736935200;   // 15.01.2025 10:00:00 (controller seconds)
        float rate = 16.0f;                // g/m3
        float flowPerSecond = 2.0f;        // m3 of LPG per second while a run goes on
    };

    PostSim();
    explicit PostSim(const Config& c);
    ~PostSim();
    PostSim(const PostSim&) = delete;
    PostSim& operator=(const PostSim&) = delete;

    // Opens a pseudo-terminal (with a link to its device when linkPath is set)
    // and starts serving. devicePath() is what the program opens.
    bool start(const QString& linkPath = QString());
    void stop();
    QString devicePath() const;
    ModbusSlave& slave() { return m_slave; }

    // ---- script ---------------------------------------------------------
    void setReadiness(bool on);
    bool readiness() const;
    void setSemiAuto(bool on);
    bool semiAuto() const;
    void setFlow(float flow);
    float rate() const;                    // g/m3 as last written
    void setRate(float gPerM3);
    bool running() const;
    // Begins a run as the controller does on its own (no start command).
    void beginRun();
    // Ends the running run: adds the amounts to the totals and books event 512.
    // False when no run goes on.
    bool finishRun(float addVgas = 0, float addModor = 0);
    // A power cycle of the controller: a run under way is lost (its end is
    // never booked), readiness and totals stay, a power-on diagnostic record
    // (flag 0, type 0) is booked. With olderArchive the session archive is
    // replaced by an older one: a single run that ended an hour ago. The
    // clock moves by clockStep seconds in the restart (negative: back), the
    // power-on record already on the new clock.
    void restart(bool olderArchive = false, qint64 clockStep = 0);
    void setStatusWord(int word, quint32 value);   // words 0..5, 7 (6 and 8 are computed)
    // Grow the totals by the elapsed time or not (tests that need exact amounts).
    void setTotalsGrow(bool on);
    float totalVgas() const;
    float totalModor() const;

    quint32 clock() const;                 // controller seconds now
    void setClock(quint32 seconds);

    void addDiag(quint32 prizn, quint16 type);
    // Books a tag entry as a write of it at r.time would have (r.text in
    // reading order, at most 22 bytes): one booked earlier, by this
    // workstation or another.
    void addTag(const TagRec& r);
    void addDaily(quint32 time, float vgas, float vodor);
    // Replace a ring: records[i] is ring index i; newest is the newest index.
    void setSessionRing(const std::vector<SessRec>& records, int newest);
    void setDailyRing(const std::vector<DayRec>& records, int newest);
    void setDiagRing(const std::vector<DiagRec>& records, int newest);
    // An archive whose record reads are refused with exception code 2.
    void setArchiveUnavailable(Archive a, bool unavailable);
    // Moves a ring to another base address (16-bit words), as its state block
    // reports it; records are served there. A base whose ring runs past the
    // 32-bit record address range is reported as it is (a broken state).
    void setRingBase(Archive a, quint32 base);
    // Start writes (1 at register 1110) refused with exception code 4: the
    // controller cannot start a run.
    void setStartRefused(bool refused);

    // ---- flag-description files ----------------------------------------
    // The two files LoadDesk looks for, describing the flags this controller
    // reports: flag texts, and the classes of the first three state buttons
    // (the ones LoadDesk reads severities from). Named with the serial number
    // (up to its first CR), the program name and the build, the time written
    // "dd_MM_yyyy_HH_mm_ss".
    FlagFileSet flagFiles(const QDateTime& when) const;

    // ---- observation ----------------------------------------------------
    std::vector<SessRec> sessionRecords() const;   // oldest first
    std::vector<TagRec> tagRecords() const;        // oldest first
    std::vector<DiagRec> diagRecords() const;      // oldest first
    int startWrites() const;
    int stopWrites() const;
    int tagWrites() const;

    static QByteArray encode(const SessRec& r);
    static QByteArray encode(const DayRec& r);
    static QByteArray encode(const DiagRec& r);

private:
    std::unique_ptr<PostSimMap> m_map;
    ModbusSlave m_slave;
    PtyPair m_pty;
};

} // namespace sim
