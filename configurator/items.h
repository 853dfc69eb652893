#pragma once
// Parameter items: one object per controller parameter, bound by the
// parameter's name to its control on the settings form (TRegsInfoForm) and to
// an optional enable check box (name + "EnableCheckBox").
//
// Contract used by the settings-group families:
//   readers     LoadFromText(text)       text empty = last device reply
//                                        (ReplyBuffer), else the whole text
//                                        of a configuration file
//   validators  IsEmpty(), CollectForWrite(command)
//   writers     VerifyWritten(text)      0 agreed / not written,
//                                        1 missing from the reply,
//                                        2 the controller holds another value
//                                          (the item takes it over)
//   file writer FileLine()
//
// Values. Every item holds two values:
//   - the collected value (`value`, public): what the form holds after the
//     last load or CollectForWrite; range checks, the assignment conflict
//     check and the configuration-file writer use it;
//   - the confirmed value: what the controller is known to hold. A device
//     read sets it, a verified write confirms it (VerifyWritten answers 0
//     after a write, or 2 when the controller stored another value), and a
//     configuration-file load forgets it. The change test of
//     CollectForWrite compares the control's content with the confirmed
//     value, so a write that failed or was never sent (or a file that was
//     saved) does not hide a change from the next "Записать изменения".
//     Writers that check a group by other means may call ConfirmValue().
// An item that was never loaded has no value (its FileLine() is empty).
//
// Real numbers (ItemFloat) are shown, sent and stored with "." whatever the
// locale; edit fields accept "." or ",". An edit shows its value rounded to
// the item's decimals: while it holds exactly the text it was given, it
// stands for the value it shows (so an untouched value shown rounded is not
// rewritten, and "Записать всё" sends the controller's own value); any other
// text is the number typed, range-checked and sent as typed (with the write
// format's digits), also where it rounds to the text shown.
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <string>
#include <utility>

#include "confstate.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TRadioGroup;

namespace conf {

// ---- write mode and write protocol (program-wide, GUI thread only) --------

// WriteAllMode (confstate.h): 1 = write every parameter that has a value
// ("Записать всё", also before a configuration file is saved); 0 = only the
// changed ones. Starts at 1.
bool IsWriteAllMode();
void SetWriteAllMode();
void SetWriteChangesMode();

// WriteProtocol (confstate.h): non-null only while a settings-form button
// collects a write protocol; CollectForWrite adds "protocol key=value" for
// every value it appends.

// The integer no-value marker (the least 32-bit integer).
constexpr std::int32_t ItemNoValue = INT32_MIN;

// Kinds as MakeParamItem numbers them.
enum ParamKind : int {
    KindIntEdit = 0,
    KindIntCombobox = 1,
    KindIntCheckbox = 2,
    KindIntRadiogroup = 3,
    KindFloat = 4,
};

class BaseElementItem {
public:
    // Looks up the enable check box on `form` (null: the settings form,
    // SettingsFormView) and builds the keys from the name.
    BaseElementItem(const std::string& name, bool onlyIfChanged, QWidget* form = nullptr);
    virtual ~BaseElementItem();
    BaseElementItem(const BaseElementItem&) = delete;
    BaseElementItem& operator=(const BaseElementItem&) = delete;

    virtual bool LoadFromText(const std::string& text) = 0;
    virtual bool CollectForWrite(std::string& command) = 0;
    virtual int VerifyWritten(const std::string& text) = 0;
    virtual std::string FileLine() = 0;
    virtual void ClearValue() = 0;
    virtual void DisableControl() = 0;
    virtual void HideControl() = 0;
    virtual void ShowValue() = 0;
    virtual bool IsEmpty() = 0;
    virtual QWidget* GetControl() = 0;

    // The controller now holds the collected value (no effect without one).
    virtual void ConfirmValue() = 0;
    // Whether the controller's value is known.
    virtual bool HasConfirmedValue() const = 0;
    // Forget the controller's value: the next CollectForWrite counts as a change.
    virtual void ForgetConfirmedValue() = 0;

    virtual ParamKind Kind() const = 0;

    // Whether the item keeps a value that the form shows as not set (an
    // empty control, the enable box unticked): the controller's own "not
    // set", kept so that a file carries it and a write sends it back. Such a
    // value is not range-checked.
    virtual bool HeldNotSet() const { return false; }

    const std::string& Name() const { return m_name; }
    // Field letter + "=": "Q=" for MPQ, "A=" for MFA3, "P=" for PP.
    const std::string& ReplyKey() const { return m_replyKey; }
    // Three backslashes, the name, "=".
    const std::string& FileKey() const { return m_fileKey; }
    // Five backslashes and the name; for an indexed name five backslashes,
    // the group, "C", the instance digit and the field letter (MFA3 -> MFC3A).
    const std::string& ProtocolKey() const { return m_protocolKey; }
    void SetProtocolKey(const std::string& key) { m_protocolKey = key; }
    const std::string& Group() const { return m_group; }
    char FieldLetter() const { return m_field; }
    int Instance() const { return m_instance; }   // 0 when not indexed

    QCheckBox* EnableCheckBox() const;
    bool OnlyIfChanged() const { return m_onlyIfChanged; }
    bool Unchanged() const { return m_unchanged; }
    bool LoadedFromFile() const { return m_loadedFromFile; }

    // The registry's LastKey, which CollectForWrite sets (set when
    // registered; items made alone set a key that LastCollectedKey() returns).
    void SetLastKeyTarget(std::string* lastKey) { m_lastKey = lastKey; }
    static const std::string& LastCollectedKey();

protected:
    void NoteAppended();
    std::string* m_lastKey = nullptr;
    QWidget* m_form;
    std::string m_name;
    std::string m_replyKey;
    std::string m_fileKey;
    std::string m_protocolKey;
    std::string m_group;
    char m_field = 0;
    int m_instance = 0;
    QPointer<QCheckBox> m_enableBox;
    bool m_onlyIfChanged = false;
    bool m_unchanged = false;
    bool m_loadedFromFile = false;

    void TickEnableBox(bool on);
    bool EnableBoxUnticked() const;

    // Steps shared by every kind.
    // Ends LoadFromText once the value is parsed (and taken) or not: a value
    // ticks the enable box and is shown; without one an item with an enable
    // box is cleared (true), any other item fails.
    bool FinishLoad(bool parsed);
    // Appends reply key + text to a write command, notes the key as the last
    // one appended and adds the protocol line.
    void AppendToCommand(std::string& command, const std::string& text);
    // DisableControl and HideControl: clear the value, then disable the
    // control, or hide it with its enable box and its label.
    void DisableWith(QWidget* control);
    void HideWith(QWidget* control);
};

using PtrElementItem = BaseElementItem*;

class ItemInt : public BaseElementItem {
public:
    ItemInt(const std::string& name, bool onlyIfChanged, std::int32_t offset, QWidget* form = nullptr);

    bool LoadFromText(const std::string& text) override;
    bool CollectForWrite(std::string& command) override;
    int VerifyWritten(const std::string& text) override;
    std::string FileLine() override;
    bool IsEmpty() override;
    void ConfirmValue() override;
    bool HasConfirmedValue() const override;
    void ForgetConfirmedValue() override;

    // Reads the control: true with the value when it holds a valid entry.
    virtual bool ReadControl(int& v) = 0;

    // The controller's value, ItemNoValue when unknown.
    std::int32_t ConfirmedValue() const { return confirmed; }
    // A value that stands for the controller's own (an annotation line of a
    // reply in place of the field): the value and the confirmed value, shown,
    // the enable box ticked, as a loaded value would be.
    void TakeControllerValue(std::int32_t v);
    // Keeps the loaded value but shows the item as not set: the control
    // empty, the enable box unticked. Until a new load or the operator ticks
    // the box, CollectForWrite takes the kept value (written when loaded
    // from a file or changed, as any value) instead of no value.
    void ShowAsNotSet();
    bool HeldNotSet() const override { return m_heldNotSet; }

    std::int32_t value = ItemNoValue;   // collected value; ItemNoValue = none
    std::int32_t offset = 0;            // value = item index + offset
protected:
    std::int32_t confirmed = ItemNoValue;
    bool m_heldNotSet = false;
    void ClearCommon();
};

class ItemIntEdit : public ItemInt {
public:
    ItemIntEdit(const std::string& name, bool onlyIfChanged, QWidget* form = nullptr);
    void ClearValue() override;
    void DisableControl() override;
    void HideControl() override;
    void ShowValue() override;
    QWidget* GetControl() override;
    bool ReadControl(int& v) override;
    ParamKind Kind() const override { return KindIntEdit; }
    QLineEdit* Edit() const;
private:
    QPointer<QLineEdit> m_edit;
};

class ItemIntCombobox : public ItemInt {
public:
    // A missing combo box is allowed: the item then has no control.
    ItemIntCombobox(const std::string& name, bool onlyIfChanged, std::int32_t offset, QWidget* form = nullptr);
    void ClearValue() override;
    void DisableControl() override;
    void HideControl() override;
    void ShowValue() override;
    QWidget* GetControl() override;
    bool ReadControl(int& v) override;
    ParamKind Kind() const override { return KindIntCombobox; }
    QComboBox* ComboBox() const;
private:
    QPointer<QComboBox> m_combo;
};

class ItemIntRadiogroup : public ItemInt {
public:
    ItemIntRadiogroup(const std::string& name, bool onlyIfChanged, std::int32_t offset, QWidget* form = nullptr);
    void ClearValue() override;
    void DisableControl() override;
    void HideControl() override;
    void ShowValue() override;
    QWidget* GetControl() override;
    bool ReadControl(int& v) override;
    ParamKind Kind() const override { return KindIntRadiogroup; }
    TRadioGroup* RadioGroup() const;
private:
    QPointer<TRadioGroup> m_group;
};

class ItemIntCheckbox : public ItemInt {
public:
    ItemIntCheckbox(const std::string& name, bool onlyIfChanged, std::int32_t offset, QWidget* form = nullptr);
    void ClearValue() override;
    void DisableControl() override;
    void HideControl() override;
    void ShowValue() override;
    QWidget* GetControl() override;
    bool ReadControl(int& v) override;
    ParamKind Kind() const override { return KindIntCheckbox; }
    QCheckBox* CheckBox() const;
private:
    QPointer<QCheckBox> m_box;
};

class ItemFloat : public BaseElementItem {
public:
    // Decimals are clamped to 0..8.
    ItemFloat(const std::string& name, bool onlyIfChanged, int decimals, QWidget* form = nullptr);

    bool LoadFromText(const std::string& text) override;
    bool CollectForWrite(std::string& command) override;
    int VerifyWritten(const std::string& text) override;
    std::string FileLine() override;
    void ClearValue() override;
    void DisableControl() override;
    void HideControl() override;
    void ShowValue() override;
    bool IsEmpty() override;
    QWidget* GetControl() override;
    void ConfirmValue() override;
    bool HasConfirmedValue() const override;
    void ForgetConfirmedValue() override;
    ParamKind Kind() const override { return KindFloat; }

    virtual bool ReadControl(double& v);

    // Recomputes the digits and the tolerance from `decimals`, first
    // clamping it to 0..8. Readers that take the decimals from the reply set
    // `decimals` (or call SetDecimals) and then ShowValue().
    void UpdateFormats();
    void SetDecimals(int d) { decimals = d; UpdateFormats(); }
    // 10^-decimals: the smallest step the edit shows.
    double Resolution() const;

    int DisplayDigits() const { return m_displayDigits; }   // shown and saved
    int WriteDigits() const { return m_writeDigits; }       // sent: one more
    double Tolerance() const { return m_tolerance; }        // 1.01 x 10^-decimals
    // "." always: the display text and the write text of a number.
    std::string FormatDisplay(double v) const;
    std::string FormatWrite(double v) const;

    double ConfirmedValue() const { return m_confirmed; }
    QLineEdit* Edit() const;

    double value = 0.0;     // collected value, meaningful unless noValue
    bool noValue = true;    // never loaded, cleared or not enabled
    int decimals = 0;
private:
    QPointer<QLineEdit> m_edit;
    int m_displayDigits = 0;
    int m_writeDigits = 1;
    double m_tolerance = 1.01;
    double m_confirmed = 0.0;
    bool m_hasConfirmed = false;
    // What ShowValue last put into the edit, and the value it stands for.
    QString m_shownText;
    double m_shownValue = 0.0;
    bool m_shown = false;
};

// Creates the item of a kind (0 edit, 1 combo box, 2 check box, 3 radio
// group, 4 real with `b` decimals; `a` = only-if-changed, `b` = offset or
// decimals). A failure (control missing, unknown kind) is shown in an error
// box "Ошибка создания компонента" and gives a null item.
std::pair<std::string, PtrElementItem> MakeParamItem(const std::string& name, int kind, int a, int b,
                                                     QWidget* form = nullptr);

// The form's QLineEdit named name + "Edit", or null (form null: the settings
// form, SettingsFormView).
QLineEdit* FindEditByName(const std::string& name, QWidget* form = nullptr);

} // namespace conf
