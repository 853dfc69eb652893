#pragma once
// The settings form as the layers below the windows see it: the widget on
// which every parameter's control is found by name, its line for validation
// errors, and its tab sheets. TRegsInfoForm implements it and sets
// SettingsFormView while it exists; the items, the message gates, the clock
// group and the workflows use it, none of them knows the form's class.
#include <QString>

class QWidget;

namespace conf {

class SettingsView {
public:
    virtual ~SettingsView() = default;
    // The form: every parameter's control is one of its children, found by
    // name (regsinfoform.h gives the names).
    virtual QWidget* ControlsWidget() = 0;
    // The validation error line: "Запись не выполнена! " + text, shown.
    virtual void ShowValidationError(const QString& text) = 0;
    virtual void HideValidationError() = 0;
    // Shows or hides a tab sheet by its objectName; false when there is none.
    virtual bool SetSheetVisible(const QString& sheetName, bool visible) = 0;
};

// The settings form while it exists, else null.
inline SettingsView* SettingsFormView = nullptr;

} // namespace conf
