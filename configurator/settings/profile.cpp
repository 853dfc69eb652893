/*
 * Reads, prepares and writes the controller's profile, which is either a letter or a number.
 * ReadPGroup retries ReadPGroupOnce up to three times from the device, or parses a file text once.
 * A found letter sets ProfileLetter and ProfileIsLetter; otherwise the PP item loads the number.
 * ValidatePGroup or SetProfileLetterCommand fills pendingWrites["P"], which WritePGroup sends and
 * checks against the controller's echo, reading the group back on a mismatch.
 */
#include "profile.h"

#include <cstring>

#include "allparams.h"
#include "cp1251.h"
#include "grouptable.h"
#include "items.h"
#include "messagegates.h"
#include "parsers.h"
#include "session.h"
#include "settingsview.h"
#include "transport.h"

namespace conf {

namespace {

const char* const kMarker = "\r\n\r\nP";

ItemInt* ppItem(Session& s) { return s.Params().Get<ItemInt>("PP"); }

QString letterText(char c) { return QString(cp1251Char(static_cast<uint8_t>(c))); }

void readBackUnlessFromFile(Session& s)
{
    // A form loaded from a file has no controller value to restore, so only device-read settings
    // are read back.
    if (!s.values.SettingsFromFile)
        ReadPGroup(s, true, std::string());
}

} // namespace

char LowerLatin(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string ProfileDescription(const Session& s)
{
    const QByteArray key = toCp1251(QStringLiteral("#Профиль:"));
    const std::string_view reply = ReplyText(s);
    const std::size_t found = reply.find(std::string_view(key.constData(), size_t(key.size())));
    if (found == std::string_view::npos)
        return {};
    std::string out;
    // found + 1 skips the "#". Copying stops at a NUL, at a byte that is neither printable ASCII
    // nor 0xC0 or above, or after 100 bytes.
    for (const char* p = reply.data() + found + 1; *p && out.size() < 100; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (!((b >= 0x20 && b <= 0x7E) || b >= 0xC0))
            break;
        out += char(b);
    }
    return out;
}

bool ReadPGroup(Session& s, bool fromDevice, const std::string& text)
{
    // A file text read once is no last try (ReadGroup).
    if (!fromDevice)
        return ReadPGroupOnce(s, false, text, false);
    // Only pass 2 is marked as the last try, and a cancel by the operator ends the retries at
    // once.
    for (int pass = 0; pass < 3; ++pass) {
        const bool lastTry = pass == 2;
        if (ReadPGroupOnce(s, true, std::string(), lastTry))
            return true;
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}

bool ReadPGroupOnce(Session& s, bool fromDevice, const std::string& text, bool lastTry)
{
    if (fromDevice) {
        SetSendBuffer(s, QByteArray(ReadPrefix) + "P.P\r");
        if (Exchange(s, "P.P", kMarker, false) == 0) {
            if (s.exchange.UserCancelled)
                ShowCancelMessage(s);
            else
                LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось прочитать значение профиля!"));
            return false;
        }
    }
    // Taken after the exchange: the reply is the one just received.
    const ParseSource source = fromDevice ? ReplySource(s) : FileSource(text, s.gate);
    ItemInt* pp = ppItem(s);
    // The device answers "P=". A file is searched under the item's file key, or under three
    // backslashes and "PP=" when no PP item exists.
    const std::string key = fromDevice ? std::string("P=") : (pp ? pp->FileKey() : std::string("\\\\\\PP="));
    char letter = 0;
    // The letter is tried first without reporting, so a numeric value falls through to the item
    // quietly.
    if (ParseLetterField(key, letter, source, false)) {
        s.values.ProfileIsLetter = true;
        s.values.ProfileLetter = letter;
        if (s.form)
            s.form->SetText("PPEdit", letterText(letter));
        if (s.profileDialog)
            s.profileDialog->SetText("PPEdit", letterText(letter));
        return true;
    }
    if (pp)
        pp->LoadFromText(source);
    // The numeric path leaves ProfileLetter as it was; only this flag tells the two cases apart.
    s.values.ProfileIsLetter = false;
    if (s.profileDialog)
        s.profileDialog->SetText("PPEdit", s.form ? s.form->Text("PPEdit") : QString());
    return true;
}

bool ValidatePGroup(Session& s)
{
    PendingWrite& pending = s.write.pendingWrites["P"];
    // clear() keeps the echo key; it is replaced only when a command is built below.
    pending.clear();
    ItemInt* pp = ppItem(s);
    // The command was just cleared, so before is 0 and RecordSent covers everything
    // CollectForWrite appended.
    const std::size_t before = pending.command.size();
    if (!pp || !pp->CollectForWrite(pending.command)) {
        ShowWriteError(s, QStringLiteral("Ошибка при вводе значения профиля!"));
        return false;
    }
    RecordSent(pending, *pp, before);
    if (pending.command.empty())
        return true;
    pending.command = std::string(WritePrefix) + "P." + pending.command + "\r";
    pending.echoKey = pp->ReplyKey();
    return true;
}

void SetProfileLetterCommand(Session& s, char letter)
{
    s.values.ProfileLetter = letter;
    PendingWrite& pending = s.write.pendingWrites["P"];
    pending.clear();
    pending.echoKey = "P=";
    // Example: letter 'b' gives three backslashes, "P.Pb" and CR. ProfileIsLetter is not changed
    // here.
    pending.command = std::string(WritePrefix) + "P.P" + letter + "\r";
}

bool WritePGroup(Session& s)
{
    PendingWrite& pending = s.write.pendingWrites["P"];
    if (pending.command.empty())
        return true;
    SetSendBuffer(s, QByteArray::fromStdString(pending.command));
    if (Exchange(s, QByteArray::fromStdString(pending.echoKey), kMarker, false) == 0) {
        if (s.exchange.UserCancelled) {
            // A cancelled write is not read back. Any other failed exchange restores the shown
            // value from the device.
            ShowCancelMessage(s);
            return false;
        }
        ShowErrorDialog(s, QStringLiteral("Не удалось записать значение профиля!"));
        readBackUnlessFromFile(s);
        return false;
    }
    // The mode follows the last reading, not the command that was built.
    if (s.values.ProfileIsLetter) {
        char got = 0;
        if (!ParseLetterField("P=", got, ReplySource(s), true)) {
            ShowErrorDialog(s, QStringLiteral("Не удалось записать значение профиля!"));
            return false;
        }
        if (LowerLatin(got) != LowerLatin(s.values.ProfileLetter)) {
            ShowErrorDialog(s, QStringLiteral("Не удалось изменить значение профиля!"));
            return false;
        }
        return true;
    }
    bool mismatch = false;
    for (const SentValue& sent : pending.sent) {
        // Every sent value is checked: a result of 1 or 2 picks one of the two failure texts, and
        // any non-zero result leads to one read back after the loop.
        const int v = VerifySent(s, sent);
        if (v == 1)
            ShowErrorDialog(s, QStringLiteral("Не удалось записать значение профиля!"));
        else if (v == 2)
            ShowErrorDialog(s, QStringLiteral("Не удалось изменить значение профиля!"));
        mismatch = mismatch || v != 0;
    }
    if (mismatch)
        readBackUnlessFromFile(s);
    // Mismatches are reported but still return true; only a failed exchange or a failed letter
    // check returns false.
    return true;
}

const GroupSpec& PGroupSpec()
{
    // Built once, on the first call.
    static const GroupSpec spec = [] {
        GroupSpec g("P", {"P"});
        g.Rows("C", "1. Пар-ры управл.комплексом", "    Профиль :", {
            IntEdit("PP", "Профиль:").Box().Col(0).ReadOnly(),
        });
        // Read with the other groups; validated and written only by the dialog.
        Family f;
        f.id = "P";
        f.read = ReadPGroup;
        g.families.push_back(f);
        g.FileAt(31);
        return g;
    }();
    return spec;
}

} // namespace conf
