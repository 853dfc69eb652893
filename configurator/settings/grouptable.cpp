/*
 * Builds the settings catalogue out of the group specs. The row builders return ParamSpec values.
 * GroupSpec::Rows stamps them with tab, sheet and group box and appends them, and FileAt records
 * file sections. Tables built lazily from SettingsGroups then give a lookup index, the form rows,
 * the ordered configuration-file keys and the registry's ParamDefs. Each table is computed once,
 * on its first call. They hold pointers into the groups' params, which stay valid because every
 * spec is a const function-local static.
 */
#include "grouptable.h"

#include "allparams.h"

#include <QtGlobal>

#include <algorithm>
#include <map>
#include <set>

namespace conf {

// ---- rows ----------------------------------------------------------------------

CtlKind ParamSpec::control() const
{
    // A row without a control (ComboWithoutControl) gets None before its kind is looked at, so it
    // puts nothing on the form.
    if (!hasControl)
        return CtlKind::None;
    // Integer and real edits share CtlKind::Edit; any kind outside these five falls through to
    // None below.
    switch (kind) {
    case KindIntEdit:
    case KindFloat: return CtlKind::Edit;
    case KindIntCombobox: return CtlKind::ComboBox;
    case KindIntRadiogroup: return CtlKind::RadioGroup;
    case KindIntCheckbox: return CtlKind::CheckBox;
    }
    return CtlKind::None;
}

// Each variation copies the spec and changes one field, so calls chain on temporaries, as in
// IntEdit("SSH", ...).Box().Col(0) in group SS.
ParamSpec ParamSpec::Box() const
{
    ParamSpec p = *this;
    p.enableBox = true;
    return p;
}

ParamSpec ParamSpec::ChangedOnly() const
{
    ParamSpec p = *this;
    p.onlyIfChanged = true;
    return p;
}

ParamSpec ParamSpec::Col(int c) const
{
    ParamSpec p = *this;
    p.column = c;
    return p;
}

ParamSpec ParamSpec::ReadOnly() const
{
    ParamSpec p = *this;
    p.readOnly = true;
    return p;
}

ParamSpec ParamSpec::Clicks() const
{
    ParamSpec p = *this;
    p.labelClicks = true;
    return p;
}

ParamSpec ParamSpec::NoFocusControl() const
{
    ParamSpec p = *this;
    p.labelFocus = false;
    return p;
}

ParamSpec ParamSpec::LabelNamed(const char* label) const
{
    ParamSpec p = *this;
    p.labelName = label;
    return p;
}

std::string ParamSpec::LabelName() const
{
    // Without an explicit label name, "SSH" gives "SSHLabel".
    return labelName ? std::string(labelName) : std::string(name) + "Label";
}

namespace {

// b holds the offset of a list or check box, or the decimals of a real edit. Tab, sheet and group
// box stay empty until GroupSpec::Rows stamps them.
ParamSpec row(const char* name, ParamKind kind, int b, const char* caption, const char* items)
{
    ParamSpec p;
    p.name = name;
    p.kind = kind;
    p.b = b;
    p.caption = caption;
    p.items = items;
    return p;
}

} // namespace

ParamSpec IntEdit(const char* name, const char* caption) { return row(name, KindIntEdit, 0, caption, ""); }

ParamSpec RealEdit(const char* name, int decimals, const char* caption)
{
    return row(name, KindFloat, decimals, caption, "");
}

ParamSpec ComboList(const char* name, const char* caption, const char* items, int offset)
{
    return row(name, KindIntCombobox, offset, caption, items);
}

ParamSpec RadioList(const char* name, const char* caption, const char* items, int offset)
{
    return row(name, KindIntRadiogroup, offset, caption, items);
}

ParamSpec CheckItem(const char* name, const char* caption) { return row(name, KindIntCheckbox, 0, caption, ""); }

ParamSpec ComboWithoutControl(const char* name)
{
    // The parameter stays in the registry with its kind, but control() reports None for it.
    ParamSpec p = row(name, KindIntCombobox, 0, "", "");
    p.hasControl = false;
    return p;
}

// ---- groups ---------------------------------------------------------------------

GroupSpec::GroupSpec(std::string l, std::vector<std::string> i)
    : letters(std::move(l)), ids(std::move(i))
{
}

void GroupSpec::Rows(const char* tab, const char* sheet, std::vector<ParamSpec> rows)
{
    // An empty group box means the rows stand in no box.
    Rows(tab, sheet, "", std::move(rows));
}

void GroupSpec::Rows(const char* tab, const char* sheet, const char* groupBox, std::vector<ParamSpec> rows)
{
    // The rows are taken by value, so only the appended copies are stamped. params keeps the call
    // order, which is the form order.
    for (ParamSpec& p : rows) {
        p.tab = tab;
        p.sheet = sheet;
        p.groupBox = groupBox;
        params.push_back(p);
    }
}

void GroupSpec::Items(std::vector<ParamSpec> items)
{
    for (ParamSpec& p : items) {
        // An empty tab marks a control the form builds by hand; FormRows skips such parameters.
        p.tab = "";
        params.push_back(p);
    }
}

void GroupSpec::FileAt(int place)
{
    // This copies the names present at the time of the call, so rows appended later are not in
    // this section; SR and SS call it after their last Rows.
    FileSection section;
    section.place = place;
    for (const ParamSpec& p : params)
        section.keys.push_back(p.name);
    fileSections.push_back(std::move(section));
}

void GroupSpec::FileAt(int place, std::vector<std::string> keys)
{
    fileSections.push_back(FileSection{place, std::move(keys)});
}

const GroupDef& GroupSpec::Def(const std::string& id) const
{
    // This is a linear search, and the first def with a matching id wins.
    for (const GroupDef& d : defs) {
        if (d.id == id)
            return d;
    }
    // qFatal ends the program, so no return value follows.
    qFatal("settings group %s has no def %s", letters.c_str(), id.c_str());
}

const ParamSpec* GroupSpec::Param(const std::string& name) const
{
    for (const ParamSpec& p : params) {
        if (name == p.name)
            return &p;
    }
    return nullptr;
}

const std::vector<const GroupSpec*>& SettingsGroups()
{
// Each group letter expands to the address of its spec, in CONF_SETTINGS_GROUPS order; the call
// builds that group's spec on first use.
#define CONF_GROUP_ENTRY(G) &G##GroupSpec(),
    static const std::vector<const GroupSpec*> groups = {CONF_SETTINGS_GROUPS(CONF_GROUP_ENTRY)};
#undef CONF_GROUP_ENTRY
    return groups;
}

namespace {

struct Index {
    std::map<std::string, const GroupSpec*> byLetters;
    std::map<std::string, const GroupSpec*> byParam;
    std::map<std::string, const GroupSpec*> byId;
};

const Index& index()
{
    // emplace keeps the first entry for a key, so a name or id in two groups maps to the earlier
    // group in the list.
    static const Index ix = [] {
        Index i;
        for (const GroupSpec* g : SettingsGroups()) {
            i.byLetters.emplace(g->letters, g);
            for (const ParamSpec& p : g->params)
                i.byParam.emplace(p.name, g);
            for (const std::string& id : g->ids)
                i.byId.emplace(id, g);
        }
        return i;
    }();
    return ix;
}

const GroupSpec* lookup(const std::map<std::string, const GroupSpec*>& m, const std::string& key)
{
    const auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

} // namespace

const GroupSpec* FindGroupSpec(const std::string& letters) { return lookup(index().byLetters, letters); }
const GroupSpec* GroupOfParam(const std::string& name) { return lookup(index().byParam, name); }
const GroupSpec* GroupOfId(const std::string& id) { return lookup(index().byId, id); }

const std::vector<FormRow>& FormRows()
{
    static const std::vector<FormRow> rows = [] {
        std::vector<FormRow> out;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const ParamSpec& p : g->params) {
                // This tests the first character: Items rows have an empty tab and are left out.
                if (*p.tab)
                    out.push_back(FormRow{&p, g});
            }
        }
        return out;
    }();
    return rows;
}

const std::vector<FileLineKey>& ConfigurationFileKeys()
{
    static const std::vector<FileLineKey> keys = [] {
        std::vector<std::pair<const GroupSpec::FileSection*, const GroupSpec*>> sections;
        for (const GroupSpec* g : SettingsGroups()) {
            for (const GroupSpec::FileSection& f : g->fileSections)
                sections.emplace_back(&f, g);
        }
        // A stable sort keeps sections of equal place in group-list order, and within a group in
        // FileAt order. With SS at 14 and SR at 15, the keys SSH and SSL come before SRH and SRL.
        std::stable_sort(sections.begin(), sections.end(),
                         [](const auto& a, const auto& b) { return a.first->place < b.first->place; });
        std::vector<FileLineKey> out;
        for (const auto& [section, group] : sections) {
            for (const std::string& k : section->keys)
                out.push_back(FileLineKey{k, group});
        }
        return out;
    }();
    return keys;
}

// The registry is made of the groups' parameters: it is defined here, above
// both, so that the registry knows no group.
const std::vector<ParamDef>& AllParamsClass::ParamDefinitions()
{
    // Only the item half of each spec is copied, in group order and then row order.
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

void RegisterGroupFamilies(Session& s, const GroupSpec& group)
{
    // Engine defs are registered before the hand-written families.
    for (const GroupDef& d : group.defs)
        RegisterDefFamily(s, d);
    for (const Family& f : group.families)
        RegisterFamily(s, f);
}

} // namespace conf
