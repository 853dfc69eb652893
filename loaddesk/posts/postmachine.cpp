#include "postmachine.h"

#include "cp1251.h"

namespace ld {

// ---- the state's predicates ---------------------------------------------------------------

bool PostStage::modeKnown() const
{
    if (const auto* s = std::get_if<Lost>(&link))
        return s->modeKnown;
    if (const auto* s = std::get_if<Working>(&link))
        return s->modeKnown;
    return false;
}

bool PostStage::identified() const
{
    if (const auto* s = std::get_if<Lost>(&link))
        return s->identified;
    return linkIs<Working>();
}

const SessionData* PostStage::sessionData() const
{
    return sessionDataOf(session);
}

uint8_t PostStage::sessionMode() const
{
    const SessionData* d = sessionData();
    return d ? d->mode : controllerMode;
}

bool PostStage::runSeen() const
{
    if (runIs<Odorizing>() || runIs<Unstarted>())
        return true;
    const RunChain* c = chain();
    return c && c->unstartedSeen;
}

bool PostStage::flowDue() const
{
    if (runIs<RunStopped>())
        return true;
    const RunChain* c = chain();
    return c && !c->unstartedSeen && c->flowDue;
}

bool PostStage::runUnbooked() const
{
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
    return const_cast<RunChain*>(chainOf(std::as_const(run)));
}

const RunBounds* boundsOf(const RunStage& run)
{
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
    const uint8_t polled = semiAutomatic(e.status);
    if (const auto* open = std::get_if<SessionOpen>(&s.session))
        return open->modeFromPoll ? polled : open->session.mode;
    if (const auto* ending = std::get_if<SessionEnding>(&s.session))
        return ending->modeFromPoll ? polled : ending->session.mode;
    return s.sessionMode();
}

bool pollEndsSession(const PostStage& s, const postevent::Polled& e)
{
    return s.sessionIs<SessionOpen>() && sessionModeAfter(s, e) != semiAutomatic(e.status);
}

std::optional<ControllerClock::Step> clockStepOf(const PostStage& s, const PostEvent& e)
{
    ControllerClock clock = s.clock;
    if (const auto* p = std::get_if<postevent::Polled>(&e))
        return clock.read(p->status[6], p->readAtMs);
    const postevent::TagTime* tag = nullptr;
    if (const auto* r = std::get_if<postevent::StartEntryRead>(&e))
        tag = &r->tag;
    else if (const auto* r = std::get_if<postevent::EndEntryRead>(&e))
        tag = &r->tag;
    else if (const auto* r = std::get_if<postevent::CorrectionRead>(&e))
        tag = &r->tag;
    if (!tag)
        return std::nullopt;
    return clock.read(tag->seconds, tag->readAtMs);
}

CommandData startEntry(const QString& plate)
{
    CommandData d;
    d.plate = toCp1251(plate);
    QByteArray buf(128, '\0');
    buf.replace(4, 64, cp1251Field(plate, 64));
    d.writeBuffer = buf;
    d.tagPurpose = TagPurpose::SessionStart;
    return d;
}

// ---- the machine ---------------------------------------------------------------------------

unsigned partsOf(size_t kind)
{
    using namespace postevent;
    static const unsigned parts[] = {
        /* Start */ LinkPart,
        /* Shutdown */ LinkPart,
        /* ConnectTick */ LinkPart,
        /* NewSettings */ LinkPart,
        /* Connected */ LinkPart,
        /* FieldTyped */ 0,
        /* StartSession */ SessionPart,
        /* EndSession */ SessionPart | RunPart,
        /* WriteRate */ LinkPart,
        /* Correct */ CorrectionPart,
        /* ImportAnswer */ 0,
        /* NextImport */ 0,
        /* CommandFailed */ LinkPart,
        /* Polled */ LinkPart | SessionPart | RunPart,
        /* PollFailed */ LinkPart,
        /* Identified */ LinkPart | ReportPart | SessionPart | RunPart | CorrectionPart,
        /* RateRead */ LinkPart,
        /* FlowRead */ LinkPart | ReportPart | RunPart,
        /* StartDone */ LinkPart | RunPart,
        /* RunRead */ LinkPart | RunPart,
        /* RunNotEnded */ LinkPart | RunPart,
        /* RunUnavailable */ LinkPart | RunPart,
        /* RateWritten */ LinkPart,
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
        /* RunClosed */ SessionPart,
        /* SessionRowAppended */ SessionPart,
    };
    static_assert(std::size(parts) == kEventKinds, "every event kind names its parts");
    return kind < kEventKinds ? parts[kind] : 0;
}

unsigned partsOf(const PostEvent& e)
{
    return partsOf(e.index());
}

const char* eventName(size_t kind)
{
    static const char* const names[] = {
        "Start", "Shutdown", "ConnectTick", "NewSettings", "Connected", "FieldTyped", "StartSession",
        "EndSession", "WriteRate", "Correct", "ImportAnswer", "NextImport", "CommandFailed", "Polled",
        "PollFailed", "Identified", "RateRead", "FlowRead", "StartDone", "RunRead", "RunNotEnded",
        "RunUnavailable", "RateWritten", "StopDone", "DiagnosticsRead", "StartEntryWritten", "EndEntryWritten",
        "CorrectionWritten", "StartEntryRead", "EndEntryRead", "CorrectionRead", "TagArchiveRefused",
        "WorkerFree", "RunClosed", "SessionRowAppended",
    };
    static_assert(std::size(names) == kEventKinds, "every event kind has its name");
    return kind < kEventKinds ? names[kind] : "?";
}

const char* eventName(const PostEvent& e)
{
    return eventName(e.index());
}

namespace {

// The post's data take what an event tells, once its transitions are known
// (`n` holds the new stages).
void takeData(PostStage& n, const PostEvent& ev)
{
    using namespace postevent;
    // Every reading of the controller's clock is followed, a step or not.
    if (const auto* p = std::get_if<Polled>(&ev))
        n.clock.read(p->status[6], p->readAtMs);
    else if (const auto* r = std::get_if<StartEntryRead>(&ev))
        n.clock.read(r->tag.seconds, r->tag.readAtMs);
    else if (const auto* r = std::get_if<EndEntryRead>(&ev))
        n.clock.read(r->tag.seconds, r->tag.readAtMs);
    else if (const auto* r = std::get_if<CorrectionRead>(&ev))
        n.clock.read(r->tag.seconds, r->tag.readAtMs);
    std::visit(Overloaded{
                   [&](const FieldTyped& e) {
                       if (e.field == PostField::Plate)
                           n.typedPlate = e.text;
                       else if (e.field == PostField::Mass)
                           n.typedMass = e.text;
                   },
                   [&](const Polled& e) {
                       n.status = e.status;
                       n.controllerMode = semiAutomatic(e.status);
                       if (controllerIdle(e.status))
                           n.lastIdleClock = e.status[6];
                   },
                   [&](const Identified& e) {
                       n.canBook = e.dbWritable;
                       if (const PostRow* open = e.dbWritable ? e.tables.openSession() : nullptr) {
                           n.plate = open->gosNumb;
                           n.tagTime = open->dTimeB;
                       }
                   },
                   [&](const RateRead& e) { n.rate = e.rate; },
                   [&](const FlowRead& e) { n.flow = e.flow; },
                   [&](const StartSession&) {
                       if (const auto* starting = std::get_if<SessionStarting>(&n.session))
                           n.plate = starting->plate;
                   },
                   [&](const StartEntryRead& e) { n.tagTime = e.tag.time; },
                   [&](const EndEntryRead& e) { n.tagTime = e.tag.time; },
                   [](const auto&) {},
               },
               ev);
}

} // namespace

std::optional<Moved> step(const PostStage& s, const PostEvent& e, QString* why)
{
    const unsigned parts = partsOf(e);
    Moved m{s, {}, {}};
    auto refused = [&](const char* part, const QString& stage) {
        if (why)
            *why = QStringLiteral("%1 refused by the %2 in %3").arg(QLatin1String(eventName(e)), QLatin1String(part), stage);
        return std::nullopt;
    };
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
    takeData(m.state, e);
    return m;
}

Controls controlsOf(const PostStage& s)
{
    Controls c;
    const bool identified = s.identified();
    const bool free = s.sessionFree();
    // A session starts on an identified controller that is not odorizing,
    // when the tables take its rows.
    c.rec = identified && s.canBook && free && !s.controllerOdorizing();
    c.stop = identified && (s.sessionIs<SessionStarting>() || s.sessionIs<SessionOpen>());
    // The plate may be typed while the ended session's end entry is written.
    c.plate = identified && s.canBook && (free || s.sessionIs<SessionClosing>());
    // The rate is written between sessions, the report chain done.
    c.rate = identified && free && s.reportIs<NoReport>();
    c.writeRate = c.rate;
    // The reports wait while a run's data are not stored.
    c.report = identified && !s.runUnbooked();
    return c;
}

// ---- names ----------------------------------------------------------------------------------

const char* stageName(const LinkStage& s)
{
    static constexpr const char* names[] = {"Off", "Connecting", "Refused", "Lost", "Working"};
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

namespace {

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

QString stageData(const LinkStage& s)
{
    return std::visit(Overloaded{
                          [](const Lost& l) {
                              return QStringLiteral("modeKnown=%1 identified=%2").arg(int(l.modeKnown)).arg(int(l.identified));
                          },
                          [](const Working& w) { return QStringLiteral("modeKnown=%1").arg(int(w.modeKnown)); },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

QString stageData(const SessionStage& s)
{
    return std::visit(Overloaded{
                          [](const SessionStarting& t) {
                              return QStringLiteral("plate=%1 written=%2").arg(t.plate).arg(int(t.written));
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
                              return QStringLiteral("%1 entry=%2 written=%3").arg(text(t.session), text(t.entry)).arg(int(t.written));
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
                              return QStringLiteral("%1 tries=%2 askedAtMs=%3").arg(text(t.chain)).arg(t.tries).arg(t.askedAtMs);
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
    if (const auto* d = std::get_if<ReportDiagnostics>(&s))
        return QStringLiteral("sessionRow=%1 mode=%2").arg(d->sessionRow).arg(d->mode);
    return QString();
}

QString stageData(const CorrectionStage& s)
{
    return std::visit(Overloaded{
                          [](const CorrectionsWaiting& t) { return QStringLiteral("entries=%1").arg(texts(t.entries)); },
                          [](const CorrectionWriting& t) {
                              return QStringLiteral("entry=%1 written=%2 waiting=%3")
                                  .arg(text(t.entry))
                                  .arg(int(t.written))
                                  .arg(texts(t.waiting));
                          },
                          [](const auto&) { return QString(); },
                      },
                      s);
}

QString describe(const PostStage& s)
{
    QString text = QStringLiteral("link %1, session %2, run %3")
                       .arg(QLatin1String(stageName(s.link)), QLatin1String(stageName(s.session)),
                            QLatin1String(stageName(s.run)));
    if (!s.reportIs<NoReport>())
        text += QStringLiteral(", report %1").arg(QLatin1String(stageName(s.report)));
    if (!s.correctionIs<NoCorrection>())
        text += QStringLiteral(", correction %1").arg(QLatin1String(stageName(s.correction)));
    return text;
}

QString describeData(const PostStage& s)
{
    auto one = [](const char* part, const char* name, const QString& data) {
        return QStringLiteral("%1 %2{%3}").arg(QLatin1String(part), QLatin1String(name), data);
    };
    return QStringList{one("link", stageName(s.link), stageData(s.link)),
                       one("session", stageName(s.session), stageData(s.session)),
                       one("run", stageName(s.run), stageData(s.run)),
                       one("report", stageName(s.report), stageData(s.report)),
                       one("correction", stageName(s.correction), stageData(s.correction))}
        .join(QStringLiteral(", "));
}

// ---- effects as text ------------------------------------------------------------------------

namespace {

QString commandText(uint8_t command, const CommandData& d)
{
    QString t = QString::number(command);
    if (command == CmdWriteTag || command == CmdReadTag)
        t += d.tagPurpose == TagPurpose::SessionStart ? QStringLiteral(" start")
             : d.tagPurpose == TagPurpose::SessionEnd ? QStringLiteral(" end")
                                                      : QStringLiteral(" correction");
    if (command == CmdWriteTag && d.writeBuffer)
        t += QStringLiteral(" ") + text(*d.writeBuffer);
    if (d.delayMs > 0)
        t += QStringLiteral(" after %1 ms").arg(d.delayMs);
    if (d.closeOpenRun)
        t += QStringLiteral(" closing the run");
    if (d.rateTimes1000)
        t += QStringLiteral(" %1").arg(double(*d.rateTimes1000));
    return t;
}

QString tableName(effect::Table t)
{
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
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const QVariant& v = it.value();
        t << it.key() + QLatin1Char('=')
                 + (v.isNull() ? QStringLiteral("null")
                    : v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate)
                                                                : v.toString());
    }
    return t.join(QLatin1Char(' '));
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
                static const char* const how[] = {"", " (request)", " (instead of the start)", " (again)"};
                return commandText(c.command, c.data) + QLatin1String(how[int(c.how)]);
            },
            [](const Done&) { return QStringLiteral("done"); },
            [](const LinkValues&) { return QStringLiteral("link values"); },
            [](const Log& l) { return QStringLiteral("log ") + l.text; },
            [](const DbError& l) { return QStringLiteral("db error ") + l.text; },
            [](const Message& m) { return QStringLiteral("message ") + m.text; },
            [](const State& s) { return QStringLiteral("state %1").arg(int(s.shown)); },
            [](const NoLink&) { return QStringLiteral("no link"); },
            [](const Lamp& l) { return QStringLiteral("lamp %1 %2").arg(int(l.lamp)).arg(int(l.colour)); },
            [](const Field& f) { return QStringLiteral("field %1 %2").arg(int(f.field)).arg(f.text); },
            [](const Focus& f) { return QStringLiteral("focus %1").arg(int(f.field)); },
            [](const PlateWarning& w) { return QStringLiteral("warning ") + w.text; },
            [](const RateCheck&) { return QStringLiteral("rate check"); },
            [](const Refusal& r) { return QStringLiteral("box ") + r.text; },
            [](const Tell& t) { return QStringLiteral("tell %1 %2").arg(int(t.what)).arg(int(t.on)); },
            [](const NewRun&) { return QStringLiteral("new run"); },
            [](const StartTimer&) { return QStringLiteral("start timer"); },
            [](const StopTimer&) { return QStringLiteral("stop timer"); },
            [](const DropWorker&) { return QStringLiteral("drop worker"); },
            [](const StopPost&) { return QStringLiteral("stop post"); },
            [](const Connect&) { return QStringLiteral("connect"); },
            [](const ShowRefused& r) { return QStringLiteral("refused ") + r.why; },
            [](const IdentifyFiles&) { return QStringLiteral("identify files"); },
            [](const AppendRun& a) { return QStringLiteral("append run ") + rowText(a.row); },
            [](const AppendSession& a) { return QStringLiteral("append session ") + rowText(a.row); },
            [](const Update& u) {
                return QStringLiteral("update %1 #%2 %3").arg(tableName(u.table)).arg(u.rowid).arg(columnsText(u.columns));
            },
            [](const NoteClockStep& c) {
                return QStringLiteral("clock step #%1 %2>%3")
                    .arg(c.sessionRow)
                    .arg(c.step.before.toString(Qt::ISODate), c.step.after.toString(Qt::ISODate));
            },
            [](const DiagnosticsDone& d) { return QStringLiteral("diagnostics of #%1").arg(d.sessionRow); },
            [](const MakeTable& t) { return QStringLiteral("make %1 table").arg(tableName(t.table)); },
            [](const Then& t) { return QStringLiteral("then ") + QLatin1String(eventName(t.event)); },
        },
        fx);
}

} // namespace ld
