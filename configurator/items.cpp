/*
 * Holds parameter values and shows them on form controls, touching the controls directly on the
 * calling thread. BaseElementItem splits the parameter name into group, field and instance and
 * builds the reply, file and protocol keys from it. It also handles the enable box, finishing a
 * load, appending to a command and hiding. ItemInt and ItemFloat each keep a value and a confirmed
 * value, the one last read from the controller. Their cycle has three steps. LoadFromText parses a
 * reply or file text. CollectForWrite reads the control and appends "field=value" to a write
 * command unless the value is unchanged. VerifyWritten then checks the value read back. The global
 * WriteAllMode decides whether unchanged values are still sent.
 */
#include "items.h"

#include "parsers.h"
#include "radiogroup.h"
#include "settingsview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace conf {


// Write-all mode resends unchanged values of items that are not only-if-changed; write-changes
// mode skips them.
bool IsWriteAllMode() { return WriteAllMode != 0; }
void SetWriteAllMode() { WriteAllMode = 1; }
void SetWriteChangesMode() { WriteAllMode = 0; }

namespace {

// The reply key most recently appended by any item, shared by all items.
std::string g_lastKeyAlone;

QWidget* formOr(QWidget* form)
{
    if (form)
        return form;
    // With no settings view the form is null, so no control is found.
    return SettingsFormView ? SettingsFormView->ControlsWidget() : nullptr;
}

template <class T>
T* findOnForm(QWidget* form, const std::string& name)
{
    if (!form)
        return nullptr;
    return form->findChild<T*>(QString::fromStdString(name));
}

[[noreturn]] void missing(const char* cls, const std::string& component)
{
    throw std::runtime_error(std::string("Не могу найти ") + cls + " * " + component + " !");
}

void addProtocolLine(const std::string& key, const std::string& text)
{
    // Lines go to the protocol only while WriteProtocol exists; the text is taken as Latin-1.
    if (WriteProtocol)
        WriteProtocol->append(QString::fromLatin1((key + "=" + text).c_str()));
}

// Parses an item's value: its reply key in the last reply (empty text) or its
// file key in a configuration-file text.
template <class T>
bool parseOwnValue(bool (*parse)(const std::string&, T&, const std::string&), const BaseElementItem& item,
                   const std::string& text, T& out)
{
    // The last reply is searched with the short reply key (e.g. "D="), a file text with the full
    // file key.
    return text.empty() ? parse(item.ReplyKey(), out, std::string()) : parse(item.FileKey(), out, text);
}

// Item index of a list control for a value (-1: no value, or outside the list).
int indexForValue(std::int32_t value, std::int32_t offset, int count)
{
    if (value == ItemNoValue)
        return -1;
    // As in the bindings, the 64-bit difference keeps value minus offset from overflowing.
    const std::int64_t idx = std::int64_t(value) - offset;
    return idx >= 0 && idx < count ? int(idx) : -1;
}

// Value of a list control's item index; false when nothing is chosen.
bool valueForIndex(int index, std::int32_t offset, int& v)
{
    if (index < 0)
        return false;
    v = index + offset;
    return true;
}

void hideLabel(QWidget* form, const std::string& name)
{
    if (auto* l = findOnForm<QLabel>(form, name + "Label"))
        l->setVisible(false);
}

std::string fixed(double v, int digits)
{
    char buf[512];
    // The value is printed in fixed notation with the given digits, e.g. 0.46 with 1 digit gives
    // "0.5". A failed conversion gives an empty string.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    if (res.ec != std::errc())
        return std::string();
    return std::string(buf, res.ptr);
}

} // namespace

// ---- BaseElementItem -----------------------------------------------------

BaseElementItem::BaseElementItem(const std::string& name, bool onlyIfChanged, QWidget* form)
    : m_form(formOr(form)), m_name(name), m_onlyIfChanged(onlyIfChanged)
{
    m_enableBox = findOnForm<QCheckBox>(m_form, name + "EnableCheckBox");
    const std::size_t n = name.size();
    // A trailing digit marks an instance. For example, "PZA1" gives instance 1, field 'A', group
    // "PZ" and protocol key "PZC1A" after five backslashes. A name without one, such as "SID",
    // gives field 'D', group "SI" and protocol key "SID" after five backslashes. The instance
    // branch needs at least three characters, so a two-character name like "A1" is taken as field
    // '1' and group "A". An empty name gives field '\0' and an empty group.
    if (n >= 3 && name[n - 1] >= '0' && name[n - 1] <= '9') {
        m_instance = name[n - 1] - '0';
        m_field = name[n - 2];
        m_group = name.substr(0, n - 2);
        m_protocolKey = std::string(5, '\\') + m_group + "C" + name[n - 1] + m_field;
    } else {
        m_field = n ? name[n - 1] : '\0';
        m_group = n ? name.substr(0, n - 1) : std::string();
        m_protocolKey = std::string(5, '\\') + name;
    }
    // The reply key is the field letter alone, e.g. "D=". The file key below is three backslashes,
    // then the full name, then "=".
    m_replyKey = std::string(1, m_field) + "=";
    m_fileKey = std::string(3, '\\') + name + "=";
}

BaseElementItem::~BaseElementItem() = default;

QCheckBox* BaseElementItem::EnableCheckBox() const { return m_enableBox.data(); }

void BaseElementItem::TickEnableBox(bool on)
{
    if (m_enableBox)
        m_enableBox->setChecked(on);
}

// Without an enable box this is false, so such items always count as enabled.
bool BaseElementItem::EnableBoxUnticked() const { return m_enableBox && !m_enableBox->isChecked(); }

void BaseElementItem::NoteAppended()
{
    // The optional m_lastKey target and the shared last key both record this item's reply key.
    if (m_lastKey)
        *m_lastKey = m_replyKey;
    g_lastKeyAlone = m_replyKey;
}

const std::string& BaseElementItem::LastCollectedKey() { return g_lastKeyAlone; }

// A parsed value ticks the box and is shown. An unparsed value still counts as loaded when the
// item has an enable box: the item is cleared, meaning not set. Without a box, an unparsed value
// is a failure.
bool BaseElementItem::FinishLoad(bool parsed)
{
    if (parsed) {
        TickEnableBox(true);
        ShowValue();
        return true;
    }
    if (m_enableBox) {
        ClearValue();
        return true;
    }
    return false;
}

void BaseElementItem::AppendToCommand(std::string& command, const std::string& text)
{
    // The key and text are appended with no separator, e.g. "D=" and "150" give "D=150".
    command += m_replyKey + text;
    NoteAppended();
    addProtocolLine(m_protocolKey, text);
}

void BaseElementItem::DisableWith(QWidget* control)
{
    // The value is cleared before the control is disabled, so a disabled item holds no value.
    ClearValue();
    if (control)
        control->setEnabled(false);
}

void BaseElementItem::HideWith(QWidget* control)
{
    ClearValue();
    if (m_enableBox)
        m_enableBox->setVisible(false);
    if (control)
        control->setVisible(false);
    hideLabel(m_form, m_name);
}

// ---- ItemInt ---------------------------------------------------------------

ItemInt::ItemInt(const std::string& name, bool onlyIfChanged, std::int32_t off, QWidget* form)
    : BaseElementItem(name, onlyIfChanged, form), offset(off)
{
}

bool ItemInt::LoadFromText(const std::string& text)
{
    m_unchanged = false;
    m_heldNotSet = false;
    int v = 0;
    const bool ok = parseOwnValue(ParseIntField, *this, text, v);
    // Only a value from the controller's reply becomes the confirmed value. A value from a file
    // leaves confirmed at ItemNoValue, so it will be sent on the next write.
    m_loadedFromFile = !text.empty();
    if (ok) {
        value = v;
        confirmed = text.empty() ? v : ItemNoValue;
    }
    return FinishLoad(ok);
}

bool ItemInt::CollectForWrite(std::string& command)
{
    m_unchanged = false;
    int v = 0;
    // With the box unticked, an ordinary value is dropped and nothing is sent. A value shown as
    // not set (ShowAsNotSet) is sent as it is held, without reading the control.
    if (EnableBoxUnticked()) {
        if (!m_heldNotSet || value == ItemNoValue) {
            value = ItemNoValue;
            return true;
        }
        v = value;   // shown as not set, and left so
    } else {
        m_heldNotSet = false;
        // A control that cannot be read fails the collection and leaves value as it was.
        if (!ReadControl(v))
            return false;
    }
    // The value counts as unchanged when it equals the confirmed value, was not loaded from a
    // file, and either the item is only-if-changed or changes-only mode is on. For example, with
    // confirmed 150 and control 150, write-changes mode skips the value, while write-all mode
    // sends it for an item that is not only-if-changed.
    if (confirmed != ItemNoValue && v == confirmed && !m_loadedFromFile && (m_onlyIfChanged || !IsWriteAllMode()))
        m_unchanged = true;
    value = v;
    if (!m_unchanged)
        AppendToCommand(command, std::to_string(v));
    return true;
}

// Returns 0 when the value agrees or nothing was sent, 1 when the echo has no value, and 2 when
// the echo differs. In the last case value and confirmed take the echo.
int ItemInt::VerifyWritten(const std::string& text)
{
    if (value == ItemNoValue || m_unchanged)
        return 0;
    int dv = 0;
    if (!parseOwnValue(ParseIntField, *this, text, dv))
        return 1;
    if (dv == value) {
        confirmed = value;
        return 0;
    }
    value = dv;
    confirmed = dv;
    return 2;
}

std::string ItemInt::FileLine()
{
    // An item with no value gives an empty line.
    if (value == ItemNoValue)
        return std::string();
    return m_fileKey + std::to_string(value);
}

bool ItemInt::IsEmpty() { return value == ItemNoValue; }

// The value is taken as confirmed and then shown as loaded, which also ticks the box.
void ItemInt::TakeControllerValue(std::int32_t v)
{
    m_heldNotSet = false;
    value = v;
    confirmed = v;
    FinishLoad(true);
}

// The value is kept while the box is unticked and the control shows nothing. CollectForWrite later
// sends this held value.
void ItemInt::ShowAsNotSet()
{
    if (value == ItemNoValue)
        return;
    m_heldNotSet = true;
    TickEnableBox(false);
    ShowValue();
}

void ItemInt::ConfirmValue() { confirmed = value; }
bool ItemInt::HasConfirmedValue() const { return confirmed != ItemNoValue; }
void ItemInt::ForgetConfirmedValue() { confirmed = ItemNoValue; }

void ItemInt::ClearCommon()
{
    m_heldNotSet = false;
    value = ItemNoValue;
    confirmed = ItemNoValue;
    TickEnableBox(false);
}

// ---- ItemIntEdit -----------------------------------------------------------

ItemIntEdit::ItemIntEdit(const std::string& name, bool onlyIfChanged, QWidget* form)
    : ItemInt(name, onlyIfChanged, 0, form)
{
    // FindEditByName resolves the form again; m_form is already resolved here.
    m_edit = FindEditByName(name, m_form);
    if (!m_edit)
        missing("TEdit", name + "Edit");
}

QLineEdit* ItemIntEdit::Edit() const { return m_edit.data(); }

void ItemIntEdit::ClearValue()
{
    ClearCommon();
    if (m_edit)
        m_edit->clear();
}

void ItemIntEdit::DisableControl() { DisableWith(m_edit); }

void ItemIntEdit::HideControl() { HideWith(m_edit); }

void ItemIntEdit::ShowValue()
{
    if (!m_edit)
        return;
    if (value == ItemNoValue || m_heldNotSet)
        m_edit->clear();
    else
        m_edit->setText(QString::number(value));
}

QWidget* ItemIntEdit::GetControl() { return m_edit.data(); }

bool ItemIntEdit::ReadControl(int& v) { return m_edit && TextToInt(m_edit->text(), v); }

// ---- ItemIntCombobox -------------------------------------------------------

ItemIntCombobox::ItemIntCombobox(const std::string& name, bool onlyIfChanged, std::int32_t off, QWidget* form)
    : ItemInt(name, onlyIfChanged, off, form)
{
    // A missing combo box is allowed here, as in the bindings.
    m_combo = findOnForm<QComboBox>(m_form, name + "ComboBox");
}

QComboBox* ItemIntCombobox::ComboBox() const { return m_combo.data(); }

void ItemIntCombobox::ClearValue()
{
    ClearCommon();
    if (m_combo)
        m_combo->setCurrentIndex(-1);
}

void ItemIntCombobox::DisableControl() { DisableWith(m_combo); }

void ItemIntCombobox::HideControl() { HideWith(m_combo); }

void ItemIntCombobox::ShowValue()
{
    if (!m_combo)
        return;
    if (m_heldNotSet) {
        m_combo->setCurrentIndex(-1);
        return;
    }
    // With offset 1, value 3 selects index 2. The box is ticked for any set value, even one
    // outside the list.
    m_combo->setCurrentIndex(indexForValue(value, offset, m_combo->count()));
    if (value != ItemNoValue)
        TickEnableBox(true);
}

QWidget* ItemIntCombobox::GetControl() { return m_combo.data(); }

bool ItemIntCombobox::ReadControl(int& v) { return m_combo && valueForIndex(m_combo->currentIndex(), offset, v); }

// ---- ItemIntRadiogroup -----------------------------------------------------

ItemIntRadiogroup::ItemIntRadiogroup(const std::string& name, bool onlyIfChanged, std::int32_t off, QWidget* form)
    : ItemInt(name, onlyIfChanged, off, form)
{
    m_group = findOnForm<TRadioGroup>(m_form, name + "RadioGroup");
    if (!m_group)
        missing("TRadioGroup", name + "RadioGroup");
}

TRadioGroup* ItemIntRadiogroup::RadioGroup() const { return m_group.data(); }

void ItemIntRadiogroup::ClearValue()
{
    ClearCommon();
    if (m_group)
        m_group->setItemIndex(-1);
}

void ItemIntRadiogroup::DisableControl()
{
    DisableWith(m_group);
    // The group is greyed as well as disabled.
    if (m_group)
        m_group->setGreyed(true);
}

void ItemIntRadiogroup::HideControl() { HideWith(m_group); }

void ItemIntRadiogroup::ShowValue()
{
    if (m_group)
        m_group->setItemIndex(m_heldNotSet ? -1 : indexForValue(value, offset, m_group->count()));
}

QWidget* ItemIntRadiogroup::GetControl() { return m_group.data(); }

bool ItemIntRadiogroup::ReadControl(int& v) { return m_group && valueForIndex(m_group->itemIndex(), offset, v); }

// ---- ItemIntCheckbox -------------------------------------------------------

ItemIntCheckbox::ItemIntCheckbox(const std::string& name, bool onlyIfChanged, std::int32_t off, QWidget* form)
    : ItemInt(name, onlyIfChanged, off, form)
{
    m_box = findOnForm<QCheckBox>(m_form, name + "CheckBox");
    if (!m_box)
        missing("TCheckBox", name + "CheckBox");
}

QCheckBox* ItemIntCheckbox::CheckBox() const { return m_box.data(); }

void ItemIntCheckbox::ClearValue()
{
    ClearCommon();
    if (m_box)
        m_box->setChecked(false);
}

void ItemIntCheckbox::DisableControl() { DisableWith(m_box); }

void ItemIntCheckbox::HideControl() { HideWith(m_box); }

void ItemIntCheckbox::ShowValue()
{
    // Any set nonzero value ticks the box; the offset is not applied.
    if (m_box)
        m_box->setChecked(value != 0 && value != ItemNoValue && !m_heldNotSet);
}

QWidget* ItemIntCheckbox::GetControl() { return m_box.data(); }

bool ItemIntCheckbox::ReadControl(int& v)
{
    if (!m_box)
        return false;
    // The box reads as 1 or 0 whatever the offset.
    v = m_box->isChecked() ? 1 : 0;
    return true;
}

// ---- ItemFloat -------------------------------------------------------------

ItemFloat::ItemFloat(const std::string& name, bool onlyIfChanged, int dec, QWidget* form)
    : BaseElementItem(name, onlyIfChanged, form), decimals(dec)
{
    // The formats are set first, which also clamps decimals to 0..8 before the edit lookup.
    UpdateFormats();
    m_edit = FindEditByName(name, m_form);
    if (!m_edit)
        missing("TEdit", name + "Edit");
}

QLineEdit* ItemFloat::Edit() const { return m_edit.data(); }

void ItemFloat::UpdateFormats()
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 8)
        decimals = 8;
    // The tolerance is 1.01 times 10 to the minus decimals, e.g. about 0.101 for one decimal.
    m_tolerance = 1.01;
    for (int i = 0; i < decimals; ++i)
        m_tolerance *= 0.1;
    m_displayDigits = decimals;
    // Values are written with one digit more than they are shown: with 1 decimal they are shown as
    // "1.3" and written as "1.25".
    m_writeDigits = decimals + 1;
}

double ItemFloat::Resolution() const
{
    // The resolution is 10 to the minus decimals, e.g. 0.01 for two decimals.
    double r = 1.0;
    for (int i = 0; i < decimals; ++i)
        r *= 0.1;
    return r;
}

std::string ItemFloat::FormatDisplay(double v) const { return fixed(v, m_displayDigits); }
std::string ItemFloat::FormatWrite(double v) const { return fixed(v, m_writeDigits); }

bool ItemFloat::LoadFromText(const std::string& text)
{
    m_unchanged = false;
    double v = 0.0;
    const bool ok = parseOwnValue(ParseFloatField, *this, text, v);
    m_loadedFromFile = !text.empty();
    if (ok) {
        value = v;
        noValue = false;
        // m_confirmed takes a file value too, but only a reply sets the flag that makes it count.
        m_hasConfirmed = text.empty();
        m_confirmed = v;
    }
    return FinishLoad(ok);
}

bool ItemFloat::CollectForWrite(std::string& command)
{
    // This path returns before m_unchanged is reset; VerifyWritten returns 0 anyway while noValue
    // is set.
    if (EnableBoxUnticked()) {
        noValue = true;
        return true;
    }
    m_unchanged = false;
    double v = 0.0;
    if (!ReadControl(v))
        return false;
    // The edit shows a value rounded to the item's decimals: while it holds
    // exactly the text it was given, it stands for that value, not for the
    // rounded text. Anything else is the number typed, checked and sent as
    // typed, even where it rounds to the same text.
    if (m_shown && m_edit && m_edit->text() == m_shownText)
        v = m_shownValue;
    // The unchanged rule is the same as for ItemInt, with an exact comparison against the
    // confirmed value.
    if (m_hasConfirmed && v == m_confirmed && !m_loadedFromFile && (m_onlyIfChanged || !IsWriteAllMode()))
        m_unchanged = true;
    value = v;
    noValue = false;
    if (!m_unchanged)
        AppendToCommand(command, FormatWrite(value));
    return true;
}

int ItemFloat::VerifyWritten(const std::string& text)
{
    if (noValue || m_unchanged)
        return 0;
    double dv = 0.0;
    if (!parseOwnValue(ParseFloatField, *this, text, dv))
        return 1;
    // For example, with 1 decimal the tolerance is about 0.101. Writing 1.25 and reading back 1.3
    // agrees, so the value written is kept. Reading back 1.5 differs by 0.25, so value becomes 1.5
    // and 2 is returned.
    if (std::fabs(dv - value) > m_tolerance) {
        value = dv;
        m_confirmed = dv;
        m_hasConfirmed = true;
        return 2;
    }
    // The echo agrees within the tolerance: the controller holds the value
    // written (it may show it with fewer digits).
    m_confirmed = value;
    m_hasConfirmed = true;
    return 0;
}

std::string ItemFloat::FileLine()
{
    if (noValue)
        return std::string();
    // File lines use the display digits, not the write digits.
    return m_fileKey + FormatDisplay(value);
}

void ItemFloat::ClearValue()
{
    // The value itself is kept but marked absent, and ShowValue then empties the edit.
    noValue = true;
    m_hasConfirmed = false;
    TickEnableBox(false);
    ShowValue();
}

void ItemFloat::DisableControl() { DisableWith(m_edit); }

void ItemFloat::HideControl() { HideWith(m_edit); }

void ItemFloat::ShowValue()
{
    if (!m_edit)
        return;
    // Records what the edit shows, so that CollectForWrite can recognise untouched text.
    m_shown = !noValue;
    m_shownValue = value;
    m_shownText = noValue ? QString() : QString::fromStdString(FormatDisplay(value));
    m_edit->setText(m_shownText);
}

bool ItemFloat::IsEmpty() { return noValue; }
QWidget* ItemFloat::GetControl() { return m_edit.data(); }
bool ItemFloat::ReadControl(double& v) { return m_edit && TextToFloat(m_edit->text(), v); }

void ItemFloat::ConfirmValue()
{
    // An item with no value keeps its previous confirmed state.
    if (noValue)
        return;
    m_confirmed = value;
    m_hasConfirmed = true;
}
bool ItemFloat::HasConfirmedValue() const { return m_hasConfirmed; }
void ItemFloat::ForgetConfirmedValue() { m_hasConfirmed = false; }

// ---- factory -----------------------------------------------------------------

QLineEdit* FindEditByName(const std::string& name, QWidget* form)
{
    // A null form falls back to the settings form's controls widget.
    return findOnForm<QLineEdit>(formOr(form), name + "Edit");
}

std::pair<std::string, PtrElementItem> MakeParamItem(const std::string& name, int kind, int a, int b, QWidget* form)
{
    try {
        PtrElementItem item = nullptr;
        switch (kind) {
        case KindIntEdit: item = new ItemIntEdit(name, a != 0, form); break;
        case KindIntCombobox: item = new ItemIntCombobox(name, a != 0, b, form); break;
        case KindIntCheckbox: item = new ItemIntCheckbox(name, a != 0, b, form); break;
        case KindIntRadiogroup: item = new ItemIntRadiogroup(name, a != 0, b, form); break;
        // For a real, b is the number of decimals.
        case KindFloat: item = new ItemFloat(name, a != 0, b, form); break;
        default: throw std::runtime_error("Неизвестный тип для создания компонента!");
        }
        return {name, item};
    } catch (const std::exception& e) {
        MsgRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = QStringLiteral("Ошибка создания компонента");
        req.text = QString::fromUtf8(e.what());
        req.icon = MsgIcon::Error;
        // The error box is shown directly on the calling thread, and the call returns a null item
        // with the name.
        MessageService::ask(nullptr, req);
        return {name, nullptr};
    }
}

} // namespace conf
