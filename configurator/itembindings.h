#pragma once
// The items' bindings to the settings form (window side): each item of
// items.h bound by its parameter's name to its control on a form
// (TRegsInfoForm, or any other that names its controls so) and to an
// optional enable check box (name + "EnableCheckBox"). The value part stays
// in the item (items.h); the binding shows it, reads the control, clears,
// disables or hides it, always on the window's thread (windowcalls.h): an
// item used on the session's command thread hands what it shows over without
// waiting, and waits only for what it reads from its control.
#include <QPointer>
#include <functional>
#include <string>
#include <utility>

#include "items.h"
#include "session.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class TRadioGroup;

namespace conf {

class Session;
class WindowCalls;
struct ParamDef;

// The part every binding shares: the form, the enable box and the label, and
// the way to the window's thread (null: the callers are on it).
class FormBinding {
public:
    FormBinding(QWidget* form, const std::string& name, WindowCalls* calls);
    QCheckBox* EnableBox() const;

protected:
    bool boxPresent() const;
    bool boxTicked() const;
    void tickBox(bool on);
    // Hides the enable box, the control and the label name + "Label".
    void hideAll(QWidget* control, const std::string& name);
    // Runs `work` on the window's thread and waits for it (what needs an
    // answer: a control's value).
    void onWindow(const std::function<void()>& work) const;
    // Hands `work` to the window's thread without waiting (what is only
    // shown); it takes what it needs by value.
    void post(std::function<void()> work) const;

    QWidget* m_form;
    QPointer<QCheckBox> m_enableBox;
    WindowCalls* m_calls;
};

// The binding parts of BaseElementItem for a control of type C.
#define CONF_BOUND_ITEM_COMMON                                            \
public:                                                                   \
    bool HasEnableBox() const override { return boxPresent(); }           \
    bool EnableBoxTicked() const override { return boxTicked(); }         \
    void TickEnableBox(bool on) override { tickBox(on); }

class ItemIntEdit : public ItemInt, public FormBinding {
    CONF_BOUND_ITEM_COMMON
public:
    // form null: the settings form of the session.
    ItemIntEdit(Session& s, const std::string& name, bool onlyIfChanged, QWidget* form = nullptr,
                WindowCalls* calls = nullptr);
    void ShowValue() override;
    bool ReadControl(int& v) override;
    QLineEdit* Edit() const;
protected:
    void ClearControl() override;
    void DisableBinding() override;
    void HideBinding() override;
private:
    QPointer<QLineEdit> m_edit;
};

class ItemIntCombobox : public ItemInt, public FormBinding {
    CONF_BOUND_ITEM_COMMON
public:
    // A missing combo box is allowed: the item then has no control.
    ItemIntCombobox(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t offset,
                    QWidget* form = nullptr, WindowCalls* calls = nullptr);
    void ShowValue() override;
    bool ReadControl(int& v) override;
    QComboBox* ComboBox() const;
protected:
    void ClearControl() override;
    void DisableBinding() override;
    void HideBinding() override;
private:
    QPointer<QComboBox> m_combo;
};

class ItemIntRadiogroup : public ItemInt, public FormBinding {
    CONF_BOUND_ITEM_COMMON
public:
    ItemIntRadiogroup(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t offset,
                      QWidget* form = nullptr, WindowCalls* calls = nullptr);
    void ShowValue() override;
    bool ReadControl(int& v) override;
    TRadioGroup* RadioGroup() const;
protected:
    void ClearControl() override;
    void DisableBinding() override;
    void HideBinding() override;
private:
    QPointer<TRadioGroup> m_group;
};

class ItemIntCheckbox : public ItemInt, public FormBinding {
    CONF_BOUND_ITEM_COMMON
public:
    ItemIntCheckbox(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t offset,
                    QWidget* form = nullptr, WindowCalls* calls = nullptr);
    void ShowValue() override;
    bool ReadControl(int& v) override;
    QCheckBox* CheckBox() const;
protected:
    void ClearControl() override;
    void DisableBinding() override;
    void HideBinding() override;
private:
    QPointer<QCheckBox> m_box;
};

// A real in an edit. The edit shows the value rounded to the item's
// decimals; while it holds exactly that text, it stands for the value shown.
class ItemFloatEdit : public ItemFloat, public FormBinding {
    CONF_BOUND_ITEM_COMMON
public:
    ItemFloatEdit(Session& s, const std::string& name, bool onlyIfChanged, int decimals, QWidget* form = nullptr,
                  WindowCalls* calls = nullptr);
    void ShowValue() override;
    bool ReadControl(double& v) override;
    QLineEdit* Edit() const;
protected:
    void DisableBinding() override;
    void HideBinding() override;
private:
    QPointer<QLineEdit> m_edit;
    // What ShowValue last put into the edit, and the value it stands for.
    QString m_shownText;
    double m_shownValue = 0.0;
    bool m_shown = false;
};

#undef CONF_BOUND_ITEM_COMMON

// Creates the bound item of a kind (0 edit, 1 combo box, 2 check box, 3 radio
// group, 4 real with `b` decimals; `a` = only-if-changed, `b` = offset or
// decimals) on `form` (null: the session's settings form). A failure
// (control missing, unknown kind) is shown in an error box "Ошибка создания
// компонента" and gives a null item. `calls`: see FormBinding.
std::pair<std::string, BaseElementItem*> MakeParamItem(Session& s, const std::string& name, int kind, int a, int b,
                                                       QWidget* form = nullptr, WindowCalls* calls = nullptr);
// The item maker of a session whose registry binds to `form` (null: the
// session's settings form); the items are made on the window's thread.
ItemMaker BoundItemMaker(QWidget* form, WindowCalls* calls = nullptr);

// The control of a bound item and its enable box (null for an item without
// a binding or without one).
QWidget* ControlOf(const BaseElementItem* item);
QCheckBox* EnableCheckBoxOf(const BaseElementItem* item);

// The form's QLineEdit named name + "Edit", or null.
QLineEdit* FindEditByName(const std::string& name, QWidget* form);

} // namespace conf
