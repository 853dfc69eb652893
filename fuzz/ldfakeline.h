#pragma once
// A loading post's line for the fuzz targets: the port opens when told, and
// its worker is the post's own exchange (PostExchange) over the fake port on
// a virtual clock, stepped by the target on the target's thread: each step
// runs what the post has queued (or the status poll) and hands its report to
// the post at once, as the worker thread would, and the post must take it.
// The line may also be given a maker of reports, which then stands for the
// exchanges: the report of each step comes from it.
//
// A worker asked to finish (a new port) ends as the worker thread does: the
// step under way when the finish came is its last. The finish came either
// before that step sent anything (nothing is reported), or while one of its
// requests was on the line: that attempt runs to its end and no further one
// starts (the link's finish flag, raised as the request goes out: the target's
// controller tells the line of every request, requestWritten()), and the step
// is reported unless the finish cut it short (a failure with link code 28).
// Then the worker's end is told. A worker asked to finish or stopped is given
// no command: every one that reaches it is counted (givenAfterEnd()).
#include "fakeport.h"
#include "fuzzutil.h"

#include "ldlinkoptions.h"
#include "ldtables.h"
#include "locthread.h"
#include "modbusbox.h"
#include "postcontroller.h"
#include "postline.h"

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ldfuzz {

class SteppedWorker : public ld::PostWorker {
public:
    SteppedWorker(int post, DataImage* image, const QString& dbFile, const ld::LinkParams& params,
                  VirtualLinkClock* clock)
        : m_post(post), m_dbFile(dbFile), m_exchange(post)
    {
        m_link.handle = FakePortHandle();
        m_link.reopen = false;
        m_link.linkClock = clock;
        params.applyTo(m_link);
        m_exchange.setLink(&m_link);
        m_exchange.setImage(image);
        m_exchange.setDatabaseFile(dbFile);
    }

    quint64 queueCommand(uint8_t command, const ld::CommandData& data = {}) override
    {
        noteGiven();
        return PostWorker::queueCommand(command, data);
    }
    quint64 queueFollowUp(quint64 seq, uint8_t command, const ld::CommandData& data = {}) override
    {
        noteGiven();
        return PostWorker::queueFollowUp(seq, command, data);
    }
    const ld::WorkerReport& report() const override { return m_report; }
    void reportHandled() override { m_waiting = false; }
    void requestStop() override { m_stopped = true; }
    void requestFinish() override
    {
        if (m_finishing || m_stopped)
            return;
        m_finishing = true;
        m_underWay = m_mailbox.current();   // what the step under way runs
    }
    bool stopRequested() const override { return m_stopped; }
    void setLinkParams(const ld::LinkParams& p) override { p.applyTo(m_link); }
    bool running() const override { return !m_stopped; }

    bool finishRequested() const { return m_finishing; }
    // Commands queued (or follow-ups) after requestFinish() or requestStop().
    int givenAfterEnd() const { return m_givenAfterEnd; }

    // One step of the worker: false when it had nothing to do (stopped, or
    // a command it does not know waits). Asked to finish, its last step:
    // finishAt tells when the finish came, 0 before the step under way sent
    // anything, n while its n-th request was on the line (see lastStep()).
    bool step(const std::function<void(ld::PostWorker*, int)>& onReport,
              const std::function<void(ld::PostWorker*)>& onEnded, int finishAt = 1)
    {
        if (m_stopped)
            return false;
        if (m_finishing) {
            lastStep(onReport, finishAt);
            m_stopped = true;
            onEnded(this);
            return true;
        }
        const ld::CommandMailbox::Request r = m_mailbox.current();
        if (r.pending && r.command > 9)
            return false;
        runStep(r);
        handOver(onReport);
        return true;
    }

    // A request went out on the line (while this worker steps): the finish
    // that comes with the n-th request of the last step raises the link's
    // finish flag now, so that the attempt under way ends as it will and none
    // starts after it.
    void requestWritten()
    {
        if (m_finishAt > 0 && --m_finishAt == 0)
            finishOnLine();
    }

    // Set: the reports come from it, not from the exchanges, except those it
    // leaves to the exchange (by returning none).
    std::function<std::optional<ld::WorkerReport>(const ld::CommandMailbox::Request&)> makeReport;
    // Set: the steady clock of the post, at which an exchange's reading of
    // the controller's clock is taken to be made (the exchanges read the
    // system's steady clock, the post may run on another).
    std::function<qint64()> exchangeClock;

private:
    // The finish comes while a request of the last step is on the line.
    void finishOnLine() { m_link.finishFlag = true; }

    void noteGiven()
    {
        if (m_finishing || m_stopped)
            ++m_givenAfterEnd;
    }

    // The step of request r: its report made, or its exchange run.
    void runStep(const ld::CommandMailbox::Request& r)
    {
        std::optional<ld::WorkerReport> made;
        if (makeReport)
            made = makeReport(r);
        if (made) {
            m_report = *made;
            m_report.command = r.pending ? r.command : uint8_t(ld::CmdStatus);
            m_report.seq = r.pending ? r.seq : 0;
            m_report.tagPurpose = r.data.tagPurpose;
        } else {
            const int diagRows = r.pending && r.command == ld::CmdReadDiag ? diagnosticRows() : -1;
            m_report = m_exchange.step(r);
            if (exchangeClock && m_report.clockReadAtMs != 0)
                m_report.clockReadAtMs = exchangeClock();
            checkExchange(r, diagRows);
        }
    }

    void handOver(const std::function<void(ld::PostWorker*, int)>& onReport)
    {
        m_waiting = true;
        onReport(this, m_report.result);
        // The post reads every report before the worker goes on.
        check(!m_waiting);
    }

    // The step under way when the finish came, the worker's last: cut short
    // before it sent anything (finishAt 0), nothing is reported; else it runs
    // with the finish coming at its finishAt-th request, and is reported
    // unless that cut it short (as the worker thread's step: a failure with
    // the link's code 28, the one an attempt that may not start gets; a
    // finish after the step's last request cuts nothing).
    void lastStep(const std::function<void(ld::PostWorker*, int)>& onReport, int finishAt)
    {
        if (finishAt <= 0 || (m_underWay.pending && m_underWay.command > 9))
            return;
        m_finishAt = finishAt;
        runStep(m_underWay);
        m_finishAt = 0;
        if (m_report.result != ld::ResDone && m_report.linkCode == 28)
            return;
        handOver(onReport);
    }

    // Rows of the post's diagnostics table (-1: none there).
    int diagnosticRows()
    {
        QSqlDatabase db = ld::threadDb(m_dbFile);
        const int kind = ld::diagTableKind(m_post);
        return db.isOpen() && ld::tableExists(db, kind) ? ld::rowCount(db, kind) : -1;
    }

    // What an exchange reports holds together: a result the post knows, and
    // a diagnostics copy that appended to the table exactly the rows it
    // tells, failing whenever it tells a failure.
    void checkExchange(const ld::CommandMailbox::Request& r, int diagRowsBefore)
    {
        const ld::WorkerReport& w = m_report;
        check(w.result >= ld::ResDone && w.result <= ld::ResNotEnded);
        check(w.result != ld::ResNotEnded || (r.pending && r.command == ld::CmdReadRun));
        if (!r.pending || r.command != ld::CmdReadDiag)
            return;
        check(w.diagAppended >= 0);
        if (w.result == ld::ResDone)
            check(!w.diagFailed && w.dbError.isEmpty() && w.stateError.isEmpty());
        if (!w.dbError.isEmpty())
            return;
        const int after = diagnosticRows();
        check(after == std::max(diagRowsBefore, 0) + w.diagAppended);
    }

    const int m_post;
    const QString m_dbFile;
    modbusbox m_link{ld::PostLinkOptions()};
    ld::PostExchange m_exchange;
    ld::WorkerReport m_report;
    bool m_waiting = false;
    bool m_stopped = false;
    bool m_finishing = false;
    ld::CommandMailbox::Request m_underWay;   // the step under way when the finish came
    int m_finishAt = 0;                       // requests of the last step until the finish comes
    int m_givenAfterEnd = 0;
};

class SteppedLine : public ld::PostLine {
public:
    explicit SteppedLine(VirtualLinkClock* clock) : m_clock(clock) {}

    bool open(uint32_t port, uint32_t baud, const ld::LinkParams& params) override
    {
        ++opens;
        openedPort = port;
        openedBaud = baud;
        openedParams = params;
        return portOpens;
    }
    ld::PostWorker* startWorker(int post, DataImage* image, const QString& dbFile, QObject*,
                                std::function<void(ld::PostWorker*, int)> onReport,
                                std::function<void(ld::PostWorker*)> onEnded) override
    {
        // Only the post's current worker steps; a stopped one stays until the line goes.
        m_workers.push_back(std::make_unique<SteppedWorker>(post, image, dbFile, openedParams, m_clock));
        current = m_workers.back().get();
        current->makeReport = makeReport;
        current->exchangeClock = exchangeClock;
        m_onReport = std::move(onReport);
        m_onEnded = std::move(onEnded);
        current->queueCommand(ld::CmdIdent);
        return current;
    }
    void stop(ld::PostWorker* worker) override
    {
        if (worker)
            worker->requestStop();
    }
    void release(ld::PostWorker* worker) override
    {
        if (worker == current)
            current = nullptr;
    }
    void discard(ld::PostWorker* worker) override { release(worker); }

    // The current worker's step; false when there is none or it had nothing
    // to do. A worker asked to finish takes its last step (finishAt: see
    // SteppedWorker::step()) and ends.
    bool step(int finishAt = 1) { return current && current->step(m_onReport, m_onEnded, finishAt); }
    // A request went out on the line (the target's controller tells each).
    void requestWritten()
    {
        if (current)
            current->requestWritten();
    }
    // Commands that reached a worker asked to finish, or stopped.
    int givenAfterEnd() const
    {
        int n = 0;
        for (const auto& w : m_workers)
            n += w->givenAfterEnd();
        return n;
    }

    bool portOpens = true;
    // Given to every worker started (see SteppedWorker::makeReport and
    // exchangeClock).
    std::function<std::optional<ld::WorkerReport>(const ld::CommandMailbox::Request&)> makeReport;
    std::function<qint64()> exchangeClock;
    int opens = 0;
    uint32_t openedPort = 0, openedBaud = 0;
    ld::LinkParams openedParams;
    SteppedWorker* current = nullptr;

private:
    VirtualLinkClock* m_clock;
    std::vector<std::unique_ptr<SteppedWorker>> m_workers;
    std::function<void(ld::PostWorker*, int)> m_onReport;
    std::function<void(ld::PostWorker*)> m_onEnded;
};

// The application object the post's timers and queued calls need (made once).
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// What the post left to do after the current event (its queued calls).
inline void runQueued()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace ldfuzz
