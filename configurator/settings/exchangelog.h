#pragma once
// The main window as the exchange and the commands below it see it.
//
// ExchangeLog: where an exchange with the controller writes its requests and
// replies (the window's log pane).
// MainView: what the commands that talk to the controller (link set-up,
// identification) need of the window besides its log: a new link shows and
// empties the log pane, and a new identification renames the window.
// TReadPortForm implements both; none of the layers below knows the window.
#include <QString>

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
};

} // namespace conf
