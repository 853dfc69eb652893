#pragma once
// Identification of the controller: the three texts of block 10 (serial
// number, program name, build number, 64-byte fields) and the three times of
// block 11.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace svc {

struct IdentTexts {
    QString serial;        // as read, up to its first zero byte within its field
    QString programName;
    QString build;
    QString serialText;    // serial cut at its first CR (first character kept), at most 15 characters
    // The serial text and the program name as they stand in the names of the
    // archive tables and of the export files: one name per text
    // (escapeNameText), so that two controllers never share a table; a text
    // of letters, digits, blank, ".", "-" and "_" alone keeps the name it
    // always had. Empty when unusable (empty, or nothing but dots and blanks).
    QString nameSerial() const;
    QString nameProgram() const;
    // Suffix of the archive tables: name serial, " ! ", name program; empty
    // when either of the two is unusable.
    QString tableSuffix() const;
    // The name serial within the byte bound of a text in a file name
    // (boundedNameText), for the export files' names; empty when unusable.
    QString exportSerial() const;
    // The flag-description files keep the plain forms (every other character
    // "_", sanitizeFileText) cut to the byte bound (fileNameText), as the
    // files imported so far are named and as the loading-post workstation
    // names them; empty when unusable.
    QString fileSerial() const;
    QString fileProgram() const;
    QString fileBuild() const;
    bool usableForFiles() const;   // all three file forms
};

// Texts of the 192 bytes of block 10 (fields at 0, 64 and 128).
IdentTexts parseIdentTexts(const uint8_t* block10, size_t size);
// The serial text rule: cut at the first CR found after the first character,
// then at most 15 characters.
QString cutSerialText(const QString& serial);
// Writes the cut serial text back into the 64-byte serial field (zero-filled).
void writeSerialField(uint8_t* block10, const QString& serialText);
// The identification line of status panel 2 (without the heater part).
QString identLine(const IdentTexts& t, uint32_t programVersionTime);
// Controller seconds shown as UTC date-time text (no summer hour).
QString utcTimeText(uint32_t seconds);

} // namespace svc
