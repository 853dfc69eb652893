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

class Session;

// The session keeps the profile's letter (ProfileLetter, ProfileIsLetter).
bool ReadPGroup(Session& s, bool fromDevice, const std::string& text);
// `lastTry`: the pass shows its failure texts (LastTryMessageDlg).
bool ReadPGroupOnce(Session& s, bool fromDevice, const std::string& text, bool lastTry);
// Builds the numeric command from the settings form's PPEdit.
bool ValidatePGroup(Session& s);
bool WritePGroup(Session& s);
// The letter command for a letter the operator typed in the dialog "Профиль".
void SetProfileLetterCommand(Session& s, char letter);

// The description the last reply gives after "#" of "#Профиль:" (printable
// bytes only, at most 100), empty when there is none.
std::string ProfileDescription(const Session& s);

// The lower-case letter of a Latin capital (others as they are): the
// controller answers a letter in either case.
char LowerLatin(char c);

} // namespace conf
