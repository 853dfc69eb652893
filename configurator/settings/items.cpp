/*
 * Implements the parameter items: each one turns a controller reply or configuration-file text
 * into a value, adds its part to a write command, checks the controller's echo and gives its
 * configuration-file line. The BaseElementItem constructor builds the reply, file and protocol
 * keys from the name once. ItemInt and ItemFloat each keep a collected value and a confirmed
 * value, and the change test in CollectForWrite compares against the confirmed one. A load sets
 * both values. CollectForWrite then fills the command, and VerifyWritten reads the reply to it.
 * The helpers in the anonymous namespace format reals with std::to_chars and judge echoes by
 * rounding or cutting.
 */
#include "items.h"

#include "parsers.h"
#include "session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace conf {

// The mode is held by the session and read by every item's change test in CollectForWrite.
bool IsWriteAllMode(const Session& s) { return s.write.WriteAllMode; }
void SetWriteAllMode(Session& s) { s.write.WriteAllMode = true; }
void SetWriteChangesMode(Session& s) { s.write.WriteAllMode = false; }

namespace {

// The protocol line is "key=text", turned into a QString byte for byte as Latin-1.
void addProtocolLine(Session& s, const std::string& key, const std::string& text)
{
    s.write.protocol.append(QString::fromLatin1((key + "=" + text).c_str()));
}

// Rounds to exactly `digits` decimals, e.g. 0.5 with 2 gives "0.50"; to_chars failing gives an
// empty text.
std::string fixed(double v, int digits)
{
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    if (res.ec != std::errc())
        return std::string();
    return std::string(buf, res.ptr);
}

// The shortest fixed text that reads back as v.
std::string shortestFixed(double v)
{
    // Without a precision, to_chars gives the shortest text that reads back as v, e.g. 30.0 gives
    // "30" and 0.1 gives "0.1".
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return std::string();
    return std::string(buf, res.ptr);
}

// The digits behind the point of the shortest fixed text that reads back as v.
int carriedDigits(double v)
{
    const std::string t = shortestFixed(v);
    const std::size_t point = t.find('.');
    // "30" has 0 digits behind the point and "12.375" has 3.
    return point == std::string::npos ? 0 : int(t.size() - point - 1);
}

// v with at least `least` decimals: the digits that carry it (up to `most`
// of them, rounded beyond), padded with zeros to `least`.
std::string textWithDecimals(double v, int least, int most)
{
    // Traces: v = 1.5, least 2, most 9 gives carried 1 and digits 2, so the zero is padded and the
    // result is "1.50". A value whose shortest text has 12 decimals gives digits 9, so it is
    // rounded by fixed(v, 9).
    const int carried = carriedDigits(v);
    const int digits = std::max(least, std::min(carried, most));
    if (carried > digits)
        return fixed(v, digits);
    std::string t = shortestFixed(v);
    // The shortest text failed, so fall back to the rounded form.
    if (t.empty())
        return fixed(v, digits);
    if (digits > carried) {
        // An integer text needs its point before the padding zeros: "30" with 2 digits becomes
        // "30.00".
        if (carried == 0)
            t += '.';
        t.append(std::size_t(digits - carried), '0');
    }
    return t;
}

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number's text ("-12.39", "0.5", "30") cut to `decimals`
// digits behind the point, toward zero; nothing for any other text.
std::optional<double> cutText(std::string_view s, int decimals)
{
    // Builds a clean text to parse. Traces: "-12.39" with 1 decimal gives "-12" and frac "39", cut
    // to "3", so -12.3. ".5" reads as "0.5" and "5." as 5. An exponent such as "1e5" leaves
    // characters unread, so it is rejected.
    std::size_t i = 0;
    std::string out;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-')
            out += '-';
        ++i;
    }
    const std::size_t intFrom = i;
    while (i < s.size() && isDigitChar(s[i]))
        out += s[i++];
    const bool intDigits = i > intFrom;
    if (!intDigits)
        out += '0';
    std::string frac;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigitChar(s[i]))
            frac += s[i++];
    }
    // Rejects trailing characters, and a text with no digits at all, such as "-" or ".".
    if (i != s.size() || (!intDigits && frac.empty()))
        return std::nullopt;
    // The fraction is cut or zero-padded to `decimals` characters, so it truncates toward zero and
    // never rounds.
    frac.resize(std::size_t(std::max(decimals, 0)), '0');
    if (!frac.empty())
        out += '.' + frac;
    double v = 0.0;
    const auto res = std::from_chars(out.data(), out.data() + out.size(), v);
    if (res.ec != std::errc() || res.ptr != out.data() + out.size())
        return std::nullopt;
    return v;
}

bool sameNumber(double a, double b, int decimals)
{
    // The tolerance is a tiny share of one step, e.g. 1e-11 for 2 decimals. Both sides come from
    // texts with the same decimals, so they differ only by parsing noise.
    return std::fabs(a - b) <= 1e-9 * std::pow(10.0, -std::max(decimals, 0));
}

// The echo is `number` rounded to its decimals, give or take the rounding
// of a controller that holds the number as a 32-bit float.
bool roundsTo(double number, double echo, int decimals)
{
    // Example: number 1.25 with decimals 1 gives half = 0.05, so an echo of 1.2 and an echo of 1.3
    // are both accepted. The exact midpoint passes in either direction.
    const double half = 0.5 * std::pow(10.0, -std::max(decimals, 0));
    // A controller holding a 32-bit float is off by at most half of the
    // float's last bit (2^-24 of the value) before it rounds for the echo;
    // the rest allows for the doubles' own rounding.
    const double floatNoise = std::max(std::fabs(number), std::fabs(echo)) * std::ldexp(1.0, -24);
    return std::fabs(echo - number) <= half * (1 + 1e-9) + floatNoise;
}

// The echo is the text cut to its decimals, or the number's 32-bit float
// (written out whole) cut to them.
bool cutsTo(std::string_view text, double number, double echo, int decimals)
{
    const std::optional<double> cut = cutText(text, decimals);
    if (cut && sameNumber(*cut, echo, decimals))
        return true;
    // A number beyond the float range has no float to cut. Written as a negated <=, the test also
    // sends a NaN here.
    if (!(std::fabs(number) <= double(std::numeric_limits<float>::max())))
        return false;
    const float asFloat = static_cast<float>(number);
    // The float's exact decimal expansion ends long before 60 places for
    // any portion or rate a controller holds.
    const std::optional<double> floatCut = cutText(fixed(double(asFloat), 60), decimals);
    return floatCut && sameNumber(*floatCut, echo, decimals);
}

} // namespace

// Rounding is tried first, since only it can tell a new value from an old one. A cut match counts
// only if the previous value would not also have produced the echo.
bool EchoConfirms(const std::string& sentText, double echo, int echoDecimals, std::optional<double> previous)
{
    double sent = 0.0;
    const auto res = std::from_chars(sentText.data(), sentText.data() + sentText.size(), sent);
    // A sent text that does not parse, or a non-finite sent value or echo, never confirms.
    if (res.ec != std::errc() || !std::isfinite(sent) || !std::isfinite(echo))
        return false;
    if (roundsTo(sent, echo, echoDecimals))
        return true;
    if (!cutsTo(sentText, sent, echo, echoDecimals))
        return false;
    // Cut, but perhaps the controller's old value: a controller that kept it
    // would have answered the same.
    if (previous && std::isfinite(*previous)
        && (roundsTo(*previous, echo, echoDecimals) || cutsTo(shortestFixed(*previous), *previous, echo, echoDecimals)))
        return false;
    return true;
}

// ---- BaseElementItem -----------------------------------------------------

BaseElementItem::BaseElementItem(Session& s, const std::string& name, bool onlyIfChanged)
    : m_session(s), m_name(name), m_onlyIfChanged(onlyIfChanged)
{
    // Only a name of three or more characters ending in a digit is indexed, so the instance is a
    // single digit, 0..9. "PP" takes the other branch: field 'P', group "P", reply key "P=", file
    // key "\\\PP=". An empty name gives field 0 and an empty group.
    const std::size_t n = name.size();
    if (n >= 3 && name[n - 1] >= '0' && name[n - 1] <= '9') {
        m_instance = name[n - 1] - '0';
        m_field = name[n - 2];
        m_group = name.substr(0, n - 2);
        m_protocolKey = std::string(5, '\\') + m_group + "C" + name[n - 1] + m_field;
    } else {
        m_field = n ? name[n - 1] : '\0';
        m_group = n ? name.substr(0, n - 1) : std::string();
        m_protocolKey = std::string(5, '\\') + name;
    }
    m_replyKey = std::string(1, m_field) + "=";
    m_fileKey = std::string(3, '\\') + name + "=";
}

BaseElementItem::~BaseElementItem() = default;

// Only a failed parse on an item without an enable box makes the load fail; an item with an enable
// box is cleared and the load still succeeds.
bool BaseElementItem::FinishLoad(bool parsed)
{
    if (parsed) {
        TickEnableBox(true);
        ShowValue();
        return true;
    }
    if (HasEnableBox()) {
        ClearValue();
        return true;
    }
    return false;
}

// Appends key and text with no separator, e.g. "Q=12"; any separation between fields is the
// caller's part.
void BaseElementItem::AppendToCommand(std::string& command, const std::string& text)
{
    command += m_replyKey + text;
    addProtocolLine(m_session, m_protocolKey, text);
}

void BaseElementItem::DisableControl()
{
    // The value is cleared before the binding disables or hides the control.
    ClearValue();
    DisableBinding();
}

void BaseElementItem::HideControl()
{
    ClearValue();
    HideBinding();
}

// ---- ItemInt ---------------------------------------------------------------

ItemInt::ItemInt(Session& s, const std::string& name, bool onlyIfChanged, std::int32_t off, ParamKind kind)
    : BaseElementItem(s, name, onlyIfChanged), offset(off), m_kind(kind)
{
}

bool ItemInt::LoadFromText(const ParseSource& src)
{
    // Both flags are reset on each load, so a held not-set value or an unchanged mark never
    // outlives a new load.
    m_unchanged = false;
    m_heldNotSet = false;
    int v = 0;
    const bool ok = ParseIntField(src.reply ? m_replyKey : m_fileKey, v, src);
    // Set even when the parse fails, so the source of the last load attempt decides the change
    // test.
    m_loadedFromFile = !src.reply;
    if (ok) {
        value = v;
        // A file load forgets the confirmed value, so the next change test always writes the
        // file's value.
        confirmed = src.reply ? v : ItemNoValue;
    }
    return FinishLoad(ok);
}

bool ItemInt::CollectForWrite(std::string& command)
{
    m_unchanged = false;
    int v = 0;
    // An unticked box sends nothing unless ShowAsNotSet kept a value; that value then goes through
    // the same change test as a typed one.
    if (EnableBoxUnticked()) {
        if (!m_heldNotSet || value == ItemNoValue) {
            value = ItemNoValue;
            return true;
        }
        v = value;   // shown as not set, and left so
    } else {
        // A ticked box means the operator takes over, so the held not-set mark is dropped.
        m_heldNotSet = false;
        if (!ReadControl(v))
            return false;
    }
    // Example: confirmed 5, control 5, loaded from the device. In write-changes mode it is
    // skipped. In write-all mode it is sent, unless the item is only-if-changed.
    if (confirmed != ItemNoValue && v == confirmed && !m_loadedFromFile && (m_onlyIfChanged || !IsWriteAllMode(m_session)))
        m_unchanged = true;
    value = v;
    if (!m_unchanged)
        AppendToCommand(command, std::to_string(v));
    return true;
}

int ItemInt::VerifyWritten(const ParseSource& src)
{
    // Nothing was written, so there is nothing to check and it counts as agreed.
    if (value == ItemNoValue || m_unchanged)
        return 0;
    int dv = 0;
    if (!ParseIntField(src.reply ? m_replyKey : m_fileKey, dv, src))
        return 1;
    if (dv == value) {
        confirmed = value;
        return 0;
    }
    // The controller holds another value, so both values take it over and the caller sees 2.
    value = dv;
    confirmed = dv;
    return 2;
}

std::string ItemInt::FileLine()
{
    // An item without a value contributes no line; otherwise e.g. "\\\PP=3".
    if (value == ItemNoValue)
        return std::string();
    return m_fileKey + std::to_string(value);
}

bool ItemInt::IsEmpty() { return value == ItemNoValue; }

void ItemInt::TakeControllerValue(std::int32_t v)
{
    m_heldNotSet = false;
    value = v;
    confirmed = v;
    FinishLoad(true);
}

void ItemInt::ShowAsNotSet()
{
    // Without a value nothing can be held, so the item stays plainly empty.
    if (value == ItemNoValue)
        return;
    m_heldNotSet = true;
    TickEnableBox(false);
    ShowValue();
}

void ItemInt::ConfirmValue() { confirmed = value; }
bool ItemInt::HasConfirmedValue() const { return confirmed != ItemNoValue; }

void ItemInt::ClearValue()
{
    m_heldNotSet = false;
    value = ItemNoValue;
    confirmed = ItemNoValue;
    TickEnableBox(false);
    ClearControl();
}

bool ItemInt::ReadControl(int& v)
{
    // Without a bound control the item's own value stands in; no value fails the read.
    if (value == ItemNoValue)
        return false;
    v = value;
    return true;
}

// ---- ItemFloat -------------------------------------------------------------

ItemFloat::ItemFloat(Session& s, const std::string& name, bool onlyIfChanged, int dec)
    : BaseElementItem(s, name, onlyIfChanged), decimals(dec)
{
    // Derives the display and write digits from the clamped decimals.
    UpdateFormats();
}

void ItemFloat::UpdateFormats()
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 8)
        decimals = 8;
    m_displayDigits = decimals;
    // Example: 2 decimals are shown with 2 digits and sent with 3.
    m_writeDigits = decimals + 1;
}

double ItemFloat::Resolution() const
{
    // Built by repeated multiplication by 0.1, so the result is only close to the exact power,
    // e.g. about 0.01 for 2 decimals.
    double r = 1.0;
    for (int i = 0; i < decimals; ++i)
        r *= 0.1;
    return r;
}

std::string ItemFloat::FormatDisplay(double v) const { return fixed(v, m_displayDigits); }
std::string ItemFloat::FormatWrite(double v) const { return fixed(v, m_writeDigits); }
std::string ItemFloat::ValueText(double v) const
{
    // Example: write digits 3. 1.5 is sent as "1.500", and a value carrying 12 decimals is rounded
    // to 9.
    return fixed(v, std::max(m_writeDigits, std::min(carriedDigits(v), kMaxValueDigits)));
}
std::string ItemFloat::FileText(double v) const
{
    // The file's decimals apply only while the value equals the loaded one exactly. A file "2.500"
    // on a 1-decimal item is saved as "2.500" again; any change falls back to the display digits.
    const bool asFileGave = m_loadedFromFile && m_fileDecimals >= 0 && v == m_fileValue;
    const int least = asFileGave ? m_fileDecimals : m_displayDigits;
    return textWithDecimals(v, least, std::max(least, kMaxValueDigits));
}

bool ItemFloat::LoadFromText(const ParseSource& src)
{
    m_unchanged = false;
    double v = 0.0;
    // The parser also records the number's decimals in the reply, for ReplyDecimals.
    const bool ok = ParseFloatField(src.reply ? m_replyKey : m_fileKey, v, src, &m_replyDecimals);
    m_loadedFromFile = !src.reply;
    // A reply load, or a failed file parse, leaves no file decimals, so FileText uses the display
    // digits.
    m_fileDecimals = -1;
    if (ok) {
        value = v;
        noValue = false;
        // m_confirmed is stored either way, but it counts only after a reply.
        m_hasConfirmed = src.reply;
        m_confirmed = v;
        if (!src.reply) {
            // The decimals the file wrote the value with (found again quietly:
            // the number has just been read).
            const ParseSource quiet {src.text, false, nullptr};
            double again = 0.0;
            int written = -1;
            // The decimals are taken only when the second read gives the same number, and are
            // capped at kMaxFileDecimals.
            if (ParseRealAsWritten(m_fileKey, again, written, quiet) && again == v)
                m_fileDecimals = std::min(written, kMaxFileDecimals);
            m_fileValue = v;
        }
    }
    return FinishLoad(ok);
}

bool ItemFloat::CollectForWrite(std::string& command)
{
    // An unticked box sends nothing and marks the item empty, so VerifyWritten returns 0 for it.
    if (EnableBoxUnticked()) {
        noValue = true;
        return true;
    }
    m_unchanged = false;
    double v = 0.0;
    if (!ReadControl(v))
        return false;
    // This is the same change test as ItemInt's, by exact double equality with the confirmed
    // value.
    if (m_hasConfirmed && v == m_confirmed && !m_loadedFromFile && (m_onlyIfChanged || !IsWriteAllMode(m_session)))
        m_unchanged = true;
    value = v;
    noValue = false;
    if (!m_unchanged)
        AppendToCommand(command, ValueText(value));
    return true;
}

int ItemFloat::VerifyWritten(const ParseSource& src)
{
    if (noValue || m_unchanged)
        return 0;
    double dv = 0.0;
    int echoDecimals = 0;
    // The echo's own decimals decide how finely EchoConfirms compares.
    if (!ParseRealAsWritten(src.reply ? m_replyKey : m_fileKey, dv, echoDecimals, src))
        return 1;
    // The confirmed value from before the write lets a cut echo be told apart from an unchanged
    // controller.
    const std::optional<double> previous = m_hasConfirmed ? std::optional<double>(m_confirmed) : std::nullopt;
    if (!EchoConfirms(ValueText(value), dv, echoDecimals, previous)) {
        // The item takes over the controller's value, and the caller sees 2.
        value = dv;
        m_confirmed = dv;
        m_hasConfirmed = true;
        return 2;
    }
    // The echo is the value written, maybe shown with fewer digits: the
    // controller holds the value written.
    m_confirmed = value;
    m_hasConfirmed = true;
    return 0;
}

std::string ItemFloat::FileLine()
{
    if (noValue)
        return std::string();
    return m_fileKey + FileText(value);
}

void ItemFloat::ClearValue()
{
    // Only the flag marks emptiness; `value` keeps its old number, and ShowValue presents the
    // empty state.
    noValue = true;
    m_hasConfirmed = false;
    m_fileDecimals = -1;
    TickEnableBox(false);
    ShowValue();
}

bool ItemFloat::IsEmpty() { return noValue; }

bool ItemFloat::ReadControl(double& v)
{
    if (noValue)
        return false;
    v = value;
    return true;
}

void ItemFloat::ConfirmValue()
{
    if (noValue)
        return;
    m_confirmed = value;
    m_hasConfirmed = true;
}
bool ItemFloat::HasConfirmedValue() const { return m_hasConfirmed; }

// ---- items without a control ------------------------------------------------

BaseElementItem* MakeValueItem(Session& s, const std::string& name, int kind, bool onlyIfChanged, int b)
{
    // The caller owns the object made by new. An edit ignores `b` and gets offset 0. The other
    // integer kinds take `b` as offset, and a real takes it as decimals, clamped to 0..8.
    switch (kind) {
    case KindIntEdit: return new ItemInt(s, name, onlyIfChanged, 0, KindIntEdit);
    case KindIntCombobox:
    case KindIntCheckbox:
    case KindIntRadiogroup: return new ItemInt(s, name, onlyIfChanged, b, ParamKind(kind));
    case KindFloat: return new ItemFloat(s, name, onlyIfChanged, b);
    default: return nullptr;
    }
}

} // namespace conf
