#include "postcontroller.h"

#include "cp1251.h"
#include "dtfun.h"
#include "inifile.h"
#include "ldlinkoptions.h"
#include "ldtables.h"
#include "modbusbox.h"
#include "nametext.h"
#include "suplfunc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSqlDatabase>
#include <QThread>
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

// Local wall time, stored as it is shown.
QDateTime localNow()
{
    const QDateTime n = QDateTime::currentDateTime();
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

} // namespace

QString linkText(uint32_t port, uint32_t baud)
{
    return linkText(QStringLiteral("COM%1").arg(port), QString::number(baud));
}

QString linkText(const QString& port, const QString& baud)
{
    return QStringLiteral(" %1,   %2 Бод").arg(port, baud);
}

int PostStage::runPhase() const
{
    switch (run) {
    case RunStage::Odorizing:
    case RunStage::Unstarted:
        return 1;
    case RunStage::Stopped:
        return 2;
    case RunStage::Stopping:
    case RunStage::Reading:
    case RunStage::AwaitingEnd:
        return unstartedSeen ? 1 : flowDue ? 2 : 0;
    case RunStage::Idle:
    case RunStage::StartAsked:
        break;
    }
    return 0;
}

PostController::PostController(int post, QObject* parent)
    : QObject(parent), m_post(post), m_settings(PostSettings::defaults(post)),
      m_link(std::make_unique<modbusbox>(PostLinkOptions()))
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
    delete m_worker;
    m_worker = nullptr;
}

PostState PostController::state() const
{
    PostState v;
    v.worker = m_worker;
    v.linkLost = m_s.link != LinkStage::Working;
    v.sessionOpen = m_s.sessionOpen();
    v.sessionRequested = m_s.session == SessionStage::Starting || m_s.session == SessionStage::Open;
    v.odorStarted = m_s.runStarted();
    v.correctionMark = m_s.correction == CorrectionStage::Writing;
    v.runPhase = m_s.runPhase();
    v.controllerMode = m_s.controllerMode;
    v.sessionMode = m_s.sessionMode;
    v.rate = m_s.rate;
    v.status = m_s.status;
    v.locatorFile = m_s.locatorFile;
    v.distributionFile = m_s.distributionFile;
    v.reportsHandled = m_reportsHandled;
    return v;
}

// ---- the transition function -------------------------------------------------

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
    m_s.link = LinkStage::Connecting;
    if (!heldByRefusedSettings())
        m_tmrStart->start();
    return {};
}

bool PostController::heldByRefusedSettings()
{
    // A link value of the settings file the link cannot run with: the post
    // is not connected. The start timer stays off until the link dialog
    // stores values that pass.
    const QString bad = RefusedTexts(m_settings).join(QStringLiteral("; "));
    if (bad.isEmpty()) {
        m_s.told.settingsRefused = false;
        return false;
    }
    m_s.link = LinkStage::Refused;
    showNoLink();
    // The link panel names the port and rate the post is set to (as the
    // settings file writes them, when refused), as after the link dialog;
    // the message panel (and its tool tip) and the log say why it is not
    // connected.
    const QString port = m_settings.refused.value(QStringLiteral("Port"), QStringLiteral("COM%1").arg(m_settings.port));
    const QString baud = m_settings.refused.value(QStringLiteral("Baudrate"), QString::number(m_settings.baud));
    emit linkShown(linkText(port, baud));
    emit messageShown(bad);
    if (!m_s.told.settingsRefused)
        log(QStringLiteral("Пост не подключен. %1").arg(bad));
    m_s.told.settingsRefused = true;
    return true;
}

PostOutcome PostController::on(const postevent::Shutdown&)
{
    m_s.link = LinkStage::Off;
    m_tmrStart->stop();
    stopPost();
    return {};
}

void PostController::stopPost()
{
    if (m_worker) {
        m_worker->requestStop();
        // An exchange ends at its next check of the abort flag: about one reply
        // time-out plus the pause.
        m_worker->stopAndJoin(ULONG_MAX);
    }
    if (m_link) {
        m_link->ClosePort();
        m_link->abortFlag = false;
    }
    m_portOpen = false;
}

void PostController::dropWorker()
{
    if (!m_worker)
        return;
    stopPost();                               // the old worker lets go of the link first
    // Its last report may still wait in the event queue: it is freed after that.
    m_worker->deleteLater();
    m_worker = nullptr;
}

PostOutcome PostController::on(const postevent::ConnectTick&)
{
    m_tmrStart->stop();
    if (m_s.link == LinkStage::Off)
        return {};
    dropWorker();
    if (heldByRefusedSettings())
        return {};
    m_s.link = LinkStage::Connecting;
    if (!connectPort(m_settings.slaveAddress)) {
        m_tmrStart->start();
        return {};
    }
    m_s.modeKnown = false;                    // until this connection's first poll
    auto* w = new TmyThread(m_post);
    m_worker = w;
    m_s.link = LinkStage::Lost;               // until its first exchange goes through
    w->setLink(m_link.get());
    w->setImage(&m_image);
    w->setDatabaseFile(m_env.dbFile);
    connect(w, &TmyThread::reported, this, [this, wp = QPointer<TmyThread>(w)](int result) {
        if (wp)
            handle(postevent::Report{wp, result});
    }, Qt::QueuedConnection);
    w->queueCommand(CmdIdent);
    log(QStringLiteral("Идентификация контроллера"));
    w->start(QThread::LowPriority);
    return {};
}

bool PostController::connectPort(int address)
{
    const PostSettings& ps = m_settings;
    if (m_portOpen) {                         // a port left from an earlier connection
        m_link->ClosePort();
        m_portOpen = false;
    }
    if (address <= 0 || address > 247) {
        show(PostShown::NoLink);
        emit messageShown(QStringLiteral("Адрес вне допустимого диапазона"));
        return false;
    }
    ComHandle h = OpenComPort(int(ps.port), int(ps.baud), 8, 0, 0, 64000, 64000, 1, 0);
    if (!h) {
        emit messageShown(QStringLiteral("Коммуникационный порт СОМ%1 недоступен").arg(ps.port));
        show(PostShown::NoLink);
        return false;
    }
    modbusbox& l = *m_link;
    l.portNumber = int(ps.port);
    l.reopen = false;
    l.openTimeout = 1000;
    l.dataBits = 8;
    l.parity = 0;
    l.stopBits = 0;
    l.handle = h;
    LinkParams p = linkParams();
    p.slaveAddress = uint8_t(address);
    p.applyTo(l);
    l.abortFlag = false;
    m_portOpen = true;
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

PostOutcome PostController::on(const postevent::SettingsEdited& e)
{
    if (m_s.link == LinkStage::Refused) {
        // The post waited for link values it may connect on.
        if (m_settings.refused.isEmpty() && !m_tmrStart->isActive()) {
            m_s.link = LinkStage::Connecting;
            m_tmrStart->start();
        }
        return {};
    }
    if (m_settings.port != e.before.port) {
        // Stop and join the worker, close the port, and connect anew on the
        // new port (the old one is free again for a later switch back).
        if (m_worker) {
            dropWorker();
            m_s.link = LinkStage::Connecting;
            showNoLink();
        }
        if (m_s.link != LinkStage::Off && !m_tmrStart->isActive())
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
    if (m_backlog.empty() || !m_worker || m_worker->pending())
        return;
    CommandData d = m_backlog.front();
    m_backlog.pop_front();
    m_s.correction = CorrectionStage::Writing;
    queue(CmdWriteTag, d);
}

// ---- the worker's reports ----------------------------------------------------------

PostOutcome PostController::on(const postevent::Report& e)
{
    TmyThread* w = e.worker;
    const int result = e.result;
    if (w != m_worker || w->stopRequested() || m_s.link == LinkStage::Off) {
        w->reportHandled();
        return {};
    }
    const WorkerReport r = w->report();
    struct Release {
        TmyThread* w;
        std::optional<quint64>& seq;
        ~Release() { seq.reset(); w->reportHandled(); }
    } release{w, m_handlingSeq};
    m_handlingSeq = r.seq;
    ++m_reportsHandled;

    if (result == ResDone && m_s.told.linkText) {
        m_s.told.linkText = false;            // the link works again
        emit messageShown(QString());
    }
    if (r.command == CmdStatus) {
        if (result != ResDone) {
            showNoLink();
            showLinkError(r);
            m_s.link = LinkStage::Lost;
            if (!m_s.told.pollFailure) {
                m_s.told.pollFailure = true;
                log(failureText(CmdStatus));
            }
            return {};
        }
        statusPolled(r);
        if (m_worker && !m_worker->pending()) {
            if (!m_backlog.empty())
                startBacklog();
            else if (m_s.run == RunStage::AwaitingEnd && QDateTime::currentMSecsSinceEpoch() - m_s.lastTry >= 1000)
                retryRunRead();
        }
        return {};
    }
    if (r.command == CmdReadRun && result == ResFailed && r.runNotEnded) {
        runNotEnded();
        return {};
    }
    if (r.command == CmdReadTag && !r.stateError.isEmpty()) {
        // The link works, but the tag ring's state cannot be read from: told
        // once, in the log and the message panel; the read-back is repeated
        // (the controller may put its state right).
        m_s.link = LinkStage::Working;
        if (!m_s.told.failure[CmdReadTag]) {
            m_s.told.failure[CmdReadTag] = true;
            log(QStringLiteral("Архив тегов недоступен"));
            log(r.stateError);
        }
        m_s.told.linkText = true;
        emit messageShown(r.stateError);
        return {};
    }
    // Result 2 of the tag read-back means its archive is not available: the
    // time read would be an old one, so the read is repeated like a failure.
    const bool failed = result == ResFailed || (r.command == CmdReadTag && result == ResUnavailable)
                        || (r.command != CmdReadRun && r.command != CmdReadDiag && r.command != CmdReadTag
                            && result != ResDone);
    if (failed) {
        reportFailed(r);
        return {};
    }
    m_s.link = LinkStage::Working;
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
    m_s.link = LinkStage::Lost;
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
            m_s.sessionRow = last->rowid;
            m_s.sessionMode = uint8_t(last->regim.toInt());
            m_s.rate = float(last->num(last->norma));
            enable(PostControl::Plate, false);
            enable(PostControl::Rec, false);
            enable(PostControl::WriteRate, false);
            enable(PostControl::Stop, true);
            const bool ending = m_s.session == SessionStage::Ending || m_s.session == SessionStage::Closing;
            m_s.session = ending ? SessionStage::Ending : SessionStage::Open;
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
        // ended meanwhile).
        m_s.run = RunStage::Odorizing;
        m_s.flowDue = m_s.unstartedSeen = false;
        m_s.waitTries.reset();
        m_s.runClockShift = 0;
    } else if (m_s.run == RunStage::StartAsked) {
        m_s.run = RunStage::Idle;             // the start never reached the controller
    } else if (m_s.run == RunStage::Stopping || m_s.run == RunStage::Reading || m_s.run == RunStage::AwaitingEnd) {
        runSettled();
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
    const uint8_t* id = m_image.block(BlkIdent);
    QString serial = readCp1251Field(id, 64);
    const int cr = serial.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        serial.truncate(cr);
    const QString program = readCp1251Field(id + 64, 64);
    const QString build = readCp1251Field(id + 128, 64);
    const QDateTime now = QDateTime::currentDateTime();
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
    if (m_imports.empty() || m_s.link == LinkStage::Off) {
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
    const std::optional<ControllerClock::Step> step = m_s.clock.read(seconds, readAtMs > 0 ? readAtMs : steadyMs());
    if (!step)
        return;
    // The controller's clock stepped (a restart, a clock set by hand): what
    // it books from now on carries the new clock.
    if (m_s.runUnderWay()) {
        // A clock set back books the run's end before the run's bound
        // (taken on the old clock): the bound comes back to the step. An
        // end booked before the step belongs to an earlier run. A run the
        // controller lost is closed on the clock it began on.
        if (step->after < step->before)
            m_s.notBefore = m_s.notBefore == 0 ? step->after : std::min(m_s.notBefore, step->after);
        m_s.endNotBefore = step->after;       // the run's end comes after the step
        m_s.runClockShift += qint64(seconds) - qint64(step->before);
    }
    if (m_s.sessionRow >= 0) {
        // The session's report takes what was booked on either side of it.
        QSqlDatabase d = db();
        QString err;
        if (!addClockStep(d, m_post, m_s.sessionRow, ClockStep{shownDateTime(step->before), shownDateTime(step->after)},
                          &err))
            logDbError(err);
    }
}

QDateTime PostController::controllerNow() const
{
    if (!m_s.clock.known)
        return localNow();                   // the controller's clock never read yet
    return shownDateTime(m_s.clock.at(steadyMs()));
}

QDateTime PostController::runEndNow(const PostRow& run) const
{
    QDateTime now = controllerNow();
    if (m_s.clock.known && m_s.runClockShift != 0) {
        // On the clock the run began on.
        const qint64 s = qint64(m_s.clock.at(steadyMs())) - m_s.runClockShift;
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
    m_s.link = LinkStage::Working;
    for (int i = 0; i < 9; ++i)
        m_s.status[size_t(i)] = r.statusWord(i);
    readControllerClock(m_s.status[6], r.clockReadAtMs);
    const int sev = severity();
    show(sev == 3 ? PostShown::Alarm : sev == 2 ? PostShown::Warning : PostShown::Normal);

    const uint32_t w8 = m_s.status[8];
    const bool semi = w8 & (1u << 5);
    lamp(PostLamp::Mode, semi ? LampColour::BrightGreen : LampColour::Silver);
    m_s.controllerMode = semi ? 1 : 0;
    m_s.modeKnown = true;
    if (!m_s.sessionOpen())
        m_s.sessionMode = m_s.controllerMode;
    if (m_s.modeFromPoll) {
        // The session began before any poll had told the controller's mode:
        // it takes the mode now, in its row as well.
        m_s.modeFromPoll = false;
        if (m_s.sessionOpen()) {
            m_s.sessionMode = m_s.controllerMode;
            QSqlDatabase d = db();
            QString err;
            const auto last = lastRow(d, sessionTableKind(m_post), &err);
            if (last && !last->dTimeE.isValid()
                && !updateRow(d, sessionTableKind(m_post), last->rowid,
                              {{QStringLiteral("Regim"), int(m_s.sessionMode)}}, &err))
                logDbError(err);
        }
    }
    if (m_s.sessionMode != m_s.controllerMode) {
        // The controller's mode changed under the open session: it ends as
        // by "Завершить сессию".
        if (m_s.session == SessionStage::Open)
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
    if (idle && m_s.withoutReadiness) {
        // A run the controller made without readiness has ended: the post is
        // idle again (the log keeps the message).
        m_s.withoutReadiness = false;
        m_s.told.perRun.unauthorised = false;
        emit messageShown(QString());
        showIdleWhenFree();
    }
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
                if (m_s.session == SessionStage::Open && m_s.run != RunStage::AwaitingEnd)
                    askRunStart();
            } else if (idle && m_s.run == RunStage::Odorizing) {
                log(QStringLiteral("Одорирование завершено"));
                log(QStringLiteral("Чтение архива сессий контроллера"));
                m_s.flowDue = m_s.unstartedSeen = false;
                readRun(0);
            }
        } else if (!m_s.told.perRun.platePrompt && m_s.session != SessionStage::Starting) {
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
            if (m_s.run == RunStage::Odorizing) {
                log(QStringLiteral("Одорирование завершено"));
                stopRun(false);
            } else if (m_s.runPhase() == 1) {
                unstartedRunEnded();         // a run the program did not start has ended
            }
            lamp(PostLamp::Odor, LampColour::Yellow);
            emit messageShown(QStringLiteral("Готов"));
            if (m_s.session == SessionStage::Free || m_s.session == SessionStage::Closing)
                enable(PostControl::Stop, false);
            return;
        }
        lamp(PostLamp::Odor, LampColour::BrightGreen);
        emit messageShown(QStringLiteral("Одоризация..."));
        enable(PostControl::Rec, false);
        enable(PostControl::Stop, true);
        enable(PostControl::Report, false);   // until the run's data are stored
        seenOdorizing();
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
        if (m_s.run == RunStage::Odorizing) {
            log(QStringLiteral("Одорирование завершено"));
            stopRun(true);
            clearPerRun();
        } else if (m_s.runPhase() == 1) {
            unstartedRunEnded();             // a run the program did not start has ended
        }
        return;
    }
    lamp(PostLamp::Odor, LampColour::Red);
    lamp(PostLamp::Ready, LampColour::Silver);
    m_s.withoutReadiness = true;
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
void PostController::askRunStart()
{
    m_s.notBefore = m_s.lastIdleClock;
    m_s.endNotBefore = 0;
    queue(CmdStart);
    m_s.run = m_s.run == RunStage::Unstarted ? RunStage::Odorizing : RunStage::StartAsked;
    log(QStringLiteral("Запуск одоризации"));
}

void PostController::seenOdorizing()
{
    switch (m_s.run) {
    case RunStage::Idle:
    case RunStage::Stopped:
        m_s.run = RunStage::Unstarted;
        break;
    case RunStage::StartAsked:
        m_s.run = RunStage::Odorizing;
        break;
    case RunStage::Stopping:
    case RunStage::Reading:
    case RunStage::AwaitingEnd:
        m_s.unstartedSeen = true;            // followed on when the read chain is over
        m_s.flowDue = false;
        break;
    case RunStage::Odorizing:
    case RunStage::Unstarted:
        break;
    }
}

void PostController::unstartedRunEnded()
{
    if (m_s.run == RunStage::Unstarted)
        m_s.run = RunStage::Idle;
    else
        m_s.unstartedSeen = false;
    showIdleWhenFree();
}

// flowDue: the run's flow goes into the session row at the end of the report
// chain (readiness dropped before the run ended).
void PostController::stopRun(bool flowDue)
{
    m_s.run = RunStage::Stopping;
    m_s.flowDue = flowDue;
    m_s.unstartedSeen = false;
    queue(CmdStop);
}

void PostController::runStopped()
{
    m_s.flowDue = true;
    m_s.unstartedSeen = false;
    log(QStringLiteral("Одоризация остановлена"));
    emit messageShown(QStringLiteral("Чтение архива сессий контроллера %1 ").arg(m_settings.slaveAddress));
    log(QStringLiteral("Чтение архива сессий контроллера"));
    // The controller books the run's end a moment after the stop: the
    // worker waits 300 ms before it reads the session archive.
    readRun(300);
}

void PostController::readRun(int delayMs, bool closeOpenRun)
{
    m_s.run = RunStage::Reading;
    CommandData d;
    d.sessionStart = m_s.tagTime;
    d.runNotBefore = m_s.notBefore;
    d.endNotBefore = m_s.endNotBefore;
    d.delayMs = delayMs;
    d.closeOpenRun = closeOpenRun;
    m_s.lastTry = QDateTime::currentMSecsSinceEpoch();
    queue(CmdReadRun, d);
}

// The run's end may be booked by now. When the session is already ending, a
// few tries are waited for and then the run is closed with what the archive
// holds.
void PostController::retryRunRead()
{
    int tries = m_s.waitTries.value_or(0);
    const bool close = m_s.session == SessionStage::Ending && ++tries >= 5;
    m_s.waitTries = tries;
    if (close)
        m_s.waitTries.reset();
    readRun(0, close);
}

void PostController::runSettled()
{
    m_s.run = m_s.unstartedSeen ? RunStage::Unstarted : m_s.flowDue ? RunStage::Stopped : RunStage::Idle;
    m_s.flowDue = m_s.unstartedSeen = false;
    m_s.waitTries.reset();
}

void PostController::runStartConfirmed()
{
    enable(PostControl::Rec, false);
    enable(PostControl::Stop, true);
    if (m_s.run == RunStage::Idle || m_s.run == RunStage::Stopped)
        m_s.run = RunStage::StartAsked;
    else if (m_s.run == RunStage::Unstarted)
        m_s.run = RunStage::Odorizing;
    // Booked in the controller's clock, as the session's start and the
    // run's own records are; its start record, when found, takes its place.
    PostRow row;
    row.dTimeB = controllerNow();
    m_s.runClockShift = 0;
    row.gosNumb = m_s.plate;
    row.regim = int(m_s.sessionMode);
    appendNumberedRow(runTableKind(m_post), row);
    clearPending();
}

// The link works; the controller has not booked the run's end (yet). The
// post polls on and tries again between the polls.
void PostController::runNotEnded()
{
    m_s.link = LinkStage::Working;
    m_s.told.failure[CmdReadRun] = false;
    if (!m_s.told.runEndMissing) {
        m_s.told.runEndMissing = true;
        log(QStringLiteral("Конец налива в архиве сессий не найден: чтение будет повторено"));
    }
    if (!m_s.waitTries)
        m_s.waitTries = 0;
    m_s.run = RunStage::AwaitingEnd;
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
    runSettled();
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
            if (!updateRow(d, runTableKind(m_post), last->rowid, {{QStringLiteral("DTimeE"), runEndNow(*last)}}, &err))
                logDbError(err);
            sessionAmountsUnknown();       // the session holds a run of unknown amounts
        }
    }
    if (m_s.session == SessionStage::Ending)
        closeSessionAfterRun();            // the session still ends, without this run's amounts
    else
        clearPending();
}

void PostController::runRead(const WorkerReport& r)
{
    runSettled();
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
    const QDateTime runEnd = r.runEnd.isValid()                          ? r.runEnd
                             : last && !last->dTimeE.isValid()           ? runEndNow(*last)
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
    if (m_s.session == SessionStage::Ending)
        closeSessionAfterRun();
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

void PostController::sessionStartReadBack(const WorkerReport& r)
{
    if (r.plateFound && !m_s.told.perRun.plateRead) {
        m_s.told.perRun.plateRead = true;
        log(QStringLiteral("Госномер прочитан из архива"));
    }
    if (m_s.session != SessionStage::Free && m_s.session != SessionStage::Starting) {
        clearPending();                      // the session's start is handled already
        return;
    }
    m_s.session = SessionStage::Open;
    log(QStringLiteral("Запуск сессии"));
    m_s.sessionMode = m_s.controllerMode;
    m_s.modeFromPoll = !m_s.modeKnown;
    enable(PostControl::Rec, false);
    enable(PostControl::Stop, true);
    setField(PostField::Mass, QString());
    setField(PostField::OdorantConc, QString());
    setField(PostField::OdorantMass, QString());
    openSessionRow();
    clearPending();
}

void PostController::openSessionRow()
{
    PostRow row;
    row.dTimeB = m_s.tagTime;
    row.gosNumb = m_s.plate;
    row.norma = double(m_s.rate);
    row.mOdor = 0.0;
    row.vgas = 0.0;
    row.regim = int(m_s.sessionMode);
    m_s.sessionRow = appendNumberedRow(sessionTableKind(m_post), row);
    // Its runs and diagnostics are those booked from now on.
    QSqlDatabase d = db();
    QString err;
    if (m_s.sessionRow >= 0 && !openSessionLink(d, m_post, m_s.sessionRow, &err))
        logDbError(err);
}

// ---- the session ends ------------------------------------------------------------------

PostOutcome PostController::on(const postevent::EndSession&)
{
    if (m_s.session == SessionStage::Closing)
        return {};                            // its end entry is under way
    // A session not yet open (its start entry still under way) is only given up.
    m_s.session = m_s.sessionOpen() ? SessionStage::Ending : SessionStage::Free;
    if (m_s.runStarted()) {
        stopRun(false);                       // the stop is followed by the run's read, which closes the session
        return {};
    }
    if (m_s.runChain())
        return {};             // the run under way is read first; that read closes the session
    if (m_s.run == RunStage::AwaitingEnd) {
        // The run's end never came (the controller was restarted during it):
        // the run is closed with what the archive holds, then the session.
        m_s.waitTries.reset();
        readRun(0, true);
        return {};
    }
    endSessionNow();
    return {};
}

// The idle way: no run is under way, the session is closed at once.
void PostController::endSessionNow()
{
    m_s.session = SessionStage::Closing;
    showSessionClosed(QStringLiteral("Сеcсия завершена"));   // this way's own text: its third letter is a Latin c
    QSqlDatabase d = db();
    bool open = false;
    if (tableExists(d, sessionTableKind(m_post))) {
        const auto last = lastRow(d, sessionTableKind(m_post));
        open = last && !last->dTimeE.isValid();
    }
    if (open) {
        writeEndEntry(false);
    } else {
        m_s.session = SessionStage::Free;    // no open session row to close
        m_s.sessionRow = -1;
    }
    showStartWhenFree();
}

// The run way: the run's read has booked it; the session is closed.
void PostController::closeSessionAfterRun()
{
    QSqlDatabase d = db();
    if (!tableExists(d, sessionTableKind(m_post))) {
        clearPending();
        return;
    }
    m_s.session = SessionStage::Closing;
    showSessionClosed(QStringLiteral("Сессия завершена"));
    emit focusWanted(PostField::Plate);
    writeEndEntry(true);
}

void PostController::showSessionClosed(const QString& logText)
{
    log(logText);
    enable(PostControl::Stop, false);
    enable(PostControl::Plate, true);
    // "Начать сессию" follows once the session's end entry is in the
    // controller's tag archive: a start given before would take the place of
    // that entry's write or read-back, which is repeated until the link works.
    showStartWhenFree();
}

// ---- the report chain -------------------------------------------------------------------

void PostController::writeEndEntry(bool runWay)
{
    QSqlDatabase d = db();
    QString err;
    const auto last = lastRow(d, sessionTableKind(m_post), &err);
    if (!last) {
        if (!err.isEmpty())
            logDbError(err);
        m_s.session = SessionStage::Free;    // no session row to close: nothing follows
        m_s.sessionRow = -1;
        clearPending();
        showStartWhenFree();
        return;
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
    QString endText;
    if (runWay) {
        // The mass as the operator typed it; one that is not a number counts
        // as an empty field here.
        if (mass)
            endText = *massEntryText(massText) + QLatin1Char(';');
        else
            endText = QStringLiteral(";");
        endText += odorKnown ? FloatToText(float(mOdor), MassFormat()) : QStringLiteral("-");
    } else {
        endText = QLatin1Char(';') + (odorKnown ? QString::asprintf("%.4f", mOdor) : QStringLiteral("-"));
        if (!massText.isEmpty())
            endText += QLatin1Char(';') + m_massText;
    }
    const quint32 key = last->dTimeB.isValid() ? controllerSeconds(last->dTimeB) : 0;
    QByteArray buf(128, '\0');
    DataImage::putU32(reinterpret_cast<uint8_t*>(buf.data()), key);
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
}

void PostController::endEntryReadBack()
{
    QSqlDatabase d = db();
    QString err;
    std::optional<PostRow> last;
    if (tableExists(d, sessionTableKind(m_post))) {
        // The session's end is its end entry, as the controller booked it.
        last = lastRow(d, sessionTableKind(m_post));
        if (last)
            closeSessionRow(d, *last, m_s.tagTime);
    }
    if (m_s.session != SessionStage::Closing) {
        clearPending();
        return;
    }
    m_s.sessionRow = -1;
    m_s.reportRow = last ? last->rowid : -1;   // its diagnostics are copied now
    log(QStringLiteral("Формирование отчета"));
    emit messageShown(QStringLiteral("Чтение диагностики"));
    ensureTable(d, diagTableKind(m_post), &err);
    m_s.report = ReportStep::Diagnostics;
    queue(CmdReadDiag);
    enable(PostControl::WriteRate, false);
    enable(PostControl::Rate, false);
    log(QStringLiteral("Чтение диагностики"));
    m_s.session = SessionStage::Free;
    showStartWhenFree();
}

void PostController::diagnosticsRead(const WorkerReport& r)
{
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
        if (m_s.reportRow >= 0 && !closeDiagnosticsOf(d, m_post, m_s.reportRow, &err))
            logDbError(err);
    }
    m_s.reportRow = -1;
    if (m_s.sessionMode == 1) {
        log(QStringLiteral("Режим ПОЛУАВТОМАТ. Чтение расхода"));
        m_s.report = ReportStep::Flow;
        queue(CmdReadFlow);
    } else {
        m_s.told.failure[CmdReadDiag] = false;
        log(QStringLiteral("Формирование отчета завершено"));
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
            if (m_s.run == RunStage::Stopped)
                m_s.run = RunStage::Idle;
            else
                m_s.flowDue = false;
            enable(PostControl::Report, true);
        }
    }
    // The report chain ends here in the semi-automatic mode: the post is
    // free again, as at the end of the diagnostics read.
    reportComplete();
}

void PostController::reportComplete()
{
    m_s.report = ReportStep::None;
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
    if (m_s.session != SessionStage::Free && m_s.session != SessionStage::Starting)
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
        m_s.session = SessionStage::Starting;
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
    m_s.session = SessionStage::Free;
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
    DataImage::putU32(reinterpret_cast<uint8_t*>(buf.data()),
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
