/*
 * Keeps one stack of names for what is being waited for, shared by all threads under one mutex:
 * Waiting pushes a name for its lifetime and pops it on destruction, and waitingFor() joins the
 * stack for the watchdog. waitFor() keeps its name on the stack while QTest::qWaitFor runs the
 * event loop. actWhen() instead polls its condition on a timer that is a child of the context
 * object.
 */
#include "testwait.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <mutex>

namespace vaxtest {

namespace {
// Function-local statics are built on first call, so the mutex and the list exist before the first
// Waiting of any translation unit uses them.
std::mutex& notesMutex()
{
    static std::mutex m;
    return m;
}
QStringList& notes()
{
    static QStringList n;
    return n;
}
} // namespace

Waiting::Waiting(const QString& what)
{
    std::lock_guard<std::mutex> lock(notesMutex());
    notes().append(what);
}

Waiting::~Waiting()
{
    std::lock_guard<std::mutex> lock(notesMutex());
    if (!notes().isEmpty())
        notes().removeLast();
}

QString waitingFor()
{
    std::lock_guard<std::mutex> lock(notesMutex());
    // Nested names come out outermost first, e.g. "run > reply".
    return notes().isEmpty() ? QString() : notes().join(QStringLiteral(" > "));
}

bool waitFor(const std::function<bool()>& done, const QString& what, int limitMs)
{
    Waiting note(what);
    QElapsedTimer t;
    t.start();
    if (QTest::qWaitFor(done, limitMs))
        return true;
    qWarning("waited %lld ms in vain for: %s", static_cast<long long>(t.elapsed()), qPrintable(what));
    return false;
}

void actWhen(QObject* context, const std::function<bool()>& cond, const std::function<void()>& act,
             const QString& what)
{
    auto* timer = new QTimer(context);
    // Shared so that every tick of the copied lambda measures from the same start.
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, since, cond, act, what] {
        const bool now = cond();
        // The timer keeps ticking until the condition holds or kHangMs has passed; either way it
        // stops and deletes itself, so act runs at most once.
        if (!now && since->elapsed() < kHangMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (now)
            act();
        else
            qWarning("waited %lld ms in vain for: %s", static_cast<long long>(since->elapsed()), qPrintable(what));
    });
    timer->start(10);
}

} // namespace vaxtest
