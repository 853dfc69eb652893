/*
 * Turns the raw bytes of register block 10 into the controller's identification texts and derives
 * the name, file and status-line forms from them. The serial, program name and build are three
 * cp1251 fields of 64 bytes each, at offsets 0, 64 and 128. Each derived form is empty when the
 * text it yields is not usable.
 */
#include "identtexts.h"

#include "cp1251.h"
#include "dtfun.h"
#include "flagdesc.h"
#include "nametext.h"

#include <algorithm>

namespace svc {

namespace {
// Returns empty rather than an unusable text, so callers test emptiness alone.
QString named(const QString& s)
{
    const QString out = escapeNameText(s);
    return isUsableFileText(out) ? out : QString();
}
QString fileSafe(const QString& s)
{
    const QString out = fileNameText(sanitizeFileText(s));
    return isUsableFileText(out) ? out : QString();
}
} // namespace

QString IdentTexts::nameSerial() const { return named(serialText); }
QString IdentTexts::nameProgram() const { return named(programName); }
// Empty unless both the serial and the program name give usable names.
QString IdentTexts::tableSuffix() const
{
    const QString s = nameSerial(), p = nameProgram();
    return s.isEmpty() || p.isEmpty() ? QString() : s + QStringLiteral(" ! ") + p;
}
QString IdentTexts::exportSerial() const
{
    const QString s = nameSerial();
    return s.isEmpty() ? QString() : boundedNameText(s);
}
QString IdentTexts::fileSerial() const { return fileSafe(serialText); }
QString IdentTexts::fileProgram() const { return fileSafe(programName); }
QString IdentTexts::fileBuild() const { return fileSafe(build); }
bool IdentTexts::usableForFiles() const
{
    return !fileSerial().isEmpty() && !fileProgram().isEmpty() && !fileBuild().isEmpty();
}

// The search starts at index 1, so a CR at position 0 is kept; for example "AB\rC" gives "AB". The
// result is at most 15 characters.
QString cutSerialText(const QString& serial)
{
    QString s = serial;
    const qsizetype cr = s.indexOf(QChar('\r'), 1);
    if (cr >= 1)
        s.truncate(cr);
    return s.left(15);
}

IdentTexts parseIdentTexts(const uint8_t* block10, size_t size)
{
    IdentTexts t;
    // A field starting past the block's end is empty, and one near the end reads only the bytes
    // left, at most 64.
    auto field = [&](size_t off) {
        if (off >= size)
            return QString();
        return readCp1251Field(block10 + off, std::min<size_t>(64, size - off));
    };
    t.serial = field(0);
    t.programName = field(64);
    t.build = field(128);
    t.serialText = cutSerialText(t.serial);
    return t;
}

// Writes the serial into the first 64-byte field, the one parseIdentTexts reads the serial from.
void writeSerialField(uint8_t* block10, const QString& serialText)
{
    writeCp1251Field(block10, 64, serialText, true);
}

QString utcTimeText(uint32_t seconds)
{
    return DateTimeToText(SecondsToDateTime(int64_t(seconds)));
}

QString identLine(const IdentTexts& t, uint32_t programVersionTime)
{
    return QStringLiteral("Зав.N=") + t.serialText + QStringLiteral(" / Прогр. ") + t.programName
           + QStringLiteral(" / N сборки прогр.=") + t.build + QStringLiteral(" / ПО от ")
           + utcTimeText(programVersionTime);
}

} // namespace svc
