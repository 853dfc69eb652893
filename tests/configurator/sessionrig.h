#pragma once
// The session of a configurator test program (session.h).
#include "session.h"
#include "windowgate.h"

#include <QCoreApplication>
#include <QString>

#include <deque>
#include <string>

#include "parsers.h"

using namespace conf;

// The session of the test program: the program window's when a test makes
// one (flowrig.h), else one with the window side's gate (boxes through the
// message service, the keep-alive running pending events) and the Esc hook.
inline Session& S()
{
    static Session* session = [] {
        auto* s = new Session;
        static WindowGate gate(*s);
        s->gate = &gate;
        InstallEscHook(*s, QCoreApplication::instance());
        return s;
    }();
    return *session;
}

// Points the program settings of the test's session at `path`.
inline void SetSettingsPath(const QString& path) { S().program.path = path; }


// What the parsers and items read, as the tests give it: the session's last
// reply for an empty text, else the text as a configuration file's (kept to
// the end of the test program).
inline ParseSource Src(const std::string& text)
{
    static std::deque<std::string> kept;
    if (text.empty())
        return ReplySource(S());
    kept.push_back(text);
    return FileSource(kept.back(), S().gate);
}
