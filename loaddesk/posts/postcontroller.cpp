// The post controller's core: events in (the window's, the operator's, the
// timer's and each finished step of the worker), what their transitions
// look at gathered, the post's new state taken from the machine
// (postmachine.h), and the effects carried out in order: commands to the
// worker, rows to the tables, what the window shows.
#include "postcontroller.h"

#include "postmachine.h"

#include <QTimer>

namespace ld {

namespace {

// Wall time, stored as it is shown (whole seconds).
QDateTime shownWallTime(const QDateTime& n)
{
    // Keeps the wall clock's date and its hour, minute and second as they read, dropping the
    // milliseconds, and tags them UTC so no zone conversion shifts them afterwards; 14:03:27.850
    // local becomes 14:03:27 UTC.
    return QDateTime(n.date(), QTime(n.time().hour(), n.time().minute(), n.time().second()), Qt::UTC);
}

int tableKind(effect::Table t, int post)
{
    switch (t) {
    case effect::Table::Runs: return runTableKind(post);
    case effect::Table::Sessions: return sessionTableKind(post);
    case effect::Table::Diagnostics: return diagTableKind(post);
    }
    // A value outside the three enumerators falls back to the run table's kind.
    return runTableKind(post);
}

} // namespace

PostClock PostClock::system()
{
    // The wall clock reads local time, and the steady clock is the shared ld::steadyMs.
    return PostClock{&ld::steadyMs, [] { return QDateTime::currentDateTime(); }};
}

PostController::PostController(int post, QObject* parent)
    : PostController(post, serialPostLine(), PostClock::system(), parent)
{
}

PostController::PostController(int post, std::unique_ptr<PostLine> line, PostClock clock, QObject* parent)
    : QObject(parent), m_post(post), m_settings(PostSettings::defaults(post)), m_line(std::move(line)),
      m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("PostController%1").arg(post));
    m_tmrStart = new QTimer(this);
    m_tmrStart->setObjectName(QStringLiteral("tmrStart%1").arg(post));
    // Ticks every second once started; each tick goes through handle() as a ConnectTick, so it
    // queues behind an event under way like any other event. The machine's StartTimer and
    // StopTimer effects start and stop it.
    m_tmrStart->setInterval(1000);
    QObject::connect(m_tmrStart, &QTimer::timeout, this, [this] { handle(postevent::ConnectTick{}); });
    m_finishDeadline = new QTimer(this);
    // Fires once per start. It only stops the worker when, at that moment, the same post still has
    // a worker and its link is still Finishing; otherwise the timeout does nothing.
    m_finishDeadline->setSingleShot(true);
    QObject::connect(m_finishDeadline, &QTimer::timeout, this, [this] {
        if (m_worker && m_s.linkIs<Finishing>())
            m_worker->requestStop();          // it ends without its report: its end follows
    });
}

PostController::~PostController()
{
    // The Shutdown event runs first, so the machine winds the post down while m_worker is still
    // set. Only a worker left afterwards is handed back to the line to discard.
    shutdown();
    if (m_worker)
        m_line->discard(m_worker);
    m_worker = nullptr;
}

PostState PostController::state() const
{
    PostState v;
    v.worker = m_worker;
    // Any link but Working counts as lost, Finishing and Refused included.
    v.linkLost = !m_s.linkIs<Working>();
    v.sessionOpen = m_s.sessionOpen();
    const auto* starting = std::get_if<SessionStarting>(&m_s.session);
    // A session counts as requested while it is starting and not given up, or once it is open.
    v.sessionRequested = (starting && !starting->givenUp) || m_s.sessionIs<SessionOpen>();
    v.odorStarted = m_s.runStarted();
    v.correctionMark = m_s.correctionIs<CorrectionWriting>();
    v.runSeen = m_s.runSeen();
    v.flowDue = m_s.flowDue();
    v.controllerMode = m_s.controllerMode;
    v.sessionMode = m_s.sessionMode();
    v.rate = m_s.rate;
    v.status = m_s.status;
    v.locatorFile = m_s.files.locator;
    v.distributionFile = m_s.files.distribution;
    v.reportsHandled = m_reportsHandled;
    return v;
}

bool PostController::correctSession(int index, const QString& plate, const QString& massText, QString* error)
{
    // If another event is under way, handle() only queues this one and returns an empty outcome.
    // The correction is then taken afterwards, and its failure never reaches *error.
    const PostOutcome o = handle(postevent::Correct{index, plate, massText, std::nullopt});
    if (!o.ok && error)
        *error = o.error;
    return o.ok;
}

int PostController::correctionsWaiting() const
{
    // While a correction is being written, only the entries still waiting behind it are counted;
    // in any other correction state the count is 0.
    if (const auto* w = std::get_if<CorrectionsWaiting>(&m_s.correction))
        return int(w->entries.size());
    if (const auto* w = std::get_if<CorrectionWriting>(&m_s.correction))
        return int(w->waiting.size());
    return 0;
}

// ---- events in ----------------------------------------------------------------------------

PostOutcome PostController::handle(const PostEvent& event)
{
    // Re-entry from a signal receiver or an effect: the event is queued as take(), not handle(),
    // so it runs inside this outer call's drain().
    if (m_handling) {
        m_queued.push_back([this, event] { take(event); });
        return {};
    }
    m_handling = true;
    const PostOutcome outcome = take(event);
    // The queue drains before the flag clears, so events given meanwhile keep their order after
    // this one.
    drain();
    m_handling = false;
    // Controls and the waiting request are looked at once, after the whole chain of events.
    // giveWaiting() may call handle() again, and this repeats until the worker holds a command or
    // nothing waits.
    showControls();
    giveWaiting();
    return outcome;
}

bool PostController::mayGive(const PostWorker* w) const
{
    // Only the post's own worker, with no command pending, and a state in which a waiting request
    // may go.
    return w && w == m_worker && !w->pending() && waitingMayGo(m_s);
}

void PostController::giveWaiting()
{
    if (mayGive(m_worker))
        handle(postevent::WorkerIdle{});
}

PostOutcome PostController::take(PostEvent event)
{
    // Facts are written into this local copy of the event, so the transitions see them. The Start
    // and NewSettings branches also change the controller's own m_env and m_settings.
    gatherFacts(event);
    QString why;
    std::optional<Moved> moved = step(m_s, event, &why);
    // No move: the state and the effects stay as they were, and the machine's reason is the
    // outcome.
    if (!moved)
        return {false, why};
    // The state is replaced before any effect runs, so effects that take further events (Then,
    // Connect, IdentifyFiles, AppendSession) act on the new state.
    m_s = std::move(moved->state);
    m_effectError.clear();
    apply(moved->effects);
    // The machine's own error wins over a table write's error; both leave the new state in place.
    if (!moved->error.isEmpty())
        return {false, moved->error};
    if (!m_effectError.isEmpty())
        return {false, m_effectError};
    return {};
}

TableFacts PostController::tableFacts()
{
    TableFacts t;
    QSqlDatabase d = db();
    t.runTable = tableExists(d, runTableKind(m_post));
    t.sessionTable = tableExists(d, sessionTableKind(m_post));
    // A last row is read only from a table that exists; otherwise it stays as the default.
    if (t.runTable)
        t.lastRun = lastRow(d, runTableKind(m_post));
    if (t.sessionTable)
        t.lastSession = lastRow(d, sessionTableKind(m_post));
    return t;
}

void PostController::gatherFacts(PostEvent& event)
{
    using namespace postevent;
    // Read once, so every fact of one event carries the same steady time.
    const qint64 nowMs = m_clock.steadyMs();
    std::visit(Overloaded{
                   [&](Start& e) {
                       // Kept for db() and the directories used by later events.
                       m_env = e.env;
                       e.refused = refusedText();
                   },
                   [&](ConnectTick& e) { e.refused = refusedText(); },
                   [&](NewSettings& e) {
                       // Compared before m_settings is overwritten just below; swapping the lines
                       // would always give false.
                       e.portChanged = e.settings.port != m_settings.port;
                       // True when the worker holds a write command not yet done.
                       e.writeHeld = m_worker && m_worker->pending() && isWrite(m_worker->requestedCommand());
                       m_settings = e.settings;
                   },
                   [&](StartSession& e) { e.dbWritable = databaseWritable(m_env.dbFile, &e.dbError); },
                   [&](EndSession& e) {
                       e.tables = tableFacts();
                       e.controllerNow = controllerNow();
                       e.nowMs = nowMs;
                       // True when the command the worker holds is the start.
                       e.startQueued = m_worker && m_worker->pending() && m_worker->requestedCommand() == CmdStart;
                   },
                   [&](ImportAnswer& e) { e.iniDir = m_env.iniDir; },
                   [&](Correct& e) {
                       QSqlDatabase d = db();
                       // The loop runs on after a match, so with duplicate Index values the last
                       // row wins. With no table or no match, e.row stays empty.
                       if (tableExists(d, sessionTableKind(m_post)))
                           for (const PostRow& r : allRows(d, sessionTableKind(m_post)))
                               if (r.index == e.index)
                                   e.row = r;   // the last of that number
                   },
                   [&](Identified& e) {
                       e.dbWritable = databaseWritable(m_env.dbFile, &e.dbError);
                       if (e.dbWritable)
                           e.tables = tableFacts();
                   },
                   [&](Polled& e) {
                       // A report without its clock read time (0 or less) is stamped with the
                       // workstation's steady time now.
                       if (e.readAtMs <= 0)
                           e.readAtMs = nowMs;
                       e.severity = severity(e.status);
                   },
                   [&](StartDone& e) { e.controllerNow = controllerNow(); },
                   [&](RunRead& e) {
                       e.tables = tableFacts();
                       e.controllerNow = controllerNow();
                   },
                   [&](RunUnavailable& e) {
                       e.tables = tableFacts();
                       e.controllerNow = controllerNow();
                   },
                   [&](StopDone& e) {
                       e.slaveAddress = m_settings.slaveAddress;
                       e.nowMs = nowMs;
                   },
                   [&](StartEntryRead& e) {
                       if (e.tag.readAtMs <= 0)
                           e.tag.readAtMs = nowMs;
                   },
                   [&](EndEntryRead& e) {
                       if (e.tag.readAtMs <= 0)
                           e.tag.readAtMs = nowMs;
                       e.tables = tableFacts();
                   },
                   [&](CorrectionRead& e) {
                       if (e.tag.readAtMs <= 0)
                           e.tag.readAtMs = nowMs;
                   },
                   [&](WorkerFree& e) { e.nowMs = nowMs; },
                   [&](RunClosed& e) {
                       e.tables = tableFacts();
                       e.controllerNow = controllerNow();
                   },
                   [](auto&) {},
               },
               event);
}

// ---- the worker's steps --------------------------------------------------------------------

void PostController::onReport(PostWorker* w, int result)
{
    if (m_handling) {
        // Read while the worker waits, once the event under way is handled.
        m_queued.push_back([this, w, result] { takeReport(w, result); });
        return;
    }
    m_handling = true;
    takeReport(w, result);
    drain();
    m_handling = false;
    showControls();
    giveWaiting();
}

void PostController::takeReport(PostWorker* w, int)
{
    // Reports from a replaced worker, from one asked to stop, or with the link off become no
    // event; they are only acknowledged so the worker can go on.
    if (w != m_worker || w->stopRequested() || m_s.linkIs<LinkOff>()) {
        w->reportHandled();
        return;
    }
    const WorkerReport r = w->report();
    ++m_reportsHandled;
    // While set, send(Next) chains follow-ups to this request and clearPending() clears it; it is
    // reset before the waiting requests are looked at.
    m_handlingSeq = r.seq;
    if (const std::optional<PostEvent> event = eventOf(r)) {
        take(*event);
        // A status poll that queued nothing, with no command under way: a
        // correction waiting, or a run's end awaited, may go now.
        if (std::holds_alternative<postevent::Polled>(*event) && m_worker == w && !w->pending())
            take(postevent::WorkerFree{});
    } else {
        // A report that maps to no event still ends its command.
        clearPending();
    }
    m_handlingSeq.reset();
    // What waits goes before the worker's next step.
    if (mayGive(w))
        take(postevent::WorkerIdle{});
    // Acknowledged last, after any follow-up or waiting request was queued, so the worker's next
    // step sees them.
    w->reportHandled();
}

void PostController::drain()
{
    while (!m_queued.empty()) {
        // The closure is moved out before the pop, and the loop re-checks emptiness, so closures
        // that queue more are run in this same drain.
        const std::function<void()> next = std::move(m_queued.front());
        m_queued.pop_front();
        next();
    }
}

// The worker's report as the post's event. The link: every exchange that
// went through is a step done, one that failed a failure (its command stays
// pending and is repeated). A run read that finds no end yet and a tag
// read-back whose ring state is refused went through. Result 2 of the tag
// read-back means its archive is not available: the time read would be an
// old one, so the read is repeated like a failure; the run and diagnostics
// reads tell result 2 themselves.
std::optional<PostEvent> PostController::eventOf(const WorkerReport& r)
{
    using namespace postevent;
    const int result = r.result;
    // A run read whose controller reports the run not ended yet is a step done, not a failure.
    const bool notEnded = r.command == CmdReadRun && result == ResFailed && r.runNotEnded;
    const bool tagStateRefused = r.command == CmdReadTag && !r.stateError.isEmpty();
    // Status fails on anything but done. Otherwise run and diagnostics reads take ResUnavailable
    // as done, a tag read takes it as failed, and any other command fails on anything but done.
    // Example: CmdWriteRate with ResUnavailable fails, while CmdReadDiag with ResUnavailable
    // becomes DiagnosticsRead{true, ...}.
    const bool failed = r.command == CmdStatus ? result != ResDone
                        : notEnded || tagStateRefused
                            ? false
                            : result == ResFailed || (r.command == CmdReadTag && result == ResUnavailable)
                                  || (r.command != CmdReadRun && r.command != CmdReadDiag && r.command != CmdReadTag
                                      && result != ResDone);
    if (r.command == CmdStatus) {
        if (failed)
            return PollFailed{linkErrorText(r)};
        Polled p;
        // All nine status words, one per element of the event's status array.
        for (int i = 0; i < 9; ++i)
            p.status[size_t(i)] = r.statusWord(i);
        p.readAtMs = r.clockReadAtMs;
        return p;
    }
    if (notEnded)
        return RunNotEnded{};
    if (tagStateRefused)
        return TagArchiveRefused{r.stateError};
    // Command codes above 9 give no event, even when failed, so takeReport() only clears their
    // pending command.
    if (r.command > 9)
        return std::nullopt;
    if (failed && r.command == CmdWriteTag)
        return EntryWriteFailed{r.tagPurpose, linkErrorText(r), failureText(r.command)};
    if (failed)
        return CommandFailed{r.command, linkErrorText(r), failureText(r.command)};
    // Used only by the tag read-backs below.
    const TagTime tag{r.tagTime, r.tagSeconds, r.clockReadAtMs, r.lateRead};
    switch (r.command) {
    case CmdIdent: return Identified{};
    // The controller's value is scaled by 0.001: 25000 read becomes 25.
    case CmdReadRate: return RateRead{r.firstFloat() * 0.001f};
    case CmdReadFlow: return FlowRead{r.firstFloat()};
    case CmdStart: return StartDone{};
    case CmdReadRun: {
        if (result == ResUnavailable)
            return RunUnavailable{r.stateError, {}, {}};
        RunFound f;
        f.runStart = r.runStart;
        f.runEnd = r.runEnd;
        f.runStartFound = r.runStartFound;
        f.runEndFound = r.runEndFound;
        f.amountsKnown = r.amountsKnown;
        f.runMass = r.runMass;
        f.runVolume = r.runVolume;
        f.stateError = r.stateError;
        return RunRead{f, {}, {}};
    }
    case CmdWriteRate: return RateWritten{};
    case CmdStop: return StopDone{};
    // The first field tells the diagnostics archive was unavailable; this is not a failure.
    case CmdReadDiag: return DiagnosticsRead{result == ResUnavailable, r.dbError, r.stateError};
    case CmdWriteTag:
        switch (r.tagPurpose) {
        case TagPurpose::SessionStart: return StartEntryWritten{};
        case TagPurpose::SessionEnd: return EndEntryWritten{};
        case TagPurpose::Correction: return CorrectionWritten{};
        }
        // A purpose outside the three gives no event.
        break;
    case CmdReadTag:
        switch (r.tagPurpose) {
        case TagPurpose::SessionStart: return StartEntryRead{tag, r.plateFound, r.entryFound};
        case TagPurpose::SessionEnd: return EndEntryRead{tag, {}, r.entryFound};
        case TagPurpose::Correction: return CorrectionRead{tag, r.entryFound};
        }
        break;
    }
    return std::nullopt;
}

// What failed, in the message panel while the link is down: the port, or the
// reason the controller's reply was not taken (empty: nothing).
QString PostController::linkErrorText(const WorkerReport& r) const
{
    // A lost port wins over every other text, and carries the port number from the post's current
    // settings.
    if (r.portLost)
        return QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(m_settings.port);
    if (r.command == CmdIdent)
        return QStringLiteral("Нет связи с контроллером");
    // Only a nonzero link code carries the worker's own text; otherwise the text is empty.
    if (r.linkCode != 0)
        return r.linkError;
    return QString();
}

QString PostController::failureText(int command) const
{
    switch (command) {
    case CmdIdent: return QStringLiteral("Не удалось произвести идентификацию контроллера");
    case CmdReadRate: return QStringLiteral("Не удалось прочитать степень одоризации");
    case CmdReadFlow: return QStringLiteral("Режим ПОЛУАВТОМАТ. Не удалось прочитать расход");
    case CmdStart: return QStringLiteral("Не удалось начать одоризацию");
    case CmdReadRun: return QStringLiteral("Не удалось прочитать данные из контроллера");
    case CmdWriteRate: return QStringLiteral("Не удалось записать степень одоризации");
    case CmdStop: return QStringLiteral("Не удалось остановить одоризацию");
    case CmdReadDiag: return QStringLiteral("Не удалось прочитать диагностику");
    case CmdWriteTag:
        // Tag commands are worded differently for post 1 and for any other post.
        return m_post == 1 ? QStringLiteral("Не удалось записать данные в архив тегов")
                           : QStringLiteral("Не удалось записать госномер");
    case CmdReadTag:
        return m_post == 1 ? QStringLiteral("Не удалось прочитать данные из архива тегов")
                           : QStringLiteral("Не удалось прочитать госномер");
    }
    // The fallback for any command not listed.
    return QStringLiteral("Не удалось прочитать состояние контроллера");
}

// ---- effects out ------------------------------------------------------------------------------

void PostController::apply(const Effects& effects)
{
    using namespace effect;
    // Effects run in list order. Those that take an event run it synchronously, before the next
    // effect of this list.
    for (const Effect& fx : effects.list) {
        std::visit(
            Overloaded{
                [&](const Command& c) { send(c.command, c.data, c.how); },
                [&](const Done&) { clearPending(); },
                [&](const LinkValues&) {
                    if (m_worker) {
                        m_workerParams = linkParams();
                        m_worker->setLinkParams(m_workerParams);
                    }
                },
                [&](const Log& l) { log(l.text); },
                [&](const DbError& l) { logDbError(l.text); },
                [&](const Message& m) { emit messageShown(m.text); },
                [&](const State& s) { show(s.shown); },
                [&](const NoLink&) { showNoLink(); },
                [&](const Lamp& l) { lamp(l.lamp, l.colour); },
                [&](const Field& f) { emit fieldSet(f.field, f.text); },
                [&](const Focus& f) { emit focusWanted(f.field); },
                // Shown once the event is handled: the post goes on meanwhile.
                [&](const PlateWarning& w) { later([this, text = w.text] { emit plateWarning(text); }); },
                [&](const RateCheck&) { emit rateRead(); },
                [&](const Refusal& r) {
                    // Queued like the plate warning, so the box never opens while an event is
                    // handled.
                    later([this, text = r.text, detail = r.detail] { emit refused(text, detail); });
                },
                // Taken by the state with its move.
                [&](const Tell&) {},
                [&](const NewRun&) {},
                [&](const StartTimer&) { m_tmrStart->start(); },
                [&](const StopTimer&) { m_tmrStart->stop(); },
                [&](const DropWorker&) { dropWorker(); },
                [&](const StopPost&) { stopPost(); },
                [&](const FinishWorker&) { finishWorker(); },
                [&](const Connect&) { take(postevent::Connected{connectLine()}); },
                [&](const ShowRefused& r) { showRefused(r.why); },
                [&](const IdentifyFiles&) { take(identifyFiles()); },
                [&](const AskImport& a) { emit importAsked(a.kind, a.text); },
                [&](const CopyFlagFile& c) { copyFlagFile(c.from, c.to, c.convert); },
                [&](const AppendRun& a) { appendNumberedRow(runTableKind(m_post), a.row); },
                [&](const AppendSession& a) { take(postevent::SessionRowAppended{openSessionRow(a.row)}); },
                [&](const Update& u) {
                    QSqlDatabase d = db();
                    QString err;
                    // A negative rowid (a row that was never appended) skips the update without
                    // logging.
                    if (u.rowid >= 0 && !updateRow(d, tableKind(u.table, m_post), u.rowid, u.columns, &err))
                        logDbError(err);
                },
                [&](const NoteClockStep& c) {
                    QSqlDatabase d = db();
                    QString err;
                    if (!addClockStep(d, m_post, c.sessionRow, c.step, &err))
                        logDbError(err);
                },
                [&](const DiagnosticsDone& c) {
                    QSqlDatabase d = db();
                    QString err;
                    if (!closeDiagnosticsOf(d, m_post, c.sessionRow, &err))
                        logDbError(err);
                },
                [&](const MakeTable& t) {
                    QSqlDatabase d = db();
                    QString err;
                    if (!ensureTable(d, tableKind(t.table, m_post), &err))
                        logDbError(err);
                },
                [&](const Then& t) { take(t.event); },
                [&](const Later& t) { later([this, event = t.event] { handle(event); }); },
            },
            fx);
    }
}

void PostController::showControls()
{
    const Controls c = controlsOf(m_s);
    // Emits only controls whose state differs from the last one told.
    auto tell = [&](PostControl control, bool now, bool was) {
        if (now != was)
            emit controlEnabled(control, now);
    };
    // The rate field before "Записать": the window compares the rate typed
    // in an enabled field.
    tell(PostControl::Rec, c.rec, m_controls.rec);
    tell(PostControl::Stop, c.stop, m_controls.stop);
    tell(PostControl::Plate, c.plate, m_controls.plate);
    tell(PostControl::Rate, c.rate, m_controls.rate);
    tell(PostControl::WriteRate, c.writeRate, m_controls.writeRate);
    tell(PostControl::Report, c.report, m_controls.report);
    // Stored after telling, so the next event compares against what the window was last told.
    m_controls = c;
}

void PostController::later(std::function<void()> fn)
{
    // Queued on this object's thread, so fn runs from the event loop once the current call has
    // returned.
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// ---- commands to the worker ------------------------------------------------------------------

void PostController::send(uint8_t command, const CommandData& data, effect::Send how)
{
    if (!m_worker)
        return;                               // what the stages wait for is asked again after the identification
    switch (how) {
    case effect::Send::Request:
    case effect::Send::Again:
        return;                               // it waits in the state until the worker has no command
    case effect::Send::Next:
        // While a report is handled: the next command of its chain (after a
        // newer request, when one waits).
        if (m_handlingSeq) {
            // The follow-up is tied to the request under report, so the worker orders it within
            // that request's chain.
            m_worker->queueFollowUp(*m_handlingSeq, command, data);
            return;
        }
        break;
    case effect::Send::InsteadOfStart:      // takes the place of the start the worker holds
    case effect::Send::Waited:
        break;
    }
    // InsteadOfStart, Waited, and Next outside report handling go to the worker's queue directly.
    m_worker->queueCommand(command, data);
}

void PostController::clearPending()
{
    // Without a report under way there is no request to clear, so a Done effect does nothing.
    if (m_worker && m_handlingSeq)
        m_worker->clearPending(*m_handlingSeq);
}

// ---- rows ----------------------------------------------------------------------------------------

QSqlDatabase PostController::db()
{
    return threadDb(m_env.dbFile);
}

void PostController::logDbError(const QString& error)
{
    // Only the event's first table error becomes its outcome, but every error is logged.
    if (m_effectError.isEmpty())
        m_effectError = error.trimmed();
    log(QStringLiteral("Ошибка базы данных: %1").arg(error.trimmed()));
}

qint64 PostController::appendNumberedRow(int kind, PostRow row)
{
    QSqlDatabase d = db();
    QString err;
    if (ensureTable(d, kind, &err)) {
        // nextIndex() is read only after ensureTable() succeeds, so a new table starts at 0.
        row.index = nextIndex(d, kind);      // one more than the last row's, 0 when empty
        const qint64 rowid = appendRow(d, kind, row, &err);
        if (rowid >= 0)
            return rowid;
    }
    // err holds whichever step failed: the table creation or the append.
    logDbError(err);
    return -1;
}

qint64 PostController::openSessionRow(const PostRow& row)
{
    const qint64 rowid = appendNumberedRow(sessionTableKind(m_post), row);
    // Its runs and diagnostics are those booked from now on.
    QSqlDatabase d = db();
    QString err;
    // The link is opened only for an appended row; on failure the row stays, and -1 is still not
    // returned.
    if (rowid >= 0 && !openSessionLink(d, m_post, rowid, &err))
        logDbError(err);
    return rowid;
}

QDateTime PostController::controllerNow() const
{
    if (!m_s.clock.known)
        return shownWallTime(m_clock.now());   // the controller's clock never read yet
    // Once read, the controller's clock is carried forward by the steady clock's elapsed
    // milliseconds, so later wall clock changes do not affect it.
    return shownDateTime(m_s.clock.at(m_clock.steadyMs()));
}

} // namespace ld
