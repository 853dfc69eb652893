#pragma once
// Where an exchange with the controller writes its requests and replies: the
// main window's log pane (TReadPortForm implements it). The transport and the
// settings families only hand it on; none of them knows the window.
#include <QString>

namespace conf {

class ExchangeLog {
public:
    virtual ~ExchangeLog() = default;
    // One line (or several, when the text holds line breaks).
    virtual void AppendLog(const QString& line) = 0;
    virtual void ScrollLogToEnd() = 0;
};

} // namespace conf
