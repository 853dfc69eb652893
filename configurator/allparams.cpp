#include "allparams.h"

#include <cstdio>

namespace conf {

SavedItem SavedItems[9];

namespace {

void add(std::vector<ParamDef>& v, const std::string& name, ParamKind kind, bool oic = false, int b = 0,
         bool enable = false, bool control = true)
{
    v.push_back(ParamDef{name, kind, oic, b, enable, control});
}

void addEdits(std::vector<ParamDef>& v, std::initializer_list<const char*> names, bool enable)
{
    for (const char* n : names)
        add(v, n, KindIntEdit, false, 0, enable);
}

std::vector<ParamDef> buildTable()
{
    std::vector<ParamDef> v;
    v.reserve(221);
    // Measuring-tube geometry and working tank.
    addEdits(v, {"PMH", "PMD"}, false);
    addEdits(v, {"POH", "POL"}, false);
    // Storage-tank pressure regulator.
    add(v, "MPU", KindIntEdit, false, 0, true);
    add(v, "MPD", KindFloat, false, 1, true);
    add(v, "MPP", KindIntEdit, false, 0, true);
    add(v, "MPS", KindIntEdit, false, 0, true);
    add(v, "MPQ", KindIntEdit, true, 0, true);
    add(v, "MPR", KindIntEdit, true, 0, true);
    addEdits(v, {"MPH", "MPL", "MPT", "MPJ", "MPV"}, true);
    // Regulator connections.
    for (const char* n : {"PQP", "PQQ", "PQT", "PQV", "PQY", "PQZ", "PQE", "PQL"})
        add(v, n, KindIntCombobox, false, 0, true);
    // Working dosing levels.
    addEdits(v, {"PML", "PMC", "PMA"}, false);
    // Flow-meter lines.
    for (int n = 1; n <= 6; ++n) {
        const std::string d = std::to_string(n);
        add(v, "MFA" + d, KindIntEdit);
        add(v, "MFP" + d, KindIntEdit);
        add(v, "MFT" + d, KindIntCombobox);
        add(v, "MFI" + d, KindIntCombobox, false, 1);
    }
    // Pulse flow meters.
    for (int n = 1; n <= 4; ++n) {
        const std::string d = std::to_string(n);
        add(v, "MCE" + d, KindIntCheckbox, true);
        add(v, "MCP" + d, KindFloat, false, 6);
        add(v, "MCX" + d, KindFloat, false, 2);
        add(v, "MCS" + d, KindIntEdit);
        add(v, "MCN" + d, KindIntCombobox);
        add(v, "MCZ" + d, KindIntRadiogroup, true, 0, true);
    }
    // HART sensors.
    for (const char c : std::string("MTRLP")) {
        for (const char* pat : {"MH%cT", "MH%cS", "MH%cP", "MH%cI"}) {
            char buf[8];
            std::snprintf(buf, sizeof buf, pat, c);
            add(v, buf, KindIntEdit, false, 0, buf[3] == 'T');
        }
    }
    // Function permissions.
    add(v, "MXH", KindIntRadiogroup);
    add(v, "MXR", KindIntRadiogroup);
    for (const char* n : {"MXL", "MXP", "MXT", "MXV", "MXD"})
        add(v, n, KindIntRadiogroup, false, 0, true);
    // Complex control modes.
    for (const char* n : {"CB", "CS", "CA", "CD", "CI", "CZ", "CX", "CR", "CL"}) {
        const std::string s(n);
        add(v, s, KindIntRadiogroup, false, 0, s == "CB" || s == "CI" || s == "CZ" || s == "CR" || s == "CL");
    }
    // Refilling unit.
    for (const char* n : {"PEA", "PEB", "PEC"})
        add(v, n, KindIntCheckbox);
    for (const char* n : {"PRA", "PRB", "PRC", "PRD"})
        add(v, n, KindIntRadiogroup);
    // Other connections.
    for (const char* n : {"PZH", "PZA", "PZU", "PZL", "PZY", "PZZ", "PZE", "PZT", "PZV", "PZQ"}) {
        const std::string s(n);
        const bool noControl = s == "PZZ" || s == "PZT" || s == "PZV";
        add(v, s, KindIntCombobox, false, s == "PZQ" ? -1 : 0, !noControl, !noControl);
    }
    // Flow-meter polling.
    addEdits(v, {"MUS", "MUR", "MUI", "MUD", "MUG"}, false);
    // Passive flow input.
    add(v, "MST", KindIntEdit);
    add(v, "MSC", KindIntCombobox, false, 1);
    add(v, "MSE", KindIntRadiogroup);
    // Dosing-unit connections.
    for (const char* n : {"PDD", "PDF", "PDG"})
        add(v, n, KindIntRadiogroup, false, -1);
    // Exchange with the automatic control system.
    addEdits(v, {"MMA", "MMS", "MMD"}, false);
    add(v, "MMC", KindIntRadiogroup);
    // Measuring-tube filling.
    addEdits(v, {"SFP", "SFA", "SFS", "SFT", "SFU"}, false);
    addEdits(v, {"SFB", "SFD", "SFJ"}, true);
    // HART-BELL and PLI polling.
    for (const char* g : {"MHC", "MHF"}) {
        const std::string s(g);
        const bool en = s == "MHF";
        add(v, s + "R", KindIntCombobox, false, 0, en);
        add(v, s + "I", KindIntEdit, false, 0, en);
        add(v, s + "D", KindIntEdit, false, 0, en);
        add(v, s + "G", KindIntEdit, false, 0, en);
        add(v, s + "A", KindIntRadiogroup, false, 0, en);
        add(v, s + "N", KindIntRadiogroup, false, 0, en);
    }
    // Refilling cyclogram.
    addEdits(v, {"MRA", "MRB", "MRC", "MRD", "MRH", "MRF", "MRG", "MRE", "MRI"}, false);
    // Level meter.
    addEdits(v, {"MLP", "MLI", "MLC", "MLD", "MLJ", "MLE", "MLF", "MLG", "MLH"}, true);
    // Control and calibration.
    addEdits(v, {"SCD", "SCV", "SCM", "SCX", "SCL", "SCI", "SCK", "SCO"}, true);
    // Dosing unit.
    addEdits(v, {"SID", "SIP", "SIA"}, false);
    addEdits(v, {"SIS"}, true);
    add(v, "SIL", KindFloat, false, 1, true);
    addEdits(v, {"SIT", "SIZ", "SIB", "SIH", "SIE"}, true);
    add(v, "SIR", KindFloat, false, 1, true);
    addEdits(v, {"SIM", "SII", "SIJ"}, true);
    // Level-meter alarm levels, refilling-unit levels.
    addEdits(v, {"SSH", "SSL"}, true);
    addEdits(v, {"SRH", "SRL"}, false);
    // Semi-automatic mode, heater.
    add(v, "CPF", KindFloat, false, 0);
    add(v, "CPI", KindIntEdit);
    add(v, "CHH", KindFloat, false, 0);
    add(v, "CHL", KindFloat, false, 0);
    // Clock group.
    add(v, "RE", KindIntRadiogroup);
    add(v, "RC", KindIntCombobox);
    // Odorization.
    add(v, "COD", KindFloat, false, 2);
    add(v, "COI", KindFloat, false, 1);
    add(v, "COC", KindFloat, false, 1);
    // Profile.
    add(v, "PP", KindIntEdit, false, 0, true);
    // Dropper.
    add(v, "MDE", KindIntRadiogroup, false, 0, true);
    addEdits(v, {"MDA", "MDB", "MDC", "MDD"}, true);
    return v;
}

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
    static const std::vector<ParamDef> table = buildTable();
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
        if (d.name == "PQL") {
            saveKeys(*this, 0, "PQP");
            saveKeys(*this, 1, "PQZ");
            saveKeys(*this, 2, "PQT");
            saveKeys(*this, 3, "PQV");
        }
    }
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
