// The post's link: its transitions (Off, Connecting, Refused, Lost,
// Working, Finishing), the rate write's (None, Writing), and the
// connection's steps the post controller carries out: the start, the
// settings, the port, the worker.
#include "postcontroller.h"
#include "postmachine.h"

#include "ldlinkoptions.h"
#include "ldnumbers.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace ld {

QString linkText(uint32_t port, uint32_t baud)
{
    return linkText(QStringLiteral("COM%1").arg(port), QString::number(baud));
}

QString linkText(const QString& port, const QString& baud)
{
    return QStringLiteral(" %1,   %2 Бод").arg(port, baud);
}

// ---- the transitions -------------------------------------------------------------------------

namespace {

using namespace postevent;
using LinkResult = PartResult<LinkStage>;

LinkResult to(LinkStage stage, Effects fx = {}, QString error = {})
{
    return PartStep<LinkStage>{std::move(stage), std::move(fx), std::move(error)};
}

// Settings that cannot connect the post: why, shown; logged once.
Effects& showRefused(const PostStage& s, const QString& why, Effects& fx)
{
    fx << effect::ShowRefused{why};
    return fx.logOnce(s.told, Told::SettingsRefused, QStringLiteral("Пост не подключен. %1").arg(why));
}

// A connection attempt now (the start timer, or the start): settings that
// cannot connect the post hold it Refused until the link dialog stores ones
// that pass.
LinkResult connectNow(const PostStage& s, const QString& refused, Effects fx)
{
    if (!refused.isEmpty())
        return to(Refused{}, showRefused(s, refused, fx));
    if (s.told[Told::SettingsRefused])
        fx.tell(Told::SettingsRefused, false);
    return to(Connecting{}, fx << effect::Connect{});
}

// A step of command `command` went through (result 0 unless `done` is
// false): the link works again, and the command's failures are a new series.
Effects wentThrough(const PostStage& s, int command, bool done = true)
{
    Effects fx;
    if (done && s.told[Told::LinkText])
        fx.tell(Told::LinkText, false).message(QString());   // the link works again
    if (command >= 0 && command != CmdReadDiag && s.told[failureTold(command)])
        fx.tell(failureTold(command), false);   // the diagnostics' series ends with the report chain
    return fx;
}

// A tag entry read back: the read went through. The stage's own entry found
// there by a look-up (its write failed, or an earlier worker did not report
// it) was written after all: told as a write that went through is, and that
// series of failures is over.
Effects entryRead(const PostStage& s, const PostEvent& ev, TagPurpose purpose)
{
    Effects fx = wentThrough(s, CmdReadTag);
    const EntryReadBack read = entryReadBack(s, ev);
    if (read.own && s.told[failureTold(CmdWriteTag)])
        fx.tell(failureTold(CmdWriteTag), false);
    if (read.lookedUp)
        fx.log(entryWrittenText(purpose));
    return fx;
}

// A failed step: the link is lost (the command stays pending and is repeated).
Effects failed(const PostStage& s, const QString& linkText, Told told, const QString& failure)
{
    Effects fx;
    fx << effect::NoLink{};
    if (!linkText.isEmpty())
        fx.tell(Told::LinkText).message(linkText);
    return fx.logOnce(s.told, told, failure);
}

} // namespace

PartResult<LinkStage> linkStep(const PostStage& s, const PostEvent& ev)
{
    const bool worker = s.workerTakes();
    const bool finishing = s.linkIs<Finishing>();
    // A report of the worker other than the identification's comes from an
    // identified controller.
    const bool reports = s.reportsTaken();
    // After a failed step: Lost, unless the worker ends.
    const LinkStage lost = finishing ? s.link : LinkStage(Lost{s.modeKnown(), s.identified()});
    // After a step that went through (a poll tells the mode).
    auto through = [&](bool poll = false) { return finishing ? s.link : LinkStage(Working{s.modeKnown() || poll}); };
    return std::visit(
        Overloaded{
            [&](const Start& e) -> LinkResult {
                if (!s.linkIs<LinkOff>())
                    return std::nullopt;
                if (!e.refused.isEmpty()) {
                    Effects fx;
                    return to(Refused{}, showRefused(s, e.refused, fx));
                }
                Effects fx;
                if (s.told[Told::SettingsRefused])
                    fx.tell(Told::SettingsRefused, false);
                return to(Connecting{}, fx << effect::StartTimer{});
            },
            [&](const Shutdown&) -> LinkResult {
                return to(LinkOff{}, Effects() << effect::StopTimer{} << effect::StopPost{});
            },
            [&](const ConnectTick& e) -> LinkResult {
                if (s.linkIs<LinkOff>() || finishing)
                    return to(s.link, Effects() << effect::StopTimer{});   // not connecting
                // Connected or not, the post connects anew: the commands of
                // the earlier worker are asked again of the next.
                return connectNow(s, e.refused, Effects() << effect::StopTimer{} << effect::DropWorker{});
            },
            [&](const NewSettings& e) -> LinkResult {
                if (s.linkIs<Refused>()) {
                    // The post waited for link values it may connect on.
                    if (e.settings.refused.isEmpty())
                        return to(Connecting{}, Effects() << effect::StartTimer{});
                    return to(Refused{});
                }
                if (!worker)
                    return to(s.link);          // taken at the next attempt (or on the new port)
                if (e.portChanged) {
                    // The operator's own step, not a lost line. A worker that
                    // holds a write the controller may be taking (a tag entry,
                    // the start or stop, the rate) ends once that exchange is
                    // done and reported, so that what it wrote is known; then
                    // the worker goes, the port closes (free again for a later
                    // switch back) and the post connects on the new port. A
                    // worker that only reads (looking for a controller on a
                    // wrong port, say) holds nothing the controller could
                    // book: it goes at once, and what it was asked is asked
                    // again of the next one.
                    if (e.writeHeld)
                        return to(Finishing{s.modeKnown(), s.identified()},
                                  Effects() << effect::NoLink{} << effect::FinishWorker{});
                    return to(Connecting{}, Effects() << effect::DropWorker{} << effect::NoLink{} << effect::StartTimer{});
                }
                return to(s.link, Effects() << effect::LinkValues{});
            },
            [&](const WorkerEnded&) -> LinkResult {
                if (!finishing)
                    return std::nullopt;        // a worker stopped otherwise is gone already
                return to(Connecting{}, Effects() << effect::DropWorker{} << effect::NoLink{} << effect::StartTimer{});
            },
            [&](const Connected& e) -> LinkResult {
                if (!s.linkIs<Connecting>())
                    return std::nullopt;
                Effects fx;
                switch (e.outcome) {
                case Connection::Opened:
                    if (s.told[Told::WorkerNotStarted])
                        fx.tell(Told::WorkerNotStarted, false).message(QString());
                    // Lost until the worker has identified the controller.
                    return to(Lost{false, false}, fx.log(QStringLiteral("Идентификация контроллера")));
                case Connection::AddressRefused:
                case Connection::PortUnavailable:
                    return to(Connecting{}, fx << effect::StartTimer{});   // what failed is shown
                case Connection::WorkerNotStarted: {
                    // No thread to exchange on: nothing would ever read the
                    // controller. The post connects again a second later.
                    const QString text = QStringLiteral("Не удалось запустить обмен с контроллером");
                    fx.message(text).logOnce(s.told, Told::WorkerNotStarted, text);
                    return to(Connecting{}, fx << effect::StartTimer{});
                }
                }
                return std::nullopt;
            },

            // ---- the worker's steps
            [&](const Identified& e) -> LinkResult {
                if (!s.linkIs<Lost>() || s.identified())
                    return std::nullopt;        // a connection identifies once (an ending worker's is not taken)
                Effects fx = wentThrough(s, CmdIdent);
                fx.log(QStringLiteral("Идентификация контроллера произведена")).message(QString());
                fx << effect::IdentifyFiles{};
                if (!e.dbWritable)              // nothing could be booked: the session controls stay off
                    fx.log(QStringLiteral("База данных недоступна, начать сессию нельзя: %1").arg(e.dbError.trimmed()));
                fx.log(QStringLiteral("Чтение степени одоризации")).send(CmdReadRate);
                return to(Working{s.modeKnown()}, fx);
            },
            [&](const CommandFailed& e) -> LinkResult {
                if (e.command == CmdIdent ? !worker || s.identified() : !reports)
                    return std::nullopt;
                return to(lost, failed(s, e.linkText, failureTold(e.command), e.failure));
            },
            [&](const EntryWriteFailed& e) -> LinkResult {
                if (!reports)
                    return std::nullopt;
                return to(lost, failed(s, e.linkText, failureTold(CmdWriteTag), e.failure));
            },
            [&](const PollFailed& e) -> LinkResult {
                if (!reports || finishing)
                    return std::nullopt;        // an ending worker's polls are not followed
                return to(lost, failed(s, e.linkText, Told::PollFailure,
                                       QStringLiteral("Не удалось прочитать состояние контроллера")));
            },
            [&](const Polled& e) -> LinkResult {
                if (!reports || finishing)
                    return std::nullopt;        // an ending worker's polls are not followed
                Effects fx = wentThrough(s, -1);
                if (s.told[Told::PollFailure])
                    fx.tell(Told::PollFailure, false).log(QStringLiteral("Состояние контроллера прочитано"));
                fx << effect::State{e.severity == 3   ? PostShown::Alarm
                                    : e.severity == 2 ? PostShown::Warning
                                                      : PostShown::Normal};
                fx << effect::Lamp{PostLamp::Mode, semiAutomatic(e.status) ? LampColour::BrightGreen : LampColour::Silver};
                return to(through(true), fx);
            },
            [&](const RateRead& e) -> LinkResult {
                if (!reports)
                    return std::nullopt;
                Effects fx = wentThrough(s, CmdReadRate);
                fx.field(PostField::Rate, QString::number(double(e.rate), 'f', 3).rightJustified(17, QLatin1Char(' ')));
                fx.log(QStringLiteral("Степень одоризации прочитана")).done() << effect::RateCheck{};
                return to(through(), fx);
            },
            [&](const RateWritten&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdWriteRate)) : std::nullopt;
            },
            [&](const TagArchiveRefused& e) -> LinkResult {
                if (!reports)
                    return std::nullopt;
                // The link works, but the tag ring's state cannot be read
                // from: told once, in the log and the message panel; the
                // read-back is repeated (the controller may put its state right).
                Effects fx;
                if (!s.told[failureTold(CmdReadTag)])
                    fx.tell(failureTold(CmdReadTag)).log(QStringLiteral("Архив тегов недоступен")).log(e.stateError);
                return to(through(), fx.tell(Told::LinkText).message(e.stateError));
            },
            [&](const FlowRead&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdReadFlow)) : std::nullopt;
            },
            [&](const StartDone&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdStart)) : std::nullopt;
            },
            [&](const RunRead&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdReadRun)) : std::nullopt;
            },
            [&](const RunNotEnded&) -> LinkResult {
                return reports ? to(through()) : std::nullopt;   // the link works; no end yet
            },
            [&](const RunUnavailable&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdReadRun, false)) : std::nullopt;
            },
            [&](const StopDone&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdStop)) : std::nullopt;
            },
            [&](const DiagnosticsRead& e) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdReadDiag, !e.unavailable)) : std::nullopt;
            },
            [&](const StartEntryWritten&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdWriteTag)) : std::nullopt;
            },
            [&](const EndEntryWritten&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdWriteTag)) : std::nullopt;
            },
            [&](const CorrectionWritten&) -> LinkResult {
                return reports ? to(through(), wentThrough(s, CmdWriteTag)) : std::nullopt;
            },
            [&](const StartEntryRead&) -> LinkResult {
                return reports ? to(through(), entryRead(s, ev, TagPurpose::SessionStart)) : std::nullopt;
            },
            [&](const EndEntryRead&) -> LinkResult {
                return reports ? to(through(), entryRead(s, ev, TagPurpose::SessionEnd)) : std::nullopt;
            },
            [&](const CorrectionRead&) -> LinkResult {
                return reports ? to(through(), entryRead(s, ev, TagPurpose::Correction)) : std::nullopt;
            },
            // Not the link's.
            [](const auto&) -> LinkResult { return std::nullopt; },
        },
        ev);
}

// ---- the rate write ---------------------------------------------------------------------------

PartResult<RateStage> rateStep(const PostStage& s, const PostEvent& ev)
{
    using RateResult = PartResult<RateStage>;
    auto rateTo = [](RateStage stage, Effects fx = {}, QString error = {}) -> RateResult {
        return PartStep<RateStage>{std::move(stage), std::move(fx), std::move(error)};
    };
    return std::visit(
        Overloaded{
            [&](const WriteRate& e) -> RateResult {
                if (!s.identified())
                    return std::nullopt;        // the field is off until the controller is identified
                const auto v = parseNumber(e.text);
                if (!v) {
                    return rateTo(s.rateWrite,
                                  Effects().log(QStringLiteral("Ошибка ввода степени одоризации"))
                                      << effect::Focus{PostField::Rate},
                                  QStringLiteral("'%1' не является числом").arg(e.text.trimmed()));
                }
                CommandData d;
                d.rateTimes1000 = float(*v * 1000.0);
                // A value asked for while another is being written waits for
                // that write; the stage ends with the last one.
                return rateTo(RateWriting{*d.rateTimes1000, s.rateWriteIs<RateWriting>()},
                              Effects().send(CmdWriteRate, effect::Send::Request, d));
            },
            [&](const RateWritten&) -> RateResult {
                // Written: read back, and shown as the controller has it. A
                // later value waits: it is written after the read-back, and
                // the stage ends with its write.
                const auto* writing = std::get_if<RateWriting>(&s.rateWrite);
                Effects fx;
                fx.log(QStringLiteral("Степень одоризации записана")).send(CmdReadRate);
                if (writing && writing->newer)
                    return rateTo(RateWriting{writing->times1000, false}, fx);
                return rateTo(NoRateWrite{}, fx);
            },
            [&](const Identified&) -> RateResult {
                // The rate given last to an earlier worker is asked of this
                // one (what waited for that worker is gone with it).
                const auto* writing = std::get_if<RateWriting>(&s.rateWrite);
                if (!writing)
                    return rateTo(s.rateWrite);
                CommandData d;
                d.rateTimes1000 = writing->times1000;
                return rateTo(RateWriting{writing->times1000, false}, Effects().send(CmdWriteRate, effect::Send::Again, d));
            },
            [](const auto&) -> RateResult { return std::nullopt; },
        },
        ev);
}

// ---- the connection's steps -------------------------------------------------------------------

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
}

void PostController::stopPost()
{
    m_finishDeadline->stop();
    m_line->stop(m_worker);
}

void PostController::finishWorker()
{
    if (!m_worker)
        return;
    m_worker->requestFinish();
    // The attempt under way ends within its reply time-out (a reply that
    // trickles in, twice that); a worker that overstays is stopped. The
    // time-out is that of the link the worker runs on, not the new
    // settings' (the new values go to the next worker).
    const qint64 reply = qint64(m_workerParams.replyTimeout);
    m_finishDeadline->start(int(std::min<qint64>(2 * reply + 3000, INT_MAX)));
}

void PostController::dropWorker()
{
    m_finishDeadline->stop();
    if (!m_worker)
        return;
    stopPost();                               // the old worker lets go of the link first
    m_line->release(m_worker);
    m_worker = nullptr;
}

// Opens the port and starts a worker on it; how it went.
postevent::Connection PostController::connectLine()
{
    if (!connectPort(m_settings.slaveAddress))
        return SlaveAddressInRange(m_settings.slaveAddress) ? postevent::Connection::PortUnavailable
                                                            : postevent::Connection::AddressRefused;
    m_worker = m_line->startWorker(
        m_post, &m_image, m_env.dbFile, this, [this](PostWorker* w, int result) { onReport(w, result); },
        [this](PostWorker* w) {
            if (w == m_worker)
                handle(postevent::WorkerEnded{});
        });
    return m_worker ? postevent::Connection::Opened : postevent::Connection::WorkerNotStarted;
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
    m_workerParams = p;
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

void PostController::showNoLink()
{
    show(PostShown::NoLink);
    // While the link is down the lamps show no state.
    lamp(PostLamp::Mode, LampColour::Silver);
    lamp(PostLamp::Odor, LampColour::Silver);
    lamp(PostLamp::Ready, LampColour::Silver);
}

} // namespace ld
