#pragma once
// The flag-description files of the controllers (folder "INI"): state-flag
// keys, file kinds and names, the search for a controller's files, the import
// conversion of a flag-locator source, and what a flag-distribution file says
// about the state buttons. Qt Core only.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class IniFile;

// Group letters in scan order and the status word that holds each group.
inline constexpr char kFlagGroupLetters[5] = {'A', 'B', 'C', 'X', 'Z'};
inline constexpr int kFlagGroupWord[5] = {3, 0, 8, 4, 5};
// Two-letter key of a flag: group letter and 'A' + bit (bit 0..25).
QString flagKey(char group, int bit);

// ---- Flag-description files (folder "INI") ----------------------------------
// Three kinds; a file belongs to a kind when its name holds the kind's name,
// and to a controller when it also holds the controller's serial text and
// build number. Every such text is matched as a whole token: bounded by the
// name's ends or by characters that are neither letters nor digits, without
// regard to letter case, and never inside a bracketed part ("[...]", the
// import time of imported files).
enum class FlagFileKind { FlagLocators = 0, ParamLocators = 1, Distribution = 2 };
QString flagFileKindName(FlagFileKind k);   // "Локаторы признаков", ...
// Kind of a file name (the first kind whose name it holds), or -1.
int flagFileKindOf(const QString& fileName);
// True when `needle` occurs in `haystack` as a whole token (see above).
bool containsToken(const QString& haystack, const QString& needle);
// True when the file name belongs to the controller (kind, serial and build).
bool flagFileMatches(const QString& fileName, FlagFileKind kind, const QString& serial,
                     const QString& build);
// A controller text made fit to name a file: every character outside letters,
// digits, blank and ".-_" becomes "_". An empty or dot-only result is unusable.
QString sanitizeFileText(const QString& text);
bool isUsableFileText(const QString& sanitized);

struct FlagFileSearch {
    QString path[3];            // full path per kind, or empty
    bool found(FlagFileKind k) const { return !path[int(k)].isEmpty(); }
};
// Searches `iniDir` for "*.ini" files (plain files, in name order; a later
// match of a kind replaces an earlier one). serial and build are the
// sanitised texts as they stand in file names (cut by fileNameText).
FlagFileSearch findFlagFiles(const QString& iniDir, const QString& serial, const QString& build);
// Name of an imported file: kind, " ! ", serial, " ! ", program, " ! ", build,
// " ! [", time "%.4d_%.2d_%.2d_%.2d_%.2d_%.2d", "].ini" (texts sanitised and cut
// by fileNameText by the caller, so that the name fits in 255 bytes).
QString importedFlagFileName(FlagFileKind kind, const QString& serial, const QString& program,
                             const QString& build, const QDateTime& when);
// Converts a flag-locator source (not an INI file) into an INI file of kind 1:
// the line "[Локаторы признаков]", then per source line its characters 2-3 as
// the key, " = ", and the rest from the 4th character; the conversion ends at
// the end of the source or at a line no longer than one character. Bytes are
// carried as they are (Windows-1251). False when a file cannot be read or written.
bool convertFlagLocatorSource(const QString& source, const QString& target, QString* error = nullptr);

// Contents of a flag-distribution file.
struct FlagDistribution {
    QStringList buttonNames;        // "name" of Button1.. up to the first empty one (at most 10)
    bool workLevelShown = true;     // MODBUS mb1080
    bool storageLevelShown = true;  // MODBUS mb1082
    bool storagePressureShown = true; // MODBUS mb1084
    QString normUnitText;           // 4th field of MODBUS mb1052 (at most 31 characters)
};
FlagDistribution readFlagDistribution(const QString& path);
// Class (0..3; other values as stored) of button n (1..10) for the status words:
// the largest value of the set flags' keys in section "Button<n>".
int buttonClass(const IniFile& dist, int n, const std::array<uint32_t, 9>& status);
