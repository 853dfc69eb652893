#pragma once
// The worker thread of one loading post: all Modbus traffic of the post.
//
// A step either runs the command the controller has queued (0..9) or, when
// none is queued, reads the status words (reported as 99). Each step ends with
// one report: the worker hands it to its controller (queued) and waits until
// the controller's handler has read it (reportHandled()), so the handler may
// read the report and the post's data image safely.
//
// Commands go in through a small mailbox under a lock (CommandMailbox). The
// exchanges themselves (PostExchange) know no thread; the thread (TmyThread)
// steps them, pauses after a failure and reopens a port that failed. The
// controller sees a worker through PostWorker, so that another worker may
// stand in for the thread.
//
// Stopping is cooperative: requestStop() raises the link's abort flag (a
// running exchange ends at its next check with code 28), releases a worker
// waiting in its report, and the owner joins the thread and then closes the
// port. requestFinish() ends the worker after the step under way instead:
// the attempt on the line runs to its end (its reply or its time-out), no
// further attempt starts, and the step is reported as usual (one cut short
// before it sent anything is not), so that the owner learns what reached the
// controller.
#include "ldregmap.h"
#include "ldwalks.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

class modbusbox;

namespace ld {

// The workstation's steady clock (never set back), ms.
qint64 steadyMs();

enum PostCommand : uint8_t {
    CmdIdent = 0, CmdReadRate = 1, CmdReadFlow = 2, CmdStart = 3, CmdReadRun = 4,
    CmdWriteRate = 5, CmdStop = 6, CmdReadDiag = 7, CmdWriteTag = 8, CmdReadTag = 9,
    CmdStatus = 99,
};

// A command that writes into the controller: a tag entry it books, the
// start or stop of a run, the rate.
inline constexpr bool isWrite(uint8_t command)
{
    return command == CmdStart || command == CmdWriteRate || command == CmdStop || command == CmdWriteTag;
}

// ResNotEnded (command 4 only): the link works, but the session archive holds
// no end of this run yet (its newest record is no run end, or an end older
// than the run's start).
enum PostResult { ResDone = 0, ResFailed = 1, ResUnavailable = 2, ResNotEnded = 3 };

// What a tag-archive entry is for; its read-back is handled by it.
enum class TagPurpose : uint8_t { SessionStart = 0, SessionEnd = 1, Correction = 2 };

// Link parameters the window may change while the worker runs; the worker
// takes them over between two steps.
struct LinkParams {
    uint8_t slaveAddress = 1;
    uint32_t baud = 19200;
    uint32_t byteTimeout = 200;     // ms
    uint32_t replyTimeout = 2000;   // ms
    uint8_t retries = 2;
    int32_t pause = 10;             // ms

    // Puts these values on the link (no exchange may run meanwhile).
    void applyTo(modbusbox& link) const;
};

// Data that travel with a command.
struct CommandData {
    std::optional<QByteArray> writeBuffer;   // command 8: the tag entry (first 26 bytes sent)
    std::optional<QByteArray> plate;         // the plate text of a session start (bytes, Windows-1251)
    std::optional<float> rateTimes1000;      // command 5: value put into block 0, element 0
    QDateTime sessionStart;                  // command 4: the session's start (tag time) when known
    int delayMs = 0;                         // the worker waits this long before the command
    // Command 4: an end record older than this (controller seconds; 0: no
    // bound) belongs to an earlier run.
    quint32 runNotBefore = 0;
    // Command 4: an end record older than this (0: no bound) was booked
    // before a step of the controller's clock during the run.
    quint32 endNotBefore = 0;
    // Command 4: the session ends; a run whose end the archive does not hold is
    // closed with what it holds (the newest record as its end).
    bool closeOpenRun = false;
    // Command 9: writeBuffer, when given, is the entry the read looks for
    // (the report tells whether the newest entry is that one); lateRead, the
    // entry was booked before (it is read for a worker that did not write
    // it): its time is no reading of the controller's clock now;
    // mayBeMissing, the entry's write is not known to have gone through: an
    // archive without it (an empty one too) is an answer, not a failure.
    bool lateRead = false;
    bool mayBeMissing = false;
    TagPurpose tagPurpose = TagPurpose::SessionStart;   // commands 8 and 9
};

// What one step produced. Valid in the window's handler only.
struct WorkerReport {
    uint8_t command = 0;
    int result = 0;
    quint64 seq = 0;                         // request number of the command (0: status poll)
    std::array<uint8_t, 256> firstValue{};   // bytes of the last block read
    float runVolume = 0, runMass = 0;        // command 4
    QDateTime runStart, runEnd;              // command 4 (runStart invalid: no start found)
    bool runStartFound = false;
    bool runEndFound = true;                 // false: closed without an end record
    bool runNotEnded = false;                // result 1 of command 4: the link works, no end yet
    bool amountsKnown = false;               // command 4: runMass and runVolume were read
    // Commands 4, 7 and 9: an archive state refused before any record was
    // read (records outside the controller's range, a wrong record size or
    // newest index); the text tells which.
    QString stateError;
    TagPurpose tagPurpose = TagPurpose::SessionStart;   // commands 8 and 9: as queued
    QDateTime tagTime;                       // command 9
    quint32 tagSeconds = 0;                  // command 9: the record's controller seconds
    // The status poll and command 9: when the controller's clock (status word
    // 6, the tag record's time) was read, on the steady clock (steadyMs()).
    qint64 clockReadAtMs = 0;
    bool plateFound = false;                 // command 9
    bool entryFound = false;                 // command 9: the newest entry is the one looked for
    bool lateRead = false;                   // command 9: as asked (CommandData::lateRead)
    bool diagFailed = false;                 // command 7
    int diagAppended = 0;                    // command 7: rows appended
    QString dbError;                         // command 7: database error text
    int linkCode = 0;                        // result code of the link's last operation
    QString linkError;                       // the link's text of that result
    bool portLost = false;                   // the port failed and could not be opened again
    uint32_t statusWord(int i) const { return GetU32LE(firstValue.data() + 4 * i); }
    float firstFloat() const { return GetF32LE(firstValue.data()); }
};

// The hand-over of commands between the post controller and its worker,
// under a lock: a command and its data are queued together; a request not yet
// taken is replaced by a later one; a handler that is done with a command
// clears it only when no newer request arrived meanwhile (clearPending(seq)).
// A follow-up that a handler queues while a newer request waits runs after
// that request.
class CommandMailbox {
public:
    struct Request {
        bool pending = false;
        uint8_t command = 0;
        CommandData data;
        quint64 seq = 0;
    };
    // Queues a command with its data; replaces a request not yet taken.
    // Returns the request number.
    quint64 queueCommand(uint8_t command, const CommandData& data = {});
    // The handler of request `seq` is done with it: clears it unless a newer
    // request has been queued since (then that one, or a deferred follow-up, stays).
    void clearPending(quint64 seq);
    // The handler of request `seq` queues the next command of its chain. When a
    // newer request already waits, the follow-up runs after it (returns 0).
    quint64 queueFollowUp(quint64 seq, uint8_t command, const CommandData& data = {});
    bool pending() const;
    uint8_t requestedCommand() const;
    // The request as it stands (pending false: none); the worker's step runs it.
    Request current() const;

private:
    mutable std::mutex m_mutex;
    Request m_request;
    std::optional<Request> m_deferred;
    quint64 m_nextSeq = 0;
};

// A post's worker as its controller sees it: commands go in through its
// mailbox (any thread), one report comes out per step, and the worker waits
// until the controller has read it (reportHandled()).
class PostWorker {
public:
    virtual ~PostWorker() = default;

    virtual quint64 queueCommand(uint8_t command, const CommandData& data = {})
    {
        return m_mailbox.queueCommand(command, data);
    }
    virtual void clearPending(quint64 seq) { m_mailbox.clearPending(seq); }
    virtual quint64 queueFollowUp(quint64 seq, uint8_t command, const CommandData& data = {})
    {
        return m_mailbox.queueFollowUp(seq, command, data);
    }
    bool pending() const { return m_mailbox.pending(); }
    uint8_t requestedCommand() const { return m_mailbox.requestedCommand(); }

    // The report of the step just ended; valid until reportHandled().
    virtual const WorkerReport& report() const = 0;
    // The controller has read the report: the worker goes on.
    virtual void reportHandled() = 0;
    // Stops the worker cooperatively (a running exchange ends at its next
    // check); only the first request counts.
    virtual void requestStop() = 0;
    // Ends the worker once the step under way is done and reported (a step
    // cut short before it sent anything is not reported); no further step
    // starts. The worker's end is told by its line (PostLine::startWorker).
    virtual void requestFinish() = 0;
    virtual bool stopRequested() const = 0;
    // Link parameters taken over before the next step (any thread).
    virtual void setLinkParams(const LinkParams& p) = 0;
    // The worker still steps.
    virtual bool running() const = 0;

protected:
    CommandMailbox m_mailbox;
};

// One post's exchanges with its controller, apart from the thread that runs
// them: the commands and the status poll over the link into the data image,
// their results in a report. Used by one thread at a time (the worker's).
class PostExchange {
public:
    // post: 1 or 2.
    explicit PostExchange(int post) : m_post(post) {}

    void setLink(modbusbox* link) { m_link = link; }
    void setImage(DataImage* image) { m_image = image; }
    void setDatabaseFile(const QString& file) { m_dbFile = file; }
    modbusbox* link() const { return m_link; }
    const QString& databaseFile() const { return m_dbFile; }

    // One step: the request's command (0..9) when one is pending, else the
    // status poll (reported as 99). The report carries the results.
    WorkerReport step(const CommandMailbox::Request& r);
    // The port itself failed and was opened again (true) or not.
    void portReopened(bool ok);
    // Time of the tag record read last (any thread).
    QDateTime tagTime() const;

private:
    int runCommand(uint8_t command, const CommandData& data);
    bool ReadBlock(int block, int first, int count);
    bool WriteBlock(int block, int first, int count);
    bool WriteRegs(uint16_t reg, int count, const uint8_t* data);
    bool ReadArchive(uint32_t address, uint16_t registers, QByteArray& out);
    // A record read whose bytes also go to the start of a record block's storage.
    bool ReadRecords(int block, uint32_t address, uint16_t registers, QByteArray& out);
    int failCode() const;          // 2 when the controller refused with code 2, else 1

    int cmdReadRun(const CommandData& data);
    int ReadDiagArchive();
    int cmdReadTag(const CommandData& data);
    int cmdWriteTag(const CommandData& data);

    const int m_post;
    modbusbox* m_link = nullptr;
    DataImage* m_image = nullptr;
    QString m_dbFile;

    // m_out holds the results of the step under way; the report is a copy of it.
    WorkerReport m_out;
    QByteArray m_plate;            // plate text of the session being started
    QByteArray m_writeBuffer = QByteArray(128, '\0');
    QDateTime m_tagTime;           // time of the tag record read last
    mutable std::mutex m_tagMutex;
};

// The worker thread: steps of its exchange one after the other, each report
// handed to its controller through the signal reported() (queued to the
// controller's thread) and waited for.
class TmyThread : public QThread, public PostWorker {
    Q_OBJECT
public:
    // post: 1 or 2.
    explicit TmyThread(int post, QObject* parent = nullptr);
    ~TmyThread() override;

    // Set before start().
    void setLink(modbusbox* link) { m_exchange.setLink(link); }
    void setImage(DataImage* image) { m_exchange.setImage(image); }
    void setDatabaseFile(const QString& file) { m_exchange.setDatabaseFile(file); }
    int post() const { return m_post; }

    const WorkerReport& report() const override { return m_report; }
    void reportHandled() override;
    void requestStop() override;
    void requestFinish() override;
    bool stopRequested() const override { return m_stop.load(); }
    // requestStop(), then joins; false when the thread did not end in time.
    bool stopAndJoin(unsigned long ms);
    void setLinkParams(const LinkParams& p) override;
    bool running() const override { return isRunning(); }

    // Time of the tag record read last.
    QDateTime tagTime() const { return m_exchange.tagTime(); }

signals:
    void reported(int result);

protected:
    void run() override;

private:
    void Step();
    void sendReport(const WorkerReport& report);
    bool interruptibleSleep(int ms);
    // After a failed step: a pause, or, when the port itself failed, its reopening.
    void afterFailure(const WorkerReport& report);

    const int m_post;
    PostExchange m_exchange;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_reportWaiting = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finishing{false};
    std::optional<LinkParams> m_newParams;   // under m_mutex

    // The report handed to the controller (written by the worker before its
    // signal, read by the controller while the worker waits).
    WorkerReport m_report;
};

} // namespace ld
