/*
 * A post's behaviour as a pure state machine: step() takes a PostStage and an event and returns
 * the next stage with the effects to carry out, or refuses the event. The stage is split into
 * parts (link, report chain, session, run, correction and rate write); partsOf() says which part
 * steps an event goes to. Each chosen part step works from the same old state, and any single
 * refusal drops the whole event. After the parts are taken, dataStep() updates the shared fields
 * no part owns, such as the clock, status, plate, flag files and the waiting queue. takeEffects()
 * then writes some effects back into the state. The rest holds predicates over the stage and the
 * text used to log stages, data and effects.
 */
#include "postmachine.h"

#include "cp1251.h"

namespace ld {

// ---- the state's predicates ---------------------------------------------------------------

bool PostStage::modeKnown() const
{
    // Only the Lost, Working and Finishing link stages carry the flag, so Off, Connecting and
    // Refused always answer false.
    if (const auto* s = std::get_if<Lost>(&link))
        return s->modeKnown;
    if (const auto* s = std::get_if<Working>(&link))
        return s->modeKnown;
    if (const auto* s = std::get_if<Finishing>(&link))
        return s->modeKnown;
    return false;
}

// A Lost link keeps what it knew before the loss, a Working link counts as identified, and every
// other link stage, Finishing included, does not.
bool PostStage::identified() const
{
    if (const auto* s = std::get_if<Lost>(&link))
        return s->identified;
    return linkIs<Working>();
}

// Unlike identified(), a Finishing link still counts when its worker had been identified, so
// reports from a worker that is ending are still taken.
bool PostStage::reportsTaken() const
{
    if (const auto* s = std::get_if<Finishing>(&link))
        return s->identified;
    return identified();
}

// Null in the Free and Starting session stages: only Open, Ending and Closing hold session data.
const SessionData* PostStage::sessionData() const
{
    return sessionDataOf(session);
}

uint8_t PostStage::sessionMode() const
{
    const SessionData* d = sessionData();
    // With no session data, the mode falls back to the one decoded from the latest poll.
    return d ? d->mode : controllerMode;
}

bool PostStage::runSeen() const
{
    // Odorizing and Unstarted prove the run was seen at once; the chain stages keep that fact in
    // unstartedSeen.
    if (runIs<Odorizing>() || runIs<Unstarted>())
        return true;
    const RunChain* c = chain();
    return c && c->unstartedSeen;
}

bool PostStage::flowDue() const
{
    // RunStopped always owes a flow reading. In the chain stages a run seen as unstarted owes
    // none, even when flowDue is set.
    if (runIs<RunStopped>())
        return true;
    const RunChain* c = chain();
    return c && !c->unstartedSeen && c->flowDue;
}

bool PostStage::runUnbooked() const
{
    // The five stages between asking for a start and storing the run's data; controlsOf() holds
    // the reports back during any of them.
    return runIs<Odorizing>() || runIs<Unstarted>() || runIs<Stopping>() || runIs<Reading>() || runIs<AwaitingEnd>();
}

const RunBounds* PostStage::runBounds() const
{
    return boundsOf(run);
}

const RunChain* PostStage::chain() const
{
    return chainOf(run);
}

// ---- the stages' parts ----------------------------------------------------------------------

const RunChain* chainOf(const RunStage& run)
{
    // Only Stopping, Reading and AwaitingEnd carry a RunChain; the other run stages give null.
    if (const auto* s = std::get_if<Stopping>(&run))
        return &s->chain;
    if (const auto* s = std::get_if<Reading>(&run))
        return &s->chain;
    if (const auto* s = std::get_if<AwaitingEnd>(&run))
        return &s->chain;
    return nullptr;
}

RunChain* chainOf(RunStage& run)
{
    // The const_cast is sound because the RunStage passed in is itself non-const.
    return const_cast<RunChain*>(chainOf(std::as_const(run)));
}

const RunBounds* boundsOf(const RunStage& run)
{
    // StartAsked and Odorizing hold their bounds directly, and the chain stages hold them inside
    // the chain. Idle, Stopped and Unstarted have none and give null.
    if (const auto* s = std::get_if<StartAsked>(&run))
        return &s->bounds;
    if (const auto* s = std::get_if<Odorizing>(&run))
        return &s->bounds;
    const RunChain* chain = chainOf(run);
    return chain ? &chain->bounds : nullptr;
}

RunBounds* boundsOf(RunStage& run)
{
    return const_cast<RunBounds*>(boundsOf(std::as_const(run)));
}

const SessionData* sessionDataOf(const SessionStage& session)
{
    // Same three stages as PostStage::sessionData(); Free and Starting give null.
    if (const auto* s = std::get_if<SessionOpen>(&session))
        return &s->session;
    if (const auto* s = std::get_if<SessionEnding>(&session))
        return &s->session;
    if (const auto* s = std::get_if<SessionClosing>(&session))
        return &s->session;
    return nullptr;
}

uint8_t sessionModeAfter(const PostStage& s, const postevent::Polled& e)
{
    // A session that takes its mode from the poll follows the polled semi-automatic value. One
    // with a fixed mode keeps it, and any other session stage reports sessionMode().
    const uint8_t polled = semiAutomatic(e.status);
    if (const auto* open = std::get_if<SessionOpen>(&s.session))
        return open->modeFromPoll ? polled : open->session.mode;
    if (const auto* ending = std::get_if<SessionEnding>(&s.session))
        return ending->modeFromPoll ? polled : ending->session.mode;
    return s.sessionMode();
}

bool pollEndsSession(const PostStage& s, const postevent::Polled& e)
{
    // Only an Open session with a fixed mode can end this way. A mode taken from the poll always
    // equals the polled value. Example: a session fixed at mode 1 that polls 0 ends, while one
    // that polls 1 goes on.
    return s.sessionIs<SessionOpen>() && sessionModeAfter(s, e) != semiAutomatic(e.status);
}

std::optional<ControllerClock::Step> clockStepOf(const PostStage& s, const PostEvent& e)
{
    // A copy, so the state's clock is left as it is; the caller only learns which step the reading
    // would report.
    ControllerClock clock = s.clock;
    // A poll reads the clock from status word 6, stamped with the time the poll was read.
    if (const auto* p = std::get_if<postevent::Polled>(&e))
        return clock.read(p->status[6], p->readAtMs);
    const postevent::TagTime* tag = nullptr;
    if (const auto* r = std::get_if<postevent::StartEntryRead>(&e))
        tag = &r->tag;
    else if (const auto* r = std::get_if<postevent::EndEntryRead>(&e))
        tag = &r->tag;
    else if (const auto* r = std::get_if<postevent::CorrectionRead>(&e))
        tag = &r->tag;
    // Events with no tag time, and late reads, give no step.
    if (!tag || tag->late)
        return std::nullopt;                // an entry booked before: no reading of the clock now
    return clock.read(tag->seconds, tag->readAtMs);
}

CommandData startEntry(const QString& plate)
{
    // Builds a 128-byte zero-filled buffer with the plate's 64-byte cp1251 field at offset 4. Its
    // first four bytes stay zero, and those are the key that text() later decodes as a
    // little-endian number.
    CommandData d;
    d.plate = toCp1251(plate);
    QByteArray buf(128, '\0');
    buf.replace(4, 64, cp1251Field(plate, 64));
    d.writeBuffer = buf;
    d.tagPurpose = TagPurpose::SessionStart;
    return d;
}

CommandData lateRead(CommandData d, bool written)
{
    // A late read looks up an entry booked before. It may find nothing when the write was never
    // confirmed.
    d.lateRead = true;
    d.mayBeMissing = !written;
    return d;
}

bool waitingMayGo(const PostStage& s)
{
    // Nothing goes out while the queue is empty or while the current worker takes no orders.
    if (s.waiting.empty() || !s.workerTakes())
        return false;
    // A tag entry goes out once the controller's clock has been read (the
    // worker polls meanwhile): a look-up after a failed write tells the
    // entry from an older one with its bytes by that clock.
    return s.waiting.front().command != CmdWriteTag || s.clock.known;
}

// With the clock unknown this is 0, so any entry found later passes the tag.seconds >= notBefore
// test in entryReadBack() and counts as the stage's own.
quint32 entryNotBefore(const PostStage& s)
{
    return s.clock.known ? s.clock.seconds : 0;
}

EntryReadBack entryReadBack(const PostStage& s, const PostEvent& e)
{
    // The stage waiting for the entry: whether it wrote it, and since when
    // the controller may have booked it.
    auto judge = [](const auto* stage, bool entryFound, const postevent::TagTime& tag) {
        if (!stage)
            return EntryReadBack{entryFound, false};
        if (stage->written)
            return EntryReadBack{true, false};
        const bool own = entryFound && tag.seconds >= stage->notBefore;
        return EntryReadBack{own, own};
    };
    // Each read-back is judged against the stage of its own part in the old state: the session's
    // Starting or Closing stage, or the correction's Writing stage.
    if (const auto* r = std::get_if<postevent::StartEntryRead>(&e))
        return judge(std::get_if<SessionStarting>(&s.session), r->entryFound, r->tag);
    if (const auto* r = std::get_if<postevent::EndEntryRead>(&e))
        return judge(std::get_if<SessionClosing>(&s.session), r->entryFound, r->tag);
    if (const auto* r = std::get_if<postevent::CorrectionRead>(&e))
        return judge(std::get_if<CorrectionWriting>(&s.correction), r->entryFound, r->tag);
    // Events that are no entry read-back give a default EntryReadBack.
    return {};
}

QString entryWrittenText(TagPurpose purpose)
{
    // SessionStart gets the plate text; SessionEnd and corrections share the other text.
    return purpose == TagPurpose::SessionStart ? QStringLiteral("Госномер записан в архив")
                                               : QStringLiteral("Данные записаны в архив тегов");
}

// ---- the machine ---------------------------------------------------------------------------

unsigned partsOf(size_t kind)
{
    using namespace postevent;
    // Bitmask of the part steps that see each event kind, indexed by the PostEvent variant index,
    // so its rows must follow the variant's order. A 0 row reaches no part step: only dataStep()
    // acts on it.
    static const unsigned parts[] = {
        /* Start */ LinkPart,
        /* Shutdown */ LinkPart,
        /* ConnectTick */ LinkPart,
        /* NewSettings */ LinkPart,
        /* Connected */ LinkPart,
        /* WorkerEnded */ LinkPart,
        /* FieldTyped */ 0,
        /* StartSession */ SessionPart,
        /* EndSession */ SessionPart | RunPart,
        /* WriteRate */ RatePart,
        /* Correct */ CorrectionPart,
        /* FlagFilesFound */ 0,
        /* ImportAnswer */ 0,
        /* NextImport */ 0,
        /* CommandFailed */ LinkPart,
        /* EntryWriteFailed */ LinkPart | SessionPart | CorrectionPart,
        /* Polled */ LinkPart | SessionPart | RunPart,
        /* PollFailed */ LinkPart,
        /* Identified */ LinkPart | ReportPart | SessionPart | RunPart | CorrectionPart | RatePart,
        /* RateRead */ LinkPart,
        /* FlowRead */ LinkPart | ReportPart | RunPart,
        /* StartDone */ LinkPart | RunPart,
        /* RunRead */ LinkPart | RunPart,
        /* RunNotEnded */ LinkPart | RunPart,
        /* RunUnavailable */ LinkPart | RunPart,
        /* RateWritten */ LinkPart | RatePart,
        /* StopDone */ LinkPart | RunPart,
        /* DiagnosticsRead */ LinkPart | ReportPart,
        /* StartEntryWritten */ LinkPart | SessionPart,
        /* EndEntryWritten */ LinkPart | SessionPart,
        /* CorrectionWritten */ LinkPart | CorrectionPart,
        /* StartEntryRead */ LinkPart | SessionPart | RunPart,
        /* EndEntryRead */ LinkPart | ReportPart | SessionPart | RunPart,
        /* CorrectionRead */ LinkPart | SessionPart | RunPart | CorrectionPart,
        /* TagArchiveRefused */ LinkPart,
        /* WorkerFree */ RunPart | CorrectionPart,
        /* WorkerIdle */ 0,
        /* RunClosed */ SessionPart,
        /* SessionRowAppended */ SessionPart,
    };
    // Checks the count only; a row out of order would pass unnoticed.
    static_assert(std::size(parts) == kEventKinds, "every event kind names its parts");
    // An index beyond the table selects no part step.
    return kind < kEventKinds ? parts[kind] : 0;
}

unsigned partsOf(const PostEvent& e)
{
    return partsOf(e.index());
}

const char* eventName(size_t kind)
{
    // In PostEvent variant order, like the table in partsOf().
    static const char* const names[] = {
        "Start", "Shutdown", "ConnectTick", "NewSettings", "Connected", "WorkerEnded", "FieldTyped",
        "StartSession", "EndSession", "WriteRate", "Correct", "FlagFilesFound", "ImportAnswer", "NextImport",
        "CommandFailed", "EntryWriteFailed", "Polled", "PollFailed", "Identified", "RateRead", "FlowRead", "StartDone", "RunRead",
        "RunNotEnded", "RunUnavailable", "RateWritten", "StopDone", "DiagnosticsRead", "StartEntryWritten",
        "EndEntryWritten", "CorrectionWritten", "StartEntryRead", "EndEntryRead", "CorrectionRead",
        "TagArchiveRefused", "WorkerFree", "WorkerIdle", "RunClosed", "SessionRowAppended",
    };
    static_assert(std::size(names) == kEventKinds, "every event kind has its name");
    return kind < kEventKinds ? names[kind] : "?";
}

const char* eventName(const PostEvent& e)
{
    return eventName(e.index());
}

namespace {

// The next flag-file question, or none left (the post is shut down, or all
// are answered).
void askNext(PostStage& n, Effects& fx)
{
    // A link turned off drops every pending question. Otherwise the front question is asked but
    // not removed; the ImportAnswer handler removes it once answered.
    FlagFiles& f = n.files;
    if (f.questions.empty() || n.linkIs<LinkOff>()) {
        f.questions.clear();
        f.asking = false;
        return;
    }
    f.asking = true;
    if (f.questions.front() == ImportKind::Locators) {
        // The locator question is asked without a log line; the distribution question below logs
        // first.
        fx << effect::AskImport{ImportKind::Locators, QStringLiteral("Отсутствует файл расшифровки локаторов признаков ")};
    } else {
        fx.log(QStringLiteral("Отсутствует файл распределения признаков"));
        fx << effect::AskImport{ImportKind::Distribution, QStringLiteral("Отсутствует файл распределения признаков ")};
    }
}

// A flag file imported on the operator's "yes" (the question answered).
void import(PostStage& n, const postevent::ImportAnswer& e, Effects& fx)
{
    FlagFiles& f = n.files;
    // Adds a trailing slash to the ini directory unless it is empty or already has one. Example:
    // "C:/ini" becomes "C:/ini/" while "" stays "", so the target becomes a bare file name.
    const QString dir = e.iniDir.isEmpty() || e.iniDir.endsWith(QLatin1Char('/')) ? e.iniDir : e.iniDir + QLatin1Char('/');
    if (e.kind == ImportKind::Locators && e.yes) {
        // On "yes" the locator path is set to a name built from the directory and namePart, even
        // when no file was chosen. A chosen file is copied there, and is converted when its name
        // lacks ".ini".
        fx.log(QStringLiteral("Отсутствует файл локаторов признаков"));
        // The post's locator file from now on, also when none is chosen.
        f.locator = dir + QStringLiteral("Локаторы признаков ! ") + f.namePart;
        if (!e.chosenFile.isEmpty())
            fx << effect::CopyFlagFile{e.chosenFile, f.locator, !e.chosenFile.contains(QStringLiteral(".ini"))};
    } else if (e.kind == ImportKind::Distribution && e.yes && !e.chosenFile.isEmpty()) {
        // The chosen file is the post's at once; a copy is kept under the controller's name.
        f.distribution = e.chosenFile;
        fx << effect::CopyFlagFile{e.chosenFile, dir + QStringLiteral("Распределение признаков ! ") + f.namePart, false};
    }
}

} // namespace

// Runs after the part steps. It judges with the old state s, since the parts may already have
// moved n, and writes the shared fields of the new state n.
void dataStep(const PostStage& s, const PostEvent& ev, PostStage& n, Effects& fx)
{
    using namespace postevent;
    // Every reading of the controller's clock is followed, a step or not (an
    // entry booked before is no reading of it).
    auto readClock = [&](const TagTime& t) {
        // Late tags were booked before and say nothing about the controller's clock now.
        if (!t.late)
            n.clock.read(t.seconds, t.readAtMs);
    };
    // A session's own entry read back: its time is the session's start or end.
    auto takeSessionTag = [&](const TagTime& t) {
        // Judged against s: by now n's session may have left the stage that waited for the entry.
        if (!entryReadBack(s, ev).own)
            return;
        readClock(t);
        n.tagTime = t.time;
    };
    std::visit(Overloaded{
                   [&](const FieldTyped& e) {
                       if (e.field == PostField::Plate)
                           n.typedPlate = e.text;
                       else if (e.field == PostField::Mass)
                           n.typedMass = e.text;
                   },
                   [&](const Polled& e) {
                       // Every poll reads the clock. lastIdleClock keeps the clock value of the
                       // latest poll that found the controller idle.
                       n.clock.read(e.status[6], e.readAtMs);
                       n.status = e.status;
                       n.controllerMode = semiAutomatic(e.status);
                       if (controllerIdle(e.status))
                           n.lastIdleClock = e.status[6];
                   },
                   [&](const Identified& e) {
                       // An open session row is taken back only when the database is writable;
                       // otherwise plate and tag time stay as they were.
                       n.canBook = e.dbWritable;
                       if (const PostRow* open = e.dbWritable ? e.tables.openSession() : nullptr) {
                           n.plate = open->gosNumb;
                           n.tagTime = open->dTimeB;
                       }
                   },
                   [&](const RateRead& e) { n.rate = e.rate; },
                   [&](const FlowRead& e) { n.flow = e.flow; },
                   [&](const StartSession&) {
                       // Reads n, not s: the session part has already moved to Starting with the
                       // plate it accepted. If it did not move there, nothing changes.
                       if (const auto* starting = std::get_if<SessionStarting>(&n.session))
                           n.plate = starting->plate;
                   },
                   [&](const StartEntryRead& e) { takeSessionTag(e.tag); },
                   [&](const EndEntryRead& e) { takeSessionTag(e.tag); },
                   [&](const CorrectionRead& e) {
                       // A correction's own entry moves the clock only; tagTime belongs to the
                       // session.
                       if (entryReadBack(s, ev).own)
                           readClock(e.tag);
                   },
                   // ---- the flag files and their questions
                   [&](const FlagFilesFound& e) {
                       FlagFiles& f = n.files;
                       // The paths found replace the old ones. An empty path means the file is
                       // missing and a question is queued for it.
                       f.locator = e.locator;
                       f.distribution = e.distribution;
                       f.namePart = e.namePart;
                       fx.log(QStringLiteral("Зав.№:   %1").arg(e.serial));
                       fx.log(QStringLiteral("Версия ПО: %1").arg(e.build));
                       // The questions are asked once the event is handled,
                       // one after the other; the post goes on meanwhile.
                       f.questions.clear();
                       if (f.locator.isEmpty())
                           f.questions.push_back(ImportKind::Locators);
                       if (f.distribution.isEmpty())
                           f.questions.push_back(ImportKind::Distribution);
                       // While asking is set, a chain of questions is already running. The new
                       // list is picked up by its next askNext() without a second NextImport.
                       if (!f.questions.empty() && !f.asking) {
                           f.asking = true;
                           // Posted as a later event, so the questions start only after this step
                           // has been handled.
                           fx << effect::Later{NextImport{}};
                       }
                   },
                   [&](const NextImport&) { askNext(n, fx); },
                   [&](const ImportAnswer& e) {
                       FlagFiles& f = n.files;
                       // A stale or duplicate answer, or one for another kind, leaves the
                       // questions untouched.
                       if (f.questions.empty() || f.questions.front() != e.kind)
                           return;                   // not the question asked
                       f.questions.erase(f.questions.begin());
                       import(n, e, fx);
                       askNext(n, fx);
                   },
                   // ---- the requests that wait
                   [&](const WorkerIdle&) {
                       // One waiting order per idle report. The front is removed from the queue
                       // before it is sent as Waited, which takeEffects() does not queue again.
                       if (!waitingMayGo(n))
                           return;
                       const Order first = n.waiting.front();
                       n.waiting.erase(n.waiting.begin());
                       fx.send(first.command, effect::Send::Waited, first.data);
                   },
                   [](const auto&) {},
               },
               ev);
}

// Folds a step's effects back into its state, so the state alone records told flags, field texts
// and waiting orders.
void takeEffects(PostStage& n, const Effects& effects)
{
    using namespace effect;
    for (const Effect& fx : effects.list) {
        std::visit(Overloaded{
                       [&](const Tell& t) { n.told.set(t.what, t.on); },
                       [&](const NewRun&) { n.told.newRun(); },
                       [&](const Field& f) {
                           // What the field holds now.
                           if (f.field == PostField::Plate)
                               n.typedPlate = f.text;
                           else if (f.field == PostField::Mass)
                               n.typedMass = f.text;
                       },
                       [&](const Command& c) {
                           // Only Request and Again orders wait in the state; other sends go
                           // straight to the worker.
                           if (c.how == Send::Request || c.how == Send::Again)
                               n.waiting.push_back(Order{c.command, c.data});
                       },
                       // A worker that goes takes nothing more: what waited
                       // for it is asked again, by its stage, of the next.
                       [&](const DropWorker&) { n.waiting.clear(); },
                       [&](const StopPost&) { n.waiting.clear(); },
                       [](const auto&) {},
                   },
                   fx);
    }
}

// Nothing is applied on refusal: it returns nullopt and, when why is given, names the event, the
// refusing part and that part's stage.
std::optional<Moved> step(const PostStage& s, const PostEvent& e, QString* why)
{
    const unsigned parts = partsOf(e);
    Moved m{s, {}, {}};
    auto refused = [&](const char* part, const QString& stage) {
        if (why)
            *why = QStringLiteral("%1 refused by the %2 in %3").arg(QLatin1String(eventName(e)), QLatin1String(part), stage);
        return std::nullopt;
    };
    // Each part fills its own field. Effects are appended in the order the parts are taken, and
    // only the first non-empty error is kept.
    auto take = [&](auto& into, auto&& result) {
        into = std::move(result->stage);
        m.effects += result->effects;
        if (m.error.isEmpty())
            m.error = result->error;
    };
    // Every part first gives its move from the same state; then they are taken.
    PartResult<LinkStage> link;
    PartResult<ReportStage> report;
    PartResult<SessionStage> session;
    PartResult<RunStage> run;
    PartResult<CorrectionStage> correction;
    PartResult<RateStage> rate;
    // Each part step runs only when partsOf() selects it. A null result from any one of them
    // refuses the whole event before any result is taken.
    if (parts & LinkPart && !(link = linkStep(s, e)))
        return refused("link", QLatin1String(stageName(s.link)));
    if (parts & ReportPart && !(report = reportStep(s, e)))
        return refused("report chain", QLatin1String(stageName(s.report)));
    if (parts & SessionPart && !(session = sessionStep(s, e)))
        return refused("session", QLatin1String(stageName(s.session)));
    if (parts & RunPart && !(run = runStep(s, e)))
        return refused("run", QLatin1String(stageName(s.run)));
    if (parts & CorrectionPart && !(correction = correctionStep(s, e)))
        return refused("correction", QLatin1String(stageName(s.correction)));
    if (parts & RatePart && !(rate = rateStep(s, e)))
        return refused("rate write", QLatin1String(stageName(s.rateWrite)));
    // Applied in a fixed order: link, report, session, run, correction, rate. That order sets the
    // order of the effects.
    if (link)
        take(m.state.link, link);
    if (report)
        take(m.state.report, report);
    if (session)
        take(m.state.session, session);
    if (run)
        take(m.state.run, run);
    if (correction)
        take(m.state.correction, correction);
    if (rate)
        take(m.state.rateWrite, rate);
    // Checked on the new link stage. Direct, Instead and Waited commands are dropped, while
    // Request and Again orders stay and are queued by takeEffects().
    if (m.state.linkIs<Finishing>()) {
        // A worker that ends is given nothing more: what a chain would give
        // it next is asked of the next worker by the stage that waits for it
        // (a request waits in the state as ever, and goes with the worker).
        std::erase_if(m.effects.list, [](const Effect& fx) {
            const auto* c = std::get_if<effect::Command>(&fx);
            return c && c->how != effect::Send::Request && c->how != effect::Send::Again;
        });
    }
    // dataStep() sees the parts already taken in m.state. takeEffects() then also folds in what
    // dataStep() added, such as the Waited send on WorkerIdle.
    dataStep(s, e, m.state, m.effects);
    takeEffects(m.state, m.effects);
    return m;
}

Controls controlsOf(const PostStage& s)
{
    // Each control is on only for an identified controller. The other terms follow the comments
    // below.
    Controls c;
    const bool identified = s.identified();
    const bool free = s.sessionFree();
    // A session starts on an identified controller that is not odorizing,
    // when the tables take its rows.
    c.rec = identified && s.canBook && free && !s.controllerOdorizing();
    const auto* starting = std::get_if<SessionStarting>(&s.session);
    // Stop covers an Open session and a start not yet given up.
    c.stop = identified && ((starting && !starting->givenUp) || s.sessionIs<SessionOpen>());
    // The plate may be typed while the ended session's end entry is written.
    c.plate = identified && s.canBook && (free || s.sessionIs<SessionClosing>());
    // The rate is written between sessions, the report chain done.
    c.rate = identified && free && s.reportIs<NoReport>();
    // Writing the rate is allowed exactly when the rate field is.
    c.writeRate = c.rate;
    // The reports wait while a run's data are not stored.
    c.report = identified && !s.runUnbooked();
    return c;
}

// ---- names ----------------------------------------------------------------------------------

const char* stageName(const LinkStage& s)
{
    // Indexed by the variant index with no bounds check; each list below must follow its variant's
    // alternatives in order.
    static constexpr const char* names[] = {"Off", "Connecting", "Refused", "Lost", "Working", "Finishing"};
    return names[s.index()];
}
const char* stageName(const SessionStage& s)
{
    static constexpr const char* names[] = {"Free", "Starting", "Open", "Ending", "Closing"};
    return names[s.index()];
}
const char* stageName(const RunStage& s)
{
    static constexpr const char* names[] = {"Idle",      "Stopped",  "StartAsked", "Odorizing",
                                            "Unstarted", "Stopping", "Reading",    "AwaitingEnd"};
    return names[s.index()];
}
const char* stageName(const ReportStage& s)
{
    static constexpr const char* names[] = {"None", "Diagnostics", "Flow"};
    return names[s.index()];
}
const char* stageName(const CorrectionStage& s)
{
    static constexpr const char* names[] = {"None", "Waiting", "Writing"};
    return names[s.index()];
}
const char* stageName(const RateStage& s)
{
    static constexpr const char* names[] = {"None", "Writing"};
    return names[s.index()];
}

namespace {

// The helpers below render stage data as short key=value text for describeData() and orderText().
QString text(const SessionData& d)
{
    return QStringLiteral("mode=%1 row=%2").arg(d.mode).arg(d.row);
}
QString text(const RunBounds& b)
{
    return QStringLiteral("notBefore=%1 endNotBefore=%2 lastSeen=%3").arg(b.notBefore).arg(b.endNotBefore).arg(b.lastSeen);
}
QString text(const RunChain& c)
{
    return QStringLiteral("%1 flowDue=%2 unstartedSeen=%3").arg(text(c.bounds)).arg(int(c.flowDue)).arg(int(c.unstartedSeen));
}
QString text(const QByteArray& entry)
{
    // The tag entry's key and text, as the controller gets them.
    const QByteArray sent = entry.left(26);
    // Reads the first 26 bytes of the entry. An entry shorter than 4 bytes gets key 0. The text
    // after the key is cut at its first NUL.
    const quint32 key = sent.size() >= 4 ? GetU32LE(reinterpret_cast<const uint8_t*>(sent.constData())) : 0;
    return QStringLiteral("%1:%2").arg(key).arg(fromCp1251(sent.mid(4)).section(QChar(0), 0, 0));
}
QString texts(const std::vector<QByteArray>& entries)
{
    QStringList t;
    for (const QByteArray& e : entries)
        t << text(e);
    return t.join(QLatin1Char(','));
}

} // namespace

// Only Lost, Working and Finishing carry data; other link stages give an empty string.
QString stageData(const LinkStage& s)
{
    return std::visit(Overloaded{
                          [](const Lost& l) {
                              return QStringLiteral("modeKnown=%1 identified=%2").arg(int(l.modeKnown)).arg(int(l.identified));
                          },
                          [](const Working& w) { return QStringLiteral("modeKnown=%1").arg(int(w.modeKnown)); },
                          [](const Finishing& f) {
                              return QStringLiteral("modeKnown=%1 identified=%2").arg(int(f.modeKnown)).arg(int(f.identified));
                          },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

QString stageData(const SessionStage& s)
{
    return std::visit(Overloaded{
                          [](const SessionStarting& t) {
                              return QStringLiteral("plate=%1 written=%2 givenUp=%3 notBefore=%4")
                                  .arg(t.plate)
                                  .arg(int(t.written))
                                  .arg(int(t.givenUp))
                                  .arg(t.notBefore);
                          },
                          [](const SessionOpen& t) {
                              return QStringLiteral("%1 modeFromPoll=%2").arg(text(t.session)).arg(int(t.modeFromPoll));
                          },
                          [](const SessionEnding& t) {
                              return QStringLiteral("%1 modeFromPoll=%2 mass=%3")
                                  .arg(text(t.session))
                                  .arg(int(t.modeFromPoll))
                                  .arg(t.mass);
                          },
                          [](const SessionClosing& t) {
                              return QStringLiteral("%1 entry=%2 written=%3 notBefore=%4")
                                  .arg(text(t.session), text(t.entry))
                                  .arg(int(t.written))
                                  .arg(t.notBefore);
                          },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

QString stageData(const RunStage& s)
{
    return std::visit(Overloaded{
                          [](const StartAsked& t) { return text(t.bounds); },
                          [](const Odorizing& t) { return text(t.bounds); },
                          [](const Stopping& t) { return text(t.chain); },
                          [](const Reading& t) {
                              // Reading adds its tries, the time of its last ask and the closing
                              // flag to the chain's data.
                              return QStringLiteral("%1 tries=%2 askedAtMs=%3 closing=%4")
                                  .arg(text(t.chain))
                                  .arg(t.tries)
                                  .arg(t.askedAtMs)
                                  .arg(int(t.closing));
                          },
                          [](const AwaitingEnd& t) {
                              return QStringLiteral("%1 tries=%2 askedAtMs=%3").arg(text(t.chain)).arg(t.tries).arg(t.askedAtMs);
                          },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

QString stageData(const ReportStage& s)
{
    // NoReport has no data and gives an empty string.
    if (const auto* d = std::get_if<ReportDiagnostics>(&s))
        return QStringLiteral("sessionRow=%1 mode=%2").arg(d->sessionRow).arg(d->mode);
    if (const auto* f = std::get_if<ReportFlow>(&s))
        return QStringLiteral("sessionRow=%1").arg(f->sessionRow);
    return QString();
}

QString stageData(const RateStage& s)
{
    // The stored rate is shown as a plain number, as held in times1000.
    if (const auto* w = std::get_if<RateWriting>(&s))
        return QStringLiteral("value=%1 newer=%2").arg(double(w->times1000)).arg(int(w->newer));
    return QString();
}

QString stageData(const CorrectionStage& s)
{
    return std::visit(Overloaded{
                          [](const CorrectionsWaiting& t) { return QStringLiteral("entries=%1").arg(texts(t.entries)); },
                          [](const CorrectionWriting& t) {
                              return QStringLiteral("entry=%1 written=%2 waiting=%3 notBefore=%4")
                                  .arg(text(t.entry))
                                  .arg(int(t.written))
                                  .arg(texts(t.waiting))
                                  .arg(t.notBefore);
                          },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

// A one-line summary. Link, session and run always appear; the other parts are shown only when
// they are not idle.
QString describe(const PostStage& s)
{
    QString text = QStringLiteral("link %1, session %2, run %3")
                       .arg(QLatin1String(stageName(s.link)), QLatin1String(stageName(s.session)),
                            QLatin1String(stageName(s.run)));
    if (!s.reportIs<NoReport>())
        text += QStringLiteral(", report %1").arg(QLatin1String(stageName(s.report)));
    if (!s.correctionIs<NoCorrection>())
        text += QStringLiteral(", correction %1").arg(QLatin1String(stageName(s.correction)));
    if (!s.rateWriteIs<NoRateWrite>())
        text += QStringLiteral(", rate %1").arg(QLatin1String(stageName(s.rateWrite)));
    return text;
}

// Every part with its stage name and data, including idle parts, for full traces.
QString describeData(const PostStage& s)
{
    auto one = [](const char* part, const char* name, const QString& data) {
        return QStringLiteral("%1 %2{%3}").arg(QLatin1String(part), QLatin1String(name), data);
    };
    return QStringList{one("link", stageName(s.link), stageData(s.link)),
                       one("session", stageName(s.session), stageData(s.session)),
                       one("run", stageName(s.run), stageData(s.run)),
                       one("report", stageName(s.report), stageData(s.report)),
                       one("correction", stageName(s.correction), stageData(s.correction)),
                       one("rate", stageName(s.rateWrite), stageData(s.rateWrite))}
        .join(QStringLiteral(", "));
}

const char* toldName(Told t)
{
    // Indexed by Told's value; the assert ties the count to Told::Count.
    static const char* const names[] = {"Failure0", "Failure1", "Failure2", "Failure3", "Failure4", "Failure5",
                                        "Failure6", "Failure7", "Failure8", "Failure9", "PollFailure", "LinkText",
                                        "RunEndMissing", "SettingsRefused", "WorkerNotStarted", "UnauthorisedShown",
                                        "Ready", "OdorBegun", "Unauthorised", "ReadyRemoved", "PlatePrompt",
                                        "PlateRead"};
    static_assert(std::size(names) == size_t(Told::Count), "every told flag has its name");
    // An out-of-range flag is shown as "?".
    return size_t(t) < size_t(Told::Count) ? names[size_t(t)] : "?";
}

// The shared, non-part fields of the state in one line. An unknown clock shows "-" and status word
// 8 is shown in hex.
QString dataText(const PostStage& s)
{
    QStringList told;
    // Lists the names of the told flags that are set.
    for (size_t i = 0; i < size_t(Told::Count); ++i)
        if (s.told.flags[i])
            told << QLatin1String(toldName(Told(i)));
    QStringList waiting;
    for (const Order& o : s.waiting)
        waiting << orderText(o.command, o.data);
    QStringList questions;
    for (ImportKind k : s.files.questions)
        questions << (k == ImportKind::Locators ? QStringLiteral("locators") : QStringLiteral("distribution"));
    return QStringLiteral("clock=%1; mode=%2; rate=%3; flow=%4; status8=%5; plate=%6; tag=%7; idleClock=%8; "
                          "canBook=%9; typed=%10/%11; files=%12|%13|%14; questions=%15; asking=%16; told=%17; "
                          "waiting=%18")
        .arg(s.clock.known ? QString::number(s.clock.seconds) : QStringLiteral("-"))
        .arg(s.controllerMode)
        .arg(double(s.rate))
        .arg(double(s.flow))
        .arg(s.status[8], 0, 16)
        .arg(s.plate, s.tagTime.toString(Qt::ISODate))
        .arg(s.lastIdleClock)
        .arg(int(s.canBook))
        .arg(s.typedPlate, s.typedMass, s.files.locator, s.files.distribution, s.files.namePart,
             questions.join(QLatin1Char(',')))
        .arg(int(s.files.asking))
        .arg(told.join(QLatin1Char(',')), waiting.join(QLatin1Char(',')));
}

// ---- effects as text ------------------------------------------------------------------------

QString orderText(uint8_t command, const CommandData& d)
{
    // Starts with the command's number. Tag writes and reads add their purpose: anything that is
    // neither SessionStart nor SessionEnd is shown as a correction.
    QString t = QString::number(command);
    if (command == CmdWriteTag || command == CmdReadTag)
        t += d.tagPurpose == TagPurpose::SessionStart ? QStringLiteral(" start")
             : d.tagPurpose == TagPurpose::SessionEnd ? QStringLiteral(" end")
                                                      : QStringLiteral(" correction");
    // For a write the buffer is the entry sent. For a read (below) it is the entry being looked
    // up.
    if (command == CmdWriteTag && d.writeBuffer)
        t += QStringLiteral(" ") + text(*d.writeBuffer);
    if (d.delayMs > 0)
        t += QStringLiteral(" after %1 ms").arg(d.delayMs);
    if (d.closeOpenRun)
        t += QStringLiteral(" closing the run");
    if (d.rateTimes1000)
        t += QStringLiteral(" %1").arg(double(*d.rateTimes1000));
    if (command == CmdReadTag && d.writeBuffer)
        t += QStringLiteral(" for ") + text(*d.writeBuffer);
    if (d.lateRead)
        t += QStringLiteral(" late");
    if (d.mayBeMissing)
        t += QStringLiteral(" or missing");
    return t;
}

namespace {

QString tableName(effect::Table t)
{
    // Returns an empty string for a value outside the three tables.
    switch (t) {
    case effect::Table::Runs: return QStringLiteral("run");
    case effect::Table::Sessions: return QStringLiteral("session");
    case effect::Table::Diagnostics: return QStringLiteral("diagnostics");
    }
    return QString();
}

QString columnsText(const QVariantMap& columns)
{
    QStringList t;
    // QVariantMap iterates in key order, so the text is stable. Null values show "null" and
    // date-times show ISO format.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const QVariant& v = it.value();
        t << it.key() + QLatin1Char('=')
                 + (v.isNull() ? QStringLiteral("null")
                    : v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate)
                                                                : v.toString());
    }
    return t.join(QLatin1Char(' '));
}

QString fieldName(PostField f)
{
    static const char* const names[] = {"rate", "plate", "mass", "odorant mass", "odorant conc"};
    // Indexed by the PostField value with no bounds check.
    return QLatin1String(names[int(f)]);
}

QString rowText(const PostRow& r)
{
    return QStringLiteral("%1..%2 %3")
        .arg(r.dTimeB.toString(Qt::ISODate), r.dTimeE.toString(Qt::ISODate), r.gosNumb);
}

} // namespace

QString effectText(const Effect& fx)
{
    using namespace effect;
    return std::visit(
        Overloaded{
            [](const Command& c) {
                // Indexed by the Send value, so this list must follow the enum's order.
                static const char* const how[] = {"", " (request)", " (instead of the start)", " (again)", " (waited)"};
                return orderText(c.command, c.data) + QLatin1String(how[int(c.how)]);
            },
            [](const Done&) { return QStringLiteral("done"); },
            [](const LinkValues&) { return QStringLiteral("link values"); },
            [](const Log& l) { return QStringLiteral("log ") + l.text; },
            [](const DbError& l) { return QStringLiteral("db error ") + l.text; },
            [](const Message& m) { return QStringLiteral("message ") + m.text; },
            [](const State& s) {
                // The shown states and lamp colours below are indexed by their enum values as
                // well.
                static const char* const shown[] = {"no link", "alarm", "warning", "normal"};
                return QStringLiteral("state ") + QLatin1String(shown[int(s.shown)]);
            },
            [](const NoLink&) { return QStringLiteral("no link"); },
            [](const Lamp& l) {
                static const char* const lamps[] = {"mode", "odor", "ready"};
                static const char* const colours[] = {"silver", "green", "yellow", "red"};
                return QStringLiteral("lamp %1 %2").arg(QLatin1String(lamps[int(l.lamp)]), QLatin1String(colours[int(l.colour)]));
            },
            [](const Field& f) { return QStringLiteral("field %1 = %2").arg(fieldName(f.field), f.text); },
            [](const Focus& f) { return QStringLiteral("focus ") + fieldName(f.field); },
            [](const PlateWarning& w) { return QStringLiteral("warning ") + w.text; },
            [](const RateCheck&) { return QStringLiteral("rate check"); },
            [](const Refusal& r) { return QStringLiteral("box ") + r.text; },
            [](const Tell& t) { return QStringLiteral("tell %1%2").arg(QLatin1String(toldName(t.what)), t.on ? "" : " off"); },
            [](const NewRun&) { return QStringLiteral("new run"); },
            [](const StartTimer&) { return QStringLiteral("start timer"); },
            [](const StopTimer&) { return QStringLiteral("stop timer"); },
            [](const DropWorker&) { return QStringLiteral("drop worker"); },
            [](const StopPost&) { return QStringLiteral("stop post"); },
            [](const FinishWorker&) { return QStringLiteral("finish worker"); },
            [](const Connect&) { return QStringLiteral("connect"); },
            [](const ShowRefused& r) { return QStringLiteral("refused ") + r.why; },
            [](const IdentifyFiles&) { return QStringLiteral("identify files"); },
            [](const AskImport& a) { return QStringLiteral("ask ") + a.text.trimmed(); },
            [](const CopyFlagFile& c) {
                return QStringLiteral("%1 %2 > %3").arg(c.convert ? QStringLiteral("convert") : QStringLiteral("copy"), c.from, c.to);
            },
            [](const AppendRun& a) { return QStringLiteral("append run ") + rowText(a.row); },
            [](const AppendSession& a) { return QStringLiteral("append session ") + rowText(a.row); },
            [](const Update& u) {
                return QStringLiteral("update %1 #%2 %3").arg(tableName(u.table)).arg(u.rowid).arg(columnsText(u.columns));
            },
            [](const NoteClockStep& c) {
                // The session row the clock step belongs to, then the clock before and after the
                // step.
                return QStringLiteral("clock step #%1 %2>%3")
                    .arg(c.sessionRow)
                    .arg(c.step.before.toString(Qt::ISODate), c.step.after.toString(Qt::ISODate));
            },
            [](const DiagnosticsDone& d) { return QStringLiteral("diagnostics of #%1").arg(d.sessionRow); },
            [](const MakeTable& t) { return QStringLiteral("make %1 table").arg(tableName(t.table)); },
            [](const Then& t) { return QStringLiteral("then ") + QLatin1String(eventName(t.event)); },
            [](const Later& t) { return QStringLiteral("later ") + QLatin1String(eventName(t.event)); },
        },
        fx);
}

} // namespace ld
