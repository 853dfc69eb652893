#pragma once
// Waiting in tests: on a condition, with a limit that only a hang reaches,
// and saying what was waited for when the limit is reached.
//
// Every wait of a rig or a test goes through waitFor() (or VAX_WAIT), never
// through a fixed pause that is meant to be long enough. The watchdog linked
// into every test program (watchdog.cpp) prints what the main thread waits for
// when the program runs close to its CTest time-out.
#include <QObject>
#include <QString>
#include <QtTest>

#include <functional>

namespace vaxtest {

// A limit that only a hang reaches (a loaded machine running eight copies of
// a sanitized test program stays far below it).
inline constexpr int kHangMs = 60000;

// Waits, running the event loop, until `done` holds. On reaching the limit
// it warns "waited N ms in vain for: <what>" and returns false.
bool waitFor(const std::function<bool()>& done, const QString& what, int limitMs = kHangMs);

// Runs `act` once, from the event loop, as soon as `cond` holds: checked
// every 10 ms while an event loop runs (also the one of a call that waits on
// its own, such as an exchange or a modal dialog). For acting at the moment a
// blocking call has reached a state, never after a fixed time. The check ends
// with `context`; it gives up with a warning at the hang limit.
void actWhen(QObject* context, const std::function<bool()>& cond, const std::function<void()>& act,
             const QString& what);

// Names what the main thread is waiting for while it lives (nested waits
// stack); the watchdog reports the innermost.
class Waiting {
public:
    explicit Waiting(const QString& what);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// What the main thread waits for now ("" when nothing is named).
QString waitingFor();

} // namespace vaxtest

// Fails the test function when `cond` does not come true within the limit.
#define VAX_WAIT_WITH_LIMIT(cond, what, limitMs)                                                                  \
    QVERIFY2(::vaxtest::waitFor([&] { return bool(cond); }, (what), (limitMs)),                                    \
             qPrintable(QStringLiteral("waited in vain for: ") + (what)))
#define VAX_WAIT(cond, what) VAX_WAIT_WITH_LIMIT(cond, what, ::vaxtest::kHangMs)

#if defined(QT_GUI_LIB)
// Pictures, for the test programs with Qt Gui.
#include <QImage>
#include <QPixmap>
#include <QSaveFile>

namespace vaxtest {

// A picture left in the test's working folder for people to look at: written
// whole under a temporary name and renamed into place, so that copies of a
// test running side by side in that folder never see one half written.
inline bool savePicture(const QImage& image, const QString& fileName)
{
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && image.save(&f, "PNG") && f.commit();
}
inline bool savePicture(const QPixmap& pixmap, const QString& fileName)
{
    return savePicture(pixmap.toImage(), fileName);
}

} // namespace vaxtest
#endif
