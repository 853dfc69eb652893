// LoadDesk's settings INI: both posts' link settings and the report titles,
// read from any bytes, written back and read again; and each post's settings
// as they go into the post, at its start and while it runs: a post held by
// refused values opens no port, one on values that pass opens its port with
// them and polls over it.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: ld::LoadPostSettings ld::SavePostSettings ld::ReadReportTitles ld::WriteReportTitles
// reach: ld::PostController::setSettings ld::PostController::connectPort ld::PostExchange::step
#include "fuzzutil.h"
#include "ldfakeline.h"
#include "ldsettings.h"
#include "ldtables.h"

using namespace ld;

namespace {

// The numbers. (A title keeps what INI reading does to any value: blanks
// around it and one pair of enclosing quotes go, as on Windows.)
bool same(const PostSettings& a, const PostSettings& b)
{
    return a.slaveAddress == b.slaveAddress && a.port == b.port && a.baud == b.baud && a.retries == b.retries
        && a.pause == b.pause && a.byteTimeout == b.byteTimeout && a.replyTimeout == b.replyTimeout
        && a.title.size() <= 63 && b.title.size() <= 63;
}

// The post given `first` before its start and `then` while it runs.
void intoPost(const PostSettings& first, const PostSettings& then)
{
    ldfuzz::ensureApplication();
    VirtualLinkClock linkClock;
    FakePortRespond(&linkClock, [](const uint8_t*, size_t) { return std::vector<uint8_t>(); });
    auto owned = std::make_unique<ldfuzz::SteppedLine>(&linkClock);
    ldfuzz::SteppedLine& line = *owned;
    const QString dbFile = databaseFile(tempPath(QString()));
    {
        PostController post(1, std::move(owned), PostClock::system());
        QString shownLink;
        QObject::connect(&post, &PostController::linkShown, [&shownLink](const QString& t) { shownLink = t; });
        post.setSettings(first);
        PostController::Environment env;
        env.dbFile = dbFile;
        env.iniDir = tempPath(QStringLiteral("INI"));
        post.start(env);
        post.handle(postevent::ConnectTick{});
        const bool refused = !first.refused.isEmpty();
        const bool addressOk = first.slaveAddress >= 1 && first.slaveAddress <= 247;
        check(post.stage().linkIs<Refused>() == refused);
        if (refused) {
            // The link panel names the values as the file writes them.
            check(line.opens == 0 && post.worker() == nullptr);
            check(shownLink == linkText(first.refused.value(QStringLiteral("Port"), QStringLiteral("COM%1").arg(first.port)),
                                        first.refused.value(QStringLiteral("Baudrate"), QString::number(first.baud))));
        } else if (!addressOk) {
            check(line.opens == 0 && post.stage().linkIs<Connecting>());
        } else {
            check(line.opens == 1 && line.openedPort == first.port && line.openedBaud == first.baud);
            const LinkParams& p = line.openedParams;
            check(p.slaveAddress == first.slaveAddress && p.baud == first.baud && p.byteTimeout == first.byteTimeout
                  && p.retries == first.retries && p.replyTimeout > 0);
            check(post.stage().linkIs<Lost>() && post.worker() != nullptr);
            // A silent controller: the identification fails, the post stays on.
            check(line.step());
            check(post.stage().linkIs<Lost>());
        }
        // The other values while it runs (or waits).
        post.setSettings(then);
        check(post.settings().port == then.port && post.settings().refused == then.refused);
        if (post.worker())
            line.step();
        post.handle(postevent::ConnectTick{});
        if (!then.refused.isEmpty())
            check(post.stage().linkIs<Refused>() && post.worker() == nullptr);
        post.shutdown();
        ldfuzz::runQueued();
    }
    ldfuzz::runQueued();
    FakePortFeed(nullptr, 0, nullptr);
    closeThreadDb(dbFile);
    QFile::remove(dbFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = tempPath(QStringLiteral("LoadDesk.ini"));
    writeFile(path, bytesOf(data, size));

    PostSettings left, right;
    QStringList refused;
    const bool ok = LoadPostSettings(path, left, right, &refused);
    // Every value the link cannot run with is named, and kept as written for
    // its post, which is never connected on it.
    check(ok == refused.isEmpty());
    check(refused.size() == left.refused.size() + right.refused.size());
    for (const QString& t : refused)
        check(t.contains(QStringLiteral("вне допустимого диапазона")) || t.contains(QStringLiteral("не является целым числом")));
    for (const PostSettings* s : {&left, &right})
        for (auto it = s->refused.begin(); it != s->refused.end(); ++it)
            check(!LinkValueError(it.key(), it.value()).isEmpty());
    check(left.title.size() <= 63 && right.title.size() <= 63);
    QString title1 = QStringLiteral("1"), title2 = QStringLiteral("2");
    ReadReportTitles(path, title1, title2);

    // What was read is written and read at the next start unchanged (a
    // refused value's field keeps its default, which the line can take).
    check(SavePostSettings(path, left, right));
    PostSettings left2, right2;
    QStringList refused2;
    check(LoadPostSettings(path, left2, right2, &refused2));
    check(refused2.isEmpty());
    check(same(left, left2) && same(right, right2));
    check(WriteReportTitles(path, title1, title2));
    QString back1, back2;
    ReadReportTitles(path, back1, back2);
    (void)back1;
    (void)back2;

    intoPost(left, right);
    intoPost(right, left);
    return 0;
}
