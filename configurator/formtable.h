#pragma once
// The settings form is generated from tables: one row per parameter control.
// The tables of tabs C and S live in formtable_cs.cpp, those of tabs M and P
// in formtable_mp.cpp; the time tab is written by hand. Each parameter has
// exactly one row in all the tables together.
#include <cstddef>

namespace conf {

enum class CtlKind { Edit, ComboBox, RadioGroup, CheckBox, None };

struct FormParam {
    const char* tab;        // top tab letter: "C", "S", "M", "P"
    const char* sheet;      // sheet caption inside the top tab, e.g. "1. Режимы управления"
    const char* groupBox;   // caption of the group box holding the control ("" for none)
    const char* name;       // parameter name, e.g. "CB"; controls are name + kind suffix
    CtlKind kind;           // Edit, ComboBox, RadioGroup, CheckBox; None: no control
    const char* caption;    // label (Edit, ComboBox), group caption (RadioGroup) or box text (CheckBox)
    const char* items;      // list entries separated by '|' (ComboBox, RadioGroup), else ""
    bool enableBox;         // the form has name + "EnableCheckBox"
    const char* hint;       // unit or range shown beside an edit, e.g. "[0-100] мм" ("" for none)
    // Optional, later additions (rows may leave them out):
    int column = -1;        // column inside its group box or sheet: 0 left, 1 right,
                            // -1 automatic (long lists split in two halves)
    bool readOnly = false;  // the operator cannot type into the edit
};

struct FormTable {
    const FormParam* rows;
    std::size_t count;
};

FormTable formTableCS();   // tabs C and S
FormTable formTableMP();   // tabs M and P (also the sheets the read workflow hides)

} // namespace conf
