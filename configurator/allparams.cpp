#include "allparams.h"

#include "grouptable.h"

namespace conf {

SavedItem SavedItems[9];

namespace {

void saveKeys(AllParamsClass& reg, int slot, const char* name)
{
    if (BaseElementItem* it = reg.Find(name)) {
        SavedItems[slot].replyKey = it->ReplyKey();
        SavedItems[slot].fileKey = it->FileKey();
        SavedItems[slot].protocolKey = it->ProtocolKey();
    }
}

} // namespace

const std::vector<ParamDef>& AllParamsClass::ParamDefinitions()
{
    static const std::vector<ParamDef> table = [] {
        std::vector<ParamDef> v;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const ParamSpec& p : g->params)
                v.push_back(ParamDef{p.name, p.kind, p.onlyIfChanged, p.b, p.enableBox, p.hasControl});
        }
        return v;
    }();
    return table;
}

AllParamsClass::AllParamsClass(QWidget* form)
{
    for (const ParamDef& d : ParamDefinitions()) {
        auto entry = MakeParamItem(d.name, d.kind, d.onlyIfChanged ? 1 : 0, d.b, form);
        if (entry.second) {
            entry.second->SetOwner(this);
            m_owned.emplace_back(entry.second);
        }
        if (map.insert(entry).second)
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
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

AllParamsClass& GetAllParams()
{
    static AllParamsClass params;
    return params;
}

} // namespace conf
