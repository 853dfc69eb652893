#pragma once
// The watchdog of a test program (watchdog.cpp) and what it reports.
#include <QString>

namespace vaxtest {

// How the watchdog lists the open windows, run on the main thread: the part
// of the test support with widgets gives it (without widgets: none).
void setWindowReport(QString (*windows)());

} // namespace vaxtest
