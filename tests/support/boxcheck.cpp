#include "boxcheck.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace vaxtest {

struct BoxCheckAccess {
    static std::vector<Box>& boxes(ExpectBoxes& e) { return e.m_boxes; }
    static std::vector<int>& shown(ExpectBoxes& e) { return e.m_shown; }
    static long firstShown(const ExpectBoxes& e) { return e.m_firstShown; }
};

namespace {

std::mutex& checkMutex()
{
    static std::mutex m;
    return m;
}

// Everything below under checkMutex().
std::vector<ExpectBoxes*>& scopes()
{
    static std::vector<ExpectBoxes*> s;
    return s;
}

// The last boxes shown, numbered, for the text of a declared box that did
// not show.
constexpr std::size_t kShownKept = 12;
long g_shownCount = 0;
std::deque<QString>& lastShown()
{
    static std::deque<QString> d;
    return d;
}

// A failure raised off the main thread, with the test that was running.
struct Pending {
    QByteArray test;
    QString text;
};
std::vector<Pending>& pending()
{
    static std::vector<Pending> p;
    return p;
}

// Failures that no test could take: printed at once, and the program fails
// at its end.
int g_orphans = 0;

QByteArray testName(const char* function, const char* tag)
{
    if (!function)
        return QByteArray();
    QByteArray name(function);
    if (tag)
        name += '(' + QByteArray(tag) + ')';
    return name;
}

// The running test function (and data row), "" between tests.
QByteArray runningTest()
{
    return testName(QTest::currentTestFunction(), QTest::currentDataTag());
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString describe(const ShownBox& b)
{
    return QStringLiteral("%1 \"%2\" (%3): %4")
        .arg(b.kind.isEmpty() ? QStringLiteral("box") : b.kind, b.title, b.source, b.text);
}

void orphan(const QString& text)
{
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        ++g_orphans;
    }
    std::fprintf(stderr, "box check, outside the test that raised it: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// On the main thread: the failure goes to the running test, or fails the
// program when no test runs.
void failHere(const QString& text, bool evenAfterFailure)
{
    if (!QTest::currentTestFunction()) {
        orphan(text);
        return;
    }
    if (evenAfterFailure || !QTest::currentTestFailed())
        QTest::qFail(qPrintable(text), __FILE__, __LINE__);
}

// On the main thread: the failures raised on other threads go to the tests
// that raised them, if those still run.
void deliverPending()
{
    std::vector<Pending> failures;
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        failures.swap(pending());
    }
    const QByteArray now = runningTest();
    for (const Pending& f : failures) {
        if (!f.test.isEmpty() && f.test == now)
            failHere(f.text + QStringLiteral(" (on another thread)"), true);
        else
            orphan(f.text + QStringLiteral(" (on another thread, in %1)")
                                .arg(f.test.isEmpty() ? QStringLiteral("no test")
                                                      : QString::fromLatin1(f.test)));
    }
}

// Carries the failures of other threads to the main thread: its deletion,
// deferred, runs there at the next turn of an event loop, or when Qt Test
// handles deferred deletions after the test function, before the test's
// result is final.
class Courier : public QObject {
public:
    ~Courier() override { deliverPending(); }
};

void raise(const QString& text, bool evenAfterFailure)
{
    if (!QCoreApplication::instance()) {
        orphan(text);
        return;
    }
    if (onMainThread()) {
        deliverPending();
        failHere(text, evenAfterFailure);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        // The name of the running test is read here off the main thread: it
        // is written only between two tests, and a thread of a test ends
        // within it (else its failure could not be that test's anyway).
        pending().push_back({runningTest(), text});
    }
    auto* courier = new Courier;
    courier->moveToThread(QCoreApplication::instance()->thread());
    courier->deleteLater();
}

bool fits(const Box& b, const ShownBox& s)
{
    return !b.part.isEmpty() && (s.source == b.part || s.text.contains(b.part));
}

QString answerText(const ShownBox& s, int answer)
{
    const QString name = s.answerName ? s.answerName(answer) : QString();
    return name.isEmpty() ? QString::number(answer) : name;
}

// A test program that had failures outside its tests fails at its end (also
// one raised on another thread that no event loop has handed over). A
// program that runs no Qt Test (a fuzz target's seed driver) has no test to
// fail: its boxes were only told.
void endOfProgram()
{
    deliverPending();
    int orphans = 0;
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        orphans = g_orphans;
    }
    if (orphans == 0 || !QTest::currentAppName())
        return;
    std::fprintf(stderr, "FAIL!  : box check: %d failure(s) outside the tests that raised them (above)\n", orphans);
    std::fflush(stderr);
    std::_Exit(1);
}

void installEndCheck()
{
    qAddPostRoutine(endOfProgram);
}
Q_COREAPP_STARTUP_FUNCTION(installEndCheck)

} // namespace

std::optional<int> checkBox(const ShownBox& s, bool* declared)
{
    Box::Answer answer;
    bool expected = false;
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        lastShown().push_back(describe(s));
        if (lastShown().size() > kShownKept)
            lastShown().pop_front();
        ++g_shownCount;
        // The latest declaration that fits answers; every one that fits counts it.
        for (auto scope = scopes().rbegin(); scope != scopes().rend(); ++scope) {
            std::vector<Box>& boxes = BoxCheckAccess::boxes(**scope);
            std::vector<int>& shown = BoxCheckAccess::shown(**scope);
            for (std::size_t i = boxes.size(); i-- > 0;) {
                if (!fits(boxes[i], s))
                    continue;
                ++shown[i];
                if (!expected) {
                    expected = true;
                    answer = boxes[i].answer;
                }
            }
        }
    }
    if (declared)
        *declared = expected;
    if (!expected) {
        raise(QStringLiteral("unexpected ") + describe(s), true);
        return std::nullopt;
    }
    if (!answer)
        return std::nullopt;
    const int a = answer(s);
    if (!s.answers.empty() && std::find(s.answers.begin(), s.answers.end(), a) == s.answers.end()) {
        QStringList buttons;
        for (int b : s.answers)
            buttons << answerText(s, b);
        raise(QStringLiteral("the answer declared, %1, is not one of the buttons (%2) of %3")
                  .arg(answerText(s, a), buttons.join(QStringLiteral(", ")), describe(s)),
              true);
    }
    return a;
}

ExpectBoxes::ExpectBoxes(std::initializer_list<Box> boxes) : ExpectBoxes(std::vector<Box>(boxes)) {}

ExpectBoxes::ExpectBoxes(std::vector<Box> boxes) : m_boxes(std::move(boxes)), m_shown(m_boxes.size(), 0)
{
    std::lock_guard<std::mutex> lock(checkMutex());
    m_firstShown = g_shownCount;
    scopes().push_back(this);
}

ExpectBoxes::ExpectBoxes(const QStringList& parts) : ExpectBoxes(std::vector<Box>(parts.begin(), parts.end())) {}

ExpectBoxes::~ExpectBoxes()
{
    QStringList missing;
    QStringList seen;
    {
        std::lock_guard<std::mutex> lock(checkMutex());
        auto& s = scopes();
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        for (std::size_t i = 0; i < m_boxes.size(); ++i) {
            if (!m_boxes[i].part.isEmpty() && !m_boxes[i].mayShow && m_shown[i] == 0)
                missing << m_boxes[i].part;
        }
        if (!missing.isEmpty()) {
            const long since = g_shownCount - m_firstShown;   // boxes shown while this lived
            const auto& last = lastShown();
            const std::size_t kept = std::min<std::size_t>(last.size(), std::size_t(std::max(0L, since)));
            for (std::size_t i = last.size() - kept; i < last.size(); ++i)
                seen << last[i];
            if (std::size_t(since) > kept)
                seen.prepend(QStringLiteral("… %1 more").arg(since - long(kept)));
        }
    }
    for (const QString& part : missing) {
        raise(QStringLiteral("the box declared never showed: \"%1\"; shown meanwhile: %2")
                  .arg(part, seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral("; "))),
              false);
    }
}

void ExpectBoxes::add(const Box& box)
{
    std::lock_guard<std::mutex> lock(checkMutex());
    m_boxes.push_back(box);
    m_shown.push_back(0);
}

} // namespace vaxtest
