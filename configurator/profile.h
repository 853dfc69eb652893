#pragma once
// The profile (group P, field P): a letter or a number, depending on the
// controller. Read with every full reading of the settings and shown read-only
// on the settings form; changed only through the dialog "Профиль".
//   read           five backslashes "P.P" CR; reply "P=<letter or number>",
//                  optionally a line "#Профиль: ..." describing it
//   write letter   three backslashes "P.P" + letter + CR (no "=")
//   write number   three backslashes "P.P=" + number + CR
#include <string>

namespace conf {

class ExchangeLog;
class MainView;

// The letter of the last reading that found one, or the letter just typed.
extern char ProfileLetter;
// 1 when the last reading found a letter, 0 for a number.
extern unsigned char ProfileIsLetter;

bool ReadPGroup(ExchangeLog* form, bool fromDevice, const std::string& text);
bool ReadPGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text);
// Builds the numeric command from the settings form's PPEdit.
bool ValidatePGroup(ExchangeLog* form);
bool WritePGroup(ExchangeLog* form);
// Menu "Профиль".
void EditProfile(MainView* form);

// The description the last reply gives after "#" of "#Профиль:" (printable
// bytes only, at most 100), empty when there is none.
std::string ProfileDescription();


} // namespace conf
