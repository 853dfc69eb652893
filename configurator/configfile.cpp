/*
 * Builds the configuration file's lines and saves them. It writes three header lines: the
 * controller number, the firmware version and a fixed format line. After them come the two switch
 * rules as four lines each, then each parameter's file line from the registry in one fixed order:
 * the plain names, the numbered families produced by loops, then the long list. The lines are
 * encoded to Windows-1251, ended by CR LF and written atomically, so the file on disk changes only
 * when the whole text was written.
 */
#include "configfile.h"

#include "allparams.h"
#include "clockgroup.h"
#include "confstate.h"
#include "items.h"
#include "cp1251.h"

#include <QSaveFile>

namespace conf {

namespace {

// Written right after the two switch rules and before the numbered MF families.
const char* const kPlainOrder[] = {
    // group C
    "CB", "CS", "CA", "CD", "CI", "CZ", "CX", "CR", "CL",
};

// Written after the MC loops; the order of this list is the order of the lines in the file.
const char* const kAfterMc[] = {
    // MR (no functions)
    "MRA", "MRB", "MRC", "MRD", "MRH", "MRF", "MRG", "MRE", "MRI",
    // PQ, both commands
    "PQP", "PQQ", "PQT", "PQV", "PQY", "PQZ", "PQE", "PQL",
    // SF
    "SFP", "SFA", "SFS", "SFT", "SFU", "SFB", "SFD", "SFJ",
    // SI
    "SID", "SIP", "SIA", "SIS", "SIL", "SIT", "SIZ", "SIB", "SIH", "SIE", "SIR", "SIM", "SII", "SIJ",
    // SC
    "SCD", "SCV", "SCM", "SCX", "SCL", "SCI", "SCK", "SCO",
    // CO, CH, CP, SS, SR
    "COD", "COI", "COC", "CHH", "CHL", "CPF", "CPI", "SSH", "SSL", "SRH", "SRL",
    // PM working levels
    "PML", "PMC", "PMA",
    // MP
    "MPU", "MPD", "MPP", "MPS", "MPQ", "MPR", "MPH", "MPL", "MPT", "MPJ", "MPV",
    // ML
    "MLP", "MLI", "MLC", "MLD", "MLJ", "MLE", "MLF", "MLG", "MLH",
    // MS, MM
    "MST", "MSC", "MSE", "MMA", "MMS", "MMD", "MMC",
    // MHC, MHF
    "MHCR", "MHCI", "MHCD", "MHCG", "MHCA", "MHCN", "MHFR", "MHFI", "MHFD", "MHFG", "MHFA", "MHFN",
    // MU
    "MUS", "MUR", "MUI", "MUD", "MUG",
    // PM geometry, PO
    "PMH", "PMD", "POH", "POL",
    // PD, PR
    "PDD", "PDF", "PDG", "PRA", "PRB", "PRC", "PRD",
    // PZ, PE
    "PZH", "PZA", "PZU", "PZL", "PZY", "PZE", "PZQ", "PEA", "PEB", "PEC",
    // MX (MXL before MXR)
    "MXH", "MXL", "MXR", "MXP", "MXT", "MXV", "MXD",
    // profile
    "PP",
    // MD (no functions)
    "MDE", "MDA", "MDB", "MDC", "MDD",
};

// Each byte of the item's line becomes the character with the same code (0..255).
QString line(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Four lines per rule, each with three backslashes before the group name: for "RS" they are
// ...RSD= (day text), ...RSM= (month), ...RST= (switch hour) and ...RSN= (hour after).
void appendRule(QStringList& out, const char* group, const DstSwitch& r)
{
    const QString pre = QStringLiteral("\\\\\\") + QString::fromLatin1(group);
    out << pre + QStringLiteral("D=") + QString::fromStdString(DstDayText(r));
    out << pre + QStringLiteral("M=") + QString::number(r.Month);
    out << pre + QStringLiteral("T=") + QString::number(r.SwitchHour);
    out << pre + QStringLiteral("N=") + QString::number(r.HourAfter);
}

} // namespace

// Empty text when the registry holds no item of that name; the file then gets an empty line in
// that place.
std::string ParamFileLine(AllParamsClass& params, const std::string& name)
{
    PtrElementItem item = params.At(name);
    return item ? item->FileLine() : std::string();
}

bool SaveLinesAtomically(const QStringList& lines, const QString& path)
{
    // An empty path fails at once, before anything is encoded or opened.
    if (path.isEmpty())
        return false;
    QByteArray data;
    for (const QString& l : lines) {
        data += toCp1251(l);
        data += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves any previous file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(data) != data.size()) {
        // A short write is discarded, and the target is not touched.
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QStringList ConfigurationFileLines()
{
    AllParamsClass& params = GetAllParams();
    QStringList out;
    out << QStringLiteral("# Num=") + ControllerNumber;
    out << QStringLiteral("# Ver=") + FirmwareVersion;
    out << QStringLiteral("# SclVer=New");
    out << line(ParamFileLine(params, "RE"));
    out << line(ParamFileLine(params, "RC"));
    appendRule(out, "RS", DstSwitchSettings.Summer);
    appendRule(out, "RW", DstSwitchSettings.Winter);
    for (const char* n : kPlainOrder)
        out << line(ParamFileLine(params, n));
    // Six numbered sets in field order, so that the lines run MFA1, MFP1, MFT1, MFI1, MFA2 and so
    // on up to MFI6, 24 lines in all.
    for (int i = 1; i <= 6; ++i) {
        for (const char* f : {"MFA", "MFP", "MFT", "MFI"})
            out << line(ParamFileLine(params, f + std::to_string(i)));
    }
    // Five sensor letters times four field letters give 20 names, such as MHMT, MHMS, MHMP, MHMI
    // and then MHRT.
    for (char sensor : std::string("MTRLP")) {
        for (char field : std::string("TSPI"))
            out << line(ParamFileLine(params, std::string("MH") + sensor + field));
    }
    // Four numbered sets of six fields give 24 lines, from MCE1 to MCZ4.
    for (int i = 1; i <= 4; ++i) {
        for (const char* f : {"MCE", "MCP", "MCX", "MCS", "MCN", "MCZ"})
            out << line(ParamFileLine(params, f + std::to_string(i)));
    }
    for (const char* n : kAfterMc)
        out << line(ParamFileLine(params, n));
    return out;
}

void SaveConfigurationFile(ExchangeLog* /*form*/, const QString& fileName)
{
    // Any failure, whether an empty name, an open error, a short write or a failed commit, becomes
    // a ConfigFileError.
    if (!SaveLinesAtomically(ConfigurationFileLines(), fileName))
        throw ConfigFileError("configuration file not written");
}

} // namespace conf
