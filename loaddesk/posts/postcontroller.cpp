#include "postcontroller.h"

#include "cp1251.h"
#include "dtfun.h"
#include "inifile.h"
#include "ldlinkoptions.h"
#include "ldtables.h"
#include "nametext.h"
#include "suplfunc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ld {

namespace {

// Group letters in scan order and the status word of each group.
constexpr char kGroupLetters[5] = {'A', 'B', 'C', 'X', 'Z'};
constexpr int kGroupWord[5] = {3, 0, 8, 4, 5};
QString groupKey(char group, int bit)
{
    return QString(QLatin1Char(group)) + QLatin1Char(char('A' + bit));
}

// Wall time, stored as it is shown (whole seconds).
QDateTime shownWallTime(const QDateTime& n)
{
    return QDateTime(n.date(), QTime(n.time().hour(), n.time().minute(), n.time().second()), Qt::UTC);
}

// Characters that cannot stand in a file name become "_".
QString safeFilePart(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

// The read chain of a run stage that has one (Stopping, Reading, AwaitingEnd).
RunChain* chainOf(RunStage& run)
{
    if (auto* s = std::get_if<Stopping>(&run))
        return &s->chain;
    if (auto* s = std::get_if<Reading>(&run))
        return &s->chain;
    if (auto* s = std::get_if<AwaitingEnd>(&run))
        return &s->chain;
    return nullptr;
}

// The bounds of a run stage that has them (StartAsked, Odorizing and the read
// chain).
RunBounds* boundsOf(RunStage& run)
{
    if (auto* s = std::get_if<StartAsked>(&run))
        return &s->bounds;
    if (auto* s = std::get_if<Odorizing>(&run))
        return &s->bounds;
    RunChain* chain = chainOf(run);
    return chain ? &chain->bounds : nullptr;
}

SessionData* sessionDataOf(SessionStage& session)
{
    if (auto* s = std::get_if<SessionOpen>(&session))
        return &s->session;
    if (auto* s = std::get_if<SessionEnding>(&session))
        return &s->session;
    if (auto* s = std::get_if<SessionClosing>(&session))
        return &s->session;
    return nullptr;
}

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

} // namespace

QString linkText(uint32_t port, uint32_t baud)
{
    return linkText(QStringLiteral("COM%1").arg(port), QString::number(baud));
}

QString linkText(const QString& port, const QString& baud)
{
    return QStringLiteral(" %1,   %2 Бод").arg(port, baud);
}

// ---- the state ---------------------------------------------------------------------

bool PostStage::modeKnown() const
{
    if (const auto* s = std::get_if<Lost>(&link))
        return s->modeKnown;
    if (const auto* s = std::get_if<Working>(&link))
        return s->modeKnown;
    return false;
}

const SessionData* PostStage::sessionData() const
{
    return sessionDataOf(const_cast<SessionStage&>(session));
}

uint8_t PostStage::sessionMode() const
{
    const SessionData* d = sessionData();
    return d ? d->mode : controllerMode;
}

const RunBounds* PostStage::runBounds() const
{
    return boundsOf(const_cast<RunStage&>(run));
}

const RunChain* PostStage::chain() const
{
    return chainOf(const_cast<RunStage&>(run));
}

int PostStage::runPhase() const
{
    if (runIs<Odorizing>() || runIs<Unstarted>())
        return 1;
    if (runIs<RunStopped>())
        return 2;
    if (const RunChain* c = chain())
        return c->unstartedSeen ? 1 : c->flowDue ? 2 : 0;
    return 0;
}

QString describe(const PostStage& s)
{
    QString text = QStringLiteral("link %1, session %2, run %3")
                       .arg(QLatin1String(stageName(s.link)), QLatin1String(stageName(s.session)),
                            QLatin1String(stageName(s.run)));
    if (!std::holds_alternative<NoReport>(s.report))
        text += QStringLiteral(", report %1").arg(QLatin1String(stageName(s.report)));
    if (s.correction == CorrectionStage::Writing)
        text += QStringLiteral(", correction Writing");
    return text;
}

PostClock PostClock::system()
{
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
    m_tmrStart->setInterval(1000);
    connect(m_tmrStart, &QTimer::timeout, this, [this] { handle(postevent::ConnectTick{}); });
}

PostController::~PostController()
{
    shutdown();
    if (m_worker)
        m_line->discard(m_worker);
    m_worker = nullptr;
}

PostState PostController::state() const
{
    PostState v;
    v.worker = m_worker;
    v.linkLost = !m_s.linkIs<Working>();
    v.sessionOpen = m_s.sessionOpen();
    v.sessionRequested = m_s.sessionIs<SessionStarting>() || m_s.sessionIs<SessionOpen>();
    v.odorStarted = m_s.runStarted();
    v.correctionMark = m_s.correction == CorrectionStage::Writing;
    v.runPhase = m_s.runPhase();
    v.controllerMode = m_s.controllerMode;
    v.sessionMode = m_s.sessionMode();
    v.rate = m_s.rate;
    v.status = m_s.status;
    v.locatorFile = m_s.locatorFile;
    v.distributionFile = m_s.distributionFile;
    v.reportsHandled = m_reportsHandled;
    return v;
}

PostOutcome PostController::handle(const PostEvent& event)
{
    return std::visit([this](const auto& e) { return on(e); }, event);
}

bool PostController::correctSession(int index, const QString& plate, const QString& massText, QString* error)
{
    const PostOutcome o = handle(postevent::Correct{index, plate, massText});
    if (!o.ok && error)
        *error = o.error;
    return o.ok;
}

// ---- connecting --------------------------------------------------------------

PostOutcome PostController::on(const postevent::Start& e)
{
    m_env = e;
    const QString why = refusedText();
    if (!why.isEmpty()) {
        m_s.link = Refused{};
        showRefused(why);
        return {};
    }
    m_s.told.settingsRefused = false;
    m_s.link = Connecting{};
    m_tmrStart->start();
    return {};
}

QString PostController::refusedText() const
{
    return RefusedTexts(m_settings).join(QStringLiteral("; "));
}

// A link value of the settings file the link cannot run with: the post is not
// connected. The start timer stays off until the link dialog stores values
// that pass.
void PostController::showRefused(const QString& why)
{
    showNoLink();
    // The link panel names the port and rate the post is set to (as the
    // settings file writes them, when refused), as after the link dialog;
    // the message panel (and its tool tip) and the log say why it is not
    // connected.
    const QString port = m_settings.refused.value(QStringLiteral("Port"), QStringLiteral("COM%1").arg(m_settings.port));
    const QString baud = m_settings.refused.value(QStringLiteral("Baudrate"), QString::number(m_settings.baud));
    emit linkShown(linkText(port, baud));
    emit messageShown(why);
    if (!m_s.told.settingsRefused)
        log(QStringLiteral("Пост не подключен. %1").arg(why));
    m_s.told.settingsRefused = true;
}

PostOutcome PostController::on(const postevent::Shutdown&)
{
    m_s.link = LinkOff{};
    m_tmrStart->stop();
    stopPost();
    return {};
}

void PostController::stopPost()
{
    m_line->stop(m_worker);
}

void PostController::dropWorker()
{
    if (!m_worker)
        return;
    stopPost();                               // the old worker lets go of the link first
    m_line->release(m_worker);
    m_worker = nullptr;
}

PostOutcome PostController::on(const postevent::ConnectTick&)
{
    m_tmrStart->stop();
    if (m_s.linkIs<LinkOff>())
        return {};
    dropWorker();
    const QString why = refusedText();
    if (!why.isEmpty()) {
        m_s.link = Refused{};
        showRefused(why);
        return {};
    }
    m_s.told.settingsRefused = false;
    if (!connectPort(m_settings.slaveAddress)) {
        m_s.link = Connecting{};
        m_tmrStart->start();
        return {};
    }
    m_worker = m_line->startWorker(m_post, &m_image, m_env.dbFile, this, [this](PostWorker* w, int result) {
        handle(postevent::Report{w, result});
    });
    if (!m_worker) {
        // No thread to exchange on: nothing would ever read the controller.
        // The post connects again a second later.
        const QString text = QStringLiteral("Не удалось запустить обмен с контроллером");
        m_s.link = Connecting{};
        emit messageShown(text);
        if (!m_s.told.workerNotStarted)
            log(text);
        m_s.told.workerNotStarted = true;
        m_tmrStart->start();
        return {};
    }
    if (m_s.told.workerNotStarted) {
        m_s.told.workerNotStarted = false;
        emit messageShown(QString());
    }
    m_s.link = Lost{false};                   // until its first exchange goes through, and its first poll
    log(QStringLiteral("Идентификация контроллера"));
    return {};
}

bool PostController::connectPort(uint32_t address)
{
    const PostSettings& ps = m_settings;
    if (!SlaveAddressInRange(address)) {
        show(PostShown::NoLink);
        emit messageShown(QStringLiteral("Адрес вне допустимого диапазона"));
        return false;
    }
    LinkParams p = linkParams();
    p.slaveAddress = uint8_t(address);
    if (!m_line->open(ps.port, ps.baud, p)) {
        emit messageShown(QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(ps.port));
        show(PostShown::NoLink);
        return false;
    }
    emit linkShown(linkText(ps.port, ps.baud));
    return true;
}

LinkParams PostController::linkParams() const
{
    LinkParams p;
    p.slaveAddress = m_settings.slaveAddress;
    p.baud = m_settings.baud;
    p.byteTimeout = m_settings.byteTimeout;
    // Seconds to milliseconds in 64 bits, kept within the link's fields (the
    // values a post connects on are far below these bounds).
    const uint64_t replyMs = uint64_t(m_settings.replyTimeout) * 1000u;
    p.replyTimeout = m_env.replyTimeoutMs > 0 ? uint32_t(m_env.replyTimeoutMs)
                                              : uint32_t(std::min<uint64_t>(replyMs, UINT32_MAX));
    p.retries = m_settings.retries;
    p.pause = int32_t(std::min<uint32_t>(m_settings.pause, uint32_t(INT32_MAX)));
    return p;
}

PostOutcome PostController::on(const postevent::NewSettings& e)
{
    const uint32_t oldPort = m_settings.port;
    m_settings = e.settings;
    if (m_s.linkIs<Refused>()) {
        // The post waited for link values it may connect on.
        if (m_settings.refused.isEmpty() && !m_tmrStart->isActive()) {
            m_s.link = Connecting{};
            m_tmrStart->start();
        }
        return {};
    }
    if (m_settings.port != oldPort) {
        // Stop and join the worker, close the port, and connect anew on the
        // new port (the old one is free again for a later switch back).
        if (m_worker) {
            dropWorker();
            m_s.link = Connecting{};
            showNoLink();
        }
        if (!m_s.linkIs<LinkOff>() && !m_tmrStart->isActive())
            m_tmrStart->start();
        return {};
    }
    if (m_worker)
        m_worker->setLinkParams(linkParams());
    return {};
}

// ---- helpers -------------------------------------------------------------------

void PostController::showNoLink()
{
    show(PostShown::NoLink);
    // While the link is down the lamps show no state.
    lamp(PostLamp::Mode, LampColour::Silver);
    lamp(PostLamp::Odor, LampColour::Silver);
    lamp(PostLamp::Ready, LampColour::Silver);
}

QSqlDatabase PostController::db()
{
    return threadDb(m_env.dbFile);
}

void PostController::later(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void PostController::setField(PostField f, const QString& text)
{
    if (f == PostField::Plate)
        m_plateText = text;
    else if (f == PostField::Mass)
        m_massText = text;
    emit fieldSet(f, text);
}

void PostController::logDbError(const QString& error)
{
    log(QStringLiteral("Ошибка базы данных: %1").arg(error.trimmed()));
}

qint64 PostController::appendNumberedRow(int kind, PostRow row)
{
    QSqlDatabase d = db();
    QString err;
    if (ensureTable(d, kind, &err)) {
        row.index = nextIndex(d, kind);      // one more than the last row's, 0 when empty
        const qint64 rowid = appendRow(d, kind, row, &err);
        if (rowid >= 0)
            return rowid;
    }
    logDbError(err);
    return -1;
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
        return m_post == 1 ? QStringLiteral("Не удалось записать данные в архив тегов")
                           : QStringLiteral("Не удалось записать госномер");
    case CmdReadTag:
        return m_post == 1 ? QStringLiteral("Не удалось прочитать данные из архива тегов")
                           : QStringLiteral("Не удалось прочитать госномер");
    }
    return QStringLiteral("Не удалось прочитать состояние контроллера");
}

void PostController::queue(uint8_t command, const CommandData& data)
{
    if (!m_worker)
        return;
    if (m_handlingSeq)
        m_worker->queueFollowUp(*m_handlingSeq, command, data);
    else
        m_worker->queueCommand(command, data);
}

void PostController::clearPending()
{
    if (m_worker && m_handlingSeq)
        m_worker->clearPending(*m_handlingSeq);
}

// A correction waits until no command is under way: it is started from a
// status poll (polls run only then) that queued nothing itself.
void PostController::startBacklog()
{
    CommandData d = m_backlog.front();
    m_backlog.pop_front();
    m_s.correction = CorrectionStage::Writing;
    queue(CmdWriteTag, d);
}

// ---- the worker's reports ----------------------------------------------------------

PostOutcome PostController::on(const postevent::Report& e)
{
    PostWorker* w = e.worker;
    const int result = e.result;
    if (w != m_worker || w->stopRequested() || m_s.linkIs<LinkOff>()) {
        w->reportHandled();
        return {};
    }
    const WorkerReport r = w->report();
    struct Release {
        PostWorker* w;
        std::optional<quint64>& seq;
        ~Release() { seq.reset(); w->reportHandled(); }
    } release{w, m_handlingSeq};
    m_handlingSeq = r.seq;
    ++m_reportsHandled;

    // The link: every exchange that went through makes it Working, one that
    // failed Lost (its command stays pending and is repeated). A run read
    // that finds no end yet and a tag read-back whose ring state is refused
    // went through. Result 2 of the tag read-back means its archive is not
    // available: the time read would be an old one, so the read is repeated
    // like a failure; the run and diagnostics reads tell result 2 themselves.
    const bool notEnded = r.command == CmdReadRun && result == ResFailed && r.runNotEnded;
    const bool tagStateRefused = r.command == CmdReadTag && !r.stateError.isEmpty();
    const bool failed = r.command == CmdStatus ? result != ResDone
                        : notEnded || tagStateRefused
                            ? false
                            : result == ResFailed || (r.command == CmdReadTag && result == ResUnavailable)
                                  || (r.command != CmdReadRun && r.command != CmdReadDiag && r.command != CmdReadTag
                                      && result != ResDone);
    const bool modeKnown = m_s.modeKnown() || (r.command == CmdStatus && !failed);
    if (failed)
        m_s.link = Lost{modeKnown};
    else
        m_s.link = Working{modeKnown};

    if (result == ResDone && m_s.told.linkText) {
        m_s.told.linkText = false;            // the link works again
        emit messageShown(QString());
    }
    if (r.command == CmdStatus) {
        if (failed) {
            showNoLink();
            showLinkError(r);
            if (!m_s.told.pollFailure) {
                m_s.told.pollFailure = true;
                log(failureText(CmdStatus));
            }
            return {};
        }
        statusPolled(r);
        if (m_worker && !m_worker->pending()) {
            const auto* awaiting = std::get_if<AwaitingEnd>(&m_s.run);
            if (!m_backlog.empty()) {
                startBacklog();
            } else if (awaiting && m_clock.steadyMs() - awaiting->askedAtMs >= 1000) {
                // The run's end may be booked by now. When the session is
                // already ending, a few tries are waited for and then the run
                // is closed with what the archive holds.
                int tries = awaiting->tries;
                const bool close = m_s.sessionIs<SessionEnding>() && ++tries >= 5;
                m_s.run = readRun(awaiting->chain, close ? 0 : tries, 0, close);
            }
        }
        return {};
    }
    if (notEnded) {
        runNotEnded();
        return {};
    }
    if (tagStateRefused) {
        // The link works, but the tag ring's state cannot be read from: told
        // once, in the log and the message panel; the read-back is repeated
        // (the controller may put its state right).
        if (!m_s.told.failure[CmdReadTag]) {
            m_s.told.failure[CmdReadTag] = true;
            log(QStringLiteral("Архив тегов недоступен"));
            log(r.stateError);
        }
        m_s.told.linkText = true;
        emit messageShown(r.stateError);
        return {};
    }
    if (failed) {
        reportFailed(r);
        return {};
    }
    if (r.command != CmdReadDiag)
        m_s.told.failure[r.command] = false;
    switch (r.command) {
    case CmdIdent: identified(); break;
    case CmdReadRate: rateReadBack(r); break;
    case CmdReadFlow: flowRead(r); break;
    case CmdStart: runStartConfirmed(); break;
    case CmdReadRun:
        if (result == ResUnavailable)
            runArchiveUnavailable(r);
        else
            runRead(r);
        break;
    case CmdWriteRate: rateWritten(); break;
    case CmdStop: runStopped(); break;
    case CmdReadDiag: diagnosticsRead(r); break;
    case CmdWriteTag: tagEntryWritten(r); break;
    case CmdReadTag: tagEntryReadBack(r); break;
    default: clearPending(); break;
    }
    return {};
}

// What failed, in the message panel while the link is down: the port, or the
// reason the controller's reply was not taken.
void PostController::showLinkError(const WorkerReport& r)
{
    QString text;
    if (r.portLost)
        text = QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(m_settings.port);
    else if (r.command == CmdIdent)
        text = QStringLiteral("Нет связи с контроллером");
    else if (r.linkCode != 0)
        text = r.linkError;
    if (text.isEmpty())
        return;
    m_s.told.linkText = true;
    emit messageShown(text);
}

void PostController::reportFailed(const WorkerReport& r)
{
    showNoLink();
    showLinkError(r);
    // The command stays pending: it is repeated.
    if (r.command < 10 && !m_s.told.failure[r.command]) {
        m_s.told.failure[r.command] = true;
        log(failureText(r.command));
    }
}

void PostController::identified()
{
    log(QStringLiteral("Идентификация контроллера произведена"));
    emit messageShown(QString());
    enable(PostControl::Rate, true);
    enable(PostControl::Report, true);
    if (m_post == 2)
        enable(PostControl::WriteRate, true);
    identifyFiles();

    QSqlDatabase d = db();
    QString err;
    if (!databaseWritable(m_env.dbFile, &err)) {
        // Nothing could be booked: the session controls stay off.
        log(QStringLiteral("База данных недоступна, начать сессию нельзя: %1").arg(err.trimmed()));
    } else if (ensureTable(d, sessionTableKind(m_post), &err)) {
        const auto last = lastRow(d, sessionTableKind(m_post));
        if (last && last->dTimeB.isValid() && !last->dTimeE.isValid()) {
            // A session was left open: it goes on (one being ended is ended
            // again by the operator).
            if (m_plateText.size() < 5)
                setField(PostField::Plate, last->gosNumb);
            m_s.plate = last->gosNumb;
            m_s.tagTime = last->dTimeB;
            enable(PostControl::Plate, false);
            enable(PostControl::Rec, false);
            enable(PostControl::WriteRate, false);
            enable(PostControl::Stop, true);
            const SessionData session{uint8_t(last->regim.toInt()), last->rowid};
            if (const auto* open = std::get_if<SessionOpen>(&m_s.session))
                m_s.session = SessionOpen{session, open->modeFromPoll};
            else if (const auto* ending = std::get_if<SessionEnding>(&m_s.session))
                m_s.session = SessionEnding{session, ending->modeFromPoll};
            else if (m_s.sessionIs<SessionClosing>())
                m_s.session = SessionEnding{session, false};
            else
                m_s.session = SessionOpen{session, false};
        } else {
            enable(PostControl::Rec, true);
            enable(PostControl::Plate, true);
        }
    } else {
        logDbError(err);
    }
    // The commands of an earlier connection are gone with its worker: the run
    // is taken up from the run table.
    const auto lastRun = tableExists(d, runTableKind(m_post)) ? lastRow(d, runTableKind(m_post)) : std::nullopt;
    if (lastRun && lastRun->dTimeB.isValid() && !lastRun->dTimeE.isValid()) {
        // A run was under way when the program (or the connection) stopped:
        // its end is taken up as that of a run seen odorizing (it may have
        // ended meanwhile), on the bounds it had.
        RunBounds bounds = m_s.runBounds() ? *m_s.runBounds() : RunBounds{};
        bounds.clockShift = 0;
        m_s.run = Odorizing{bounds};
    } else if (m_s.runIs<StartAsked>()) {
        m_s.run = RunIdle{};                  // the start never reached the controller
    } else if (const RunChain* c = m_s.chain()) {
        m_s.run = settled(*c);
    }
    log(QStringLiteral("Чтение степени одоризации"));
    queue(CmdReadRate);
}

void PostController::rateReadBack(const WorkerReport& r)
{
    m_s.rate = r.firstFloat() * 0.001f;
    setField(PostField::Rate, QString::number(double(m_s.rate), 'f', 3).rightJustified(17, QLatin1Char(' ')));
    log(QStringLiteral("Степень одоризации прочитана"));
    clearPending();
    emit rateRead();
}

void PostController::rateWritten()
{
    log(QStringLiteral("Степень одоризации записана"));
    queue(CmdReadRate);
}

// ---- identification files --------------------------------------------------------

void PostController::identifyFiles()
{
    const QByteArray ident = m_image.block(BlkIdent);
    const auto* id = reinterpret_cast<const uint8_t*>(ident.constData());
    QString serial = readCp1251Field(id, 64);
    const int cr = serial.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        serial.truncate(cr);
    const QString program = readCp1251Field(id + 64, 64);
    const QString build = readCp1251Field(id + 128, 64);
    const QDateTime now = m_clock.now();
    // A controller text stands in a file name made safe and cut to its byte
    // bound, alike where a name is made and where one is looked for: the name
    // fits the file system, and the file is found again.
    auto part = [](const QString& text) { return fileNameText(safeFilePart(text)); };
    m_namePart = part(serial) + QStringLiteral(" ! ") + part(program) + QStringLiteral(" ! ") + part(build)
                 + QStringLiteral(" ! [") + now.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss"))
                 + QStringLiteral("].ini");

    m_s.locatorFile.clear();
    m_s.distributionFile.clear();
    reloadFlagFiles();                      // a new connection reads its files afresh
    QDir iniDir(m_env.iniDir);
    const QStringList files = iniDir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    const QString serialPart = part(serial), buildPart = part(build);
    for (const QString& f : files) {
        const bool belongs = f.contains(buildPart) && f.contains(serialPart);
        if (f.contains(QStringLiteral("Локаторы признаков"))) {
            if (belongs)
                m_s.locatorFile = iniDir.filePath(f);
        } else if (f.contains(QStringLiteral("Распределение признаков"))) {
            if (belongs)
                m_s.distributionFile = iniDir.filePath(f);
        }
    }
    log(QStringLiteral("Зав.№:   %1").arg(serial));
    log(QStringLiteral("Версия ПО: %1").arg(build));

    // The questions are asked once the handler has returned, one after the
    // other; the post goes on meanwhile.
    m_imports.clear();
    if (m_s.locatorFile.isEmpty())
        m_imports.push_back(ImportKind::Locators);
    if (m_s.distributionFile.isEmpty())
        m_imports.push_back(ImportKind::Distribution);
    if (!m_imports.empty() && !m_importAsked) {
        m_importAsked = true;
        later([this] { handle(postevent::NextImport{}); });
    }
}

PostOutcome PostController::on(const postevent::NextImport&)
{
    if (m_imports.empty() || m_s.linkIs<LinkOff>()) {
        m_importAsked = false;
        m_imports.clear();
        return {};
    }
    m_importAsked = true;
    if (m_imports.front() == ImportKind::Locators) {
        emit importAsked(ImportKind::Locators, QStringLiteral("Отсутствует файл расшифровки локаторов признаков "));
    } else {
        log(QStringLiteral("Отсутствует файл распределения признаков"));
        emit importAsked(ImportKind::Distribution, QStringLiteral("Отсутствует файл распределения признаков "));
    }
    return {};
}

PostOutcome PostController::on(const postevent::ImportAnswer& e)
{
    if (m_imports.empty() || m_imports.front() != e.kind)
        return {};                            // not the question asked
    m_imports.pop_front();
    importFile(e.kind, e.yes, e.chosenFile);
    return handle(postevent::NextImport{});
}

void PostController::importFile(ImportKind kind, bool yes, const QString& chosen)
{
    QDir iniDir(m_env.iniDir);
    if (kind == ImportKind::Locators && yes) {
        log(QStringLiteral("Отсутствует файл локаторов признаков"));
        const QString target = iniDir.filePath(QStringLiteral("Локаторы признаков ! ") + m_namePart);
        m_s.locatorFile = target;
        if (!chosen.isEmpty()) {
            if (chosen.contains(QStringLiteral(".ini"))) {
                QFile::remove(target);
                log(QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                                : QStringLiteral("Не удалось скопировать Файл"));
            } else {
                QFile in(chosen);
                QFile out(target);
                if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    out.write(toCp1251(QStringLiteral("[Локаторы признаков]")) + "\r\n");
                    while (!in.atEnd()) {
                        QByteArray line = in.readLine();
                        if (line.size() >= 2 && (line.at(1) == '\n' || line.at(1) == '\r'))
                            break;
                        const QByteArray key = line.mid(1, 2);
                        const QByteArray value = line.mid(3);
                        out.write(key + " = " + value);
                    }
                    log(QStringLiteral("Файл успешно скопирован"));
                } else {
                    log(QStringLiteral("Не удалось скопировать Файл"));
                }
            }
        }
    } else if (kind == ImportKind::Distribution && yes && !chosen.isEmpty()) {
        m_s.distributionFile = chosen;
        reloadFlagFiles();
        const QString target = iniDir.filePath(QStringLiteral("Распределение признаков ! ") + m_namePart);
        QFile::remove(target);
        log(QFile::copy(chosen, target) ? QStringLiteral("Файл успешно скопирован")
                                        : QStringLiteral("Не удалось скопировать Файл"));
    }
}

void PostController::reloadFlagFiles()
{
    m_sev.loaded = false;
}

int PostController::severity()
{
    SeverityCache& c = m_sev;
    if (m_s.distributionFile.isEmpty())
        return 0;
    // The file is read again when it changed (its modification time and
    // size are looked at on every poll: an edited file takes effect at the
    // next poll), when another file becomes the post's, or when asked to
    // (reloadFlagFiles()).
    const QFileInfo info(m_s.distributionFile);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (!c.loaded || c.path != m_s.distributionFile || c.modified != modified || c.size != size) {
        c.path = m_s.distributionFile;
        c.loaded = true;
        c.modified = modified;
        c.size = size;
        c.classes.clear();
        IniFile ini(m_s.distributionFile);
        for (int b = 1; b <= 3; ++b) {
            const QString sec = QStringLiteral("Button%1").arg(b);
            for (char g : kGroupLetters)
                for (int bit = 0; bit < 26; ++bit) {
                    const QString key = groupKey(g, bit);
                    const int v = ini.readInteger(sec, key, 0);
                    int& cur = c.classes[key];
                    cur = std::max(cur, v);
                }
        }
    }
    int sev = 0;
    for (int gi = 0; gi < 5; ++gi) {
        const uint32_t w = m_s.status[size_t(kGroupWord[gi])];
        if (!w)
            continue;
        for (int bit = 0; bit < 26; ++bit)
            if (w & (1u << bit)) {
                auto it = c.classes.find(groupKey(kGroupLetters[gi], bit));
                if (it != c.classes.end())
                    sev = std::max(sev, it->second);
            }
    }
    return sev;
}


// ---- the controller's clock ------------------------------------------------------------

void PostController::readControllerClock(quint32 seconds, qint64 readAtMs)
{
    const std::optional<ControllerClock::Step> step =
        m_s.clock.read(seconds, readAtMs > 0 ? readAtMs : m_clock.steadyMs());
    if (!step)
        return;
    // The controller's clock stepped (a restart, a clock set by hand): what
    // it books from now on carries the new clock.
    if (RunBounds* b = boundsOf(m_s.run)) {
        // A clock set back books the run's end before the run's bound
        // (taken on the old clock): the bound comes back to the step. An
        // end booked before the step belongs to an earlier run. A run the
        // controller lost is closed on the clock it began on.
        if (step->after < step->before)
            b->notBefore = b->notBefore == 0 ? step->after : std::min(b->notBefore, step->after);
        b->endNotBefore = step->after;        // the run's end comes after the step
        b->clockShift += qint64(seconds) - qint64(step->before);
    }
    const SessionData* session = m_s.sessionData();
    if (session && session->row >= 0) {
        // The session's report takes what was booked on either side of it.
        QSqlDatabase d = db();
        QString err;
        if (!addClockStep(d, m_post, session->row, ClockStep{shownDateTime(step->before), shownDateTime(step->after)},
                          &err))
            logDbError(err);
    }
}

QDateTime PostController::controllerNow() const
{
    if (!m_s.clock.known)
        return shownWallTime(m_clock.now());   // the controller's clock never read yet
    return shownDateTime(m_s.clock.at(m_clock.steadyMs()));
}

QDateTime PostController::runEndNow(const PostRow& run, qint64 clockShift) const
{
    QDateTime now = controllerNow();
    if (m_s.clock.known && clockShift != 0) {
        // On the clock the run began on.
        const qint64 s = qint64(m_s.clock.at(m_clock.steadyMs())) - clockShift;
        now = shownDateTime(quint32(std::clamp<qint64>(s, 0, qint64(UINT32_MAX))));
    }
    return run.dTimeB.isValid() ? std::max(now, run.dTimeB) : now;
}

void PostController::closeSessionRow(QSqlDatabase& d, const PostRow& session, const QDateTime& end)
{
    QString err;
    if (!updateRow(d, sessionTableKind(m_post), session.rowid, {{QStringLiteral("DTimeE"), end}}, &err)) {
        logDbError(err);
        return;
    }
    // A run of the session closed a little ahead of the controller's clock
    // (its end estimated) ends with the session at the latest; a run booked
    // on the clock before it was set back keeps its times.
    const std::vector<PostRow> runs = sessionRuns(d, m_post, session, &err);
    if (!err.isEmpty())
        logDbError(err);
    for (const PostRow& r : runs)
        if (r.dTimeE.isValid() && r.dTimeE > end && r.dTimeB.isValid() && r.dTimeB <= end
            && !updateRow(d, runTableKind(m_post), r.rowid, {{QStringLiteral("DTimeE"), end}}, &err))
            logDbError(err);
}

// ---- status poll and the run ---------------------------------------------------------

void PostController::statusPolled(const WorkerReport& r)
{
    if (m_s.told.pollFailure) {
        m_s.told.pollFailure = false;
        log(QStringLiteral("Состояние контроллера прочитано"));
    }
    for (int i = 0; i < 9; ++i)
        m_s.status[size_t(i)] = r.statusWord(i);
    readControllerClock(m_s.status[6], r.clockReadAtMs);
    const int sev = severity();
    show(sev == 3 ? PostShown::Alarm : sev == 2 ? PostShown::Warning : PostShown::Normal);

    const uint32_t w8 = m_s.status[8];
    const bool semi = w8 & (1u << 5);
    lamp(PostLamp::Mode, semi ? LampColour::BrightGreen : LampColour::Silver);
    m_s.controllerMode = semi ? 1 : 0;
    // A session that began before any poll had told the controller's mode
    // takes the mode now, in its row as well.
    auto takeMode = [this](SessionData session) {
        session.mode = m_s.controllerMode;
        QSqlDatabase d = db();
        QString err;
        const auto last = lastRow(d, sessionTableKind(m_post), &err);
        if (last && !last->dTimeE.isValid()
            && !updateRow(d, sessionTableKind(m_post), last->rowid, {{QStringLiteral("Regim"), int(session.mode)}},
                          &err))
            logDbError(err);
        return session;
    };
    if (const auto* open = std::get_if<SessionOpen>(&m_s.session); open && open->modeFromPoll)
        m_s.session = SessionOpen{takeMode(open->session), false};
    else if (const auto* ending = std::get_if<SessionEnding>(&m_s.session); ending && ending->modeFromPoll)
        m_s.session = SessionEnding{takeMode(ending->session), false};
    if (m_s.sessionOpen() && m_s.sessionMode() != m_s.controllerMode) {
        // The controller's mode changed under the open session: it ends as
        // by "Завершить сессию".
        if (m_s.sessionIs<SessionOpen>())
            handle(postevent::EndSession{});
        return;
    }
    followRun(w8 & (1u << 22), w8 & (1u << 4));
}

// Readiness (bit 22 of word 8) and the controller idle (bit 4): the run's
// start, its odorizing and its end.
void PostController::followRun(bool ready, bool idle)
{
    if (idle)
        m_s.lastIdleClock = m_s.status[6];
    if (idle && m_s.told.unauthorisedShown) {
        // A run the controller made without readiness has ended: the post is
        // idle again (the log keeps the message).
        m_s.told.unauthorisedShown = false;
        m_s.told.perRun.unauthorised = false;
        emit messageShown(QString());
        showIdleWhenFree();
    }
    // A run the program did not start has ended: followed no more.
    auto unstartedRunEnded = [this] {
        if (m_s.runIs<Unstarted>())
            m_s.run = RunIdle{};
        else if (RunChain* c = chainOf(m_s.run))
            c->unstartedSeen = false;
        showIdleWhenFree();
    };
    if (ready) {
        lamp(PostLamp::Ready, LampColour::BrightGreen);
        if (!m_s.told.perRun.ready) {
            m_s.told.perRun.ready = true;
            log(QStringLiteral("Получен сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
        }
        if (m_s.sessionOpen()) {
            if (!m_s.runStarted()) {
                // No new run while the session ends or the end of the last
                // one is still awaited.
                if (m_s.sessionIs<SessionOpen>() && !m_s.runIs<AwaitingEnd>())
                    m_s.run = askRunStart();
            } else if (const auto* run = std::get_if<Odorizing>(&m_s.run); idle && run) {
                log(QStringLiteral("Одорирование завершено"));
                log(QStringLiteral("Чтение архива сессий контроллера"));
                m_s.run = readRun(RunChain{run->bounds, false, false}, 0, 0);
            }
        } else if (!m_s.told.perRun.platePrompt && !m_s.sessionIs<SessionStarting>()) {
            m_s.told.perRun.platePrompt = true;
            if (m_plateText.size() < 5) {
                // Shown once this handler has returned: the post goes on polling.
                later([this] { emit plateWarning(QStringLiteral("Введите госномер и нажмите Начать сессию")); });
                // "Начать сессию" waits for the end entry of a session still closing.
                showStartWhenFree();
                enable(PostControl::Plate, true);
                emit focusWanted(PostField::Plate);
            }
        }
        if (idle) {
            if (const auto* run = std::get_if<Odorizing>(&m_s.run)) {
                log(QStringLiteral("Одорирование завершено"));
                m_s.run = stopRun(RunChain{run->bounds, false, false});
            } else if (m_s.runPhase() == 1) {
                unstartedRunEnded();
            }
            lamp(PostLamp::Odor, LampColour::Yellow);
            emit messageShown(QStringLiteral("Готов"));
            if (m_s.sessionIs<SessionFree>() || m_s.sessionIs<SessionClosing>())
                enable(PostControl::Stop, false);
            return;
        }
        lamp(PostLamp::Odor, LampColour::BrightGreen);
        emit messageShown(QStringLiteral("Одоризация..."));
        enable(PostControl::Rec, false);
        enable(PostControl::Stop, true);
        enable(PostControl::Report, false);   // until the run's data are stored
        // The controller is seen odorizing: the run asked for is under way; a
        // run the program did not start is followed; one seen while a read
        // chain goes on is followed when the chain is over.
        if (m_s.runIs<RunIdle>() || m_s.runIs<RunStopped>())
            m_s.run = Unstarted{};
        else if (const auto* asked = std::get_if<StartAsked>(&m_s.run))
            m_s.run = Odorizing{asked->bounds};
        else if (RunChain* c = chainOf(m_s.run))
            *c = RunChain{c->bounds, false, true};
        if (!m_s.told.perRun.odorBegun) {
            m_s.told.perRun.odorBegun = true;
            log(QStringLiteral("Одорирование начато"));
        }
        return;
    }
    // No external readiness.
    if (idle) {
        lamp(PostLamp::Odor, LampColour::Silver);
        lamp(PostLamp::Ready, LampColour::Silver);
        if (m_s.told.perRun.ready && !m_s.told.perRun.readyRemoved) {
            m_s.told.perRun.readyRemoved = true;
            log(QStringLiteral("Снят сигнал ВНЕШНЯЯ ГОТОВНОСТЬ"));
            emit messageShown(QStringLiteral("Свободен"));
        }
        if (const auto* run = std::get_if<Odorizing>(&m_s.run)) {
            // Readiness dropped before the run ended: its flow goes into the
            // session row at the end of the report chain.
            log(QStringLiteral("Одорирование завершено"));
            m_s.run = stopRun(RunChain{run->bounds, true, false});
            clearPerRun();
        } else if (m_s.runPhase() == 1) {
            unstartedRunEnded();
        }
        return;
    }
    lamp(PostLamp::Odor, LampColour::Red);
    lamp(PostLamp::Ready, LampColour::Silver);
    m_s.told.unauthorisedShown = true;
    emit messageShown(QStringLiteral("Несанкционированное одорирование"));
    enable(PostControl::Rec, false);
    enable(PostControl::Stop, true);
    if (!m_s.told.perRun.unauthorised) {
        m_s.told.perRun.unauthorised = true;
        log(QStringLiteral("Несанкционированное одорирование"));
    }
}

// With readiness and an open session the controller is asked to odorize; a
// run of its own under way becomes the program's.
RunStage PostController::askRunStart()
{
    const RunBounds bounds{m_s.lastIdleClock, 0, 0};
    queue(CmdStart);
    log(QStringLiteral("Запуск одоризации"));
    if (m_s.runIs<Unstarted>())
        return Odorizing{bounds};
    return StartAsked{bounds};
}

Stopping PostController::stopRun(const RunChain& chain)
{
    queue(CmdStop);
    return Stopping{chain};
}

Reading PostController::readRun(const RunChain& chain, int tries, int delayMs, bool closeOpenRun)
{
    CommandData d;
    d.sessionStart = m_s.tagTime;
    d.runNotBefore = chain.bounds.notBefore;
    d.endNotBefore = chain.bounds.endNotBefore;
    d.delayMs = delayMs;
    d.closeOpenRun = closeOpenRun;
    queue(CmdReadRun, d);
    return Reading{chain, tries, m_clock.steadyMs()};
}

RunStage PostController::settled(const RunChain& chain)
{
    if (chain.unstartedSeen)
        return Unstarted{};
    if (chain.flowDue)
        return RunStopped{};
    return RunIdle{};
}

RunChain PostController::chainNow() const
{
    if (const RunChain* c = m_s.chain())
        return *c;
    const RunBounds* b = m_s.runBounds();
    return RunChain{b ? *b : RunBounds{}, false, false};
}

void PostController::runStartConfirmed()
{
    enable(PostControl::Rec, false);
    enable(PostControl::Stop, true);
    // Booked in the controller's clock, as the session's start and the
    // run's own records are; its start record, when found, takes its place.
    // The run's clock steps count from its row on.
    RunStage run = m_s.run;
    if (std::holds_alternative<RunIdle>(run) || std::holds_alternative<RunStopped>(run))
        run = StartAsked{};
    else if (std::holds_alternative<Unstarted>(run))
        run = Odorizing{};
    if (RunBounds* b = boundsOf(run))
        b->clockShift = 0;
    m_s.run = run;
    PostRow row;
    row.dTimeB = controllerNow();
    row.gosNumb = m_s.plate;
    row.regim = int(m_s.sessionMode());
    appendNumberedRow(runTableKind(m_post), row);
    clearPending();
}

// The run is stopped (6): its read follows. The controller books the run's
// end a moment after the stop: the worker waits 300 ms before it reads the
// session archive.
void PostController::runStopped()
{
    RunChain chain = chainNow();
    chain.flowDue = true;
    chain.unstartedSeen = false;
    const int tries = std::holds_alternative<Reading>(m_s.run)       ? std::get<Reading>(m_s.run).tries
                      : std::holds_alternative<AwaitingEnd>(m_s.run) ? std::get<AwaitingEnd>(m_s.run).tries
                                                                     : 0;
    log(QStringLiteral("Одоризация остановлена"));
    emit messageShown(QStringLiteral("Чтение архива сессий контроллера %1 ").arg(m_settings.slaveAddress));
    log(QStringLiteral("Чтение архива сессий контроллера"));
    m_s.run = readRun(chain, tries, 300);
}

// The link works; the controller has not booked the run's end (yet). The
// post polls on and tries again between the polls.
void PostController::runNotEnded()
{
    m_s.told.failure[CmdReadRun] = false;
    if (!m_s.told.runEndMissing) {
        m_s.told.runEndMissing = true;
        log(QStringLiteral("Конец налива в архиве сессий не найден: чтение будет повторено"));
    }
    if (const auto* reading = std::get_if<Reading>(&m_s.run))
        m_s.run = AwaitingEnd{reading->chain, reading->tries, reading->askedAtMs};
    else if (!m_s.runIs<AwaitingEnd>())
        m_s.run = AwaitingEnd{chainNow(), 0, 0};
    clearPending();
}

void PostController::sessionAmountsUnknown()
{
    QSqlDatabase d = db();
    QString err;
    if (!tableExists(d, sessionTableKind(m_post)))
        return;
    const auto last = lastRow(d, sessionTableKind(m_post), &err);
    if (last && !last->dTimeE.isValid() && (!last->mOdor.isNull() || !last->vgas.isNull())
        && !updateRow(d, sessionTableKind(m_post), last->rowid,
                      {{QStringLiteral("MOdor"), QVariant()}, {QStringLiteral("Vgas"), QVariant()}}, &err))
        logDbError(err);
}

void PostController::runArchiveUnavailable(const WorkerReport& r)
{
    const RunChain chain = chainNow();
    m_s.run = settled(chain);
    enable(PostControl::Report, true);
    log(QStringLiteral("Архив сессий недоступен"));
    if (!r.stateError.isEmpty())
        log(r.stateError);                 // the ring was not walked
    // The run is over all the same: its row is closed, without amounts,
    // so that no run stays open (an open one would pass for a run under
    // way at the next start).
    QSqlDatabase d = db();
    if (tableExists(d, runTableKind(m_post))) {
        const auto last = lastRow(d, runTableKind(m_post));
        QString err;
        if (last && !last->dTimeE.isValid()) {
            if (!updateRow(d, runTableKind(m_post), last->rowid,
                           {{QStringLiteral("DTimeE"), runEndNow(*last, chain.bounds.clockShift)}}, &err))
                logDbError(err);
            sessionAmountsUnknown();       // the session holds a run of unknown amounts
        }
    }
    // The session still ends, without this run's amounts.
    if (const auto* ending = std::get_if<SessionEnding>(&m_s.session))
        m_s.session = closeSessionAfterRun(ending->session);
    else
        clearPending();
}

void PostController::runRead(const WorkerReport& r)
{
    const RunChain chain = chainNow();
    m_s.run = settled(chain);
    m_s.told.runEndMissing = false;
    QSqlDatabase d = db();
    QString err;
    bool alreadyBooked = false;
    if (!r.runEndFound)
        log(QStringLiteral("Конец налива в архиве сессий не найден: налив закрыт по данным архива"));
    if (!r.stateError.isEmpty())           // the daily ring was not walked: plain differences
        log(QStringLiteral("Суточный архив не учтен. %1").arg(r.stateError));
    const auto last = tableExists(d, runTableKind(m_post)) ? lastRow(d, runTableKind(m_post)) : std::nullopt;
    // A run closed at the session's end without an end record: its end is
    // the newest record of the run, else the time it was closed (in the
    // controller's clock, not before its start).
    const QDateTime runEnd = r.runEnd.isValid()                 ? r.runEnd
                             : last && !last->dTimeE.isValid() ? runEndNow(*last, chain.bounds.clockShift)
                                                               : controllerNow();
    alreadyBooked = last && last->dTimeE.isValid() && last->dTimeE == runEnd;
    // Amounts never read (no start or no end totals) stay empty: unknown, not zero.
    const QVariant runMass = r.amountsKnown ? QVariant(double(r.runMass)) : QVariant();
    const QVariant runVolume = r.amountsKnown ? QVariant(double(r.runVolume)) : QVariant();
    if (last && (!last->dTimeE.isValid() || alreadyBooked)) {
        // The run's own row, opened by its start. Without a start record it
        // keeps the start booked when it began (a run the controller lost in
        // a restart included).
        QVariantMap cols;
        if (r.runStartFound)
            cols[QStringLiteral("DTimeB")] = r.runStart;
        cols[QStringLiteral("DTimeE")] = runEnd;
        cols[QStringLiteral("Norma")] = double(m_s.rate);
        cols[QStringLiteral("MOdor")] = runMass;
        cols[QStringLiteral("Vgas")] = runVolume;
        cols[QStringLiteral("Regim")] = int(m_s.controllerMode);
        cols[QStringLiteral("HRasx")] = double(m_s.flow);
        if (!updateRow(d, runTableKind(m_post), last->rowid, cols, &err))
            logDbError(err);
    } else if (r.runEndFound) {
        // No row was opened for this run (its start was never confirmed, say
        // the reply to the start command was lost): it gets a row of its own,
        // and a finished run's row is never written over.
        PostRow row;
        row.dTimeB = r.runStartFound ? r.runStart : runEnd;
        row.dTimeE = runEnd;
        row.gosNumb = m_s.plate;
        row.norma = double(m_s.rate);
        row.mOdor = runMass;
        row.vgas = runVolume;
        row.regim = int(m_s.controllerMode);
        row.hRasx = double(m_s.flow);
        appendNumberedRow(runTableKind(m_post), row);
    } else {
        alreadyBooked = true;               // no record and no open row: nothing of a run to book
    }
    if (!r.runStartFound && r.runEndFound)
        log(QStringLiteral("Начало налива в архиве сессий не найдено: налив записан без количеств"));
    if (!alreadyBooked && !r.amountsKnown) {
        sessionAmountsUnknown();
    } else if (!alreadyBooked && tableExists(d, sessionTableKind(m_post))) {
        const auto lastSession = lastRow(d, sessionTableKind(m_post));
        if (lastSession) {
            // A sum with an unknown amount in it stays unknown.
            QVariantMap cols;
            if (!lastSession->mOdor.isNull())
                cols[QStringLiteral("MOdor")] = lastSession->mOdor.toDouble() + double(r.runMass);
            if (!lastSession->vgas.isNull())
                cols[QStringLiteral("Vgas")] = lastSession->vgas.toDouble() + double(r.runVolume);
            if (!cols.isEmpty() && !updateRow(d, sessionTableKind(m_post), lastSession->rowid, cols, &err))
                logDbError(err);
        }
    }
    log(QStringLiteral("Данные из контроллера прочитаны"));
    if (const auto* ending = std::get_if<SessionEnding>(&m_s.session))
        m_s.session = closeSessionAfterRun(ending->session);
    else
        clearPending();
    enable(PostControl::Report, true);
}

// ---- the tag archive: session start, session end, corrections ---------------------

void PostController::tagEntryWritten(const WorkerReport& r)
{
    if (r.tagPurpose != TagPurpose::SessionStart)
        log(QStringLiteral("Данные записаны в архив тегов"));
    else
        log(QStringLiteral("Госномер записан в архив"));
    CommandData d;
    d.tagPurpose = r.tagPurpose;             // the read-back is handled by what the entry was for
    queue(CmdReadTag, d);
}

void PostController::tagEntryReadBack(const WorkerReport& r)
{
    // The entry was booked just now: its time is the controller's clock.
    readControllerClock(r.tagSeconds, r.clockReadAtMs);
    switch (r.tagPurpose) {
    case TagPurpose::Correction:
        correctionReadBack();
        return;
    case TagPurpose::SessionEnd:
        m_s.tagTime = r.tagTime;
        endEntryReadBack();
        return;
    case TagPurpose::SessionStart:
        m_s.tagTime = r.tagTime;
        sessionStartReadBack(r);
        return;
    }
}

// Only this post's correction, and only at its own read-back; the session
// under way keeps its start time.
void PostController::correctionReadBack()
{
    m_s.correction = CorrectionStage::None;
    clearPending();
}

// The start entry read back opens the session (also one given up while its
// entry was under way: the entry is in the controller's archive).
void PostController::sessionStartReadBack(const WorkerReport& r)
{
    if (r.plateFound && !m_s.told.perRun.plateRead) {
        m_s.told.perRun.plateRead = true;
        log(QStringLiteral("Госномер прочитан из архива"));
    }
    if (!m_s.sessionIs<SessionFree>() && !m_s.sessionIs<SessionStarting>()) {
        clearPending();                      // the session's start is handled already
        return;
    }
    log(QStringLiteral("Запуск сессии"));
    enable(PostControl::Rec, false);
    enable(PostControl::Stop, true);
    setField(PostField::Mass, QString());
    setField(PostField::OdorantConc, QString());
    setField(PostField::OdorantMass, QString());
    // Without a poll of this connection yet, the session takes the
    // controller's mode from the next poll.
    const SessionData session{m_s.controllerMode, openSessionRow()};
    m_s.session = SessionOpen{session, !m_s.modeKnown()};
    clearPending();
}

qint64 PostController::openSessionRow()
{
    PostRow row;
    row.dTimeB = m_s.tagTime;
    row.gosNumb = m_s.plate;
    row.norma = double(m_s.rate);
    row.mOdor = 0.0;
    row.vgas = 0.0;
    row.regim = int(m_s.controllerMode);
    const qint64 rowid = appendNumberedRow(sessionTableKind(m_post), row);
    // Its runs and diagnostics are those booked from now on.
    QSqlDatabase d = db();
    QString err;
    if (rowid >= 0 && !openSessionLink(d, m_post, rowid, &err))
        logDbError(err);
    return rowid;
}

// ---- the session ends ------------------------------------------------------------------

PostOutcome PostController::on(const postevent::EndSession&)
{
    if (m_s.sessionIs<SessionClosing>())
        return {};                            // its end entry is under way
    // A session not yet open (its start entry still under way) is only given up.
    SessionData session{m_s.sessionMode(), -1};
    if (const SessionData* open = m_s.sessionData())
        session = *open;
    bool modeFromPoll = false;
    if (const auto* open = std::get_if<SessionOpen>(&m_s.session))
        modeFromPoll = open->modeFromPoll;
    else if (const auto* ending = std::get_if<SessionEnding>(&m_s.session))
        modeFromPoll = ending->modeFromPoll;
    const bool wasOpen = m_s.sessionOpen();
    if (m_s.runStarted()) {
        // The stop is followed by the run's read, which closes the session.
        m_s.session = wasOpen ? SessionStage(SessionEnding{session, modeFromPoll}) : SessionStage(SessionFree{});
        m_s.run = stopRun(RunChain{*m_s.runBounds(), false, false});
        return {};
    }
    if (m_s.runChain()) {
        // The run under way is read first; that read closes the session.
        m_s.session = wasOpen ? SessionStage(SessionEnding{session, modeFromPoll}) : SessionStage(SessionFree{});
        return {};
    }
    if (const auto* awaiting = std::get_if<AwaitingEnd>(&m_s.run)) {
        // The run's end never came (the controller was restarted during it):
        // the run is closed with what the archive holds, then the session.
        m_s.session = wasOpen ? SessionStage(SessionEnding{session, modeFromPoll}) : SessionStage(SessionFree{});
        m_s.run = readRun(awaiting->chain, 0, 0, true);
        return {};
    }
    // The idle way: no run is under way, the session is closed at once.
    showSessionClosed(QStringLiteral("Сеcсия завершена"));   // this way's own text: its third letter is a Latin c
    QSqlDatabase d = db();
    bool open = false;
    if (tableExists(d, sessionTableKind(m_post))) {
        const auto last = lastRow(d, sessionTableKind(m_post));
        open = last && !last->dTimeE.isValid();
    }
    // No open session row to close: nothing follows.
    m_s.session = open && writeEndEntry(false) ? SessionStage(SessionClosing{session}) : SessionStage(SessionFree{});
    showStartWhenFree();
    return {};
}

// The run way: the run's read has booked it; the session is closed.
SessionStage PostController::closeSessionAfterRun(const SessionData& session)
{
    QSqlDatabase d = db();
    if (!tableExists(d, sessionTableKind(m_post))) {
        clearPending();
        return SessionEnding{session, false};
    }
    showSessionClosed(QStringLiteral("Сессия завершена"));
    emit focusWanted(PostField::Plate);
    if (!writeEndEntry(true)) {
        enable(PostControl::Rec, true);      // no session row to close: the post is free
        return SessionFree{};
    }
    return SessionClosing{session};
}

void PostController::showSessionClosed(const QString& logText)
{
    log(logText);
    enable(PostControl::Stop, false);
    enable(PostControl::Plate, true);
    // "Начать сессию" follows once the session's end entry is in the
    // controller's tag archive (the session is free then): a start given
    // before would take the place of that entry's write or read-back, which
    // is repeated until the link works.
}

// ---- the report chain -------------------------------------------------------------------

bool PostController::writeEndEntry(bool runWay)
{
    QSqlDatabase d = db();
    QString err;
    const auto last = lastRow(d, sessionTableKind(m_post), &err);
    if (!last) {
        if (!err.isEmpty())
            logDbError(err);
        clearPending();
        return false;
    }
    // The session's odorant mass; unknown when a run of it was never read.
    const bool odorKnown = !last->mOdor.isNull();
    const double mOdor = last->num(last->mOdor);
    const QString massText = m_massText.trimmed();
    const std::optional<double> mass = parseNumber(massText);
    if (mass) {
        m_s.lpgMass = float(*mass);
        setField(PostField::OdorantMass, odorKnown ? QString::number(mOdor, 'f', 3) : kUnknownAmount);
        if (!odorKnown)
            setField(PostField::OdorantConc, kUnknownAmount);
        else if (*mass != 0)
            setField(PostField::OdorantConc, QString::number(mOdor / *mass, 'f', 3));
        else
            setField(PostField::OdorantConc, QStringLiteral("Нет данных"));
        log(QStringLiteral("Масса СУГ введена"));
    } else {
        m_s.lpgMass = 0;
        if (!odorKnown)
            setField(PostField::OdorantMass, kUnknownAmount);
        setField(PostField::OdorantConc, QStringLiteral("Нет данных"));
        log(QStringLiteral("Масса СУГ не введена"));
    }
    // The mass and the session's odorant mass, run way or idle way.
    const QString endText = endEntryText(runWay, m_massText, odorKnown ? std::optional<double>(mOdor) : std::nullopt);
    const quint32 key = last->dTimeB.isValid() ? controllerSeconds(last->dTimeB) : 0;
    QByteArray buf(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(buf.data()), key);
    buf.replace(4, 64, cp1251Field(endText, 64));
    CommandData cd;
    cd.writeBuffer = buf;
    cd.tagPurpose = TagPurpose::SessionEnd;
    queue(CmdWriteTag, cd);
    // The session's end until its end entry's time is read back: the
    // controller's clock now.
    QVariantMap cols;
    cols[QStringLiteral("DTimeE")] = controllerNow();
    cols[QStringLiteral("Mgas")] = mass ? *mass : 0.0;     // as typed, not through single precision
    if (!updateRow(d, sessionTableKind(m_post), last->rowid, cols, &err))
        logDbError(err);
    setField(PostField::Plate, QString());
    return true;
}

// The end entry read back: its time, as the controller booked it, is the
// session's end; the report chain begins with the diagnostics (7).
void PostController::endEntryReadBack()
{
    QSqlDatabase d = db();
    QString err;
    std::optional<PostRow> last;
    if (tableExists(d, sessionTableKind(m_post))) {
        last = lastRow(d, sessionTableKind(m_post));
        if (last)
            closeSessionRow(d, *last, m_s.tagTime);
    }
    const auto* closing = std::get_if<SessionClosing>(&m_s.session);
    if (!closing) {
        clearPending();
        return;
    }
    // The ended session's diagnostics are copied now.
    const ReportDiagnostics report{last ? last->rowid : -1, closing->session.mode};
    log(QStringLiteral("Формирование отчета"));
    emit messageShown(QStringLiteral("Чтение диагностики"));
    ensureTable(d, diagTableKind(m_post), &err);
    queue(CmdReadDiag);
    enable(PostControl::WriteRate, false);
    enable(PostControl::Rate, false);
    log(QStringLiteral("Чтение диагностики"));
    m_s.report = report;
    m_s.session = SessionFree{};
    showStartWhenFree();
}

void PostController::diagnosticsRead(const WorkerReport& r)
{
    const ReportDiagnostics report =
        std::holds_alternative<ReportDiagnostics>(m_s.report) ? std::get<ReportDiagnostics>(m_s.report)
                                                              : ReportDiagnostics{-1, m_s.sessionMode()};
    if (r.result == ResUnavailable) {
        clearPending();
        if (!r.dbError.isEmpty()) {
            logDbError(r.dbError);
        } else {
            log(QStringLiteral("Архив диагностики недоступен"));
            if (!r.stateError.isEmpty())
                log(r.stateError);     // the ring was not read
        }
    } else {
        log(QStringLiteral("Диагностика прочитана"));
        // The ended session's records are in the table now.
        QSqlDatabase d = db();
        QString err;
        if (report.sessionRow >= 0 && !closeDiagnosticsOf(d, m_post, report.sessionRow, &err))
            logDbError(err);
    }
    if (report.mode == 1) {
        log(QStringLiteral("Режим ПОЛУАВТОМАТ. Чтение расхода"));
        m_s.report = ReportFlow{};
        queue(CmdReadFlow);
    } else {
        m_s.told.failure[CmdReadDiag] = false;
        log(QStringLiteral("Формирование отчета завершено"));
        m_s.report = NoReport{};
        reportComplete();
    }
}

void PostController::flowRead(const WorkerReport& r)
{
    m_s.flow = r.firstFloat();
    log(QStringLiteral("Режим ПОЛУАВТОМАТ.  Расход прочитан"));
    log(QStringLiteral("Формирование отчета завершено"));
    QSqlDatabase d = db();
    if (tableExists(d, sessionTableKind(m_post))) {
        const auto last = lastRow(d, sessionTableKind(m_post));
        if (last && m_s.runPhase() == 2) {
            // The run stopped by command 6: its flow goes with the session.
            updateRow(d, sessionTableKind(m_post), last->rowid, {{QStringLiteral("HRasx"), double(m_s.flow)}});
            if (m_s.runIs<RunStopped>())
                m_s.run = RunIdle{};
            else if (RunChain* c = chainOf(m_s.run))
                c->flowDue = false;
            enable(PostControl::Report, true);
        }
    }
    // The report chain ends here in the semi-automatic mode: the post is
    // free again, as at the end of the diagnostics read.
    m_s.report = NoReport{};
    reportComplete();
}

void PostController::reportComplete()
{
    emit messageShown(QString());
    clearPending();
    enable(PostControl::Rate, true);
    emit rateRead();
    clearPerRun();
}

// ---- the controls -----------------------------------------------------------------------

void PostController::showIdleWhenFree()
{
    if (m_s.sessionFree()) {
        enable(PostControl::Rec, true);
        enable(PostControl::Plate, true);
        enable(PostControl::Stop, false);
    }
}

void PostController::showStartWhenFree()
{
    if (m_s.sessionFree())
        enable(PostControl::Rec, true);
}

// A mass corrected with the plate kept is shown in the post's mass field,
// unless a session is under way there: its own mass is still to be entered
// or used.
void PostController::showCorrectedMass(const QString& massText)
{
    if (m_s.sessionFree())
        setField(PostField::Mass, massText);
}

// ---- the operator's commands ----------------------------------------------------------

PostOutcome PostController::on(const postevent::StartSession&)
{
    if (!m_s.sessionIs<SessionFree>() && !m_s.sessionIs<SessionStarting>())
        return {false, QString()};           // a session is under way: the button is off meanwhile
    QString dbError;
    if (!databaseWritable(m_env.dbFile, &dbError)) {
        // The session and its runs could not be booked: nothing is started.
        const QString text = QStringLiteral("База данных недоступна, начать сессию нельзя");
        log(text + QStringLiteral(": ") + dbError.trimmed());
        emit refused(text, dbError.trimmed());
        return {false, text};
    }
    m_s.correction = CorrectionStage::None;
    enable(PostControl::Plate, false);
    enable(PostControl::Rec, false);
    enable(PostControl::WriteRate, false);
    enable(PostControl::Rate, false);
    enable(PostControl::Stop, true);
    const QString plate = m_plateText;
    if (plate.size() >= 5) {
        m_s.session = SessionStarting{};
        m_s.plate = plate.left(63);
        CommandData d;
        d.plate = toCp1251(m_s.plate);
        QByteArray buf(128, '\0');
        const QByteArray text = cp1251Field(m_s.plate, 64);
        buf.replace(4, 64, text);
        d.writeBuffer = buf;
        d.tagPurpose = TagPurpose::SessionStart;
        queue(CmdWriteTag, d);
        return {};
    }
    emit plateWarning(QStringLiteral("Введите госномер (не менее 5 символов)"));
    // Back to the idle controls: nothing was started.
    m_s.session = SessionFree{};
    enable(PostControl::Stop, false);
    enable(PostControl::Rec, true);
    enable(PostControl::Plate, true);
    enable(PostControl::Rate, true);
    emit rateRead();
    emit focusWanted(PostField::Plate);
    return {false, QStringLiteral("Введите госномер (не менее 5 символов)")};
}

PostOutcome PostController::on(const postevent::WriteRate& e)
{
    const auto v = parseNumber(e.text);
    if (!v) {
        log(QStringLiteral("Ошибка ввода степени одоризации"));
        emit focusWanted(PostField::Rate);
        return {false, QStringLiteral("'%1' не является числом").arg(e.text.trimmed())};
    }
    CommandData d;
    d.rateTimes1000 = float(*v * 1000.0);
    queue(CmdWriteRate, d);
    return {};
}

PostOutcome PostController::on(const postevent::Correct& e)
{
    const int index = e.index;
    const QString& plate = e.plate;
    const QString& massText = e.massText;
    QSqlDatabase d = db();
    QString err;
    const int kind = sessionTableKind(m_post);
    std::optional<PostRow> row;
    if (tableExists(d, kind))
        for (const PostRow& r : allRows(d, kind))
            if (r.index == index)
                row = r;                         // the last of that number
    const QString typed = massText.trimmed();
    // The mass: unchanged when the text is the stored one as shown, or a
    // number of the same value (as a single-precision value, when it was
    // stored from one).
    bool massChanged = false;
    double mass = 0;
    QString massEntry;
    if (!row || typed != wholeNumberText(row->mgas)) {
        const std::optional<double> v = parseNumber(massText);
        if (!v) {
            return {false, QStringLiteral("'%1' не является числом").arg(typed)};
        }
        mass = *v;
        massEntry = *massEntryText(massText);
        if (row) {
            const double stored = row->num(row->mgas);
            const bool single = double(float(stored)) == stored;
            massChanged = row->mgas.isNull() || !(mass == stored || (single && float(mass) == float(stored)));
        }
    }
    if (!row) {
        return {false, QStringLiteral("Сессия %1 не найдена").arg(index)};
    }
    const bool plateChanged = plate != row->gosNumb;
    if (!plateChanged && !massChanged) {
        showCorrectedMass(massText);
        return {};                               // nothing changed, nothing sent
    }
    // The entry's text after the key: the plate when it changed, ";" and the
    // mass when it changed. Only 22 bytes reach the controller: the mass goes
    // whole, a plate that does not fit beside it is shortened.
    constexpr int kRoom = kTagEntryRegisters * 2 - 4;
    const QByteArray massPart = massChanged ? QByteArray(";") + toCp1251(massEntry) : QByteArray();
    if (massPart.size() > kRoom)
        return {false, QStringLiteral("Масса СУГ '%1' не помещается в запись архива тегов контроллера (не более %2 знаков)")
                           .arg(typed)
                           .arg(kRoom - 1)};
    QString platePart = plateChanged ? plate : QString();
    bool plateCut = false;
    while (toCp1251(platePart).size() + massPart.size() > kRoom) {
        platePart.chop(platePart.size() >= 2 && platePart.back().isLowSurrogate() ? 2 : 1);
        plateCut = true;
    }
    QVariantMap cols;
    if (plateChanged)
        cols[QStringLiteral("GosNumb")] = plate;
    if (massChanged)
        cols[QStringLiteral("Mgas")] = mass;
    if (!updateRow(d, kind, row->rowid, cols, &err)) {
        logDbError(err);
        return {false, err};
    }
    if (plateCut)
        log(QStringLiteral("Госномер в архиве тегов сокращен до \"%1\" (запись вмещает %2 знака)")
                .arg(platePart)
                .arg(kRoom));
    QByteArray buf(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(buf.data()),
                      row->dTimeB.isValid() ? controllerSeconds(row->dTimeB) : 0);
    const QByteArray text = toCp1251(platePart) + massPart;
    buf.replace(4, text.size(), text);
    CommandData cd;
    cd.writeBuffer = buf;
    cd.tagPurpose = TagPurpose::Correction;
    m_backlog.push_back(cd);
    if (!plateChanged)
        showCorrectedMass(massText);
    return {};
}


} // namespace ld
