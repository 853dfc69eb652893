// A LoadDesk post and its worker fed what the controller replies: the post
// controller runs its state machine on the reports of its own exchanges
// (PostExchange over the fake port, on a virtual clock), on the operator's
// commands, the start timer, new link settings and the flag-file questions,
// all in the order the input gives. The post's tables lie in a temporary
// folder, made anew for each input.
//
// Input: the first byte tells whose replies the post gets: bit 0 set, the
// worker's reports made from the input (the result, the status words, the
// times and amounts read, the refusals, whether a tag entry looked for is
// the newest), so that the post's later stages are reached as often; bit 0
// clear and bit 1 set, reports made so too, except those of the archives
// (commands 4, 7, 8 and 9: the run's records, the diagnostics copy into the
// post's table, the tag entry and its record), which the post's own
// exchanges make over the line with a controller of archives that the head
// of the input describes (PostArchives below); bits 0 and 1 clear,
// every report from the post's own exchanges, the controller's replies taken
// from the script's bytes (below). Then a script, one byte per event:
//   0-7    the worker's step (the command queued, else the status poll); of
//          a worker asked to finish (a new port), its last step, the step
//          under way when the finish came (see ldfakeline.h): 0 and 4, the
//          finish came before it sent anything (nothing is reported); else
//          while its (value mod 4)-th request was on the line (a made report
//          stands for the whole step: it is reported unless it failed with
//          link code 28); then the worker's end is told
//   8      the start timer (bit 0 of the next byte: the port does not open)
//   9      "Начать сессию" with the plate text that follows
//   10     "Завершить сессию" with the mass text that follows
//   11     "Записать" with the rate text that follows
//   12     the session browser's "Изменить": a row index byte, plate and mass texts
//   13     new link settings (port, rate, address, tries, pause, time-outs)
//   14     the clocks move on (two bytes, in 100 ms)
//   15     the answer to a flag-file question (kind, yes, a file or none)
//   16     the next flag-file question is due
//   17     the flag files are read again and the severity asked for
// A text is a length byte (at most 23) and its bytes (UTF-8). The replies the
// controller sends come from the same bytes, taken as a request is written:
// a byte whose value mod 8 tells the reply: 1 none, 2 an exception (code
// byte), 3 a byte count and that many raw bytes, 4 a whole reply with a
// broken checksum, else a whole reply; a whole reply's data bytes follow
// (zeros once the input is used up). Once used up, the controller is silent.
//
// Besides the post's stages the target checks that a worker asked to finish,
// or stopped, is given no command.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: ld::PostController::handle ld::PostExchange::step ld::PostExchange::ReadBlock
// reach: ld::PostExchange::cmdReadRun ld::findRun ld::PostExchange::ReadDiagArchive ld::appendDiagRows
// reach: ld::PostExchange::cmdWriteTag ld::PostExchange::cmdReadTag ld::PostExchange::ReadArchive
// reach: ld::PostExchange::ReadRecords
// A new port with work in flight: the worker asked to finish, its last step
// run, and the finish coming while a request of it is on the line.
// reach: ld::PostController::finishWorker ldfuzz::SteppedWorker::lastStep ldfuzz::SteppedWorker::finishOnLine
#include "fakeport.h"
#include "fuzzutil.h"
#include "ldfakeline.h"

#include "ldtables.h"
#include "ldwalks.h"
#include "postcontroller.h"
#include "replyfaults.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <utility>
#include <vector>

using namespace ld;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    uint16_t u16()
    {
        const uint16_t lo = byte();
        return uint16_t(lo | byte() << 8);
    }
    QString text()
    {
        const size_t n = byte() % 24;
        QByteArray b;
        for (size_t i = 0; i < n && !empty(); ++i)
            b.append(char(byte()));
        return QString::fromUtf8(b);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The controller's reply to a request, from the input.
std::vector<uint8_t> reply(Input& in, const uint8_t* q, size_t n)
{
    std::vector<uint8_t> f;
    if (n < 8 || in.empty())
        return f;
    const uint8_t how = in.byte() % 8;
    if (how == 1)
        return f;
    if (how == 3) {
        const size_t k = in.byte() % 48;
        for (size_t i = 0; i < k; ++i)
            f.push_back(in.byte());
        return f;
    }
    const uint8_t address = q[0], function = q[1];
    f.push_back(address);
    if (how == 2) {
        f.push_back(uint8_t(function | 0x80));
        f.push_back(in.byte());
    } else if (function == 3) {
        const uint16_t count = uint16_t(q[4] << 8 | q[5]);
        f.push_back(function);
        f.push_back(uint8_t(2 * count));
        for (int i = 0; i < 2 * count; ++i)
            f.push_back(in.byte());
    } else if (function == 16) {
        for (size_t i = 1; i < 6; ++i)       // the function, the first register and the count
            f.push_back(q[i]);
    } else if (function == 20 && n >= 12) {
        const uint16_t count = uint16_t(q[8] << 8 | q[9]);
        f.push_back(function);
        f.push_back(uint8_t(2 * count + 2));
        f.push_back(uint8_t(2 * count + 1));
        f.push_back(6);
        for (int i = 0; i < 2 * count; ++i)
            f.push_back(in.byte());
    } else {
        f.push_back(uint8_t(function | 0x80));
        f.push_back(1);
    }
    const uint16_t crc = modbusbox::Crc16(f.data(), uint16_t(f.size()));
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    if (how == 4)
        f.back() ^= 0x5A;
    return f;
}

// The controller of the archives (the mode with made reports but the
// archives' own exchanges): its archive state registers 2000-2048 (the
// day ring's state at 2007, the diagnostics ring's at 2021, the tag ring's at
// 2035, the session ring's at 2042), two bytes each as they go on the wire,
// and its archive memory, repeated over the whole word address space (none:
// zeros): a record read of n words at word address a gets the 2n bytes from
// offset 2a. Every other register holds 0. One request (by its number) may
// fail: no reply, an exception reply (code 2), half a reply, a broken
// checksum. From the head of the input:
//   0        number of the request that fails (0xFF: none)
//   1        bits 0-1: how it fails
//   2-99     the registers 2000-2048
//   100      the length of the archive memory, whose bytes follow
struct PostArchives {
    static constexpr uint16_t kFirst = 2000, kCount = 49;
    uint8_t regs[2 * kCount] = {};
    QByteArray memory;
    int failAt = -1;
    int failKind = 0;
    int requests = 0;

    explicit PostArchives(Input& in)
    {
        const uint8_t at = in.byte();
        failAt = at == 0xFF ? -1 : at;
        failKind = in.byte() & 3;
        for (uint8_t& b : regs)
            b = in.byte();
        const int n = in.byte();
        for (int i = 0; i < n && !in.empty(); ++i)
            memory.append(char(in.byte()));
    }

    std::vector<uint8_t> answer(const uint8_t* q, size_t n)
    {
        const int number = requests++;
        std::vector<uint8_t> f;
        if (n < 8)
            return f;
        const uint8_t function = q[1];
        f.push_back(q[0]);
        f.push_back(function);
        if (function == 3) {
            const uint16_t start = uint16_t(q[2] << 8 | q[3]), count = uint16_t(q[4] << 8 | q[5]);
            f.push_back(uint8_t(2 * count));
            for (uint16_t i = 0; i < count; ++i) {
                const int r = int(start) + i - kFirst;
                const bool held = r >= 0 && r < kCount;
                f.push_back(held ? regs[2 * r] : 0);
                f.push_back(held ? regs[2 * r + 1] : 0);
            }
        } else if (function == 16) {
            f.insert(f.end(), q + 2, q + 6);   // start and count echoed
        } else if (function == 20 && n >= 12) {
            const uint32_t word = uint32_t(q[4]) << 24 | uint32_t(q[5]) << 16 | uint32_t(q[6]) << 8 | q[7];
            const uint16_t count = uint16_t(q[8] << 8 | q[9]);
            f.push_back(uint8_t(2 * count + 2));
            f.push_back(uint8_t(2 * count + 1));
            f.push_back(6);
            for (uint32_t i = 0; i < 2u * count; ++i) {
                const uint64_t at = 2 * uint64_t(word) + i;
                f.push_back(memory.isEmpty() ? 0 : uint8_t(memory.at(qsizetype(at % uint64_t(memory.size())))));
            }
        } else {
            f[1] = uint8_t(function | 0x80);
            f.push_back(1);
        }
        return sealReply(std::move(f), function, number == failAt, failKind);
    }
};

// The controller's clock: it starts where the post's clocks start and goes
// with them.
constexpr quint32 kControllerStart = 1736935200;
constexpr qint64 kSteadyStartMs = 100000;

// A worker's report made from the input, for request r, at the steady
// clock's nowMs.
WorkerReport reportFrom(Input& in, const CommandMailbox::Request& r, qint64 nowMs)
{
    WorkerReport w;
    const quint32 now = kControllerStart + quint32((nowMs - kSteadyStartMs) / 1000);
    auto near = [&in, now] {
        const int8_t d = int8_t(in.byte());
        // Now and then a step of the clock (a restart, a clock set).
        return d == -128 ? now + quint32(int16_t(in.u16())) * 60u : now + quint32(int(d));
    };
    const uint8_t how = in.byte();
    w.result = how % 8 < 5 ? ResDone : how % 8 < 7 ? ResFailed : ResUnavailable;
    if (w.result != ResDone) {
        w.linkCode = in.byte() % 32;
        w.linkError = QStringLiteral("link %1").arg(w.linkCode);
        w.portLost = how & 0x80;
    }
    const uint8_t bits = in.byte();
    const uint8_t command = r.pending ? r.command : uint8_t(CmdStatus);
    switch (command) {
    case CmdStatus:
        for (int i = 0; i < 9; ++i)
            PutU32LE(w.firstValue.data() + 4 * i, i == 6 ? near() : i == 8 ? 0 : in.byte());
        PutU32LE(w.firstValue.data() + 4 * 8,
                          (bits & 1 ? 1u << 22 : 0) | (bits & 2 ? 1u << 4 : 0) | (bits & 4 ? 1u << 5 : 0));
        w.clockReadAtMs = nowMs;
        break;
    case CmdReadRate:
    case CmdReadFlow:
        for (int i = 0; i < 4; ++i)
            w.firstValue[size_t(i)] = in.byte();
        break;
    case CmdReadRun:
        w.runStartFound = bits & 1;
        w.runStart = shownDateTime(now - in.byte());
        w.runEnd = shownDateTime(now - in.byte() / 4);
        w.runEndFound = !(bits & 2);
        w.runNotEnded = bits & 4;
        w.amountsKnown = bits & 8;
        w.runMass = float(in.byte()) / 4;
        w.runVolume = float(in.byte()) / 8;
        if (bits & 16)
            w.stateError = QStringLiteral("state refused");
        break;
    case CmdReadDiag:
        w.diagFailed = bits & 1;
        w.diagAppended = in.byte() % 5;
        if (bits & 2)
            w.dbError = QStringLiteral("database refused");
        if (bits & 4)
            w.stateError = QStringLiteral("state refused");
        break;
    case CmdReadTag:
        w.tagSeconds = near();
        w.tagTime = shownDateTime(w.tagSeconds);
        w.clockReadAtMs = nowMs;
        w.lateRead = r.data.lateRead;
        w.plateFound = bits & 1;
        w.entryFound = r.data.writeBuffer && (bits & 4);   // the newest entry is the one looked for
        if (bits & 2)
            w.stateError = QStringLiteral("state refused");
        break;
    default:
        break;
    }
    return w;
}

PostSettings settingsFrom(Input& in)
{
    static const uint32_t kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    PostSettings s = PostSettings::defaults(1);
    s.port = 1 + in.byte() % 3;
    s.baud = kBauds[in.byte() % 8];
    s.slaveAddress = in.byte();
    s.retries = in.byte() % 5;
    s.pause = in.byte();
    s.byteTimeout = in.u16() % 2000;
    s.replyTimeout = 1 + in.byte() % 4;
    return s;
}

// The stages hold together whatever came.
void checkStages(const PostController& post, const ldfuzz::SteppedLine& line)
{
    const PostStage& s = post.stage();
    check(!describe(s).isEmpty());
    // A worker runs while the link is Lost or Working, and none while it connects.
    if (s.linkIs<Lost>() || s.linkIs<Working>())
        check(post.worker() != nullptr && post.worker() == line.current);
    if (s.linkIs<Connecting>() || s.linkIs<Refused>())
        check(post.worker() == nullptr);
    // A worker that ends after a port change, asked to finish, is there
    // until it has ended (the requests waiting meanwhile are asked of the
    // next).
    if (s.linkIs<Finishing>())
        check(post.worker() != nullptr && post.worker() == line.current && line.current->finishRequested());
    // A worker asked to finish, or stopped, is given nothing.
    check(line.givenAfterEnd() == 0);
    if (s.sessionOpen() || s.sessionIs<SessionClosing>())
        check(s.sessionData() != nullptr);
    if (s.runStarted() || s.runIs<Odorizing>())
        check(s.runBounds() != nullptr);
    if (s.runChain() || s.runIs<AwaitingEnd>())
        check(s.chain() != nullptr);
    const PostState v = post.state();
    check(!(v.runSeen && v.flowDue));
    check(v.controllerMode <= 1);
}

// The session table holds at most one session without an end: the one the
// post has open, ending or closing.
void checkSessionRows(const PostController& post, const QString& dbFile)
{
    QSqlDatabase db = threadDb(dbFile);
    if (!db.isOpen() || !tableExists(db, sessionTableKind(1)))
        return;
    int open = 0;
    for (const PostRow& row : allRows(db, sessionTableKind(1)))
        open += row.dTimeE.isValid() ? 0 : 1;
    check(open <= 1);
    const PostStage& s = post.stage();
    if (s.sessionFree() || s.sessionIs<SessionStarting>())
        check(open == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ldfuzz::ensureApplication();
    const QString folder = tempPath(QStringLiteral("post"));
    QDir().mkpath(folder + QStringLiteral("/INI"));
    const QString dbFile = databaseFile(folder);
    closeThreadDb(dbFile);
    QFile::remove(dbFile);

    Input in(data, size);
    const uint8_t mode = in.byte();
    const bool madeReports = mode & 3;
    const bool archiveExchanges = (mode & 3) == 2;
    VirtualLinkClock linkClock;
    auto owned = std::make_unique<ldfuzz::SteppedLine>(&linkClock);
    ldfuzz::SteppedLine& line = *owned;
    // The line hears of every request as it goes out (a finish may come with it).
    std::optional<PostArchives> archives;
    if (archiveExchanges) {
        archives.emplace(in);
        FakePortRespond(&linkClock, [&archives, &line](const uint8_t* q, size_t n) {
            line.requestWritten();
            return archives->answer(q, n);
        });
    } else {
        FakePortRespond(&linkClock, [&in, &line](const uint8_t* q, size_t n) {
            line.requestWritten();
            return reply(in, q, n);
        });
    }

    // The exchanges read the steady clock themselves; made reports read the post's.
    qint64 offsetMs = 0;
    PostClock clock{[&offsetMs, madeReports] { return (madeReports ? kSteadyStartMs : steadyMs()) + offsetMs; },
                    [&offsetMs] {
                        return QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::LocalTime).addMSecs(offsetMs);
                    }};
    if (madeReports) {
        line.makeReport = [&in, &offsetMs, archiveExchanges](const CommandMailbox::Request& r) {
            const bool archive = r.pending
                                 && (r.command == CmdReadRun || r.command == CmdReadDiag || r.command == CmdWriteTag
                                     || r.command == CmdReadTag);
            if (archiveExchanges && archive)
                return std::optional<WorkerReport>();
            return std::optional<WorkerReport>(reportFrom(in, r, kSteadyStartMs + offsetMs));
        };
        line.exchangeClock = [&offsetMs] { return kSteadyStartMs + offsetMs; };
    }
    {
        PostController post(1, std::move(owned), std::move(clock));
        PostController::Environment env;
        env.dbFile = dbFile;
        env.iniDir = folder + QStringLiteral("/INI");
        post.start(env);
        post.handle(postevent::ConnectTick{});
        checkStages(post, line);

        for (int events = 0; events < 400 && !in.empty(); ++events) {
            const uint8_t op = in.byte() % 18;
            switch (op) {
            case 8:
                line.portOpens = !(in.byte() & 1);
                post.handle(postevent::ConnectTick{});
                line.portOpens = true;
                break;
            case 9: {
                const QString plate = in.text();
                post.setPlateText(plate);
                post.startSession(plate);
                break;
            }
            case 10: {
                const QString mass = in.text();
                post.setMassText(mass);
                post.endSession(mass);
                break;
            }
            case 11:
                post.writeRate(in.text());
                break;
            case 12: {
                const int index = in.byte();
                const QString plate = in.text();
                QString error;
                if (!post.correctSession(index, plate, in.text(), &error))
                    check(!error.isEmpty());
                break;
            }
            case 13:
                post.setSettings(settingsFrom(in));
                break;
            case 14:
                offsetMs += qint64(in.u16()) * 100;
                break;
            case 15: {
                const ImportKind kind = in.byte() & 1 ? ImportKind::Distribution : ImportKind::Locators;
                const bool yes = in.byte() & 1;
                post.answerImport(kind, yes, in.byte() & 1 ? folder + QStringLiteral("/missing.ini") : QString());
                break;
            }
            case 16:
                post.handle(postevent::NextImport{});
                break;
            case 17: {
                post.reloadFlagFiles();
                const int sev = post.severity();
                check(sev >= 0 && sev <= 3);
                break;
            }
            default:
                line.step(op % 4);
                break;
            }
            ldfuzz::runQueued();
            checkStages(post, line);
        }
        checkSessionRows(post, dbFile);
        post.shutdown();
        ldfuzz::runQueued();
        check(post.stage().linkIs<LinkOff>());
        check(!line.step());
    }
    ldfuzz::runQueued();
    FakePortFeed(nullptr, 0, nullptr);
    closeThreadDb(dbFile);
    return 0;
}
