#pragma once
// Every test case of the configurator has a session of its own (session.h):
// made before the case (each data row gets its own) and dropped after it, so
// that nothing one case leaves in a session reaches the next; the record of
// the boxes shown starts empty with it. A test class
// derives from SessionCases beside QObject and calls beginCase() in init()
// and endCase() in cleanup().
#include "commandthread.h"
#include "msgservice.h"
#include "session.h"
#include "testwait.h"
#include "transport.h"
#include "windowcalls.h"
#include "windowgate.h"

#include <QDialog>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QtTest>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parsers.h"

using namespace conf;

// A session as the window side gives it without a window: every box goes
// through the message service (on the window's thread, also for work run off
// it), and the application's Esc keys raise its EscPressed.
struct CaseSession {
    Session session;
    WindowCalls calls;
    WindowGate gate {session, nullptr, &calls};
    QObject hookOwner;
    CaseSession()
    {
        session.gate = &gate;
        InstallEscHook(session, &hookOwner);
    }
};

// Waits until `done` holds while the window's events go on, as the program's
// event loop runs them: work that the command thread hands to the window's
// thread runs as soon as it is posted (a wait that sleeps between its looks
// would hold every such hand-over up). On reaching the limit it warns and
// gives false.
inline bool WaitLive(const std::function<bool()>& done, const QString& what, int limitMs = vaxtest::kHangMs)
{
    if (done())
        return true;
    vaxtest::Waiting note(what);
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    limit.start(limitMs);
    loop.exec();
    if (done())
        return true;
    qWarning("waited %d ms in vain for: %s", limitMs, qPrintable(what));
    return false;
}

class SessionCases {
public:
    // The session of the test case under way.
    Session& session()
    {
        if (!m_case)
            qFatal("no test case under way: call beginCase() in init()");
        return m_case->session;
    }

    // Points the session's program settings at `path`.
    void SetSettingsPath(const QString& path) { session().program.path = path; }

    // What the parsers and items read, as the tests give it: the session's
    // last reply for an empty text, else the text as a configuration file's
    // (kept to the end of the case).
    ParseSource Src(const std::string& text)
    {
        if (text.empty())
            return ReplySource(session());
        m_kept.push_back(text);
        return FileSource(m_kept.back(), session().gate);
    }

    // The session's way to the window's thread, and its gate.
    WindowCalls& calls() { return m_case->calls; }
    WindowGate& gate() { return m_case->gate; }

    // Runs `work` on a thread of its own, as the program runs its commands
    // off the window's thread, and waits for its end while the window's
    // events go on (an Esc key reaches the session, a box is answered).
    // The end is heard on the window's thread after everything the work
    // handed over to it without waiting (a field shown, a log line), so that
    // the windows show it all once this returns. False when it did not end
    // within the limit that only a hang reaches.
    static bool OffWindowThread(const std::function<void()>& work)
    {
        QObject here;
        bool done = false;
        CommandThread thread;   // ends first: nothing posts to `here` after it
        thread.start([&] {
            work();
            QMetaObject::invokeMethod(&here, [&done] { done = true; }, Qt::QueuedConnection);
        });
        return WaitLive([&] { return done; }, QStringLiteral("the work off the window's thread"));
    }

protected:
    void beginCase()
    {
        m_case = std::make_unique<CaseSession>();
        MessageService::clearHistory();
    }
    void endCase()
    {
        m_case.reset();
        m_kept.clear();
    }

private:
    std::unique_ptr<CaseSession> m_case;
    std::deque<std::string> m_kept;
};

// Acts on a modal dialog: step i runs right after the dialog is shown for
// the i-th time; when the steps run out the dialog is cancelled. A watchdog
// cancels a dialog that stays open longer than only a hang keeps it (the test
// then fails on its expectations rather than hanging, and says so).
class DialogScript : public QObject {
public:
    DialogScript(QDialog* dialog, std::vector<std::function<void()>> steps)
        : m_dialog(dialog), m_steps(std::move(steps))
    {
        m_dialog->installEventFilter(this);
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(vaxtest::kHangMs);
        QObject::connect(&m_watchdog, &QTimer::timeout, this, [this] {
            timedOut = true;
            qWarning("rig: the dialog %s stayed open %d s after step %d; cancelled",
                     qPrintable(m_dialog->objectName()), vaxtest::kHangMs / 1000, shown);
            if (m_dialog->isVisible())
                m_dialog->reject();
        });
    }
    ~DialogScript() override { m_dialog->removeEventFilter(this); }

    int shown = 0;
    bool timedOut = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_dialog && e->type() == QEvent::Show) {
            const int i = shown++;
            m_watchdog.start();
            QTimer::singleShot(0, this, [this, i] {
                if (size_t(i) < m_steps.size())
                    m_steps[size_t(i)]();
                else
                    m_dialog->reject();
            });
        }
        return false;
    }

private:
    QDialog* m_dialog;
    std::vector<std::function<void()>> m_steps;
    QTimer m_watchdog;
};
