#pragma once
// The post's state machine: one transition function per part of its state
// (poststate.h), each taking the post's state and an event (postevents.h)
// and giving the part's new stage and the effects (posteffects.h), or
// refusing the pair. Nothing here touches a table, a clock, the worker or
// the window: the post controller gathers what an event needs, takes the
// new state and carries the effects out.
//
// The transitions live with their concern: the link and the rate write in
// postconnection.cpp, the run in postruns.cpp, the session and the report
// chain in postsession.cpp, the corrections in postcorrections.cpp; this
// unit puts them together with what the post's data take from an event.
#include "posteffects.h"
#include "postevents.h"
#include "poststate.h"

#include <QString>
#include <optional>

namespace ld {

// A part's move: its new stage and the effects, in order. error: the
// operator's input was not taken (a short plate, a rate that is not a
// number); the pair is taken all the same (a warning shows).
template <class S> struct PartStep {
    S stage;
    Effects effects;
    QString error;
};
// None: the part takes no such event in its stage (the pair is refused).
template <class S> using PartResult = std::optional<PartStep<S>>;

// The parts of the state.
enum PostPart : unsigned {
    LinkPart = 1u << 0,
    ReportPart = 1u << 1,
    SessionPart = 1u << 2,
    RunPart = 1u << 3,
    CorrectionPart = 1u << 4,
    RatePart = 1u << 5,
};
// The parts an event moves (none: it tells the post's data only).
unsigned partsOf(const PostEvent& e);
unsigned partsOf(size_t eventKind);

// The transitions. Each sees the whole state as it was before the event
// (a part looks at the others' stages) and gives its own part's stage.
PartResult<LinkStage> linkStep(const PostStage& s, const PostEvent& e);
PartResult<ReportStage> reportStep(const PostStage& s, const PostEvent& e);
PartResult<SessionStage> sessionStep(const PostStage& s, const PostEvent& e);
PartResult<RunStage> runStep(const PostStage& s, const PostEvent& e);
PartResult<CorrectionStage> correctionStep(const PostStage& s, const PostEvent& e);
PartResult<RateStage> rateStep(const PostStage& s, const PostEvent& e);

// The whole post moved by an event: the parts it concerns move by their
// transitions from the same state, their effects in the order link, report
// chain, session, run, correction, rate write; then the post's data take
// what the event tells (an event that moves no part gives its effects
// there: a field typed, the flag files and their questions, a waiting
// request given to a free worker), and what the effects change of the
// state: what is told once (effect::Tell, effect::NewRun), the fields as
// typed (effect::Field), the requests that wait (effect::Command asked as a
// request or again; cleared when the worker goes). None (with *why) when a
// part refuses the pair: nothing moves.
struct Moved {
    PostStage state;
    Effects effects;
    QString error;      // the operator's input not taken
};
std::optional<Moved> step(const PostStage& s, const PostEvent& e, QString* why = nullptr);
// What the post's data take from an event (the stages already moved in `n`),
// and the effects of an event that moves no part.
void dataStep(const PostStage& s, const PostEvent& e, PostStage& n, Effects& fx);
// What the effects change of the state `n`.
void takeEffects(PostStage& n, const Effects& fx);

// The post's controls enabled in a state: computed after every event.
// writeRate: "Записать" may be pressed (the window also compares the rate
// typed with the one read).
struct Controls {
    bool rec = false, stop = false, writeRate = false, report = false, rate = false, plate = false;
    bool operator==(const Controls&) const = default;
};
Controls controlsOf(const PostStage& s);

// ---- shared by the transitions -------------------------------------------------------
// The step of the controller's clock an event's reading tells (a status poll,
// a tag entry read back), if any.
std::optional<ControllerClock::Step> clockStepOf(const PostStage& s, const PostEvent& e);
// The status words of a poll: external readiness, the controller idle (not
// odorizing), the semi-automatic mode.
inline bool readiness(const std::array<uint32_t, 9>& w) { return w[8] & (1u << 22); }
inline bool controllerIdle(const std::array<uint32_t, 9>& w) { return w[8] & (1u << 4); }
inline uint8_t semiAutomatic(const std::array<uint32_t, 9>& w) { return (w[8] & (1u << 5)) ? 1 : 0; }
// The open session's mode once the poll is taken (a session that began
// before any poll takes the poll's).
uint8_t sessionModeAfter(const PostStage& s, const postevent::Polled& e);
// The poll tells a mode other than the open session's: the session ends as by
// "Завершить сессию", and the poll follows no run.
bool pollEndsSession(const PostStage& s, const postevent::Polled& e);
// The read chain and the bounds of a run stage that has them.
const RunChain* chainOf(const RunStage& run);
RunChain* chainOf(RunStage& run);
const RunBounds* boundsOf(const RunStage& run);
RunBounds* boundsOf(RunStage& run);
const SessionData* sessionDataOf(const SessionStage& session);
// The tag entry of a session's start (command 8): four zero bytes, then the plate.
CommandData startEntry(const QString& plate);
// An entry's read-back (command 9) asked of a new worker, or after its write
// failed: booked before, and looked for when its write is not known to have
// gone through (written false).
CommandData lateRead(CommandData entry, bool written);
// The first request waiting may go to the worker now (it has identified
// the controller and does not end; a tag entry waits until the controller's
// clock has been read).
bool waitingMayGo(const PostStage& s);
// The controller's clock as the post knows it now (0: not read yet): the
// earliest time the controller can book an entry given out now.
quint32 entryNotBefore(const PostStage& s);
// A tag entry read back (StartEntryRead, EndEntryRead, CorrectionRead) and
// the stage that waits for it (the session starting or closing, the
// correction being written). own: the entry is the stage's, as far as the
// post knows: this worker wrote it just before (written), or the newest
// entry of the archive has its bytes and was booked no earlier than the
// stage's notBefore. lookedUp: so found by a look-up, its write not known to
// have gone through: it is told as written now. Without a stage waiting, an
// entry with the bytes looked for counts as before (own), and is not told.
struct EntryReadBack {
    bool own = false;
    bool lookedUp = false;
};
EntryReadBack entryReadBack(const PostStage& s, const PostEvent& e);
// The log line of a tag entry written (the start's, an end's or a correction's).
QString entryWrittenText(TagPurpose purpose);
// The operator's "Завершить сессию" of an open session with a mass that its
// end entry could hold only cut beside the odorant mass booked so far: why
// it is refused (empty: it is not). Nothing is written then, no run is
// stopped, and the session stays open. An end by a change of the
// controller's mode is never refused.
QString endMassRefusal(const PostStage& s, const postevent::EndSession& e);
// "Масса СУГ '...' не помещается в запись архива тегов контроллера (не
// более N знаков)".
QString massTooLongText(const QString& massTyped, int room);
// The stages' names ("Working", "Open", ...).
const char* stageName(const LinkStage& s);
const char* stageName(const SessionStage& s);
const char* stageName(const RunStage& s);
const char* stageName(const ReportStage& s);
const char* stageName(const CorrectionStage& s);
const char* stageName(const RateStage& s);
QString stageData(const LinkStage& s);
QString stageData(const SessionStage& s);
QString stageData(const RunStage& s);
QString stageData(const ReportStage& s);
QString stageData(const CorrectionStage& s);
QString stageData(const RateStage& s);
// The post's data beside its stages, as text (for comparing moves), its
// fields "name=value" apart by "; ": the clock, the mode, rate and flow, the
// plate and tag time, the files and their questions, the fields as typed,
// what is told, the requests waiting.
QString dataText(const PostStage& s);
// An order for the worker as text: "8 start 0:А123ВС77", "4 closing the run".
QString orderText(uint8_t command, const CommandData& d);
// What is told once, by name ("UnauthorisedShown").
const char* toldName(Told t);

// std::visit over a set of lambdas.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace ld
