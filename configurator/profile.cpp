/*
 * Reads, checks and writes the controller's profile, which the device reports either as one letter
 * or as a number. ReadPGroup tries a device reading up to three times through ReadPGroupOnce, or
 * parses file text once. The outcome sets the shared ProfileLetter and ProfileIsLetter and fills
 * the PP edit on the settings form and the edit in ProfileForm. EditProfile reads first, then
 * loops on the dialog until it gets an acceptable entry and queues the "P" entry of
 * GroupWriteCommands: a letter directly, a number through ValidatePGroup. WritePGroup sends that
 * entry and checks the reply. PGroupSpec registers only the reading.
 */
#include "profile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

#include "allparams.h"
#include "confstate.h"
#include "cp1251.h"
#include "exchangelog.h"
#include "grouptable.h"
#include "items.h"
#include "messagegates.h"
#include "parsers.h"
#include "smalldialogs.h"
#include "transport.h"

namespace conf {

char ProfileLetter = 0;
unsigned char ProfileIsLetter = 0;

namespace {

// The same marker is handed to Exchange for both the reading and the writing of the profile.
const char* const kMarker = "\r\n\r\nP";

// The PP item may be absent from the registry, so every caller checks the pointer before using it.
ItemIntEdit* ppItem() { return GetAllParams().Get<ItemIntEdit>("PP"); }

// Null when there is no PP item, so callers that write to the edit must check it first.
QLineEdit* settingsPPEdit()
{
    ItemIntEdit* pp = ppItem();
    return pp ? pp->Edit() : nullptr;
}

// Folds only the ASCII capitals A–Z, so letter comparisons ignore Latin case alone: 'B' and 'b'
// match, while cp1251 letters are compared byte for byte.
char lowerLatin(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The stored profile is a single cp1251 byte; it is turned into one character for the edits.
QString letterText(char c) { return QString(cp1251Char(static_cast<uint8_t>(c))); }

// After a failed or unconfirmed write the value is read back from the device so the forms show
// what it really holds; with SettingsFromFile set there is no device reading to make.
void readBackUnlessFromFile(ExchangeLog* form)
{
    if (!SettingsFromFile)
        ReadPGroup(form, true, std::string());
}

} // namespace

// Searches ReplyBuffer for the cp1251 bytes of "#Профиль:" and copies from the byte after '#', so
// the result starts with "Профиль:". Copying stops at the first byte that is neither printable
// ASCII nor 0xC0 and above, so a CR ends it.
std::string ProfileDescription()
{
    const QByteArray key = toCp1251(QStringLiteral("#Профиль:"));
    const char* at = std::strstr(ReplyBuffer, key.constData());
    if (!at)
        return {};
    std::string out;
    for (const char* p = at + 1; *p && out.size() < 100; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        // 0xC0–0xFF are the cp1251 Cyrillic letters; other bytes above 0x7E, Ё and ё among them,
        // end the description.
        if (!((b >= 0x20 && b <= 0x7E) || b >= 0xC0))
            break;
        out += char(b);
    }
    return out;
}

// LastTry is 0 on passes 0 and 1 and 1 on the third pass. A cancel by the user ends the retries at
// once with false instead of trying again.
bool ReadPGroup(ExchangeLog* form, bool fromDevice, const std::string& text)
{
    if (!fromDevice)
        return ReadPGroupOnce(form, false, text);
    for (int pass = 0; pass < 3; ++pass) {
        LastTry = pass == 2 ? 1 : 0;
        if (ReadPGroupOnce(form, true, std::string()))
            return true;
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ReadPGroupOnce(ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // For a device reading the source text is empty; the parsers are given no text in that case.
    const std::string source = fromDevice ? std::string() : text;
    if (fromDevice) {
        SetSendBuffer(QByteArray(ReadPrefix) + "P.P\r");
        // A zero from Exchange counts as failure. A cancel gets its own message instead of the
        // read error.
        if (Exchange(form, "P.P", kMarker, false) == 0) {
            if (UserCancelled)
                ShowCancelMessage();
            else
                LastTryMessageDlg(QStringLiteral("Не удалось прочитать значение профиля!"));
            return false;
        }
    }
    ItemIntEdit* pp = ppItem();
    // The device reply carries "P="; a settings file uses the item's own file key, with a literal
    // key as the fallback when the item is missing.
    const std::string key = fromDevice ? std::string("P=") : (pp ? pp->FileKey() : std::string("\\\\\\PP="));
    char letter = 0;
    // A letter was found: letter mode is set and both edits show the letter, so later writes go
    // through the letter path of WritePGroup.
    if (ParseLetterField(key, letter, source, false)) {
        ProfileIsLetter = 1;
        ProfileLetter = letter;
        if (QLineEdit* e = settingsPPEdit())
            e->setText(letterText(letter));
        if (ProfileForm && ProfileForm->PPEdit)
            ProfileForm->PPEdit->setText(letterText(letter));
        return true;
    }
    // No letter: the PP item loads the number from the same source and letter mode is cleared. The
    // dialog edit then copies whatever the settings edit shows, or is emptied if that edit is
    // missing.
    if (pp)
        pp->LoadFromText(source);
    ProfileIsLetter = 0;
    if (ProfileForm && ProfileForm->PPEdit) {
        QLineEdit* e = settingsPPEdit();
        ProfileForm->PPEdit->setText(e ? e->text() : QString());
    }
    return true;
}

bool ValidatePGroup(ExchangeLog* /*form*/)
{
    // The pending entry is cleared first, so no command or sent values from an earlier validation
    // survive.
    PendingWrite& pending = GroupWriteCommands()["P"];
    pending.clear();
    ItemIntEdit* pp = ppItem();
    // The offset where this item's text begins is passed to RecordSent so the sent values can be
    // checked after the write.
    const std::size_t before = pending.command.size();
    if (!pp || !pp->CollectForWrite(pending.command)) {
        ShowWriteError(QStringLiteral("Ошибка при вводе значения профиля!"));
        return false;
    }
    RecordSent(pending, *pp, before);
    // An empty command means there is nothing to write. That counts as success, and WritePGroup
    // then sends nothing.
    if (pending.command.empty())
        return true;
    pending.command = std::string(WritePrefix) + "P." + pending.command + "\r";
    // The echo key is taken from the registry's LastKey, which is read right after CollectForWrite
    // has run.
    pending.echoKey = GetAllParams().LastKey;
    return true;
}

bool WritePGroup(ExchangeLog* form)
{
    PendingWrite& pending = GroupWriteCommands()["P"];
    // Nothing queued, for example after a validation that produced no command: success without any
    // exchange.
    if (pending.command.empty())
        return true;
    SetSendBuffer(QByteArray::fromStdString(pending.command));
    // On failure a cancel returns at once. Any other failure shows the write error and reads the
    // value back before returning false.
    if (Exchange(form, QByteArray::fromStdString(pending.echoKey), kMarker, false) == 0) {
        if (UserCancelled) {
            ShowCancelMessage();
            return false;
        }
        ShowErrorDialog(QStringLiteral("Не удалось записать значение профиля!"));
        readBackUnlessFromFile(form);
        return false;
    }
    // In letter mode the reply's "P=" letter must equal ProfileLetter apart from Latin case. A
    // missing letter and a different letter each get their own message, and no read-back follows.
    if (ProfileIsLetter) {
        char got = 0;
        if (!ParseLetterField("P=", got, std::string(), true)) {
            ShowErrorDialog(QStringLiteral("Не удалось записать значение профиля!"));
            return false;
        }
        if (lowerLatin(got) != lowerLatin(ProfileLetter)) {
            ShowErrorDialog(QStringLiteral("Не удалось изменить значение профиля!"));
            return false;
        }
        return true;
    }
    bool mismatch = false;
    // Numeric mode: VerifySent code 1 shows the "could not write" message and code 2 the "could
    // not change" one. Any nonzero code leads to one read-back after the loop, yet the function
    // still returns true.
    for (const SentValue& s : pending.sent) {
        const int v = VerifySent(s);
        if (v == 1)
            ShowErrorDialog(QStringLiteral("Не удалось записать значение профиля!"));
        else if (v == 2)
            ShowErrorDialog(QStringLiteral("Не удалось изменить значение профиля!"));
        mismatch = mismatch || v != 0;
    }
    if (mismatch)
        readBackUnlessFromFile(form);
    return true;
}

// The order matters: the link is opened, the profile is read (with retries), and only then is the
// dialog shown. Any failure before the dialog ends the command silently.
void EditProfile(MainView* form)
{
    if (!OpenDeviceLink(form))
        return;
    WriteInProgress = 0;
    if (!ReadPGroup(form, true, std::string()))
        return;
    if (!ProfileForm || !ProfileForm->PPEdit)
        return;
    if (ProfileForm->ProfileLabel) {
        // The label is hidden first so a description from an earlier reading does not stay when
        // this reply has none; plain text keeps the device's bytes from being taken as markup.
        ProfileForm->ProfileLabel->setVisible(false);
        const std::string description = ProfileDescription();
        if (!description.empty()) {
            ProfileForm->ProfileLabel->setTextFormat(Qt::PlainText);
            ProfileForm->ProfileLabel->setText(fromCp1251(QByteArray::fromStdString(description)));
            ProfileForm->ProfileLabel->setVisible(true);
        }
    }
    // The letter of the reading just made is what a new entry is compared against, even after
    // ProfileLetter changes.
    const char oldLetter = ProfileLetter;
    for (;;) {
        if (ProfileForm->exec() != QDialog::Accepted)
            return;
        const QString input = ProfileForm->PPEdit->text();
        if (ProfileIsLetter) {
            qsizetype i = 0;
            // Leading blanks are skipped, so the first non-blank character is the one used.
            while (i < input.size() && input[i] == u' ')
                ++i;
            // An empty entry, or one whose first non-blank character is an ASCII digit, is refused
            // and the dialog reopens. In letter mode no number can be entered, while non-ASCII
            // digits pass.
            if (input.isEmpty() || (i < input.size() && input[i].isDigit() && input[i].unicode() < 128)) {
                MessageService::info(nullptr, ParserMessageTitle(),
                                          QString::fromUtf8(kLetterInputError), MsgIcon::None);
                continue;
            }
            if (i >= input.size())
                continue;   // blanks only
            // Only the first non-blank character counts: "  b x" gives 'b'.
            const char letter = cp1251Byte(input[i]);
            if (lowerLatin(letter) == lowerLatin(oldLetter)) {
                ShowInfoDialog(QStringLiteral("Значение не изменилось!"));
                continue;
            }
            // ProfileLetter is set before the write because WritePGroup compares the device's echo
            // against it.
            ProfileLetter = letter;
            PendingWrite& pending = GroupWriteCommands()["P"];
            pending.clear();
            pending.echoKey = "P=";
            // A letter goes without "=": WritePrefix + "P.P" + letter + CR, built here rather than
            // by ValidatePGroup.
            pending.command = std::string(WritePrefix) + "P.P" + letter + "\r";
            // EditProfile returns after this one attempt whatever its outcome; WritePGroup reports
            // any failure itself.
            WritePGroup(form);
            return;
        }
        // A number: the dialog's entry is to be written, whatever the enable
        // box of the settings form says.
        if (QLineEdit* e = settingsPPEdit())
            e->setText(input);
        if (ItemIntEdit* pp = ppItem()) {
            if (QCheckBox* box = pp->EnableCheckBox())
                box->setChecked(true);
        }
        // ValidatePGroup shows its own error; a second one appears only when TypeMes is not 1. The
        // dialog then reopens for another entry.
        if (!ValidatePGroup(form)) {
            if (TypeMes != 1)
                ShowErrorDialog(QStringLiteral("Ошибка при вводе значения профиля!"));
            continue;
        }
        WritePGroup(form);
        return;
    }
}

const GroupSpec& PGroupSpec()
{
    // Built once on first use as a function-local static. It declares group "P" with one read-only
    // PP edit that has an enable box, placed in the "    Профиль :" box of the tab's first sheet.
    static const GroupSpec spec = [] {
        GroupSpec g("P", {"P"});
        g.Rows("C", "1. Пар-ры управл.комплексом", "    Профиль :", {
            IntEdit("PP", "Профиль:").Box().Col(0).ReadOnly(),
        });
        // Read with the other groups; validated and written only by the dialog.
        Family f;
        f.id = "P";
        // Only the read hook is set, so full readings include the profile while validation and
        // writing stay with EditProfile.
        f.read = ReadPGroup;
        g.families.push_back(f);
        g.FileAt(31);
        return g;
    }();
    return spec;
}

} // namespace conf
