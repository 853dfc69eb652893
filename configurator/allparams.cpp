/*
 * Builds the parameter registry: one item per definition, owned here, looked up by name and listed
 * in registration order. Then the keys of PQP, PQZ, PQT and PQV are copied into SavedItems slots
 * 0..3.
 */
#include "allparams.h"

#include <stdexcept>

namespace conf {

SavedItem SavedItems[9];

namespace {

void saveKeys(AllParamsClass& reg, int slot, const char* name)
{
    // A name that is not registered, or has a null item, leaves its slot unchanged.
    if (BaseElementItem* it = reg.Find(name)) {
        SavedItems[slot].replyKey = it->ReplyKey();
        SavedItems[slot].fileKey = it->FileKey();
        SavedItems[slot].protocolKey = it->ProtocolKey();
    }
}

} // namespace

AllParamsClass::AllParamsClass(const std::vector<ParamDef>& defs, QWidget* form)
{
    for (const ParamDef& d : defs) {
        auto entry = MakeParamItem(d.name, d.kind, d.onlyIfChanged ? 1 : 0, d.b, form);
        // A null item is not owned, but its name is still registered.
        if (entry.second) {
            entry.second->SetLastKeyTarget(&LastKey);
            m_owned.emplace_back(entry.second);
        }
        // A duplicate name keeps its first item and is not listed twice; the later item is still
        // owned.
        if (m_map.insert(entry).second)
            m_order.push_back(d.name);
    }
    saveKeys(*this, 0, "PQP");
    saveKeys(*this, 1, "PQZ");
    saveKeys(*this, 2, "PQT");
    saveKeys(*this, 3, "PQV");
}

AllParamsClass::~AllParamsClass() = default;

PtrElementItem AllParamsClass::Find(const std::string& name) const
{
    const auto it = m_map.find(name);
    return it == m_map.end() ? nullptr : it->second;
}

PtrElementItem AllParamsClass::At(const std::string& name) const
{
    const auto it = m_map.find(name);
    if (it == m_map.end())
        throw std::out_of_range("parameter not registered: " + name);
    return it->second;
}

} // namespace conf
