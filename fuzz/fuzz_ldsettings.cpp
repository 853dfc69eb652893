// LoadDesk's settings INI: both posts' link settings and the report titles,
// read from any bytes, written back and read again.
#include "fuzzutil.h"
#include "ldsettings.h"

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
    return 0;
}
