#pragma once
// The time tab "5. Время (R)": the controller's clock (time and date), group R
// (contract hour RC, summer-time use RE) and the summer and winter switch
// rules (groups RS and RW, kept in the session's DstSwitchSettings rather
// than in registered parameters). The clock's entries are read from the
// settings form's time tab or from the clock dialog (session.h), by name.
//
// Requests (five backslashes for reads, three for writes, CR at the end):
//   read clock   "R.TD"      reply "T=h:m:s", "D=d.m.y"
//   read R       "R.CE"      reply "C=", "E="
//   read rules   "RS.MDTN" / "RW.MDTN"   "D=" may carry "+" (first weekday)
//                                         or "-" (last weekday)
//   write        "RT=h:m:s", "RD=d.m.y", "R." + fields,
//                "RS.M=..D=..T=..N=.." / "RW...."
#include <cstdint>
#include <string>

#include "session.h"

namespace conf {

class NamedControls;
class Session;
struct GroupDef;

// The "D=" text of a rule: "+" or "-" (the "+" wins) and the day.
std::string DstDayText(const DstSwitch& s);

// ---- the controller's clock --------------------------------------------------
// Reads the clock (three passes) and shows it on the clock dialog and the
// time tab; `show`: also in a box.
bool ReadDeviceClock(Session& s, bool show);
// `lastTry`: the pass shows its failure texts (LastTryMessageDlg).
bool ReadDeviceClockOnce(Session& s, bool show, bool lastTry);
// Checks the clock entries of the settings form (only while DateTimeCheckBox
// is ticked) or of the clock dialog and builds the time and date commands.
bool BuildClockCommands(Session& s, bool fromSettingsForm);
// Sends the pending time and date commands. False only when an exchange
// failed; a differing or unreadable echo is reported and the write goes on.
// `matched` (optional) tells whether every echo agreed with what was sent.
bool WriteClock(Session& s, bool* matched = nullptr);

// ---- group R ---------------------------------------------------------------------
const GroupDef& RGroupDef();
bool ReadRGroup(Session& s, bool fromDevice, const std::string& text);

// ---- groups RS and RW -------------------------------------------------------------
bool ReadRSRWGroups(Session& s, bool fromDevice, const std::string& text);
// Refuses boxes without a selection that the chosen day type uses.
bool ValidateRSRWGroups(Session& s);
bool WriteRSRWGroups(Session& s);

} // namespace conf
