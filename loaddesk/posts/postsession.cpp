// The vehicle session and the report chain of an ended session: their
// transitions (Free, Starting, Open, Ending, Closing; None, Diagnostics,
// Flow), the session's end entry and the report's rows.
//
// "Начать сессию" writes the start entry into the controller's tag archive
// (8) and reads it back (9): its time opens the session row. "Завершить
// сессию" closes the session at once when the post is idle, else after the
// run's read; the session row is closed with the LPG mass entered, and the
// end entry is written and read back, whose time is the session's end. Then
// the diagnostics are copied (7) and, in the semi-automatic mode, the flow
// read (2).
#include "postmachine.h"

#include "cp1251.h"
#include "ldlinkoptions.h"
#include "ldnumbers.h"

namespace ld {

namespace {

using namespace postevent;
using SessionResult = PartResult<SessionStage>;
using ReportResult = PartResult<ReportStage>;

SessionResult to(SessionStage stage, Effects fx = {}, QString error = {})
{
    return PartStep<SessionStage>{std::move(stage), std::move(fx), std::move(error)};
}
ReportResult toReport(ReportStage stage, Effects fx = {})
{
    return PartStep<ReportStage>{std::move(stage), std::move(fx), {}};
}

// "Завершить сессию" ends the session the run way: a run is under way (asked
// for, odorizing, stopped or read, or its end awaited), stopped and read
// first.
bool endsByRun(const PostStage& s)
{
    return s.runStarted() || s.runChain() || s.runIs<AwaitingEnd>();
}

// The session's odorant mass in its row; unknown when a run of it was never read.
std::optional<double> sessionOdorant(const PostRow& row)
{
    return row.mOdor.isNull() ? std::nullopt : std::optional<double>(row.num(row.mOdor));
}

// The session's end, once its last run is booked (run way) or at once (idle
// way): the session row `last` is closed with the LPG mass typed (its end,
// until the end entry's time is read back, the controller's clock now), and
// its end entry goes to the controller's tag archive (8): at the operator's
// request (idle way), or as the next step of the run's read (run way). The
// entry, and the effects.
QByteArray writeEndEntry(const PostRow& last, const QString& massTyped, bool runWay, const QDateTime& controllerNow,
                         Effects& fx)
{
    const std::optional<double> odor = sessionOdorant(last);
    const bool odorKnown = odor.has_value();
    const double mOdor = odor.value_or(0);
    // The mass and the session's odorant mass, run way or idle way. The
    // session books the mass as its entry carries it: one written with
    // fewer decimals to fit beside the odorant mass is booked so (and shown
    // so), that the controller's archive and the session row agree. A mass
    // that only a cut would fit (the operator's own end refuses it; a
    // change of the controller's mode, or a run that grew the odorant mass,
    // ends the session with it) is left out of the entry and booked as typed.
    const EndEntry end = endEntry(runWay, massTyped, odor);
    const std::optional<double> typed = parseNumber(massTyped.trimmed());
    const std::optional<double> mass = !typed ? std::nullopt : end.massLeftOut ? typed : parseNumber(end.mass);
    if (mass) {
        fx.field(PostField::OdorantMass, odorKnown ? QString::number(mOdor, 'f', 3) : kUnknownAmount);
        if (!odorKnown)
            fx.field(PostField::OdorantConc, kUnknownAmount);
        else if (*mass != 0)
            fx.field(PostField::OdorantConc, QString::number(mOdor / *mass, 'f', 3));
        else
            fx.field(PostField::OdorantConc, QStringLiteral("Нет данных"));
        fx.log(QStringLiteral("Масса СУГ введена"));
        if (end.massLeftOut)
            fx.log(massTooLongText(massTyped, end.massRoom) + QStringLiteral(" и в нее не записана"));
        else if (*mass != *typed) {
            fx.field(PostField::Mass, end.mass);
            fx.log(QStringLiteral("Масса СУГ записана как %1: запись архива тегов вмещает %2 знака")
                       .arg(end.mass)
                       .arg(kEntryTextChars));
        }
    } else {
        if (!odorKnown)
            fx.field(PostField::OdorantMass, kUnknownAmount);
        fx.field(PostField::OdorantConc, QStringLiteral("Нет данных"));
        fx.log(QStringLiteral("Масса СУГ не введена"));
    }
    const QString& endText = end.text;
    const quint32 key = last.dTimeB.isValid() ? controllerSeconds(last.dTimeB) : 0;
    QByteArray buf(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(buf.data()), key);
    buf.replace(4, 64, cp1251Field(endText, 64));
    CommandData cd;
    cd.writeBuffer = buf;
    cd.tagPurpose = TagPurpose::SessionEnd;
    fx.send(CmdWriteTag, runWay ? effect::Send::Next : effect::Send::Request, cd);
    // The session's end until its end entry's time is read back: the
    // controller's clock now.
    QVariantMap cols;
    cols[QStringLiteral("DTimeE")] = controllerNow;
    cols[QStringLiteral("Mgas")] = mass ? *mass : 0.0;     // as booked, not through single precision
    fx << effect::Update{effect::Table::Sessions, last.rowid, cols};
    fx.field(PostField::Plate, QString());
    return buf;
}

} // namespace

QString massTooLongText(const QString& massTyped, int room)
{
    return QStringLiteral("Масса СУГ '%1' не помещается в запись архива тегов контроллера (не более %2 знаков)")
        .arg(massTyped.trimmed())
        .arg(room);
}

QString endMassRefusal(const PostStage& s, const EndSession& e)
{
    if (e.modeChanged || !s.sessionIs<SessionOpen>())
        return QString();
    const bool runWay = endsByRun(s);
    const std::optional<PostRow>& last = e.tables.lastSession;
    if (!runWay && (!last || last->dTimeE.isValid()))
        return QString();                       // no end entry is written
    // Beside the odorant mass booked so far (a run under way adds its own).
    const EndEntry end = endEntry(runWay, e.mass, last ? sessionOdorant(*last) : std::nullopt);
    return end.massLeftOut ? massTooLongText(e.mass, end.massRoom) : QString();
}

namespace {

// A session's end entry, for its write and its read-back (which looks for it).
CommandData endEntryData(const QByteArray& entry)
{
    CommandData d;
    d.writeBuffer = entry;
    d.tagPurpose = TagPurpose::SessionEnd;
    return d;
}

// A reading of the controller's clock that tells a step: noted in the link
// of the session under way, whose report takes what was booked on either
// side of it.
void noteClockStep(const PostStage& s, const PostEvent& ev, Effects& fx)
{
    const SessionData* session = s.sessionData();
    if (!session || session->row < 0)
        return;
    if (const auto step = clockStepOf(s, ev))
        fx << effect::NoteClockStep{session->row, ClockStep{shownDateTime(step->before), shownDateTime(step->after)}};
}

// The report chain is over: the post is free again.
Effects reportComplete()
{
    Effects fx;
    return fx.message(QString()).done() << effect::RateCheck{} << effect::NewRun{};
}

} // namespace

// ---- the session ----------------------------------------------------------------------------

PartResult<SessionStage> sessionStep(const PostStage& s, const PostEvent& ev)
{
    const SessionStage& session = s.session;
    return std::visit(
        Overloaded{
            [&](const StartSession& e) -> SessionResult {
                // Only an identified controller gets the start entry (the
                // button is off meanwhile), and only when no session is under way.
                if (!s.identified() || !s.sessionFree())
                    return std::nullopt;
                if (!e.dbWritable) {
                    // The session and its runs could not be booked: nothing is started.
                    const QString text = QStringLiteral("База данных недоступна, начать сессию нельзя");
                    Effects fx;
                    fx.log(text + QStringLiteral(": ") + e.dbError.trimmed()) << effect::Refusal{text, e.dbError.trimmed()};
                    return to(session, fx, text);
                }
                if (e.plate.size() < 5) {
                    // Nothing is started: the idle controls stay.
                    const QString text = QStringLiteral("Введите госномер (не менее 5 символов)");
                    Effects fx;
                    fx << effect::PlateWarning{text} << effect::RateCheck{} << effect::Focus{PostField::Plate};
                    return to(session, fx, text);
                }
                const QString plate = e.plate.left(63);
                return to(SessionStarting{plate, false, false, entryNotBefore(s)},
                          Effects().send(CmdWriteTag, effect::Send::Request, startEntry(plate)));
            },
            [&](const EndSession& e) -> SessionResult {
                if (!s.identified())
                    return std::nullopt;        // the button is off until the controller is identified
                if (const auto* starting = std::get_if<SessionStarting>(&session)) {
                    // A session not yet open is only given up: its entry, once
                    // in the controller's archive, opens it all the same; one
                    // that is not there is not written.
                    if (starting->givenUp)
                        return std::nullopt;    // the button is off
                    SessionStarting next = *starting;
                    next.givenUp = true;
                    return to(next, Effects().log(QStringLiteral("Сеcсия завершена")));
                }
                const auto* open = std::get_if<SessionOpen>(&session);
                if (!open)
                    return std::nullopt;        // none open, or it ends already
                if (const QString why = endMassRefusal(s, e); !why.isEmpty()) {
                    // Nothing is written: the operator corrects the mass.
                    Effects fx;
                    fx.log(why) << effect::Refusal{why, QStringLiteral("Сессия не завершена")}
                                << effect::Focus{PostField::Mass};
                    return to(session, fx, why);
                }
                if (endsByRun(s)) {
                    // The run under way is stopped and read first; its read
                    // closes the session.
                    return to(SessionEnding{open->session, open->modeFromPoll, e.mass});
                }
                // The idle way: no run is under way, the session is closed at once.
                Effects fx;
                fx.log(QStringLiteral("Сеcсия завершена"));   // this way's own text: its third letter is a Latin c
                const auto& last = e.tables.lastSession;
                if (!last || last->dTimeE.isValid())
                    return to(SessionFree{}, fx);   // no open session row to close: nothing follows
                const QByteArray entry = writeEndEntry(*last, e.mass, false, e.controllerNow, fx);
                return to(SessionClosing{open->session, entry, false, entryNotBefore(s)}, fx);
            },
            [&](const RunClosed& e) -> SessionResult {
                const auto* ending = std::get_if<SessionEnding>(&session);
                if (!ending)
                    return to(session, Effects().done());
                // The run way: the run's read has booked it; the session is closed.
                if (!e.tables.sessionTable)
                    return to(session, Effects().done());
                Effects fx;
                fx.log(QStringLiteral("Сессия завершена")) << effect::Focus{PostField::Plate};
                if (!e.tables.lastSession)
                    return to(SessionFree{}, fx.done());   // no session row to close: the post is free
                const QByteArray entry = writeEndEntry(*e.tables.lastSession, ending->mass, true, e.controllerNow, fx);
                return to(SessionClosing{ending->session, entry, false, entryNotBefore(s)}, fx);
            },
            [&](const StartEntryWritten&) -> SessionResult {
                const auto* starting = std::get_if<SessionStarting>(&session);
                if (!starting)
                    return to(session, Effects().done());   // no start of this post's waits for it
                // The entry is read back (a start given up too: its entry
                // opens the session all the same).
                Effects fx;
                fx.log(entryWrittenText(TagPurpose::SessionStart))
                    .send(CmdReadTag, effect::Send::Next, startEntry(starting->plate));
                SessionStarting next = *starting;
                next.written = true;
                return to(next, fx);
            },
            [&](const EntryWriteFailed& e) -> SessionResult {
                // The entry may be booked all the same (its reply late or
                // lost): it is looked for before it is written again.
                if (e.purpose == TagPurpose::Correction)
                    return to(session);         // the corrections' own
                if (e.purpose == TagPurpose::SessionStart) {
                    const auto* starting = std::get_if<SessionStarting>(&session);
                    if (!starting)
                        return to(session, Effects().done());   // no start waits for it
                    SessionStarting next = *starting;
                    next.written = false;
                    return to(next, Effects().send(CmdReadTag, effect::Send::Next, lateRead(startEntry(starting->plate), false)));
                }
                const auto* closing = std::get_if<SessionClosing>(&session);
                if (!closing)
                    return to(session, Effects().done());       // no end waits for it
                SessionClosing next = *closing;
                next.written = false;
                return to(next, Effects().send(CmdReadTag, effect::Send::Next, lateRead(endEntryData(closing->entry), false)));
            },
            [&](const EndEntryWritten&) -> SessionResult {
                const auto* closing = std::get_if<SessionClosing>(&session);
                if (!closing)
                    return std::nullopt;
                SessionClosing next = *closing;
                next.written = true;
                return to(next, Effects().log(entryWrittenText(TagPurpose::SessionEnd))
                                    .send(CmdReadTag, effect::Send::Next, endEntryData(closing->entry)));
            },
            [&](const StartEntryRead& e) -> SessionResult {
                // The start entry read back opens the session (also one given
                // up while its entry was under way: the entry is in the
                // controller's archive).
                const auto* starting = std::get_if<SessionStarting>(&session);
                if (!starting)
                    return to(session, Effects().done());   // the session's start is handled already
                if (!entryReadBack(s, ev).own) {
                    // Looked for, not there (or an older entry with the same
                    // bytes is the newest): the entry never reached the
                    // controller. It is written now (one given up is not).
                    if (starting->givenUp)
                        return to(SessionFree{}, Effects().done());
                    return to(session, Effects().send(CmdWriteTag, effect::Send::Next, startEntry(starting->plate)));
                }
                Effects fx;
                noteClockStep(s, ev, fx);
                if (e.plateFound)
                    fx.logOnce(s.told, Told::PlateRead, QStringLiteral("Госномер прочитан из архива"));
                fx.log(QStringLiteral("Запуск сессии"));
                fx.field(PostField::Mass, QString()).field(PostField::OdorantConc, QString()).field(PostField::OdorantMass, QString());
                PostRow row;
                row.dTimeB = e.tag.time;
                row.gosNumb = starting->plate;
                row.norma = double(s.rate);
                row.mOdor = 0.0;
                row.vgas = 0.0;
                row.regim = int(s.controllerMode);
                fx << effect::AppendSession{row};
                // Without a poll of this connection yet, the session takes the
                // controller's mode from the next poll.
                return to(SessionOpen{SessionData{s.controllerMode, -1}, !s.modeKnown()}, fx.done());
            },
            [&](const SessionRowAppended& e) -> SessionResult {
                const auto* open = std::get_if<SessionOpen>(&session);
                if (!open)
                    return std::nullopt;
                return to(SessionOpen{SessionData{open->session.mode, e.rowid}, open->modeFromPoll});
            },
            [&](const EndEntryRead& e) -> SessionResult {
                // The end entry read back: its time, as the controller booked
                // it, is the session's end (the report chain follows).
                const auto* closing = std::get_if<SessionClosing>(&session);
                if (!closing)
                    return std::nullopt;
                if (!entryReadBack(s, ev).own) {
                    // Looked for, not there: written now.
                    return to(session, Effects().send(CmdWriteTag, effect::Send::Next, endEntryData(closing->entry)));
                }
                Effects fx;
                noteClockStep(s, ev, fx);
                if (e.tables.lastSession)
                    fx << effect::Update{effect::Table::Sessions, e.tables.lastSession->rowid,
                                         {{QStringLiteral("DTimeE"), e.tag.time}}};
                return to(SessionFree{}, fx);
            },
            [&](const CorrectionRead&) -> SessionResult {
                Effects fx;
                noteClockStep(s, ev, fx);
                return to(session, fx);
            },
            [&](const Polled& e) -> SessionResult {
                Effects fx;
                noteClockStep(s, ev, fx);
                SessionStage next = session;
                // A session that began before any poll had told the
                // controller's mode takes the mode now, in its row as well.
                const uint8_t mode = semiAutomatic(e.status);
                auto takeMode = [&](SessionData d) {
                    d.mode = mode;
                    if (d.row >= 0)
                        fx << effect::Update{effect::Table::Sessions, d.row, {{QStringLiteral("Regim"), int(mode)}}};
                    return d;
                };
                if (const auto* open = std::get_if<SessionOpen>(&session); open && open->modeFromPoll)
                    next = SessionOpen{takeMode(open->session), false};
                else if (const auto* ending = std::get_if<SessionEnding>(&session); ending && ending->modeFromPoll)
                    next = SessionEnding{takeMode(ending->session), false, ending->mass};
                // An entry given out before the controller's clock was ever
                // read has waited for it (its write is held until then): the
                // clock of this first poll bounds it.
                if (!s.clock.known) {
                    if (auto* starting = std::get_if<SessionStarting>(&next); starting && !starting->written)
                        starting->notBefore = e.status[6];
                    else if (auto* closing = std::get_if<SessionClosing>(&next); closing && !closing->written)
                        closing->notBefore = e.status[6];
                }
                if (pollEndsSession(s, e)) {
                    // The controller's mode changed under the open session: it
                    // ends as by "Завершить сессию", with the mass as typed.
                    return to(next, fx << effect::Then{EndSession{s.typedMass, {}, {}, 0, false, true}});
                }
                // Readiness without a session: the plate is asked for, once per run.
                if (readiness(e.status) && !s.sessionOpen() && !s.sessionIs<SessionStarting>()
                    && !s.told[Told::PlatePrompt]) {
                    fx.tell(Told::PlatePrompt);
                    if (s.typedPlate.size() < 5)
                        fx << effect::PlateWarning{QStringLiteral("Введите госномер и нажмите Начать сессию")}
                           << effect::Focus{PostField::Plate};
                }
                return to(next, fx);
            },
            [&](const Identified& e) -> SessionResult {
                Effects fx;
                if (e.dbWritable)
                    fx << effect::MakeTable{effect::Table::Sessions};
                const PostRow* open = e.dbWritable ? e.tables.openSession() : nullptr;
                if (open && !std::holds_alternative<SessionClosing>(session)) {
                    // The session table holds an open session: it goes on,
                    // under the row's number and mode. One found at the start
                    // (or by a start not yet read back) is open now; one that
                    // was ending goes on ending with the mass it was ended
                    // with (its run's stop or read is asked of this worker);
                    // one whose end entry is under way is left to it.
                    if (s.typedPlate.size() < 5)
                        fx.field(PostField::Plate, open->gosNumb);
                    const SessionData d{uint8_t(open->regim.toInt()), open->rowid};
                    if (const auto* o = std::get_if<SessionOpen>(&session))
                        return to(SessionOpen{d, o->modeFromPoll}, fx);
                    if (const auto* ending = std::get_if<SessionEnding>(&session))
                        return to(SessionEnding{d, ending->modeFromPoll, ending->mass}, fx);
                    return to(SessionOpen{d, false}, fx);
                }
                // The entry given to an earlier worker is asked of this one:
                // read back, and, when it is not known written, looked for
                // there first (written only when it is not there).
                if (const auto* starting = std::get_if<SessionStarting>(&session))
                    return to(session, fx.send(CmdReadTag, effect::Send::Again, lateRead(startEntry(starting->plate), starting->written)));
                if (const auto* closing = std::get_if<SessionClosing>(&session))
                    return to(session, fx.send(CmdReadTag, effect::Send::Again, lateRead(endEntryData(closing->entry), closing->written)));
                return to(session, fx);
            },
            // Not the session's.
            [](const auto&) -> SessionResult { return std::nullopt; },
        },
        ev);
}

// ---- the report chain -------------------------------------------------------------------------

PartResult<ReportStage> reportStep(const PostStage& s, const PostEvent& ev)
{
    const ReportStage& report = s.report;
    return std::visit(
        Overloaded{
            [&](const EndEntryRead& e) -> ReportResult {
                // The ended session's diagnostics are copied now.
                const auto* closing = std::get_if<SessionClosing>(&s.session);
                if (!closing)
                    return std::nullopt;        // no session's end entry was written
                if (!entryReadBack(s, ev).own)
                    return toReport(report);    // the entry is not there: it is written first
                if (!std::holds_alternative<NoReport>(report))
                    return std::nullopt;        // a chain is under way
                const qint64 row = e.tables.lastSession ? e.tables.lastSession->rowid : -1;
                Effects fx;
                fx.log(QStringLiteral("Формирование отчета")).message(QStringLiteral("Чтение диагностики"));
                fx << effect::MakeTable{effect::Table::Diagnostics};
                fx.send(CmdReadDiag).log(QStringLiteral("Чтение диагностики"));
                return toReport(ReportDiagnostics{row, closing->session.mode}, fx);
            },
            [&](const DiagnosticsRead& e) -> ReportResult {
                const auto* diag = std::get_if<ReportDiagnostics>(&report);
                if (!diag)
                    return std::nullopt;
                Effects fx;
                if (e.unavailable) {
                    fx.done();
                    if (!e.dbError.isEmpty()) {
                        fx << effect::DbError{e.dbError};
                    } else {
                        fx.log(QStringLiteral("Архив диагностики недоступен"));
                        if (!e.stateError.isEmpty())
                            fx.log(e.stateError);   // the ring was not read
                    }
                } else {
                    // The ended session's records are in the table now.
                    fx.log(QStringLiteral("Диагностика прочитана"));
                    if (diag->sessionRow >= 0)
                        fx << effect::DiagnosticsDone{diag->sessionRow};
                }
                if (diag->mode == 1) {
                    fx.log(QStringLiteral("Режим ПОЛУАВТОМАТ. Чтение расхода")).send(CmdReadFlow);
                    return toReport(ReportFlow{diag->sessionRow}, fx);
                }
                if (s.told[failureTold(CmdReadDiag)])
                    fx.tell(failureTold(CmdReadDiag), false);
                fx.log(QStringLiteral("Формирование отчета завершено"));
                return toReport(NoReport{}, fx += reportComplete());
            },
            [&](const FlowRead& e) -> ReportResult {
                const auto* flow = std::get_if<ReportFlow>(&report);
                if (!flow)
                    return std::nullopt;
                Effects fx;
                fx.log(QStringLiteral("Режим ПОЛУАВТОМАТ.  Расход прочитан")).log(QStringLiteral("Формирование отчета завершено"));
                // The run stopped by command 6: its flow goes with its session.
                if (flow->sessionRow >= 0 && s.flowDue())
                    fx << effect::Update{effect::Table::Sessions, flow->sessionRow, {{QStringLiteral("HRasx"), double(e.flow)}}};
                // The report chain ends here in the semi-automatic mode: the
                // post is free again, as at the end of the diagnostics read.
                return toReport(NoReport{}, fx += reportComplete());
            },
            [&](const Identified&) -> ReportResult {
                // The chain's command given to an earlier worker is asked of this one.
                if (std::holds_alternative<ReportDiagnostics>(report))
                    return toReport(report, Effects().send(CmdReadDiag, effect::Send::Again));
                if (std::holds_alternative<ReportFlow>(report))
                    return toReport(report, Effects().send(CmdReadFlow, effect::Send::Again));
                return toReport(report);
            },
            // Not the report chain's.
            [](const auto&) -> ReportResult { return std::nullopt; },
        },
        ev);
}

} // namespace ld
