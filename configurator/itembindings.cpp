/*
 * Binds parameter items to Qt controls on a form, found by object name with findChild. Each bound
 * class derives from both the item's value class and FormBinding. Every read or change of a
 * control goes through one of two paths. onWindow runs the work on the window's thread and waits,
 * and is used when an answer is needed. post hands the work over without waiting, and is used when
 * the work only changes what is shown. Both paths run the work inline when no WindowCalls is
 * given. MakeParamItem builds an item of a given kind and turns a construction failure into an
 * error box and a null item. ControlOf and EnableCheckBoxOf recover an item's control and enable
 * box.
 */
#include "itembindings.h"

#include "allparams.h"
#include "msgservice.h"
#include "parsers.h"
#include "radiogroup.h"
#include "session.h"
#include "settingsview.h"
#include "windowcalls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <stdexcept>

namespace conf {

namespace {

// A null form falls back to the session's form. That gives null when s.form is not a QWidget.
QWidget* formOr(Session& s, QWidget* form)
{
    if (form)
        return form;
    return dynamic_cast<QWidget*>(s.form);
}

template <class T>
T* findOnForm(QWidget* form, const std::string& name)
{
    // With no form, every lookup yields null, so the optional controls are simply absent.
    if (!form)
        return nullptr;
    return form->findChild<T*>(QString::fromStdString(name));
}

[[noreturn]] void missing(const char* cls, const std::string& component)
{
    // MakeParamItem catches this and turns it into an error box.
    throw std::runtime_error(std::string("Не могу найти ") + cls + " * " + component + " !");
}

// Item index of a list control for a value (-1: no value, or outside the list).
int indexForValue(std::int32_t value, std::int32_t offset, int count)
{
    if (value == ItemNoValue)
        return -1;
    // The index is computed in 64 bits so subtracting the offset cannot overflow. For example,
    // value 3 with offset 1 gives index 2, while value 5 with offset 1 in a 4-item list gives 4,
    // which is out of range and becomes -1.
    const std::int64_t idx = std::int64_t(value) - offset;
    return idx >= 0 && idx < count ? int(idx) : -1;
}

// Value of a list control's item index; false when nothing is chosen.
bool valueForIndex(int index, std::int32_t offset, int& v)
{
    if (index < 0)
        return false;
    // This is the inverse of indexForValue: index 2 with offset 1 gives 3.
    v = index + offset;
    return true;
}

void disable(QWidget* control)
{
    if (control)
        control->setEnabled(false);
}

} // namespace

// ---- shared ------------------------------------------------------------------

FormBinding::FormBinding(QWidget* form, const std::string& name, WindowCalls* calls)
    : m_form(form), m_calls(calls)
{
    // Capturing by reference is possible because onWindow waits for the work. A missing enable box
    // leaves the pointer null, which is allowed.
    onWindow([&] { m_enableBox = findOnForm<QCheckBox>(m_form, name + "EnableCheckBox"); });
}

void FormBinding::onWindow(const std::function<void()>& work) const
{
    // A null m_calls means the callers are already on the window's thread.
    if (m_calls)
        m_calls->run(work);
    else
        work();
}

void FormBinding::post(std::function<void()> work) const
{
    if (m_calls)
        m_calls->post(std::move(work));
    else
        work();
}

// QPointer::data() becomes null once the box is destroyed.
QCheckBox* FormBinding::EnableBox() const { return m_enableBox.data(); }

bool FormBinding::boxPresent() const { return m_enableBox != nullptr; }

bool FormBinding::boxTicked() const
{
    bool ticked = false;
    // Both the null check and isChecked run on the window's thread. Without a box the result is
    // false.
    onWindow([&] { ticked = m_enableBox && m_enableBox->isChecked(); });
    return ticked;
}

void FormBinding::tickBox(bool on)
{
    // The lambda captures a copy of the QPointer, so the posted work does not depend on the
    // binding still existing. It also skips a box deleted in the meantime.
    post([box = m_enableBox, on] {
        if (box)
            box->setChecked(on);
    });
}

void FormBinding::hideAll(QWidget* control, const std::string& name)
{
    // The form and name are captured by value, and the label is looked up only when the work runs.
    post([box = m_enableBox, control = QPointer<QWidget>(control), form = m_form, name] {
        if (box)
            box->setVisible(false);
        if (control)
            control->setVisible(false);
        if (auto* l = findOnForm<QLabel>(form, name + "Label"))
            l->setVisible(false);
    });
}

// ---- ItemIntEdit -----------------------------------------------------------

ItemIntEdit::ItemIntEdit(Session& s, const std::string& name, bool onlyIfChanged, QWidget* form, WindowCalls* calls)
    : ItemInt(s, name, onlyIfChanged, 0, KindIntEdit), FormBinding(formOr(s, form), name, calls)
{
    // A missing edit throws, so an ItemIntEdit never exists without its control.
    onWindow([&] { m_edit = FindEditByName(name, m_form); });
    if (!m_edit)
        missing("TEdit", name + "Edit");
}

QLineEdit* ItemIntEdit::Edit() const { return m_edit.data(); }

void ItemIntEdit::ClearControl()
{
    // As with every posted work here, the lambda holds only a QPointer copy. A control deleted
    // before the work runs is skipped.
    post([edit = m_edit] {
        if (edit)
            edit->clear();
    });
}

void ItemIntEdit::DisableBinding()
{
    // The enable box is left as it is; only the control is disabled.
    post([edit = m_edit] { disable(edit); });
}

void ItemIntEdit::HideBinding() { hideAll(m_edit, m_name); }

void ItemIntEdit::ShowValue()
{
    // The text is built on the caller's thread from the item as it is now. A value held as not set
    // shows empty, like no value at all.
    const QString text = value == ItemNoValue || m_heldNotSet ? QString() : QString::number(value);
    post([edit = m_edit, text] {
        if (edit)
            edit->setText(text);
    });
}

bool ItemIntEdit::ReadControl(int& v)
{
    bool ok = false;
    // If the text is not an integer, ok stays false.
    onWindow([&] { ok = m_edit && TextToInt(m_edit->text(), v); });
    return ok;
}

// ---- ItemIntCombobox -------------------------------------------------------

ItemIntCombobox::ItemIntCombobox(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t off,
                                 QWidget* form, WindowCalls* calls)
    : ItemInt(s, name, onlyIfChanged, off, KindIntCombobox), FormBinding(formOr(s, form), name, calls)
{
    // Unlike the other bindings, a missing combo box does not throw.
    onWindow([&] { m_combo = findOnForm<QComboBox>(m_form, name + "ComboBox"); });
}

QComboBox* ItemIntCombobox::ComboBox() const { return m_combo.data(); }

void ItemIntCombobox::ClearControl()
{
    post([combo = m_combo] {
        if (combo)
            combo->setCurrentIndex(-1);
    });
}

void ItemIntCombobox::DisableBinding()
{
    post([combo = m_combo] { disable(combo); });
}

void ItemIntCombobox::HideBinding() { hideAll(m_combo, m_name); }

void ItemIntCombobox::ShowValue()
{
    // A value shown ticks the enable box (none for a combo box that is
    // missing, or while the value held is not set).
    const bool held = !m_heldNotSet;
    // Value and offset are copied so the posted work shows the state at this call, whatever the
    // item holds when the work runs.
    const std::int32_t v = value;
    const std::int32_t off = offset;
    post([combo = m_combo, box = m_enableBox, held, v, off] {
        if (!combo)
            return;
        // A value held as not set clears the selection and leaves the enable box alone.
        if (!held) {
            combo->setCurrentIndex(-1);
            return;
        }
        // A value outside the list shows no selection, yet the box below is still ticked because
        // the value is set. For example, value 9 with offset 0 in a 5-item list gives index -1 and
        // a ticked box.
        combo->setCurrentIndex(indexForValue(v, off, combo->count()));
        if (v != ItemNoValue && box)
            box->setChecked(true);
    });
}

bool ItemIntCombobox::ReadControl(int& v)
{
    bool ok = false;
    // With no selection (index -1) the read fails.
    onWindow([&] { ok = m_combo && valueForIndex(m_combo->currentIndex(), offset, v); });
    return ok;
}

// ---- ItemIntRadiogroup -----------------------------------------------------

ItemIntRadiogroup::ItemIntRadiogroup(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t off,
                                     QWidget* form, WindowCalls* calls)
    : ItemInt(s, name, onlyIfChanged, off, KindIntRadiogroup), FormBinding(formOr(s, form), name, calls)
{
    onWindow([&] { m_group = findOnForm<TRadioGroup>(m_form, name + "RadioGroup"); });
    // A radio group is required; without one construction throws.
    if (!m_group)
        missing("TRadioGroup", name + "RadioGroup");
}

TRadioGroup* ItemIntRadiogroup::RadioGroup() const { return m_group.data(); }

void ItemIntRadiogroup::ClearControl()
{
    post([group = m_group] {
        if (group)
            group->setItemIndex(-1);
    });
}

void ItemIntRadiogroup::DisableBinding()
{
    post([group = m_group] {
        disable(group);
        // The group is also greyed, besides being disabled as a widget.
        if (group)
            group->setGreyed(true);
    });
}

void ItemIntRadiogroup::HideBinding() { hideAll(m_group, m_name); }

void ItemIntRadiogroup::ShowValue()
{
    const bool held = !m_heldNotSet;
    const std::int32_t v = value;
    const std::int32_t off = offset;
    post([group = m_group, held, v, off] {
        if (group)
            group->setItemIndex(held ? indexForValue(v, off, group->count()) : -1);
    });
}

bool ItemIntRadiogroup::ReadControl(int& v)
{
    bool ok = false;
    onWindow([&] { ok = m_group && valueForIndex(m_group->itemIndex(), offset, v); });
    return ok;
}

// ---- ItemIntCheckbox -------------------------------------------------------

ItemIntCheckbox::ItemIntCheckbox(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t off,
                                 QWidget* form, WindowCalls* calls)
    : ItemInt(s, name, onlyIfChanged, off, KindIntCheckbox), FormBinding(formOr(s, form), name, calls)
{
    onWindow([&] { m_box = findOnForm<QCheckBox>(m_form, name + "CheckBox"); });
    // A check box is required; without one construction throws.
    if (!m_box)
        missing("TCheckBox", name + "CheckBox");
}

QCheckBox* ItemIntCheckbox::CheckBox() const { return m_box.data(); }

void ItemIntCheckbox::ClearControl()
{
    post([box = m_box] {
        if (box)
            box->setChecked(false);
    });
}

void ItemIntCheckbox::DisableBinding()
{
    post([box = m_box] { disable(box); });
}

void ItemIntCheckbox::HideBinding() { hideAll(m_box, m_name); }

void ItemIntCheckbox::ShowValue()
{
    // Any set nonzero value ticks the box, e.g. 2 shows ticked. The offset is not applied.
    const bool on = value != 0 && value != ItemNoValue && !m_heldNotSet;
    post([box = m_box, on] {
        if (box)
            box->setChecked(on);
    });
}

bool ItemIntCheckbox::ReadControl(int& v)
{
    bool ok = false;
    onWindow([&] {
        if (!m_box)
            return;
        // The box always reads as 1 or 0, whatever the offset.
        v = m_box->isChecked() ? 1 : 0;
        ok = true;
    });
    return ok;
}

// ---- ItemFloatEdit -----------------------------------------------------------

ItemFloatEdit::ItemFloatEdit(Session& s, const std::string& name, bool onlyIfChanged, int dec, QWidget* form,
                             WindowCalls* calls)
    : ItemFloat(s, name, onlyIfChanged, dec), FormBinding(formOr(s, form), name, calls)
{
    onWindow([&] { m_edit = FindEditByName(name, m_form); });
    // A missing edit throws, as for ItemIntEdit.
    if (!m_edit)
        missing("TEdit", name + "Edit");
}

QLineEdit* ItemFloatEdit::Edit() const { return m_edit.data(); }

void ItemFloatEdit::DisableBinding()
{
    post([edit = m_edit] { disable(edit); });
}

void ItemFloatEdit::HideBinding() { hideAll(m_edit, m_name); }

void ItemFloatEdit::ShowValue()
{
    // What the edit will show, and the value it stands for, as the item holds
    // them now; kept with the edit on the window's thread.
    const bool shown = !noValue;
    // The values are computed from the item now, on the caller's thread.
    const double v = value;
    const QString text = noValue ? QString() : QString::fromStdString(FormatDisplay(value));
    // Unlike the other posted work, this lambda captures this. The item must therefore outlive the
    // work. The m_shown fields are written only on the window's thread, where ReadControl also
    // reads them.
    post([this, shown, v, text] {
        if (!m_edit)
            return;
        m_shown = shown;
        m_shownValue = v;
        m_shownText = text;
        m_edit->setText(text);
    });
}

bool ItemFloatEdit::ReadControl(double& v)
{
    bool ok = false;
    onWindow([&] {
        if (!m_edit || !TextToFloat(m_edit->text(), v))
            return;
        // The edit shows a value rounded to the item's decimals: while it holds
        // exactly the text it was given, it stands for that value, not for the
        // rounded text. Anything else is the number typed, checked and sent as
        // typed, even where it rounds to the same text.
        if (m_shown && m_edit->text() == m_shownText)
            v = m_shownValue;
        ok = true;
    });
    return ok;
}

// ---- factory -----------------------------------------------------------------

QLineEdit* FindEditByName(const std::string& name, QWidget* form)
{
    // The name is not checked further; a missing control gives null.
    return findOnForm<QLineEdit>(form, name + "Edit");
}

std::pair<std::string, BaseElementItem*> MakeParamItem(Session& s, const std::string& name, int kind, int a, int b,
                                                       QWidget* form, WindowCalls* calls)
{
    try {
        BaseElementItem* item = nullptr;
        switch (kind) {
        // A nonzero a means only-if-changed. b is the offset or, for a real, the decimals.
        case KindIntEdit: item = new ItemIntEdit(s, name, a != 0, form, calls); break;
        case KindIntCombobox: item = new ItemIntCombobox(s, name, a != 0, b, form, calls); break;
        case KindIntCheckbox: item = new ItemIntCheckbox(s, name, a != 0, b, form, calls); break;
        case KindIntRadiogroup: item = new ItemIntRadiogroup(s, name, a != 0, b, form, calls); break;
        case KindFloat: item = new ItemFloatEdit(s, name, a != 0, b, form, calls); break;
        default: throw std::runtime_error("Неизвестный тип для создания компонента!");
        }
        return {name, item};
    } catch (const std::exception& e) {
        MsgRequest req;
        req.source = QStringLiteral("MessageBox");
        req.title = QStringLiteral("Ошибка создания компонента");
        req.text = QString::fromUtf8(e.what());
        req.icon = MsgIcon::Error;
        // The error box is shown on the window's thread, and the caller waits for it when calls is
        // given.
        auto show = [&] { MessageService::ask(nullptr, req); };
        if (calls)
            calls->run(show);
        else
            show();
        // On failure the name is still returned, paired with a null item.
        return {name, nullptr};
    }
}

ItemMaker BoundItemMaker(QWidget* form, WindowCalls* calls)
{
    // The maker copies form and calls. It keeps only the item from the pair, so a failed
    // construction yields null.
    return [form, calls](Session& s, const ParamDef& d) {
        return MakeParamItem(s, d.name, d.kind, d.onlyIfChanged ? 1 : 0, d.b, form, calls).second;
    };
}

QWidget* ControlOf(const BaseElementItem* item)
{
    // The casts are tried in turn. Any item that is not one of the bound classes gives null.
    if (auto* i = dynamic_cast<const ItemIntEdit*>(item))
        return i->Edit();
    if (auto* i = dynamic_cast<const ItemIntCombobox*>(item))
        return i->ComboBox();
    if (auto* i = dynamic_cast<const ItemIntRadiogroup*>(item))
        return i->RadioGroup();
    if (auto* i = dynamic_cast<const ItemIntCheckbox*>(item))
        return i->CheckBox();
    if (auto* i = dynamic_cast<const ItemFloatEdit*>(item))
        return i->Edit();
    return nullptr;
}

QCheckBox* EnableCheckBoxOf(const BaseElementItem* item)
{
    // The cross-cast reaches the FormBinding base of any bound item. An unbound item gives null.
    auto* b = dynamic_cast<const FormBinding*>(item);
    return b ? b->EnableBox() : nullptr;
}

} // namespace conf
