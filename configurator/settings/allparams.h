#pragma once
// The parameter registry of a session: every controller parameter the
// configurator knows, by name. Built on the session's first Params() call by
// its item maker (session.h): on the window side, after the settings form
// exists, each item bound to its control; otherwise values alone.
//
//   BaseElementItem* it = s.Params().Find("MPQ");   // null when unknown
//   auto* f = s.Params().Get<ItemFloat>("COD");     // typed
//   BaseElementItem* at = s.Params().At("MPQ");     // throws when unknown
// No lookup ever adds a name: a misspelt name finds nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "items.h"
#include "session.h"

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

class AllParamsClass {
public:
    // Registers every parameter of `defs`, each made by `make` (empty: a
    // value without a control). An item that could not be made stays
    // registered with a null item.
    AllParamsClass(Session& s, const std::vector<ParamDef>& defs, const ItemMaker& make);
    ~AllParamsClass();
    AllParamsClass(const AllParamsClass&) = delete;
    AllParamsClass& operator=(const AllParamsClass&) = delete;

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

} // namespace conf
