#pragma once
// The forms as the exchange and the groups see them, without their classes.
//
// NamedControls: a form's controls by their names, as values (the time tab
// and the clock dialog, the profile dialog). A missing control reads as
// nothing (-1, an empty text, unticked) and takes nothing.
// SettingsView: the settings form besides its controls: its line for
// validation errors, its tab sheets and the control of a parameter.
// The window side implements both (regsinfoform.h, windowgate.h).
#include <QString>
#include <string>

namespace conf {

class NamedControls {
public:
    virtual ~NamedControls() = default;
    virtual bool Has(const std::string& name) = 0;
    // The chosen entry of a combo box or radio group; -1 for none.
    virtual int ChoiceIndex(const std::string& name) = 0;
    // Chooses an entry (a combo box takes an index outside its list as none).
    virtual void SetChoice(const std::string& name, int index) = 0;
    // Tells the combo box's listeners its choice again (a form that names its
    // entries after it redraws them also when the index stayed).
    virtual void AnnounceChoice(const std::string& name) = 0;
    virtual QString Text(const std::string& name) = 0;
    virtual void SetText(const std::string& name, const QString& text) = 0;
    virtual bool Ticked(const std::string& name) = 0;
    // Shows the control (its tab sheets first) and gives it the focus.
    virtual void Focus(const std::string& name) = 0;
};

class SettingsView : public NamedControls {
public:
    // The validation error line: "Запись не выполнена! " + text, shown.
    virtual void ShowValidationError(const QString& text) = 0;
    virtual void HideValidationError() = 0;
    // Shows or hides a tab sheet by its objectName; false when there is none.
    virtual bool SetSheetVisible(const QString& sheetName, bool visible) = 0;
    // Shows the control of the parameter registered under `name` and focuses
    // it; an unknown name or a missing control does nothing.
    virtual void FocusParam(const std::string& name) = 0;
};

} // namespace conf
