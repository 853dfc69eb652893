// Corrections of finished sessions from the session browser: their
// transitions (None, Waiting, Writing) and the corrected entry.
//
// A correction rewrites the session's row at once; its tag entry (the
// session's start as the key, the new plate and ";" with the new LPG mass,
// whichever changed) waits until a status poll finds no command under way,
// goes to the controller's tag archive (8) and is read back (9). Several
// corrections go one after the other.
#include "postmachine.h"

#include "cp1251.h"
#include "ldregmap.h"
#include "ldnumbers.h"

namespace ld {

namespace {

using namespace postevent;
using CorrectionResult = PartResult<CorrectionStage>;

CorrectionResult to(CorrectionStage stage, Effects fx = {}, QString error = {})
{
    return PartStep<CorrectionStage>{std::move(stage), std::move(fx), std::move(error)};
}

// A correction's entry, for its write and its read-back (which looks for it).
CommandData correctionData(const QByteArray& entry)
{
    CommandData d;
    d.writeBuffer = entry;
    d.tagPurpose = TagPurpose::Correction;
    return d;
}

// A mass corrected with the plate kept is shown in the post's mass field,
// unless a session is under way there: its own mass is still to be entered
// or used.
void showCorrectedMass(const PostStage& s, const QString& massText, Effects& fx)
{
    if (s.sessionFree())
        fx.field(PostField::Mass, massText);
}

// The corrected entry of the session in `e.row`, and the row's new values.
// The mass is unchanged when the text is the stored one as shown, or a
// number of the same value (as a single-precision value, when it was stored
// from one). None with *error when the mass is not a number, too long for
// the entry, or the row is not found; an empty entry when nothing changed.
std::optional<QByteArray> correctedEntry(const PostStage& s, const Correct& e, Effects& fx, QString* error)
{
    const std::optional<PostRow>& row = e.row;
    const QString typed = e.massText.trimmed();
    bool massChanged = false;
    double mass = 0;
    QString massEntry;
    if (!row || typed != wholeNumberText(row->mgas)) {
        const std::optional<double> v = parseNumber(e.massText);
        if (!v) {
            *error = QStringLiteral("'%1' не является числом").arg(typed);
            return std::nullopt;
        }
        mass = *v;
        massEntry = *massEntryText(e.massText);
        if (row) {
            const double stored = row->num(row->mgas);
            const bool single = double(float(stored)) == stored;
            massChanged = row->mgas.isNull() || !(mass == stored || (single && float(mass) == float(stored)));
        }
    }
    if (!row) {
        *error = QStringLiteral("Сессия %1 не найдена").arg(e.index);
        return std::nullopt;
    }
    const bool plateChanged = e.plate != row->gosNumb;
    if (!plateChanged && !massChanged) {
        showCorrectedMass(s, e.massText, fx);
        return QByteArray();                     // nothing changed, nothing sent
    }
    // The entry's text after the key: the plate when it changed, ";" and the
    // mass when it changed. Only 22 bytes reach the controller: the mass goes
    // whole, a plate that does not fit beside it is shortened.
    constexpr int kRoom = kTagEntryRegisters * 2 - 4;
    const QByteArray massPart = massChanged ? QByteArray(";") + toCp1251(massEntry) : QByteArray();
    if (massPart.size() > kRoom) {
        *error = massTooLongText(typed, kRoom - 1);
        return std::nullopt;
    }
    QString platePart = plateChanged ? e.plate : QString();
    bool plateCut = false;
    while (toCp1251(platePart).size() + massPart.size() > kRoom) {
        platePart.chop(platePart.size() >= 2 && platePart.back().isLowSurrogate() ? 2 : 1);
        plateCut = true;
    }
    QVariantMap cols;
    if (plateChanged)
        cols[QStringLiteral("GosNumb")] = e.plate;
    if (massChanged)
        cols[QStringLiteral("Mgas")] = mass;
    fx << effect::Update{effect::Table::Sessions, row->rowid, cols};
    if (plateCut)
        fx.log(QStringLiteral("Госномер в архиве тегов сокращен до \"%1\" (запись вмещает %2 знака)")
                   .arg(platePart)
                   .arg(kRoom));
    QByteArray buf(128, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(buf.data()), row->dTimeB.isValid() ? controllerSeconds(row->dTimeB) : 0);
    const QByteArray text = toCp1251(platePart) + massPart;
    buf.replace(4, text.size(), text);
    if (!plateChanged)
        showCorrectedMass(s, e.massText, fx);
    return buf;
}

} // namespace

PartResult<CorrectionStage> correctionStep(const PostStage& s, const PostEvent& ev)
{
    const CorrectionStage& correction = s.correction;
    return std::visit(
        Overloaded{
            [&](const Correct& e) -> CorrectionResult {
                // The row is rewritten at once; the entry waits its turn.
                Effects fx;
                QString error;
                const std::optional<QByteArray> entry = correctedEntry(s, e, fx, &error);
                if (!entry || entry->isEmpty())
                    return to(correction, fx, error);
                if (const auto* waiting = std::get_if<CorrectionsWaiting>(&correction)) {
                    CorrectionsWaiting next = *waiting;
                    next.entries.push_back(*entry);
                    return to(next, fx);
                }
                if (const auto* writing = std::get_if<CorrectionWriting>(&correction)) {
                    CorrectionWriting next = *writing;
                    next.waiting.push_back(*entry);
                    return to(next, fx);
                }
                return to(CorrectionsWaiting{{*entry}}, fx);
            },
            [&](const WorkerFree&) -> CorrectionResult {
                // A status poll with no command under way: the next correction
                // goes out (not to a worker that ends).
                const auto* waiting = std::get_if<CorrectionsWaiting>(&correction);
                if (!waiting || waiting->entries.empty() || !s.workerTakes())
                    return to(correction);
                const QByteArray entry = waiting->entries.front();
                std::vector<QByteArray> rest(waiting->entries.begin() + 1, waiting->entries.end());
                return to(CorrectionWriting{entry, false, rest, entryNotBefore(s)},
                          Effects().send(CmdWriteTag, effect::Send::Next, correctionData(entry)));
            },
            [&](const CorrectionWritten&) -> CorrectionResult {
                const auto* writing = std::get_if<CorrectionWriting>(&correction);
                if (!writing)
                    return std::nullopt;
                CorrectionWriting next = *writing;
                next.written = true;
                return to(next, Effects().log(entryWrittenText(TagPurpose::Correction))
                                    .send(CmdReadTag, effect::Send::Next, correctionData(writing->entry)));
            },
            [&](const EntryWriteFailed& e) -> CorrectionResult {
                if (e.purpose != TagPurpose::Correction)
                    return to(correction);      // the session's own
                const auto* writing = std::get_if<CorrectionWriting>(&correction);
                if (!writing)
                    return to(correction, Effects().done());   // no correction waits for it
                // The entry may be booked all the same (its reply late or
                // lost): looked for before it is written again.
                CorrectionWriting next = *writing;
                next.written = false;
                return to(next, Effects().send(CmdReadTag, effect::Send::Next, lateRead(correctionData(writing->entry), false)));
            },
            [&](const CorrectionRead&) -> CorrectionResult {
                // Only this post's correction, and only at its own read-back;
                // the session under way keeps its start time.
                const auto* writing = std::get_if<CorrectionWriting>(&correction);
                if (!writing)
                    return std::nullopt;
                if (!entryReadBack(s, ev).own) {
                    // Looked for, not there: written now.
                    return to(correction, Effects().send(CmdWriteTag, effect::Send::Next, correctionData(writing->entry)));
                }
                if (writing->waiting.empty())
                    return to(NoCorrection{}, Effects().done());
                return to(CorrectionsWaiting{writing->waiting}, Effects().done());
            },
            [&](const Identified&) -> CorrectionResult {
                // The correction given to an earlier worker is asked of this
                // one: read back, looked for first when not known written.
                const auto* writing = std::get_if<CorrectionWriting>(&correction);
                if (!writing)
                    return to(correction);
                return to(correction,
                          Effects().send(CmdReadTag, effect::Send::Again, lateRead(correctionData(writing->entry), writing->written)));
            },
            // Not the corrections'.
            [](const auto&) -> CorrectionResult { return std::nullopt; },
        },
        ev);
}

} // namespace ld
