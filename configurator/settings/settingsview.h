#pragma once
// The forms as the exchange, the groups and the commands see them, without
// their classes.
//
// NamedControls: a form's controls by their names, as values (the time tab
// and the clock dialog, the profile dialog). A missing control reads as
// nothing (-1, an empty text, unticked) and takes nothing.
// DialogView: a small dialog that a command shows and waits for.
// SettingsView: the settings form besides its controls: the operator's
// actions on it, its line for validation errors, its tab sheets and the
// control of a parameter.
// The window side implements them (regsinfoform.h, windowgate.h) and does
// their work on the window's thread, while the caller (the session's command
// thread) waits; the window stays live meanwhile.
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
    // An edit's text; SetText also fills a label (as plain text).
    virtual QString Text(const std::string& name) = 0;
    virtual void SetText(const std::string& name, const QString& text) = 0;
    virtual void SetVisible(const std::string& name, bool visible) = 0;
    virtual bool Ticked(const std::string& name) = 0;
    // Shows the control (its tab sheets first) and gives it the focus.
    virtual void Focus(const std::string& name) = 0;
};

class DialogView : public NamedControls {
public:
    // Shows the dialog modally until the operator closes it; true for OK.
    // Only a caller off the window's thread can wait for it: on the
    // window's thread it shows nothing and answers false.
    virtual bool Run() = 0;
};

// What the operator did on the shown settings form: pressed one of its
// three buttons that a command carries out, or closed it (Cancel, Esc).
enum class FormAction { Closed, WriteAll, WriteChanges, SaveToFile };

class SettingsView : public NamedControls {
public:
    // Waits for the operator's next action on the settings form. A hidden
    // form is first made ready (its clock entries switched off, the error
    // line hidden) and shown modally; a form the operator has closed while
    // the last action was carried out answers Closed. The form's buttons
    // work only while a command waits here. Off the window's thread only (on
    // it: Closed at once, nothing shown).
    virtual FormAction NextAction() = 0;
    // Closes the shown form after a confirmed write: its settings are written
    // next, and the next NextAction() shows it again.
    virtual void CloseForWrite() = 0;
    // "Записать изменения" enabled (settings from the controller) or not
    // (from a file).
    virtual void SetWriteChangesEnabled(bool enabled) = 0;
    // The text the validation error line shows.
    virtual QString ValidationErrorText() = 0;
    // The folder for the write protocols, ending with a separator.
    virtual QString ProtocolFolder() = 0;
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
