/*
 * Reads, checks and writes the controller's clock, group R and the summer and winter switch rules
 * for the time tab, all through module-level state. A read sends a request, parses fields from the
 * reply (or, for a file load, from file text) into DeviceClock and DstSwitchSettings, and mirrors
 * them into controls found by object name. Validation turns the controls back into values and
 * leaves one pending command per group in GroupWriteCommands. The write step sends each non-empty
 * command and compares the echo with what was sent, so validation must run before the matching
 * write.
 */
#include "clockgroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "allparams.h"
#include "confstate.h"
#include "grouptable.h"
#include "ident.h"
#include "items.h"
#include "exchangelog.h"
#include "messagegates.h"
#include "parsers.h"
#include "radiogroup.h"
#include "settingsview.h"
#include "smalldialogs.h"
#include "transport.h"

namespace conf {

// Filled by ReadDeviceClockOnce and by BuildClockCommands as each entry parses; WriteClock takes
// the expected echo from it, so it must hold the values just built into the commands.
DeviceClockRec DeviceClock;
DstSwitchSettingsRec DstSwitchSettings;

namespace {

// What the controller is known to hold for each rule (set by a read and by a
// verified write, forgotten by a file load); "Записать изменения" sends a rule
// only when the form differs from it.
struct KnownRule {
    DstSwitch rule;
    // False until a device read or a verified write; while false, validateSeason treats the rule
    // as changed whatever the form holds.
    bool known = false;
};
KnownRule ConfirmedSummer;
KnownRule ConfirmedWinter;

// What the last validation put into each rule's pending command.
DstSwitch SentSummer;
// Kept apart from DstSwitchSettings so that writeSeason checks the echo against exactly the rule
// that went into the command.
DstSwitch SentWinter;

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// Looks a control up by object name in the settings form; null when there is no settings view or
// no such child, which the helpers below turn into -1 or into doing nothing.
template <class T>
T* formChild(const char* name)
{
    QWidget* form = SettingsFormView ? SettingsFormView->ControlsWidget() : nullptr;
    return form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

int comboIndex(const char* name)
{
    auto* c = formChild<QComboBox>(name);
    return c ? c->currentIndex() : -1;
}

// An index outside the box's items clears the selection instead: with 12 items, index 12 leaves
// the box empty, which validateSeason later refuses.
void setCombo(const char* name, int index)
{
    if (auto* c = formChild<QComboBox>(name))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int radioIndex(const char* name)
{
    auto* r = formChild<TRadioGroup>(name);
    return r ? r->itemIndex() : -1;
}

void setRadio(const char* name, int index)
{
    if (auto* r = formChild<TRadioGroup>(name))
        r->setItemIndex(index);
}

// Reads up to three decimal numbers separated by `sep` directly at `p`;
// returns how many were read.
int readTriple(const char* p, char sep, int out[3])
{
    int n = 0;
    while (n < 3) {
        if (n > 0) {
            if (*p != sep)
                break;
            ++p;
        }
        // Blanks after a separator are skipped, so "12: 5" still reads two numbers.
        while (*p == ' ')
            ++p;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        // Stops at text that is no number, a value strtol cannot hold, or one outside int
        // (INT32_MIN itself excluded); numbers read so far still count. "12:05:30" with ':' reads
        // three, "12:05" reads two.
        if (end == p || errno == ERANGE || v < INT32_MIN + 1L || v > INT32_MAX)
            break;
        out[n++] = int(v);
        p = end;
    }
    return n;
}

// The numbers behind the first `key` anywhere in the reply; -1 without the key.
int replyTriple(const char* key, char sep, int out[3])
{
    // Searches the whole ReplyBuffer and takes the first occurrence, so the key need not start the
    // reply.
    const char* at = std::strstr(ReplyBuffer, key);
    if (!at)
        return -1;
    return readTriple(at + std::strlen(key), sep, out);
}

// ---- the clock's controls ------------------------------------------------------

struct ClockControls {
    QLineEdit* hour = nullptr;
    QLineEdit* minute = nullptr;
    QLineEdit* second = nullptr;
    QLineEdit* day = nullptr;
    QComboBox* month = nullptr;
    QLineEdit* year = nullptr;
};

ClockControls settingsClock()
{
    return {formChild<QLineEdit>("HourEdit"), formChild<QLineEdit>("MinuteEdit"), formChild<QLineEdit>("SecEdit"),
            formChild<QLineEdit>("DayEdit"),  formChild<QComboBox>("MonthComboBox"), formChild<QLineEdit>("YearEdit")};
}

// Without the clock dialog every control is null; showClock then does nothing and
// BuildClockCommands refuses.
ClockControls dialogClock()
{
    if (!CorrectTimeForm)
        return {};
    return {CorrectTimeForm->HourEdit, CorrectTimeForm->MinuteEdit, CorrectTimeForm->SecEdit,
            CorrectTimeForm->DayEdit,  CorrectTimeForm->MonthComboBox, CorrectTimeForm->YearEdit};
}

// Each control may be null and is then skipped; a month outside 1..12 leaves the month box without
// a selection, since the box holds month m at index m - 1.
void showClock(const ClockControls& c)
{
    if (c.hour)
        c.hour->setText(QString::number(DeviceClock.Hour));
    if (c.minute)
        c.minute->setText(QString::number(DeviceClock.Minute));
    if (c.second)
        c.second->setText(QString::number(DeviceClock.Second));
    if (c.day)
        c.day->setText(QString::number(DeviceClock.Day));
    if (c.month)
        c.month->setCurrentIndex(DeviceClock.Month >= 1 && DeviceClock.Month <= 12 ? DeviceClock.Month - 1 : -1);
    if (c.year)
        c.year->setText(QString::number(DeviceClock.Year));
}

// ---- group R ------------------------------------------------------------------------

GroupDef makeRDef()
{
    // The group reads the fields C and E; RC and RE each carry their own error texts.
    GroupDef s = NewGroupDef("R", "CE");
    s.readFailText = QStringLiteral("Не удалось прочитать дату и время!");
    s.writeFailText = QStringLiteral("Не удалось записать информацию из пункта \"Время и календарь\"!");
    s.ending = WriteEnding::ReturnReadBack;
    s.fileReadRetries = true;
    s.params = {
        LoadedParam("RC", "Не удалось распознать контрактный час в пункте \"Время и календарь\"!",
                    "Ошибка при вводе контрактного часа в пункте \"Время и календарь\"!",
                    "Не удалось распознать информацию!", "Не удалось поменять параметр \"Контрактный час\"!"),
        LoadedParam("RE",
                    "Не удалось распознать параметр использования летнего времени в пункте \"Время и календарь\"!",
                    "Ошибка при вводе параметра использования летнего времени в пункте \"Время и календарь\"!",
                    "Не удалось записать параметр \"Разрешение перехода на летнее время\"!",
                    "Не удалось поменять параметр \"Разрешение перехода на летнее время\"!"),
    };
    s.verifyOrder = {"RE", "RC"};
    return s;
}

// ---- groups RS and RW ------------------------------------------------------------------

struct Season {
    bool summer;
    const char* group;        // "RS" / "RW"
    const char* tag;          // "Summer" / "Winter"
    int monthBase;            // month = box index + base
    QString readFail;
    QString parseFail;
    QString writeFail;
    QString monthName;        // "летнее" / "зимнее" in the parameter names
};

const Season& summerSeason()
{
    // monthBase 2 maps summer box index 1 to month 3; readSeason subtracts the base,
    // validateSeason adds it.
    static const Season s{true, "RS", "Summer", 2,
                          QStringLiteral("Не удалось прочитать параметры перехода на летнее время!"),
                          QStringLiteral("Не удалось распознать параметры перехода на летнее время!"),
                          QStringLiteral("Не удалось записать информацию о переходе на летнее время!"),
                          QStringLiteral("летнее")};
    return s;
}

const Season& winterSeason()
{
    // For winter the base is 9: box index 1 is month 10.
    static const Season s{false, "RW", "Winter", 9,
                          QStringLiteral("Не удалось прочитать параметры перехода на зимнее время!"),
                          QStringLiteral("Не удалось распознать параметры перехода на зимнее время!"),
                          QStringLiteral("Не удалось записать информацию о переходе на зимнее время!"),
                          QStringLiteral("зимнее")};
    return s;
}

// These three pick the summer or winter copy of the form rule, the confirmed rule and the sent
// rule by the season's flag.
DstSwitch& ruleOf(const Season& s) { return s.summer ? DstSwitchSettings.Summer : DstSwitchSettings.Winter; }
KnownRule& confirmedOf(const Season& s) { return s.summer ? ConfirmedSummer : ConfirmedWinter; }
DstSwitch& sentOf(const Season& s) { return s.summer ? SentSummer : SentWinter; }

// ctl names controls by group ("RSMComboBox"), tagCtl by tag ("SummerDayComboBox").
std::string ctl(const Season& s, const char* suffix) { return std::string(s.group) + suffix; }
std::string tagCtl(const Season& s, const char* suffix) { return std::string(s.tag) + suffix; }

// Fills one rule from the controller or from configuration text and sets the form's boxes to
// match; the rule counts as confirmed only when it came from the device, so after a file load the
// next change-only write sends it. A field that fails to parse ends the read with a message and
// leaves DstSwitchSettings untouched.
bool readSeason(const Season& s, ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // source is empty for a device read; the parsers receive the text only for a file load.
    const std::string source = fromDevice ? std::string() : text;
    if (fromDevice) {
        SetSendBuffer(bytes(std::string(ReadPrefix) + s.group + ".MDTN\r"));
        // A result of 0 means no usable reply; a cancel is reported apart from a read failure.
        if (Exchange(form, "N=", bytes(std::string("\r\n\r\n") + s.group), false) == 0) {
            if (UserCancelled)
                ShowCancelMessage();
            else
                LastTryMessageDlg(s.readFail);
            return false;
        }
    }
    auto key = [&](char field) {
        // Device replies carry bare keys such as "M="; file text carries three backslashes and the
        // group-prefixed key, as "\\\RSM=", the same shape ruleFileLine writes.
        return fromDevice ? std::string(1, field) + "=" : std::string("\\\\\\") + s.group + field + "=";
    };
    DstSwitch r;
    int m = 0;
    if (!ParseIntField(key('M'), m, source)) {
        if (s.summer)
            LastTryMessageDlg(QStringLiteral("Не удалось распознать месяц перехода на летнее время!"));
        LastTryMessageDlg(s.parseFail);
        return false;
    }
    r.Month = m;
    // The box index is the month minus the season's base: summer month 3 selects index 1.
    setCombo(ctl(s, "MComboBox").c_str(), m - s.monthBase);

    int d = 0;
    bool plus = false;
    bool minus = false;
    if (!ParseSignedIntField(key('D'), d, plus, minus, source)) {
        LastTryMessageDlg(s.parseFail);
        return false;
    }
    r.Day = d;
    r.FromFirst = plus ? 1 : 0;
    r.FromLast = minus ? 1 : 0;
    // A sign makes a weekday rule: "D=+0" is the first Sunday and "D=-0" the last, with Day 0 =
    // Sunday. The day-of-month box is set to index 30, the 31st.
    if (plus || minus) {
        setRadio(tagCtl(s, "DayTypeRadioGroup").c_str(), 1);
        setRadio(tagCtl(s, "WeekDayTypeRadioGroup").c_str(), plus ? 0 : 1);
        setCombo(tagCtl(s, "WeakDayComboBox").c_str(), d);
        setCombo(tagCtl(s, "DayComboBox").c_str(), 30);
        // Announce the weekday again, so that the form names the first and
        // last choices after it also when the box kept its index.
        if (auto* weekday = formChild<QComboBox>(tagCtl(s, "WeakDayComboBox").c_str()))
            emit weekday->currentIndexChanged(weekday->currentIndex());
    } else {
        // Without a sign Day is a date: "D=15" selects index 14 and resets the weekday boxes to
        // their first choices.
        setRadio(tagCtl(s, "DayTypeRadioGroup").c_str(), 0);
        setCombo(tagCtl(s, "DayComboBox").c_str(), d - 1);
        setRadio(tagCtl(s, "WeekDayTypeRadioGroup").c_str(), 1);
        setCombo(tagCtl(s, "WeakDayComboBox").c_str(), 0);
    }

    int t = 0;
    int n = 0;
    if (!ParseIntField(key('T'), t, source) || !ParseIntField(key('N'), n, source)) {
        LastTryMessageDlg(s.parseFail);
        return false;
    }
    r.SwitchHour = t;
    r.HourAfter = n;
    setCombo(ctl(s, "TComboBox").c_str(), t);
    setCombo(ctl(s, "NComboBox").c_str(), n);

    // Only a fully parsed rule reaches the shared settings and the confirmed copy.
    ruleOf(s) = r;
    KnownRule& known = confirmedOf(s);
    known.rule = r;
    known.known = fromDevice;
    return true;
}

// Refuses a box the rule needs when it has no selection.
bool requireSelection(bool ok, const std::string& control, const QString& text)
{
    if (ok)
        return true;
    FocusFormControl(formChild<QWidget>(control.c_str()));
    ShowWriteError(text);
    return false;
}

// Rebuilds the rule from the form and stores it in DstSwitchSettings for the file writer; the
// command is built only when the rule is unknown, differs from the confirmed one or every group is
// to be written. Example: summer box index 1, last Sunday, T index 2, N index 3 give WritePrefix +
// "RS.M=3D=-0T=2N=3" and CR.
bool validateSeason(const Season& s)
{
    PendingWrite& pending = GroupWriteCommands()[s.group];
    // Cleared first, so a refusal or an unchanged rule leaves no command for writeSeason to send.
    pending.clear();
    const QString season = s.monthName;
    const int monthIdx = comboIndex(ctl(s, "MComboBox").c_str());
    if (!requireSelection(monthIdx >= 0, ctl(s, "MComboBox"),
                          QStringLiteral("Ошибка при вводе месяца перехода на %1 время!").arg(season)))
        return false;
    const int dayType = radioIndex(tagCtl(s, "DayTypeRadioGroup").c_str());
    const QString dayText = QStringLiteral("Ошибка при вводе дня перехода на %1 время!").arg(season);
    if (!requireSelection(dayType >= 0, tagCtl(s, "DayTypeRadioGroup"), dayText))
        return false;
    DstSwitch r;
    r.Month = monthIdx + s.monthBase;
    // Day type 0 is a date from DayComboBox (index + 1); any other type is a weekday counted from
    // the first (week type 0) or the last occurrence.
    if (dayType != 0) {
        const int weekType = radioIndex(tagCtl(s, "WeekDayTypeRadioGroup").c_str());
        if (!requireSelection(weekType >= 0, tagCtl(s, "WeekDayTypeRadioGroup"), dayText))
            return false;
        const int weekday = comboIndex(tagCtl(s, "WeakDayComboBox").c_str());
        if (!requireSelection(weekday >= 0, tagCtl(s, "WeakDayComboBox"), dayText))
            return false;
        r.FromFirst = weekType == 0 ? 1 : 0;
        r.FromLast = weekType == 0 ? 0 : 1;
        r.Day = weekday;
    } else {
        const int day = comboIndex(tagCtl(s, "DayComboBox").c_str());
        if (!requireSelection(day >= 0, tagCtl(s, "DayComboBox"), dayText))
            return false;
        r.Day = day + 1;
    }
    const int t = comboIndex(ctl(s, "TComboBox").c_str());
    if (!requireSelection(t >= 0, ctl(s, "TComboBox"),
                          QStringLiteral("Ошибка при вводе часа перехода на %1 время!").arg(season)))
        return false;
    const int n = comboIndex(ctl(s, "NComboBox").c_str());
    if (!requireSelection(n >= 0, ctl(s, "NComboBox"),
                          QStringLiteral("Ошибка при вводе часа после перехода на %1 время!").arg(season)))
        return false;
    r.SwitchHour = t;
    r.HourAfter = n;

    const KnownRule& known = confirmedOf(s);
    // Every refusal above returns before this point, so DstSwitchSettings keeps the previous rule
    // when any needed box lacks a selection.
    const bool changed = !known.known || !(known.rule == r) || IsWriteAllMode();
    ruleOf(s) = r;
    if (changed) {
        sentOf(s) = r;
        pending.command = std::string(WritePrefix) + s.group + ".M=" + std::to_string(r.Month) + "D="
                          + DstDayText(r) + "T=" + std::to_string(r.SwitchHour) + "N=" + std::to_string(r.HourAfter)
                          + "\r";
        pending.echoKey = "N=";
        // When a protocol is being collected, each field goes into it as its own line.
        if (WriteProtocol) {
            const QString pre = QStringLiteral("\\\\\\\\\\") + QString::fromLatin1(s.group);
            *WriteProtocol << pre + QStringLiteral("M=") + QString::number(r.Month)
                           << pre + QStringLiteral("D=") + QString::fromStdString(DstDayText(r))
                           << pre + QStringLiteral("T=") + QString::number(r.SwitchHour)
                           << pre + QStringLiteral("N=") + QString::number(r.HourAfter);
        }
    }
    return true;
}

// 0 agreed, 1 missing, 2 another value.
int verifyField(char field, int expected)
{
    int got = 0;
    // For a sent month 3, an echo "M=3" gives 0 and "M=4" gives 2.
    if (!ParseIntField(std::string(1, field) + "=", got, std::string()))
        return 1;
    return got == expected ? 0 : 2;
}

// -1: exchange failed (false to return), 0 no mismatch, 1 mismatch.
int writeSeason(const Season& s, ExchangeLog* form)
{
    PendingWrite& pending = GroupWriteCommands()[s.group];
    if (pending.command.empty())
        return 0;
    SetSendBuffer(bytes(pending.command));
    if (Exchange(form, "N=", bytes(std::string("\r\n\r\n") + s.group), false) == 0) {
        if (UserCancelled) {
            ShowCancelMessage();
            return -1;
        }
        ShowErrorDialog(s.writeFail);
        // After a failed exchange both rules are read back from the controller unless the settings
        // came from a file; the result is still -1.
        if (!SettingsFromFile)
            ReadRSRWGroups(form, true, std::string());
        return -1;
    }
    const DstSwitch& sent = sentOf(s);
    const QString season = s.monthName;
    struct Check {
        char field;
        int value;
        QString what;
    };
    const Check checks[] = {
        {'M', sent.Month, QStringLiteral("Месяц перехода на %1 время").arg(season)},
        {'T', sent.SwitchHour, QStringLiteral("Час перехода на %1 время").arg(season)},
        {'N', sent.HourAfter, QStringLiteral("Час после перехода на %1 время").arg(season)},
    };
    bool mismatch = false;
    for (const Check& c : checks) {
        const int v = verifyField(c.field, c.value);
        if (v == 1)
            ShowErrorDialog(QStringLiteral("Не удалось записать параметр \"%1\"!").arg(c.what));
        else if (v == 2)
            ShowErrorDialog(QStringLiteral("Не удалось поменять параметр \"%1\"!").arg(c.what));
        // Every field is checked and reported even after a mismatch, so one write can show up to
        // three messages.
        mismatch = mismatch || v != 0;
    }
    // On a mismatch the confirmed rule stays as it was, so a later change-only write sends the
    // rule again.
    if (!mismatch) {
        KnownRule& known = confirmedOf(s);
        known.rule = sent;
        known.known = true;
    }
    return mismatch ? 1 : 0;
}

// A line of a switch rule in the configuration file ("RSD", ... "RWN").
QString ruleFileLine(const std::string& key)
{
    // Only three-letter keys starting "RS" or "RW" are handled; any other key, or a last letter
    // other than D, M, T or N, gives an empty string. "RSD" with a last-Sunday rule gives
    // "\\\RSD=-0".
    if (key.size() != 3 || key[0] != 'R' || (key[1] != 'S' && key[1] != 'W'))
        return QString();
    const DstSwitch& r = key[1] == 'S' ? DstSwitchSettings.Summer : DstSwitchSettings.Winter;
    QString value;
    switch (key[2]) {
    case 'D': value = QString::fromStdString(DstDayText(r)); break;
    case 'M': value = QString::number(r.Month); break;
    case 'T': value = QString::number(r.SwitchHour); break;
    case 'N': value = QString::number(r.HourAfter); break;
    default: return QString();
    }
    return QStringLiteral("\\\\\\") + QString::fromLatin1(key.c_str()) + u'=' + value;
}

// Always returns false so callers can return its result directly; both branches focus the refused
// control, the settings form reporting through ShowWriteError and the dialog in a box.
bool setClockFailure(QWidget* control, bool fromSettingsForm, const QString& text)
{
    if (fromSettingsForm) {
        FocusFormControl(control);
        ShowWriteError(text);
    } else {
        // The clock dialog always says why it refuses an entry.
        FocusFormControl(control);
        ShowErrorDialog(text);
    }
    return false;
}

} // namespace

// Day 0 with FromLast gives "-0"; with both flags set the "+" is used; with neither, just "0".
std::string DstDayText(const DstSwitch& s)
{
    std::string sign;
    if (s.FromFirst)
        sign = "+";
    else if (s.FromLast)
        sign = "-";
    return sign + std::to_string(s.Day);
}

// A month outside 1..12 gives 31. February follows the Gregorian rule: year 2000 gives 29, 1900
// gives 28, 1996 gives 29.
int DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// ---- clock ------------------------------------------------------------------------------

bool ReadDeviceClock(ExchangeLog* form, bool show)
{
    // Up to three attempts; LastTry is 1 only in the third, and a cancel stops the retries at
    // once.
    for (int pass = 0; pass < 3; ++pass) {
        LastTry = pass == 2 ? 1 : 0;
        if (ReadDeviceClockOnce(form, show))
            return true;
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ReadDeviceClockOnce(ExchangeLog* form, bool show)
{
    // One request asks for both time and date; they are read from the reply by the keys "T=" and
    // "D=".
    SetSendBuffer(QByteArray(ReadPrefix) + "R.TD\r");
    if (Exchange(form, "R.TD", "\r\n\r\nR", false) == 0) {
        if (UserCancelled)
            ShowCancelMessage();
        else
            LastTryMessageDlg(QStringLiteral("Не удалось прочитать дату и время!"));
        return false;
    }
    int t[3] = {0, 0, 0};
    const int nt = replyTriple("T=", ':', t);
    if (nt >= 1)
        DeviceClock.Hour = t[0];
    if (nt >= 2)
        DeviceClock.Minute = t[1];
    if (nt >= 3)
        DeviceClock.Second = t[2];
    int d[3] = {0, 0, 0};
    // The date is looked for only when all three time fields were read; otherwise nd stays -1.
    // Fields read before a failure are still stored in DeviceClock.
    const int nd = nt == 3 ? replyTriple("D=", '.', d) : -1;
    if (nd >= 1)
        DeviceClock.Day = d[0];
    if (nd >= 2)
        DeviceClock.Month = d[1];
    if (nd >= 3)
        DeviceClock.Year = d[2];
    if (nt != 3 || nd != 3) {
        LastTryMessageDlg(QStringLiteral("Не удалось узнать дату и время!"));
        return false;
    }
    // The same values go to both the clock dialog and the settings form, whichever of them exists.
    showClock(dialogClock());
    showClock(settingsClock());
    if (show) {
        ShowInfoDialog(QStringLiteral("Дата: %1.%2.%3\nВремя: %4:%5:%6")
                           .arg(DeviceClock.Day)
                           .arg(DeviceClock.Month)
                           .arg(DeviceClock.Year)
                           .arg(DeviceClock.Hour)
                           .arg(DeviceClock.Minute)
                           .arg(DeviceClock.Second));
    }
    return true;
}

// Both commands are cleared first, so an unticked DateTimeCheckBox or a refusal leaves no clock
// command. Values are checked as hour, minute, second, day, month, year, then day against the
// month's length; the first failure focuses that control and stops.
bool BuildClockCommands(ExchangeLog* /*form*/, bool fromSettingsForm)
{
    PendingWrite& time = GroupWriteCommands()["clock.time"];
    PendingWrite& date = GroupWriteCommands()["clock.date"];
    time.clear();
    date.clear();
    if (fromSettingsForm) {
        auto* check = formChild<QCheckBox>("DateTimeCheckBox");
        if (!check || !check->isChecked())
            return true;
    }
    const ClockControls c = fromSettingsForm ? settingsClock() : dialogClock();
    // A missing control is refused without a message.
    if (!c.hour || !c.minute || !c.second || !c.day || !c.month || !c.year)
        return false;

    struct Entry {
        QLineEdit* edit;
        int* target;
        int lo;
        int hi;
        const char* inputText;
        const char* rangeText;
    };
    // Starts from the current clock, so fields not yet parsed keep their old values.
    DeviceClockRec v = DeviceClock;
    const Entry first[] = {
        {c.hour, &v.Hour, 0, 23, "Ошибка при вводе текущего часа !", "Текущий час должен быть в диапазоне [0-23] !"},
        {c.minute, &v.Minute, 0, 59, "Ошибка при вводе минут !", "Минуты должны быть в диапазоне [0-59] !"},
        {c.second, &v.Second, 0, 59, "Ошибка при вводе секунд !", "Секунды должны быть в диапазоне [0-59] !"},
        {c.day, &v.Day, 1, 31, "Ошибка при вводе числа (ввод текщей даты)!",
         "Число (текущая дата) должно быть в диапазоне [1-31] !"},
    };
    for (const Entry& e : first) {
        int x = 0;
        if (!TextToInt(e.edit->text(), x))
            return setClockFailure(e.edit, fromSettingsForm, QString::fromUtf8(e.inputText));
        *e.target = x;
        // DeviceClock takes each parsed value at once, also one its range check then refuses;
        // WriteClock later compares the echo with DeviceClock.
        DeviceClock = v;
        if (x < e.lo || x > e.hi)
            return setClockFailure(e.edit, fromSettingsForm, QString::fromUtf8(e.rangeText));
    }
    if (c.month->currentIndex() < 0)
        return setClockFailure(c.month, fromSettingsForm, QStringLiteral("Ошибка при вводе месяца текущей даты!"));
    v.Month = c.month->currentIndex() + 1;
    DeviceClock = v;
    int year = 0;
    if (!TextToInt(c.year->text(), year))
        return setClockFailure(c.year, fromSettingsForm, QStringLiteral("Ошибка при вводе года текущей даты!"));
    v.Year = year;
    DeviceClock = v;
    if (year < 1970 || year > 2115)
        return setClockFailure(c.year, fromSettingsForm, QStringLiteral("Значение года (ввод текущей даты) некорректно!"));
    // The day must exist in that month of that year.
    const int last = DaysInMonth(v.Month, v.Year);
    // Day 31 with month 4 gives last 30 and a refusal naming [1-30]; day 29 in February of 1997 is
    // refused with [1-28].
    if (v.Day > last) {
        return setClockFailure(c.day, fromSettingsForm,
                               QStringLiteral("Число (текущая дата) должно быть в диапазоне [1-%1] !").arg(last));
    }

    // Numbers are sent without padding: 9:05:00 becomes WritePrefix + "RT=9:5:0" and CR.
    time.command = std::string(WritePrefix) + "RT=" + std::to_string(v.Hour) + ":" + std::to_string(v.Minute) + ":"
                   + std::to_string(v.Second) + "\r";
    time.echoKey = "\r\nT=";
    date.command = std::string(WritePrefix) + "RD=" + std::to_string(v.Day) + "." + std::to_string(v.Month) + "."
                   + std::to_string(v.Year) + "\r";
    date.echoKey = "\r\nD=";
    return true;
}

bool WriteClock(ExchangeLog* form, bool* matched)
{
    bool allMatched = true;
    struct Step {
        const char* id;
        const char* key;
        char sep;
        int expect[3];
        const char* failText;
        const char* badEchoText;
        const char* differsText;
    };
    // The expected echo comes from DeviceClock as it stands at the call, which BuildClockCommands
    // left holding the entered values.
    const Step steps[] = {
        {"clock.time", "\r\nT=", ':', {DeviceClock.Hour, DeviceClock.Minute, DeviceClock.Second},
         "Не удалось записать время !", "Ошибка при записи времени!", "Не удалось изменить время !"},
        {"clock.date", "\r\nD=", '.', {DeviceClock.Day, DeviceClock.Month, DeviceClock.Year},
         "Не удалось записать дату !", "Ошибка при записи даты!", "Не удалось изменить дату !"},
    };
    for (const Step& s : steps) {
        PendingWrite& pending = GroupWriteCommands()[s.id];
        // A step with an empty command is skipped, so with no commands the result is true and
        // matched is true.
        if (pending.command.empty())
            continue;
        SetSendBuffer(bytes(pending.command));
        // A failed time exchange stops before the date is sent.
        if (Exchange(form, s.key, "\r\n\r\nR", false) == 0) {
            if (UserCancelled)
                ShowCancelMessage();
            ShowErrorDialog(QString::fromUtf8(s.failText));
            if (matched)
                *matched = false;
            return false;
        }
        int got[3] = {0, 0, 0};
        // The echo must give three numbers, as "T=9:5:0" or "D=d.m.y"; fewer is reported as a bad
        // echo, different numbers as a clock that could not be changed.
        const int n = replyTriple(s.key, s.sep, got);
        if (n != 3) {
            ShowErrorDialog(QString::fromUtf8(s.badEchoText));
            allMatched = false;
        } else if (got[0] != s.expect[0] || got[1] != s.expect[1] || got[2] != s.expect[2]) {
            ShowErrorDialog(QString::fromUtf8(s.differsText));
            allMatched = false;
        }
    }
    if (matched)
        *matched = allMatched;
    return true;
}

// Reads the clock first so the dialog opens with the controller's values, then reopens the dialog
// until its entries pass BuildClockCommands or it is cancelled; success is announced only when
// every echo matched.
void CorrectDeviceClock(MainView* form)
{
    if (!OpenDeviceLink(form))
        return;
    WriteInProgress = 0;
    if (!ReadDeviceClock(form, false))
        return;
    if (!CorrectTimeForm)
        return;
    for (;;) {
        if (CorrectTimeForm->exec() != QDialog::Accepted)
            return;
        if (BuildClockCommands(form, false))
            break;
    }
    bool matched = false;
    if (WriteClock(form, &matched) && matched)
        ShowInfoDialog(QStringLiteral("Дата и время успешно установлены!"));
}

// ---- group R ------------------------------------------------------------------------------


// ---- groups RS and RW ------------------------------------------------------------------------

bool ReadRSRWGroups(ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // Retries both seasons together up to three times, as ReadDeviceClock does.
    for (int pass = 0; pass < 3; ++pass) {
        LastTry = pass == 2 ? 1 : 0;
        if (ReadRSRWGroupsOnce(form, fromDevice, text))
            return true;
        if (UserCancelled)
            return false;
    }
    return false;
}

bool ReadRSRWGroupsOnce(ExchangeLog* form, bool fromDevice, const std::string& text)
{
    // Summer first; a failure there skips winter.
    return readSeason(summerSeason(), form, fromDevice, text) && readSeason(winterSeason(), form, fromDevice, text);
}

bool ValidateRSRWGroups()
{
    // Winter is validated only after summer passes.
    return validateSeason(summerSeason()) && validateSeason(winterSeason());
}

// A failed exchange in either season returns false before the other is sent. After a mismatch the
// rules are read back from the controller so the form shows what it holds, unless the settings
// came from a file.
bool WriteRSRWGroups(ExchangeLog* form)
{
    const int summer = writeSeason(summerSeason(), form);
    if (summer < 0)
        return false;
    const int winter = writeSeason(winterSeason(), form);
    if (winter < 0)
        return false;
    if (summer > 0 || winter > 0)
        return SettingsFromFile ? true : ReadRSRWGroups(form, true, std::string());
    return true;
}

const GroupSpec& RGroupSpec()
{
    // Built once on first use. The file lists the group's own items, then both rules through
    // ruleFileLine; the RSRW family handles the rules, and the clock family validates with the
    // settings form's entries, so the clock is written only while DateTimeCheckBox is ticked.
    static const GroupSpec spec = [] {
        GroupSpec g("R", {"R", "RSRW", "clock"});
        // The time tab builds its controls by hand.
        g.Items({
            RadioList("RE", "", ""),
            ComboList("RC", "", ""),
        });
        // The summer and winter switch rules follow the group's own lines,
        // each as D, M, T, N.
        g.FileAt(1, {"RE", "RC", "RSD", "RSM", "RST", "RSN", "RWD", "RWM", "RWT", "RWN"});
        g.fileLine = ruleFileLine;
        g.defs.push_back(makeRDef());
        Family f;
        f.id = "RSRW";
        f.read = ReadRSRWGroups;
        f.validate = ValidateRSRWGroups;
        f.write = WriteRSRWGroups;
        g.families.push_back(f);
        Family clock;
        clock.id = "clock";
        clock.validate = [] { return BuildClockCommands(nullptr, true); };
        clock.write = [](ExchangeLog* form) { return WriteClock(form); };
        g.families.push_back(clock);
        return g;
    }();
    return spec;
}

DEFINE_GROUP_ROLES(R, RGroupSpec)

} // namespace conf
