/*
 * Gates boxes through LastTry, reports a failed write on the settings form (and in a box when
 * TypeMes is 1), and brings a control into view by selecting every enclosing tab page up to its
 * window before focusing it.
 */
#include "messagegates.h"

#include "allparams.h"
#include "confstate.h"
#include "parsers.h"
#include "settingsview.h"
#include "smalldialogs.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace conf {

int LastTryMessageDlg(const QString& text, MsgIcon type, QMessageBox::StandardButtons buttons)
{
    // With LastTry off, callers get Ok without any box shown.
    if (!LastTry)
        return QMessageBox::Ok;
    return ShowKindBox(nullptr, type, text, buttons);
}

void ShowWriteError(const QString& text)
{
    if (SettingsFormView)
        SettingsFormView->ShowValidationError(text);
    if (TypeMes == 1)
        ShowKindBox(SettingsFormView ? SettingsFormView->ControlsWidget() : nullptr, MsgIcon::Error, text);
}

void FocusFormControl(QWidget* control)
{
    if (!control)
        return;
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a stack whose parent is a tab
    // widget marks w as a page to select.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(w);
        }
        if (w->isWindow())
            break;
    }
    control->setFocus(Qt::OtherFocusReason);
}

void FocusParamControl(const std::string& name)
{
    PtrElementItem item = GetAllParams().Find(name);
    if (!item)
        return;
    FocusFormControl(item->GetControl());
}

} // namespace conf
