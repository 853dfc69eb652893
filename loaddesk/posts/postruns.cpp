// The post's runs: their transitions (Idle, Stopped, StartAsked, Odorizing,
// Unstarted, Stopping, Reading, AwaitingEnd) and how a run is booked in the
// run table and in its session's sums.
//
// The status polls follow the controller: with readiness and an open session
// a poll asks it to odorize (3); the polls see it odorizing and idle again;
// the run's amounts are then read from the session archive (4), after a stop
// (6) when readiness dropped before the run ended. A run's row is opened when
// the start is confirmed and closed with what the archive holds; a run the
// controller lost (a restart cut it, no end record) ends at the last moment
// the post saw it odorize.
#include "postmachine.h"

namespace ld {

namespace {

using namespace postevent;
using RunResult = PartResult<RunStage>;

RunResult to(RunStage stage, Effects fx = {})
{
    return PartStep<RunStage>{std::move(stage), std::move(fx), {}};
}

// The run once its read chain is over: a run the program did not start seen
// meanwhile is followed; a stopped run's flow is still to be stored.
RunStage settled(const RunChain& chain)
{
    if (chain.unstartedSeen)
        return Unstarted{};
    if (chain.flowDue)
        return RunStopped{};
    return RunIdle{};
}

// The run's read (4) of a chain.
CommandData runReadData(const PostStage& s, const RunChain& chain, int delayMs, bool closeOpenRun)
{
    CommandData d;
    d.sessionStart = s.tagTime;
    d.runNotBefore = chain.bounds.notBefore;
    d.endNotBefore = chain.bounds.endNotBefore;
    d.delayMs = delayMs;
    d.closeOpenRun = closeOpenRun;
    return d;
}

// The run's read (4) asked for at the steady clock's nowMs.
Reading readRun(const PostStage& s, const RunChain& chain, int tries, qint64 nowMs, Effects& fx, effect::Send how,
                int delayMs = 0, bool closeOpenRun = false)
{
    fx.send(CmdReadRun, how, runReadData(s, chain, delayMs, closeOpenRun));
    return Reading{chain, tries, nowMs, closeOpenRun};
}

// A step of the controller's clock during the run: a clock set back books
// the run's end before the run's bound (taken on the old clock): the bound
// comes back to the step. An end booked before the step belongs to an
// earlier run.
void takeClockStep(RunStage& run, const ControllerClock::Step& step)
{
    if (RunBounds* b = boundsOf(run)) {
        if (step.after < step.before)
            b->notBefore = b->notBefore == 0 ? step.after : std::min(b->notBefore, step.after);
        b->endNotBefore = step.after;        // the run's end comes after the step
    }
}

// The end of a run closed without its end record (a restart cut it, or the
// session archive could not be read): the last moment the post saw it
// odorize, on the controller's clock of that moment, not before the run's
// start (the start when it was never seen odorizing).
QDateTime runEndSeen(const PostRow& run, const RunBounds& bounds, const QDateTime& controllerNow)
{
    if (!run.dTimeB.isValid())
        return bounds.lastSeen != 0 ? shownDateTime(bounds.lastSeen) : controllerNow;
    if (bounds.lastSeen == 0)
        return run.dTimeB;                   // never seen odorizing: nothing of it is known after its start
    return std::max(shownDateTime(bounds.lastSeen), run.dTimeB);
}

// The open session holds a run whose amounts were never read: its sums
// become unknown (empty).
void sessionAmountsUnknown(const TableFacts& t, Effects& fx)
{
    const auto& last = t.lastSession;
    if (last && !last->dTimeE.isValid() && (!last->mOdor.isNull() || !last->vgas.isNull()))
        fx << effect::Update{effect::Table::Sessions, last->rowid,
                             {{QStringLiteral("MOdor"), QVariant()}, {QStringLiteral("Vgas"), QVariant()}}};
}

// The run read from the session archive (or closed with what it holds):
// its row, and its amounts in the session's sums.
void bookRun(const PostStage& s, const RunRead& e, const RunChain& chain, Effects& fx)
{
    const RunFound& r = e.found;
    if (!r.runEndFound)
        fx.log(QStringLiteral("Конец налива в архиве сессий не найден: налив закрыт по данным архива"));
    if (!r.stateError.isEmpty())             // the daily ring was not walked: plain differences
        fx.log(QStringLiteral("Суточный архив не учтен. %1").arg(r.stateError));
    const auto& last = e.tables.lastRun;
    const bool open = last && !last->dTimeE.isValid();
    // A run closed at the session's end without an end record ends where the
    // post last saw it odorize.
    const QDateTime runEnd = r.runEnd.isValid() ? r.runEnd
                             : open             ? runEndSeen(*last, chain.bounds, e.controllerNow)
                                                : e.controllerNow;
    bool alreadyBooked = last && last->dTimeE.isValid() && last->dTimeE == runEnd;
    // Amounts never read (no start or no end totals) stay empty: unknown, not zero.
    const QVariant runMass = r.amountsKnown ? QVariant(double(r.runMass)) : QVariant();
    const QVariant runVolume = r.amountsKnown ? QVariant(double(r.runVolume)) : QVariant();
    if (last && (open || alreadyBooked)) {
        // The run's own row, opened by its start. Without a start record it
        // keeps the start booked when it began (a run the controller lost in
        // a restart included).
        QVariantMap cols;
        if (r.runStartFound)
            cols[QStringLiteral("DTimeB")] = r.runStart;
        cols[QStringLiteral("DTimeE")] = runEnd;
        cols[QStringLiteral("Norma")] = double(s.rate);
        cols[QStringLiteral("MOdor")] = runMass;
        cols[QStringLiteral("Vgas")] = runVolume;
        cols[QStringLiteral("Regim")] = int(s.controllerMode);
        cols[QStringLiteral("HRasx")] = double(s.flow);
        fx << effect::Update{effect::Table::Runs, last->rowid, cols};
    } else if (r.runEndFound) {
        // No row was opened for this run (its start was never confirmed, say
        // the reply to the start command was lost): it gets a row of its own,
        // and a finished run's row is never written over.
        PostRow row;
        row.dTimeB = r.runStartFound ? r.runStart : runEnd;
        row.dTimeE = runEnd;
        row.gosNumb = s.plate;
        row.norma = double(s.rate);
        row.mOdor = runMass;
        row.vgas = runVolume;
        row.regim = int(s.controllerMode);
        row.hRasx = double(s.flow);
        fx << effect::AppendRun{row};
    } else {
        alreadyBooked = true;                // no record and no open row: nothing of a run to book
    }
    if (!r.runStartFound && r.runEndFound)
        fx.log(QStringLiteral("Начало налива в архиве сессий не найдено: налив записан без количеств"));
    if (!alreadyBooked && !r.amountsKnown) {
        sessionAmountsUnknown(e.tables, fx);
    } else if (!alreadyBooked && e.tables.lastSession) {
        // A sum with an unknown amount in it stays unknown.
        const PostRow& session = *e.tables.lastSession;
        QVariantMap cols;
        if (!session.mOdor.isNull())
            cols[QStringLiteral("MOdor")] = session.mOdor.toDouble() + double(r.runMass);
        if (!session.vgas.isNull())
            cols[QStringLiteral("Vgas")] = session.vgas.toDouble() + double(r.runVolume);
        if (!cols.isEmpty())
            fx << effect::Update{effect::Table::Sessions, session.rowid, cols};
    }
    fx.log(QStringLiteral("Данные из контроллера прочитаны"));
}

// A status poll: readiness (bit 22 of word 8) and the controller idle (bit
// 4): the run's start, its odorizing and its end.
RunResult followRun(const PostStage& s, const Polled& e, RunStage run)
{
    Effects fx;
    const bool ready = readiness(e.status), idle = controllerIdle(e.status);
    const quint32 clock = e.status[6];
    const quint32 lastIdle = idle ? clock : s.lastIdleClock;
    const PostTold& told = s.told;
    if (idle && told[Told::UnauthorisedShown]) {
        // A run the controller made without readiness has ended: the post is
        // idle again (the log keeps the message).
        fx.tell(Told::UnauthorisedShown, false).tell(Told::Unauthorised, false).message(QString());
    }
    // A run the program did not start has ended: followed no more.
    auto unstartedRunEnded = [&] {
        if (std::holds_alternative<Unstarted>(run))
            run = RunIdle{};
        else if (RunChain* c = chainOf(run))
            c->unstartedSeen = false;
    };
    auto seenOdorizing = [&] {
        if (auto* o = std::get_if<Odorizing>(&run))
            o->bounds.lastSeen = clock;
    };
    auto seen = [&] {
        const bool unstarted = std::holds_alternative<Unstarted>(run);
        const RunChain* c = chainOf(run);
        return unstarted || (c && c->unstartedSeen);
    };
    if (ready) {
        fx << effect::Lamp{PostLamp::Ready, LampColour::BrightGreen};
        fx.logOnce(told, Told::Ready, QStringLiteral("Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
        if (s.sessionOpen()) {
            const bool started = std::holds_alternative<StartAsked>(run) || std::holds_alternative<Odorizing>(run);
            if (!started) {
                // No new run while the session ends or the last one is still
                // read or awaited. A run of the controller's own under way
                // becomes the program's.
                const bool noRun = std::holds_alternative<RunIdle>(run) || std::holds_alternative<RunStopped>(run)
                                   || std::holds_alternative<Unstarted>(run);
                if (s.sessionIs<SessionOpen>() && noRun) {
                    const RunBounds bounds{lastIdle, 0, 0};
                    fx.send(CmdStart).log(QStringLiteral("Запуск одоризации"));
                    run = std::holds_alternative<Unstarted>(run) ? RunStage(Odorizing{bounds}) : RunStage(StartAsked{bounds});
                }
            } else if (const auto* o = std::get_if<Odorizing>(&run); idle && o) {
                fx.log(QStringLiteral("Одорирование завершено")).log(QStringLiteral("Чтение архива сессий контроллера"));
                run = readRun(s, RunChain{o->bounds, false, false}, 0, e.readAtMs, fx, effect::Send::Next);
            }
        }
        if (idle) {
            if (const auto* o = std::get_if<Odorizing>(&run)) {
                fx.log(QStringLiteral("Одорирование завершено")).send(CmdStop);
                run = Stopping{RunChain{o->bounds, false, false}};
            } else if (seen()) {
                unstartedRunEnded();
            }
            fx << effect::Lamp{PostLamp::Odor, LampColour::Yellow};
            return to(run, fx.message(QStringLiteral("Готов")));
        }
        fx << effect::Lamp{PostLamp::Odor, LampColour::BrightGreen};
        fx.message(QStringLiteral("Одоризация..."));
        // The controller is seen odorizing: the run asked for is under way; a
        // run the program did not start is followed; one seen while a read
        // chain goes on is followed when the chain is over.
        if (std::holds_alternative<RunIdle>(run) || std::holds_alternative<RunStopped>(run))
            run = Unstarted{};
        else if (const auto* asked = std::get_if<StartAsked>(&run))
            run = Odorizing{asked->bounds};
        else if (RunChain* c = chainOf(run))
            *c = RunChain{c->bounds, false, true};
        seenOdorizing();
        fx.logOnce(told, Told::OdorBegun, QStringLiteral("Одорирование начато"));
        return to(run, fx);
    }
    // No external readiness.
    if (idle) {
        fx << effect::Lamp{PostLamp::Odor, LampColour::Silver} << effect::Lamp{PostLamp::Ready, LampColour::Silver};
        if (told[Told::Ready] && !told[Told::ReadyRemoved]) {
            fx.tell(Told::ReadyRemoved).log(QStringLiteral("Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
            fx.message(QStringLiteral("Свободен"));
        }
        if (const auto* o = std::get_if<Odorizing>(&run)) {
            // Readiness dropped before the run ended: its flow goes into the
            // session row at the end of the report chain.
            fx.log(QStringLiteral("Одорирование завершено")).send(CmdStop) << effect::NewRun{};
            run = Stopping{RunChain{o->bounds, true, false}};
        } else if (seen()) {
            unstartedRunEnded();
        }
        return to(run, fx);
    }
    // Odorizing without readiness: the program's run goes on after readiness
    // dropped, or the controller odorizes by itself.
    fx << effect::Lamp{PostLamp::Odor, LampColour::Red} << effect::Lamp{PostLamp::Ready, LampColour::Silver};
    seenOdorizing();
    fx.tell(Told::UnauthorisedShown).message(QStringLiteral("Несанкционированное одорирование"));
    fx.logOnce(told, Told::Unauthorised, QStringLiteral("Несанкционированное одорирование"));
    return to(run, fx);
}

} // namespace

PartResult<RunStage> runStep(const PostStage& s, const PostEvent& ev)
{
    RunStage run = s.run;
    // A reading of the controller's clock that tells a step: the bounds of
    // the run under way take it.
    if (const auto step = clockStepOf(s, ev))
        takeClockStep(run, *step);
    const Reading* reading = std::get_if<Reading>(&s.run);
    return std::visit(
        Overloaded{
            [&](const Polled& e) -> RunResult {
                // A poll that ends the session (its mode changed) follows no run.
                if (pollEndsSession(s, e))
                    return to(run);
                return followRun(s, e, run);
            },
            [&](const WorkerFree& e) -> RunResult {
                const auto* awaiting = std::get_if<AwaitingEnd>(&run);
                // A correction waiting goes first; a worker that ends is given nothing.
                if (!awaiting || s.correctionIs<CorrectionsWaiting>() || e.nowMs - awaiting->askedAtMs < 1000
                    || !s.workerTakes())
                    return to(run);
                // The run's end may be booked by now. When the session is
                // already ending, a few tries are waited for and then the run
                // is closed with what the archive holds.
                Effects fx;
                int tries = awaiting->tries;
                const bool close = s.sessionIs<SessionEnding>() && ++tries >= 5;
                const Reading next = readRun(s, awaiting->chain, close ? 0 : tries, e.nowMs, fx, effect::Send::Next, 0, close);
                return to(next, fx);
            },
            [&](const EndSession& e) -> RunResult {
                if (!s.sessionIs<SessionOpen>() || !endMassRefusal(s, e).isEmpty())
                    return to(run);             // the session's part says what becomes of it
                Effects fx;
                // The stop takes the place of a start the worker has not
                // done yet; else it waits its turn.
                const effect::Send stop = e.startQueued ? effect::Send::InsteadOfStart : effect::Send::Request;
                if (const auto* asked = std::get_if<StartAsked>(&run)) {
                    // The stop is followed by the run's read, which closes the session.
                    fx.send(CmdStop, stop);
                    return to(Stopping{RunChain{asked->bounds, false, false}}, fx);
                }
                if (const auto* o = std::get_if<Odorizing>(&run)) {
                    fx.send(CmdStop, stop);
                    return to(Stopping{RunChain{o->bounds, false, false}}, fx);
                }
                if (const auto* awaiting = std::get_if<AwaitingEnd>(&run)) {
                    // The run's end never came (the controller was restarted
                    // during it): the run is closed with what the archive
                    // holds, then the session.
                    const Reading next = readRun(s, awaiting->chain, 0, e.nowMs, fx, effect::Send::Request, 0, true);
                    return to(next, fx);
                }
                return to(run);                 // a run read under way closes the session; else none
            },
            [&](const StartDone& e) -> RunResult {
                if (std::holds_alternative<Reading>(run) || std::holds_alternative<AwaitingEnd>(run))
                    return std::nullopt;        // no start is asked for while a run is read
                // Booked in the controller's clock, as the session's start and
                // the run's own records are; its start record, when found,
                // takes its place.
                if (std::holds_alternative<RunIdle>(run) || std::holds_alternative<RunStopped>(run))
                    run = StartAsked{};
                else if (std::holds_alternative<Unstarted>(run))
                    run = Odorizing{};
                PostRow row;
                row.dTimeB = e.controllerNow;
                row.gosNumb = s.plate;
                row.regim = int(s.sessionMode());
                return to(run, Effects() << effect::AppendRun{row} << effect::Done{});
            },
            [&](const StopDone& e) -> RunResult {
                const auto* stopping = std::get_if<Stopping>(&run);
                if (!stopping)
                    return std::nullopt;
                // The controller books the run's end a moment after the stop:
                // the worker waits 300 ms before it reads the session archive.
                RunChain chain = stopping->chain;
                chain.flowDue = true;
                chain.unstartedSeen = false;
                Effects fx;
                fx.log(QStringLiteral("Одоризация остановлена"));
                fx.message(QStringLiteral("Чтение архива сессий контроллера %1 ").arg(e.slaveAddress));
                fx.log(QStringLiteral("Чтение архива сессий контроллера"));
                const Reading next = readRun(s, chain, 0, e.nowMs, fx, effect::Send::Next, 300);
                return to(next, fx);
            },
            [&](const RunRead& e) -> RunResult {
                if (!reading)
                    return std::nullopt;
                Effects fx;
                if (s.told[Told::RunEndMissing])
                    fx.tell(Told::RunEndMissing, false);
                bookRun(s, e, reading->chain, fx);
                fx << effect::Then{RunClosed{}};
                return to(settled(reading->chain), fx);
            },
            [&](const RunNotEnded&) -> RunResult {
                if (!reading)
                    return std::nullopt;
                // The link works; the controller has not booked the run's end
                // (yet). The post polls on and tries again between the polls.
                Effects fx;
                if (s.told[failureTold(CmdReadRun)])
                    fx.tell(failureTold(CmdReadRun), false);
                fx.logOnce(s.told, Told::RunEndMissing,
                           QStringLiteral("Конец налива в архиве сессий не найден: чтение будет повторено"));
                return to(AwaitingEnd{reading->chain, reading->tries, reading->askedAtMs}, fx.done());
            },
            [&](const RunUnavailable& e) -> RunResult {
                if (!reading)
                    return std::nullopt;
                Effects fx;
                fx.log(QStringLiteral("Архив сессий недоступен"));
                if (!e.stateError.isEmpty())
                    fx.log(e.stateError);       // the ring was not walked
                // The run is over all the same: its row is closed, without
                // amounts, so that no run stays open (an open one would pass
                // for a run under way at the next start).
                if (const PostRow* open = e.tables.lastRun && !e.tables.lastRun->dTimeE.isValid() ? &*e.tables.lastRun
                                                                                                 : nullptr) {
                    fx << effect::Update{effect::Table::Runs, open->rowid,
                                         {{QStringLiteral("DTimeE"),
                                           runEndSeen(*open, reading->chain.bounds, e.controllerNow)}}};
                    sessionAmountsUnknown(e.tables, fx);   // the session holds a run of unknown amounts
                }
                // The session still ends, without this run's amounts.
                fx << effect::Then{RunClosed{}};
                return to(settled(reading->chain), fx);
            },
            [&](const FlowRead&) -> RunResult {
                // The flow of a run stopped by command 6 went into its session's row.
                const auto* flow = std::get_if<ReportFlow>(&s.report);
                if (!flow || flow->sessionRow < 0 || !s.flowDue())
                    return to(run);
                if (std::holds_alternative<RunStopped>(run))
                    return to(RunIdle{});
                if (RunChain* c = chainOf(run))
                    c->flowDue = false;
                return to(run);
            },
            [&](const Identified& e) -> RunResult {
                // A stop or a run's read given to an earlier worker is asked
                // of this one (a run's end awaited is read again between the
                // polls).
                if (std::holds_alternative<Stopping>(run))
                    return to(run, Effects().send(CmdStop, effect::Send::Again));
                if (const auto* reading = std::get_if<Reading>(&run))
                    return to(run, Effects().send(CmdReadRun, effect::Send::Again,
                                                  runReadData(s, reading->chain, 0, reading->closing)));
                if (std::holds_alternative<AwaitingEnd>(run))
                    return to(run);
                // The other commands of an earlier connection are gone with
                // its worker: the run is taken up from the run table.
                if (e.tables.openRun()) {
                    // A run was under way when the program (or the connection)
                    // stopped: its end is taken up as that of a run seen
                    // odorizing (it may have ended meanwhile), on the bounds it had.
                    const RunBounds* b = boundsOf(run);
                    return to(Odorizing{b ? *b : RunBounds{}});
                }
                if (std::holds_alternative<StartAsked>(run))
                    return to(RunIdle{});       // the start never reached the controller
                return to(run);
            },
            // The tag entries read back: the controller's clock (above).
            [&](const StartEntryRead&) -> RunResult { return to(run); },
            [&](const EndEntryRead&) -> RunResult { return to(run); },
            [&](const CorrectionRead&) -> RunResult { return to(run); },
            // Not the run's.
            [](const auto&) -> RunResult { return std::nullopt; },
        },
        ev);
}

} // namespace ld
