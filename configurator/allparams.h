#pragma once
// The parameter registry: every controller parameter the configurator knows,
// by name, bound to its control on the settings form. Built once, on the
// first GetAllParams() call, which must come after the settings form
// (TRegsInfoForm) exists.
//
//   BaseElementItem* it = GetAllParams().Find("MPQ");   // null when unknown
//   auto* f = GetAllParams().Get<ItemFloat>("COD");     // typed
//   BaseElementItem* at = GetAllParams().At("MPQ");     // throws when unknown
// No lookup ever adds a name: a misspelt name finds nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "items.h"

class QWidget;

namespace conf {

// One parameter as the registry makes its item (from its ParamSpec).
struct ParamDef {
    std::string name;
    ParamKind kind;
    bool onlyIfChanged;
    int b;              // offset (integer kinds) or decimals (ItemFloat)
    bool enableBox;     // the form gives it name + "EnableCheckBox"
    bool hasControl;    // false for the combo-box parameters without a control
};

// Copies of some items' keys (reply key, file key, protocol key), kept so
// that a validator can put protocol keys back after changing them.
struct SavedItem {
    std::string replyKey;
    std::string fileKey;
    std::string protocolKey;
    int value = 0;
};
// Nine records; the registry fills 0..3 from PQP, PQZ, PQT and PQV.
extern SavedItem SavedItems[9];

class AllParamsClass {
public:
    // Registers every parameter of `defs`, finding the controls on `form`
    // (null: the settings form, SettingsFormView). An item whose control is
    // missing is reported (box "Ошибка создания компонента") and stays
    // registered with a null item.
    explicit AllParamsClass(const std::vector<ParamDef>& defs, QWidget* form = nullptr);
    ~AllParamsClass();
    AllParamsClass(const AllParamsClass&) = delete;
    AllParamsClass& operator=(const AllParamsClass&) = delete;

    // The reply key of the item CollectForWrite appended last; validators
    // copy it as the echo key of their pending command.
    std::string LastKey;

    // The item registered under `name`; null when the name is unknown (or
    // its item could not be made).
    PtrElementItem Find(const std::string& name) const;
    template <class T>
    T* Get(const std::string& name) const { return dynamic_cast<T*>(Find(name)); }
    // The same for a name that must be registered: an unknown name throws
    // std::out_of_range naming it.
    PtrElementItem At(const std::string& name) const;
    bool Contains(const std::string& name) const { return m_map.count(name) != 0; }

    // Registered names in registration order.
    const std::vector<std::string>& Names() const { return m_order; }

    // The parameters of every settings group (grouptable.h), in the groups'
    // order. (Defined with the group table.)
    static const std::vector<ParamDef>& ParamDefinitions();

private:
    std::map<std::string, PtrElementItem> m_map;
    std::vector<std::string> m_order;
    std::vector<std::unique_ptr<BaseElementItem>> m_owned;
};

// The single registry of ParamDefinitions(), built on the first call.
// (Defined with the group table.)
AllParamsClass& GetAllParams();

} // namespace conf
