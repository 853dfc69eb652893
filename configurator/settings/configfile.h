#pragma once
// The configuration file ("vcfg"): Windows-1251 text, CR LF after every line,
// always 229 lines: "# Num=" + controller number, "# Ver=" + firmware
// version, "# SclVer=New", then 226 parameter lines, each three backslashes
// + name + "=" + value, or an empty line for a parameter without a value.
// Integers are written in decimal; a real with the decimals its edit shows,
// more only where the value it holds (what the controller gave, the file
// loaded or the operator typed) carries more, up to 9 (rounded beyond), and
// no trailing zeros beyond the shown ones; a real still as a loaded file gave
// it keeps that file's decimals (ItemFloat::FileText). A file read back or
// written to another controller so gives the value the form held.
// Each settings group says where its lines stand and in which order (its
// file sections in the group table, grouptable.h); the summer and winter
// switch lines are group R's (order D, M, T, N). Readers find every
// parameter by its key, so only the writer depends on the order.
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

namespace conf {

class AllParamsClass;
class Session;

// Raised by SaveConfigurationFile when the file cannot be written.
class ConfigFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file line of a registered parameter (empty when it has no value); a
// name that is not registered throws std::out_of_range.
std::string ParamFileLine(AllParamsClass& params, const std::string& name);
// The 229 lines of the session's settings, as they would be written now.
QStringList ConfigurationFileLines(Session& s);
// Writes the file atomically (a failed write leaves an existing file as it
// was); throws ConfigFileError on failure.
void SaveConfigurationFile(Session& s, const QString& fileName);

// Writes `lines` (Windows-1251, CR LF after every line) atomically: the file
// appears complete or not at all. False on any failure. (Also the write
// protocols.)
bool SaveLinesAtomically(const QStringList& lines, const QString& path);

} // namespace conf
