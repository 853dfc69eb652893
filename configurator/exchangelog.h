#pragma once
// The main window as the layers below it see it.
//
// ExchangeLog: where an exchange with the controller writes its requests and
// replies (the window's log pane). The transport and the settings families
// only hand it on.
// MainView: what the commands that talk to the controller (link set-up,
// identification, probe, clock, profile, workflows) need of the window
// besides its log: a new link shows and empties the log pane, and a new
// identification renames the window.
// TReadPortForm implements both; none of these layers knows the window.
#include <QString>

class QWidget;

namespace conf {

class ExchangeLog {
public:
    virtual ~ExchangeLog() = default;
    // One line (or several, when the text holds line breaks).
    virtual void AppendLog(const QString& line) = 0;
    virtual void ScrollLogToEnd() = 0;
};

class MainView : public ExchangeLog {
public:
    // Shows the log pane and empties it (a link was opened).
    virtual void StartLog() = 0;
    // The controller's number or firmware version changed: the caption
    // names them.
    virtual void RefreshCaption() = 0;
    // The window the link's boxes belong to.
    virtual QWidget* BoxParent() = 0;
};

} // namespace conf
