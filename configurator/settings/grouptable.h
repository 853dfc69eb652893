#pragma once
// The settings groups of the configurator: one place per group.
//
// Each group has one file, configurator/groups/group<letters>.cpp (the
// profile P in profile.cpp, the time group R with the clock in
// clockgroup.cpp), that defines `const GroupSpec& <Letters>GroupSpec()` and
// in it everything about the group:
//   - its parameters, each once, in the order of their rows on the settings
//     form: the item (kind, offset or decimals, only-if-changed, enable box)
//     and the row (tab, sheet, group box, caption, list entries, column);
//   - the ids under which the fixed orders of the workflows (workflows.h)
//     call it ("MP1" and "MP2"; "MF1" to "MF6"; "SI" to read, "SI1" and
//     "SI2" to validate and write), declared whether or not it is built;
//   - its lines in the configuration file and where they stand (FileAt);
//   - once it is built, its roles: one GroupDef per id for the group engine
//     (groupengine.h), or a hand-written Family.
// The registry (allparams.h), the settings form (regsinfoform.h), the
// configuration file (configfile.h) and the workflows take every group from
// CONF_SETTINGS_GROUPS below; nothing else lists a group's parameters, rows,
// file lines or ids.
//
// How to build a group whose file carries only its rows (the recipe):
//   1. In its <Letters>GroupSpec(), push one GroupDef per id onto `defs`
//      (NewGroupDef, LoadedParam, SkippedParam and the fields of GroupParam
//      and GroupDef in groupengine.h; groupc.cpp and groupmx.cpp are worked
//      examples). Parameters are named, not repeated: a def lists the names
//      of this group's ParamSpecs in the order of its reader.
//   2. Say where its lines stand in the configuration file (FileAt).
//   3. Nothing else: the group's controls come alive on the form and the
//      workflows call its roles under its ids. A caller that needs one role
//      of the group alone finds it in the group's header
//      groups/group<letters>.h, as an inline function over the engine (ReadCOGroup(s, fromDevice, text) is
//      ReadGroup(s, COGroupSpec().Def("CO"), fromDevice, text)).
// A new group (one the controller gains) is a new file like the others plus
// one line in CONF_SETTINGS_GROUPS and one in configurator/CMakeLists.txt.
//
// Checked by tst_grouptable: every id of the fixed orders is declared by
// exactly one group, every def or family answers a declared id, every
// parameter belongs to one group and has one row.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "groupengine.h"
#include "items.h"

namespace conf {

// Every settings group, one line each, in the order of their rows on the
// settings form.
#define CONF_SETTINGS_GROUPS(X)                                  \
    X(C)   /* complex control modes                  tab C */   \
    X(P)   /* profile (shown on tab C)                     */   \
    X(CO)  /* odorization                                  */   \
    X(CP)  /* semi-automatic mode                          */   \
    X(CH)  /* heater                                       */   \
    X(ML)  /* level meter                                  */   \
    X(SS)  /* level-meter alarm levels                     */   \
    X(MP)  /* storage-tank pressure regulator              */   \
    X(SC)  /* control parameters                     tab S */   \
    X(SF)  /* measuring-tube filling                       */   \
    X(SI)  /* dosing unit                                  */   \
    X(MX)  /* function permissions                   tab M */   \
    X(MU)  /* flow-computer polling                        */   \
    X(MF)  /* flow-meter lines 1..6                        */   \
    X(MS)  /* passive flow input                           */   \
    X(MC)  /* pulse flow meters 1..4                       */   \
    X(MM)  /* exchange with the station control system     */   \
    X(MHC) /* common HART-BELL polling                     */   \
    X(MHF) /* common PLI polling                           */   \
    X(MH)  /* HART sensors M, T, R, L, P                   */   \
    X(MR)  /* refilling cyclogram (no roles)               */   \
    X(MD)  /* dropper (no roles)                           */   \
    X(PM)  /* measuring-tube geometry and levels     tab P */   \
    X(PO)  /* working-tank geometry (no roles)             */   \
    X(SR)  /* refilling-unit levels (no roles)             */   \
    X(PD)  /* dosing-unit connection                       */   \
    X(PE)  /* refilling-unit make-up (no roles)            */   \
    X(PR)  /* refilling-unit outputs (no roles)            */   \
    X(PQ)  /* regulator connection                         */   \
    X(PZ)  /* other connections                            */   \
    X(R)   /* contract hour, summer time, clock   time tab */

// The control a row puts on the form.
enum class CtlKind { Edit, ComboBox, RadioGroup, CheckBox, None };

// One parameter: its item in the registry and its row on the settings form.
// Controls are named after it: name + "Edit" / "ComboBox" / "RadioGroup" /
// "CheckBox", its enable box name + "EnableCheckBox", its label name + "Label"
// (unless the row names it otherwise).
struct ParamSpec {
    // The item.
    const char* name = "";
    ParamKind kind = KindIntEdit;
    int b = 0;                   // offset (combo box, radio group, check box) or decimals (ItemFloat)
    bool onlyIfChanged = false;
    bool enableBox = false;      // the form gives it an enable check box
    bool hasControl = true;      // false: registered without a control (PZZ, PZT, PZV)
    // The row.
    const char* tab = "";        // "C", "S", "M", "P"; "" when the form builds the control by hand (time tab)
    const char* sheet = "";      // sheet caption; a '/' separates an inner page ("2. .../Линия 1")
    const char* groupBox = "";   // caption of the group box around it, "" for none
    const char* caption = "";    // label (edits, combo boxes), group caption (radio groups), box text (check boxes)
    const char* items = "";      // list entries separated by '|' (combo boxes, radio groups)
    int column = -1;             // 0 left, 1 right, -1 automatic (long lists split in two halves)
    bool readOnly = false;       // the operator cannot type into the edit
    // Its label (edits and combo boxes): whether the label names the control
    // as its focus control, and whether a click on the label focuses it.
    bool labelFocus = true;
    bool labelClicks = false;
    // The label's own name where it is not name + "Label" (PQVLabel1).
    const char* labelName = nullptr;

    CtlKind control() const;

    // Variations, for building rows as values.
    ParamSpec Box() const;           // with an enable check box
    ParamSpec ChangedOnly() const;   // written only when changed
    ParamSpec Col(int c) const;
    ParamSpec ReadOnly() const;
    ParamSpec Clicks() const;          // a click on its label focuses the control
    ParamSpec NoFocusControl() const;  // its label names no control
    ParamSpec LabelNamed(const char* label) const;

    // The name of its label.
    std::string LabelName() const;
};

// Rows by control: an integer edit, a real edit with its decimals, a combo
// box or radio group with its entries and offset (value = entry index +
// offset), a check box (value 0 or 1), a combo-box parameter without a control.
ParamSpec IntEdit(const char* name, const char* caption);
ParamSpec RealEdit(const char* name, int decimals, const char* caption);
ParamSpec ComboList(const char* name, const char* caption, const char* items, int offset = 0);
ParamSpec RadioList(const char* name, const char* caption, const char* items, int offset = 0);
ParamSpec CheckItem(const char* name, const char* caption);
ParamSpec ComboWithoutControl(const char* name);

struct GroupSpec {
    GroupSpec(std::string letters, std::vector<std::string> ids);

    std::string letters;                 // "MP"
    std::vector<std::string> ids;        // the ids of the fixed orders it answers
    std::vector<ParamSpec> params;       // in the order of the rows on the form
    std::vector<GroupDef> defs;          // engine descriptions, one family each
    std::vector<Family> families;        // hand-written families

    // The group's lines in the configuration file (configfile.h): each
    // section stands at its place in the file (the places of every group,
    // ascending, give the file's order) and holds its keys in the order of
    // their lines. A key is a parameter's name, or a line that fileLine writes.
    struct FileSection {
        int place = 0;
        std::vector<std::string> keys;
    };
    std::vector<FileSection> fileSections;
    // The line of a key that is no registered parameter (the summer and
    // winter switch rules of group R).
    std::function<QString(const Session& s, const std::string& key)> fileLine;
    // A section of every parameter, in the order of the rows; or of these keys.
    void FileAt(int place);
    void FileAt(int place, std::vector<std::string> keys);

    // Appends rows, all on this tab and sheet (and in this group box).
    void Rows(const char* tab, const char* sheet, std::vector<ParamSpec> rows);
    void Rows(const char* tab, const char* sheet, const char* groupBox, std::vector<ParamSpec> rows);
    // Appends parameters whose controls the form builds by hand (the time tab).
    void Items(std::vector<ParamSpec> items);

    // The group has roles: its controls are live and the workflows call it.
    bool Built() const { return !defs.empty() || !families.empty(); }
    // The def of an id; an id without one is a programming error and ends
    // the program.
    const GroupDef& Def(const std::string& id) const;
    const ParamSpec* Param(const std::string& name) const;
};

#define CONF_DECLARE_GROUP_SPEC(G) const GroupSpec& G##GroupSpec();
CONF_SETTINGS_GROUPS(CONF_DECLARE_GROUP_SPEC)
#undef CONF_DECLARE_GROUP_SPEC

// Every group of CONF_SETTINGS_GROUPS, in its order.
const std::vector<const GroupSpec*>& SettingsGroups();
// The group of these letters, of this parameter, or that declares this id;
// null when there is none.
const GroupSpec* FindGroupSpec(const std::string& letters);
const GroupSpec* GroupOfParam(const std::string& name);
const GroupSpec* GroupOfId(const std::string& id);

// Every parameter's row, in form order (the time tab's hand-made controls
// excluded).
struct FormRow {
    const ParamSpec* param;
    const GroupSpec* group;
    bool live() const { return group->Built(); }
};
const std::vector<FormRow>& FormRows();

// Every file section of every group, in the order of their places: the
// parameter lines of the configuration file.
struct FileLineKey {
    std::string key;
    const GroupSpec* group;
};
const std::vector<FileLineKey>& ConfigurationFileKeys();

// Registers the roles of a group (its defs and families) for the workflows.
void RegisterGroupFamilies(Session& s, const GroupSpec& group);

} // namespace conf
