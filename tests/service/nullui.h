#pragma once
// A console user interface that shows nothing, for the tests of what the
// console does rather than of what it shows.
#include "console.h"

struct NullUi : svc::ConsoleUi {
    void setStatusPanel(int, const QString&, bool) override {}
    void setStatusColour(svc::StatusColour) override {}
    void hideMenus() override {}
    void showMenus(bool) override {}
    void setModeText(const QString&, const QString&, const QString&) override {}
    void setModeShown(bool) override {}
    void setClockWarning(bool) override {}
    void makeStateButtons(const QStringList&) override {}
    void clearStateButtons() override {}
    void setStateButtonClass(int, int) override {}
    void setStateButtonsShown(bool) override {}
    void setBusyCursor(bool) override {}
    void appendLog(const QString&) override {}
};
