#pragma once
// What the archive and report commands (arhcommands.h, repcommands.h) work
// with, and no more; the main window builds it for them, a test builds its
// own without a main window.
//
//  - the console: the session with the controller, through which the
//    commands run their courses (one at a time) and their exchanges, and
//    from which they take the link, the data image, the identification and
//    the table suffix, the description files (and hand back one chosen in a
//    view), the program folder and the contract hour; a course goes on after
//    a dialog only while the console is open;
//  - the window their dialogs belong to, disabled while a download runs and
//    enabled again on every way out of it;
//  - the status bar: a panel's text, and the message panel cleared a while
//    later.
#include <QString>
#include <functional>

class QWidget;

namespace svc {

class ConsoleController;

struct CommandContext {
    ConsoleController& console;
    QWidget* window = nullptr;
    // Panel 0..3 of the status bar gets a text (empty: cleared).
    std::function<void(int panel, const QString& text)> setStatusPanel;
    // The message panel (2) is cleared a while from now.
    std::function<void()> clearMessageLater;
};

} // namespace svc
