#pragma once
// Parameter items: one object per controller parameter, a value with its
// keys (this library) and, on the window side, its binding to the control
// on the settings form (itembindings.h: an edit, a combo box, a radio group
// or a check box, and an optional enable box, name + "EnableCheckBox"). An
// item made here alone has no control: its value is its own control.
//
// Contract used by the settings-group families:
//   readers     LoadFromText(source)     the last device reply or the text
//                                        of a configuration file (parsers.h)
//   validators  IsEmpty(), CollectForWrite(command)
//   writers     VerifyWritten(source)    0 agreed / not written,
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
// rewritten, and "Записать всё" sends the controller's own value, or the
// file's); any other text is the number typed, range-checked and sent as
// typed, also where it rounds to the text shown. A real is sent with the
// digits that carry it, at least the write format's (one decimal more than
// shown), so that a value from a file reaches the controller whole.
//
// A real is saved with the decimals its edit shows, and with more only
// where the value carries more than those show (a controller's or a file's
// finer value, a finer number typed), never with trailing zeros beyond
// them; a value still as a configuration file gave it is saved as that file
// wrote it (its decimals, trailing zeros and all), so that a file loaded and
// saved again unchanged is the same file.
//
// The echo of a written real confirms it when it is the value sent rounded
// to the echo's own decimals, or cut to them (a controller that drops the
// digits it does not keep), also of the value as the 32-bit float a
// controller holds (EchoConfirms). A cut echo that shows the controller's
// value from before the write confirms nothing: the controller may have
// kept its old value, and only rounding tells the two apart. Any other echo
// is the controller's old or another value.
#include <cstdint>
#include <optional>
#include <string>

#include "parsers.h"

namespace conf {

class Session;

// ---- write mode (the session's WriteAllMode) -------------------------------

// 1 = write every parameter that has a value ("Записать всё", also before a
// configuration file is saved); 0 = only the changed ones. Starts at 1.
bool IsWriteAllMode(const Session& s);
void SetWriteAllMode(Session& s);
void SetWriteChangesMode(Session& s);

// Whether a controller's echo of a written real confirms the text sent
// (`sentText`, a plain decimal number): the echo, read with `echoDecimals`
// digits behind the point, is the number sent rounded to them (give or take
// the rounding of a controller that holds it as a 32-bit float), or cut to
// them (of the text sent, or of the number as a 32-bit float). A cut echo
// confirms only when it does not also show `previous`, the value the
// controller was known to hold before the write.
bool EchoConfirms(const std::string& sentText, double echo, int echoDecimals,
                  std::optional<double> previous = std::nullopt);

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
    // An item of session `s` (its write mode, write protocol and gate); the
    // keys are built from the name.
    BaseElementItem(Session& s, const std::string& name, bool onlyIfChanged);
    virtual ~BaseElementItem();
    BaseElementItem(const BaseElementItem&) = delete;
    BaseElementItem& operator=(const BaseElementItem&) = delete;

    virtual bool LoadFromText(const ParseSource& src) = 0;
    virtual bool CollectForWrite(std::string& command) = 0;
    virtual int VerifyWritten(const ParseSource& src) = 0;
    virtual std::string FileLine() = 0;
    virtual bool IsEmpty() = 0;
    // No value; the control emptied and its enable box unticked.
    virtual void ClearValue() = 0;
    // No value; the control emptied and disabled.
    void DisableControl();
    // No value; the control, its enable box and its label hidden.
    void HideControl();
    // Shows the value on the control.
    virtual void ShowValue() {}

    // The controller now holds the collected value (no effect without one).
    virtual void ConfirmValue() = 0;
    // Whether the controller's value is known.
    virtual bool HasConfirmedValue() const = 0;

    virtual ParamKind Kind() const = 0;

    // Whether the item keeps a value that the form shows as not set (an
    // empty control, the enable box unticked): the controller's own "not
    // set", kept so that a file carries it and a write sends it back. Such a
    // value is not range-checked.
    virtual bool HeldNotSet() const { return false; }

    // The enable box of the binding (none without one).
    virtual bool HasEnableBox() const { return false; }
    virtual bool EnableBoxTicked() const { return false; }
    virtual void TickEnableBox(bool /*on*/) {}

    const std::string& Name() const { return m_name; }
    // Field letter + "=": "Q=" for MPQ, "A=" for MFA3, "P=" for PP.
    const std::string& ReplyKey() const { return m_replyKey; }
    // Three backslashes, the name, "=".
    const std::string& FileKey() const { return m_fileKey; }
    // Five backslashes and the name; for an indexed name five backslashes,
    // the group, "C", the instance digit and the field letter (MFA3 -> MFC3A).
    const std::string& ProtocolKey() const { return m_protocolKey; }
    const std::string& Group() const { return m_group; }
    char FieldLetter() const { return m_field; }
    int Instance() const { return m_instance; }   // 0 when not indexed

    bool OnlyIfChanged() const { return m_onlyIfChanged; }
    bool Unchanged() const { return m_unchanged; }
    bool LoadedFromFile() const { return m_loadedFromFile; }
    Session& session() const { return m_session; }

protected:
    Session& m_session;
    std::string m_name;
    std::string m_replyKey;
    std::string m_fileKey;
    std::string m_protocolKey;
    std::string m_group;
    char m_field = 0;
    int m_instance = 0;
    bool m_onlyIfChanged = false;
    bool m_unchanged = false;
    bool m_loadedFromFile = false;

    bool EnableBoxUnticked() const { return HasEnableBox() && !EnableBoxTicked(); }
    // The binding's part of DisableControl and HideControl.
    virtual void DisableBinding() {}
    virtual void HideBinding() {}

    // Steps shared by every kind.
    // Ends LoadFromText once the value is parsed (and taken) or not: a value
    // ticks the enable box and is shown; without one an item with an enable
    // box is cleared (true), any other item fails.
    bool FinishLoad(bool parsed);
    // Appends reply key + text to a write command, notes the key as the
    // session's last one and adds the protocol line.
    void AppendToCommand(std::string& command, const std::string& text);
};

using PtrElementItem = BaseElementItem*;

class ItemInt : public BaseElementItem {
public:
    ItemInt(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t offset, ParamKind kind);

    bool LoadFromText(const ParseSource& src) override;
    bool CollectForWrite(std::string& command) override;
    int VerifyWritten(const ParseSource& src) override;
    std::string FileLine() override;
    bool IsEmpty() override;
    void ClearValue() override;
    void ConfirmValue() override;
    bool HasConfirmedValue() const override;
    ParamKind Kind() const override { return m_kind; }

    // Reads the control: true with the value when it holds a valid entry.
    // Without a control, the value itself (false when there is none).
    virtual bool ReadControl(int& v);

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
    ParamKind m_kind;
    // The binding's part of ClearValue: the control emptied.
    virtual void ClearControl() {}
};

class ItemFloat : public BaseElementItem {
public:
    // Decimals are clamped to 0..8.
    ItemFloat(Session& s, const std::string& name, bool onlyIfChanged, int decimals);

    bool LoadFromText(const ParseSource& src) override;
    bool CollectForWrite(std::string& command) override;
    int VerifyWritten(const ParseSource& src) override;
    std::string FileLine() override;
    void ClearValue() override;
    bool IsEmpty() override;
    void ConfirmValue() override;
    bool HasConfirmedValue() const override;
    ParamKind Kind() const override { return KindFloat; }

    // Reads the control (the value it stands for); without a control, the
    // value itself (false when there is none).
    virtual bool ReadControl(double& v);

    // Recomputes the digits from `decimals`, first clamping it to 0..8. Readers that take the decimals from the reply set
    // `decimals` (or call SetDecimals) and then ShowValue().
    void UpdateFormats();
    void SetDecimals(int d) { decimals = d; UpdateFormats(); }
    // 10^-decimals: the smallest step the edit shows.
    double Resolution() const;
    // The decimals of the number in the last reply the item was loaded from
    // (digits behind the point); -1 after a file load or without a number.
    int ReplyDecimals() const { return m_replyDecimals; }

    int DisplayDigits() const { return m_displayDigits; }   // shown and saved
    int WriteDigits() const { return m_writeDigits; }       // sent: one more
    // "." always: the display text and the write text of a number.
    std::string FormatDisplay(double v) const;
    std::string FormatWrite(double v) const;
    // The text a value is sent with: the digits that carry it (up to
    // kMaxValueDigits behind the point), at least the write format's.
    std::string ValueText(double v) const;
    // The text a value is saved with: the display format's decimals, more
    // where it carries more (up to kMaxValueDigits), no zeros beyond; the
    // value last loaded from a file, while the item still holds it, with the
    // decimals the file gave it.
    std::string FileText(double v) const;
    static constexpr int kMaxValueDigits = 9;
    // A file's decimals are kept up to this many.
    static constexpr int kMaxFileDecimals = 30;

    double ConfirmedValue() const { return m_confirmed; }

    double value = 0.0;     // collected value, meaningful unless noValue
    bool noValue = true;    // never loaded, cleared or not enabled
    int decimals = 0;
private:
    int m_displayDigits = 0;
    int m_writeDigits = 1;
    double m_confirmed = 0.0;
    bool m_hasConfirmed = false;
    int m_replyDecimals = -1;
    // The value of the last load from a file and the decimals it was written
    // with there (-1: not loaded from a file).
    double m_fileValue = 0.0;
    int m_fileDecimals = -1;
};

// The item of a parameter without a control (kinds as ParamKind numbers
// them; `b` = offset or decimals); null for an unknown kind.
BaseElementItem* MakeValueItem(Session& s, const std::string& name, int kind, bool onlyIfChanged, int b);

} // namespace conf
