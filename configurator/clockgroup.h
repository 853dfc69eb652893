#pragma once
// The time tab "5. Время (R)": the controller's clock (time and date), group R
// (contract hour RC, summer-time use RE) and the summer and winter switch
// rules (groups RS and RW, kept in DstSwitchSettings rather than in
// registered parameters), and the menu command "Изменить время".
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

namespace conf {

class ExchangeLog;
class MainView;
struct GroupDef;

struct DeviceClockRec {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Day = 1;
    int Month = 1;    // 1..12
    int Year = 1970;
};
// The clock last read from the controller or last accepted from the operator.
extern DeviceClockRec DeviceClock;

struct DstSwitch {
    int Month = 0;
    int Day = 0;               // day of the month, or weekday 0 = Sunday .. 6
    std::uint8_t FromFirst = 0;   // "+": the first such weekday of the month
    std::uint8_t FromLast = 0;    // "-": the last such weekday
    int SwitchHour = 0;        // T
    int HourAfter = 0;         // N
    bool operator==(const DstSwitch&) const = default;
};
struct DstSwitchSettingsRec {
    DstSwitch Summer;
    DstSwitch Winter;
};
// The rules as the form holds them after the last read or validation; the
// configuration file is written from here.
extern DstSwitchSettingsRec DstSwitchSettings;

// The "D=" text of a rule: "+" or "-" (the "+" wins) and the day.
std::string DstDayText(const DstSwitch& s);

// ---- the controller's clock --------------------------------------------------
bool ReadDeviceClock(ExchangeLog* form, bool show);
bool ReadDeviceClockOnce(ExchangeLog* form, bool show);
// Checks the clock entries of the settings form (only while DateTimeCheckBox
// is ticked) or of the clock dialog and builds the time and date commands.
bool BuildClockCommands(ExchangeLog* form, bool fromSettingsForm);
// Sends the pending time and date commands. False only when an exchange
// failed; a differing or unreadable echo is reported and the write goes on.
// `matched` (optional) tells whether every echo agreed with what was sent.
bool WriteClock(ExchangeLog* form, bool* matched = nullptr);
// Menu "Изменить время".
void CorrectDeviceClock(MainView* form);

// ---- group R ---------------------------------------------------------------------
const GroupDef& RGroupDef();
bool ReadRGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadRGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ValidateRGroup();
bool WriteRGroup(ExchangeLog* form);

// ---- groups RS and RW -------------------------------------------------------------
bool ReadRSRWGroups(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadRSRWGroupsOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
// Refuses boxes without a selection that the chosen day type uses.
bool ValidateRSRWGroups();
bool WriteRSRWGroups(ExchangeLog* form);

// Days of a month (leap years included).
int DaysInMonth(int month, int year);


} // namespace conf
