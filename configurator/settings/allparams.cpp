/*
 * Builds and serves the session's parameter registry, which is made lazily on the first Params()
 * call. The registry owns every item it makes, while the name map only points at them. When a name
 * is registered twice, the first item stays findable and the name appears once in Names(), but
 * both items are kept alive.
 */
#include "allparams.h"

#include <stdexcept>

namespace conf {

AllParamsClass& Session::Params()
{
    // Built once and then reused, so the item maker must be set before the first call.
    if (!m_params)
        m_params = std::make_shared<AllParamsClass>(*this, AllParamsClass::ParamDefinitions(), itemMaker);
    return *m_params;
}

AllParamsClass::AllParamsClass(Session& s, const std::vector<ParamDef>& defs, const ItemMaker& make)
{
    for (const ParamDef& d : defs) {
        BaseElementItem* item = make ? make(s, d) : MakeValueItem(s, d.name, d.kind, d.onlyIfChanged, d.b);
        if (item)
            m_owned.emplace_back(item);
        // A null item is still entered, so Contains is true for it while Find returns null.
        if (m_map.emplace(d.name, item).second)
            m_order.push_back(d.name);
    }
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
