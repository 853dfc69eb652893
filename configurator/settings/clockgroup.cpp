/*
 * Reads, checks and writes the device's clock and its summer and winter time-switch rules, and
 * describes group R, which joins them. Each rule has three copies in the session: the current
 * rule, the last one confirmed by the device, and the last one sent. Reading fills the current and
 * confirmed copies and the form's boxes. Validation turns the form's entries into commands in
 * pendingWrites, keyed by the group name or by "clock.time" and "clock.date". Writing then sends
 * only the non-empty commands and checks the echoed fields, so validation must come before
 * writing.
 */
#include "clockgroup.h"

#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "allparams.h"
#include "grouptable.h"
#include "items.h"
#include "messagegates.h"
#include "parsers.h"
#include "session.h"
#include "settingsview.h"
#include "transport.h"

namespace conf {

namespace {

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// -1 stands for no selection, which is also what a missing form gives.
int comboIndex(Session& s, const std::string& name)
{
    return s.form ? s.form->ChoiceIndex(name) : -1;
}

void setChoice(Session& s, const std::string& name, int index)
{
    if (s.form)
        s.form->SetChoice(name, index);
}

// Reads up to three decimal numbers separated by `sep` directly at `p`;
// returns how many were read.
int readTriple(const char* p, char sep, int out[3])
{
    // Stops at the first missing separator or unreadable number and leaves later entries of `out`
    // untouched. For example, "12:05:30" with ':' gives 3 and "12:05x" gives 2. Spaces are skipped
    // only before a number. The range test refuses INT32_MIN as well as values outside int.
    int n = 0;
    while (n < 3) {
        if (n > 0) {
            if (*p != sep)
                break;
            ++p;
        }
        while (*p == ' ')
            ++p;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < INT32_MIN + 1L || v > INT32_MAX)
            break;
        out[n++] = int(v);
        p = end;
    }
    return n;
}

// The numbers behind the first `key` anywhere in the reply; -1 without the key.
int replyTriple(const Session& s, const char* key, char sep, int out[3])
{
    const std::string_view reply = ReplyText(s);
    const std::size_t found = reply.find(key);
    // -1 means the key is absent, while 0 means the key is present but no number follows it.
    if (found == std::string_view::npos)
        return -1;
    return readTriple(reply.data() + found + std::strlen(key), sep, out);
}

// ---- the clock's controls ------------------------------------------------------

const char* const kClockEntries[] = {"HourEdit", "MinuteEdit", "SecEdit", "DayEdit", "MonthComboBox", "YearEdit"};

void showClock(Session& s, NamedControls* c)
{
    if (!c)
        return;
    // Only shown (a control the view lacks takes nothing): the exchange
    // goes on without waiting for the window.
    const DeviceClockRec& k = s.values.DeviceClock;
    auto text = [c](const char* name, int v) { c->SetText(name, QString::number(v)); };
    text("HourEdit", k.Hour);
    text("MinuteEdit", k.Minute);
    text("SecEdit", k.Second);
    text("DayEdit", k.Day);
    // Month 1..12 selects box index 0..11, and any other month clears the selection.
    c->SetChoice("MonthComboBox", k.Month >= 1 && k.Month <= 12 ? k.Month - 1 : -1);
    text("YearEdit", k.Year);
}

// ---- group R ------------------------------------------------------------------------

GroupDef makeRDef()
{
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
    // Verification checks RE before RC, the reverse of the order in which they are listed.
    s.verifyOrder = {"RE", "RC"};
    return s;
}

// ---- groups RS and RW ------------------------------------------------------------------

struct Season {
    bool summer;
    const char* group;        // "RS" / "RW"
    const char* tag;          // "Summer" / "Winter"
    // The summer base is 2 and the winter base is 9, so summer box index 1 is month 3 and winter
    // box index 1 is month 10.
    int monthBase;            // month = box index + base
    QString readFail;
    QString parseFail;
    QString writeFail;
    QString monthName;        // "летнее" / "зимнее" in the parameter names
};

const Season& summerSeason()
{
    static const Season s{true, "RS", "Summer", 2,
                          QStringLiteral("Не удалось прочитать параметры перехода на летнее время!"),
                          QStringLiteral("Не удалось распознать параметры перехода на летнее время!"),
                          QStringLiteral("Не удалось записать информацию о переходе на летнее время!"),
                          QStringLiteral("летнее")};
    return s;
}

const Season& winterSeason()
{
    static const Season s{false, "RW", "Winter", 9,
                          QStringLiteral("Не удалось прочитать параметры перехода на зимнее время!"),
                          QStringLiteral("Не удалось распознать параметры перехода на зимнее время!"),
                          QStringLiteral("Не удалось записать информацию о переходе на зимнее время!"),
                          QStringLiteral("зимнее")};
    return s;
}

DstSwitch& ruleOf(Session& s, const Season& season)
{
    // The rule as the session and form currently hold it.
    return season.summer ? s.values.DstSwitchSettings.Summer : s.values.DstSwitchSettings.Winter;
}
KnownRule& confirmedOf(Session& s, const Season& season)
{
    // The rule last confirmed, together with whether it came from the device.
    return season.summer ? s.values.ConfirmedSummer : s.values.ConfirmedWinter;
}
DstSwitch& sentOf(Session& s, const Season& season) { return season.summer ? s.values.SentSummer : s.values.SentWinter; }

// For example, "RS" with "MComboBox" gives "RSMComboBox", and "Summer" with "DayTypeRadioGroup"
// gives "SummerDayTypeRadioGroup".
std::string ctl(const Season& s, const char* suffix) { return std::string(s.group) + suffix; }
std::string tagCtl(const Season& s, const char* suffix) { return std::string(s.tag) + suffix; }

bool readSeason(Session& s, const Season& season, bool fromDevice, const std::string& text, bool lastTry)
{
    // The device is asked for its M, D, T and N fields at once, and the exchange waits for the
    // "N=" field and the reply's end.
    if (fromDevice) {
        SetSendBuffer(s, bytes(std::string(ReadPrefix) + season.group + ".MDTN\r"));
        if (Exchange(s, "N=", bytes(std::string("\r\n\r\n") + season.group), false) == 0) {
            if (s.exchange.UserCancelled)
                ShowCancelMessage(s);
            else
                LastTryMessageDlg(s, lastTry, season.readFail);
            return false;
        }
    }
    // Taken after the exchange: the reply is the one just received.
    const ParseSource source = fromDevice ? ReplySource(s) : FileSource(text, s.gate);
    auto key = [&](char field) {
        // Device replies carry bare keys such as "M=". File text uses three backslashes, the group
        // and the field, as in \\\RSM=.
        return fromDevice ? std::string(1, field) + "=" : std::string("\\\\\\") + season.group + field + "=";
    };
    DstSwitch r;
    int m = 0;
    if (!ParseIntField(key('M'), m, source)) {
        // For summer only, a month message comes before the general parse message.
        if (season.summer)
            LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось распознать месяц перехода на летнее время!"));
        LastTryMessageDlg(s, lastTry, season.parseFail);
        return false;
    }
    r.Month = m;
    setChoice(s, ctl(season, "MComboBox").c_str(), m - season.monthBase);

    int d = 0;
    bool plus = false;
    bool minus = false;
    // A leading "+" or "-" marks a weekday rule counted from the first or last such weekday. A
    // plain number is a calendar day.
    if (!ParseSignedIntField(key('D'), d, plus, minus, source)) {
        LastTryMessageDlg(s, lastTry, season.parseFail);
        return false;
    }
    r.Day = d;
    r.FromFirst = plus ? 1 : 0;
    r.FromLast = minus ? 1 : 0;
    if (plus || minus) {
        setChoice(s, tagCtl(season, "DayTypeRadioGroup").c_str(), 1);
        setChoice(s, tagCtl(season, "WeekDayTypeRadioGroup").c_str(), plus ? 0 : 1);
        setChoice(s, tagCtl(season, "WeakDayComboBox").c_str(), d);
        // In a weekday rule the calendar-day box is set to index 30, that is day 31.
        setChoice(s, tagCtl(season, "DayComboBox").c_str(), 30);
        // Announce the weekday again, so that the form names the first and
        // last choices after it also when the box kept its index.
        if (s.form)
            s.form->AnnounceChoice(tagCtl(season, "WeakDayComboBox"));
    } else {
        setChoice(s, tagCtl(season, "DayTypeRadioGroup").c_str(), 0);
        // A calendar day d selects index d-1, so D=25 selects index 24.
        setChoice(s, tagCtl(season, "DayComboBox").c_str(), d - 1);
        setChoice(s, tagCtl(season, "WeekDayTypeRadioGroup").c_str(), 1);
        setChoice(s, tagCtl(season, "WeakDayComboBox").c_str(), 0);
    }

    int t = 0;
    int n = 0;
    if (!ParseIntField(key('T'), t, source) || !ParseIntField(key('N'), n, source)) {
        LastTryMessageDlg(s, lastTry, season.parseFail);
        return false;
    }
    r.SwitchHour = t;
    r.HourAfter = n;
    setChoice(s, ctl(season, "TComboBox").c_str(), t);
    setChoice(s, ctl(season, "NComboBox").c_str(), n);

    ruleOf(s, season) = r;
    KnownRule& known = confirmedOf(s, season);
    known.rule = r;
    // A rule read from file counts as unconfirmed, so the next validation always writes it.
    known.known = fromDevice;
    return true;
}

// Refuses a box the rule needs when it has no selection.
bool requireSelection(Session& s, bool ok, const std::string& control, const QString& text)
{
    if (ok)
        return true;
    if (s.form)
        s.form->Focus(control);
    ShowWriteError(s, text);
    return false;
}

// The rule as the time tab holds it; false (the error said) when a box it
// needs has no selection.
bool ruleFromForm(Session& s, const Season& season, DstSwitch& r)
{
    // The inverse of readSeason's mapping. Day type 0 means a calendar day at box index + 1. Any
    // other day type is a weekday rule, where week type 0 means counted from the first.
    r = DstSwitch {};
    const QString seasonName = season.monthName;
    const int monthIdx = comboIndex(s, ctl(season, "MComboBox").c_str());
    if (!requireSelection(s, monthIdx >= 0, ctl(season, "MComboBox"),
                          QStringLiteral("Ошибка при вводе месяца перехода на %1 время!").arg(seasonName)))
        return false;
    const int dayType = comboIndex(s, tagCtl(season, "DayTypeRadioGroup").c_str());
    const QString dayText = QStringLiteral("Ошибка при вводе дня перехода на %1 время!").arg(seasonName);
    if (!requireSelection(s, dayType >= 0, tagCtl(season, "DayTypeRadioGroup"), dayText))
        return false;
    r.Month = monthIdx + season.monthBase;
    if (dayType != 0) {
        const int weekType = comboIndex(s, tagCtl(season, "WeekDayTypeRadioGroup").c_str());
        if (!requireSelection(s, weekType >= 0, tagCtl(season, "WeekDayTypeRadioGroup"), dayText))
            return false;
        const int weekday = comboIndex(s, tagCtl(season, "WeakDayComboBox").c_str());
        if (!requireSelection(s, weekday >= 0, tagCtl(season, "WeakDayComboBox"), dayText))
            return false;
        r.FromFirst = weekType == 0 ? 1 : 0;
        r.FromLast = weekType == 0 ? 0 : 1;
        r.Day = weekday;
    } else {
        const int day = comboIndex(s, tagCtl(season, "DayComboBox").c_str());
        if (!requireSelection(s, day >= 0, tagCtl(season, "DayComboBox"), dayText))
            return false;
        r.Day = day + 1;
    }
    const int t = comboIndex(s, ctl(season, "TComboBox").c_str());
    if (!requireSelection(s, t >= 0, ctl(season, "TComboBox"),
                          QStringLiteral("Ошибка при вводе часа перехода на %1 время!").arg(seasonName)))
        return false;
    const int n = comboIndex(s, ctl(season, "NComboBox").c_str());
    if (!requireSelection(s, n >= 0, ctl(season, "NComboBox"),
                          QStringLiteral("Ошибка при вводе часа после перехода на %1 время!").arg(seasonName)))
        return false;
    r.SwitchHour = t;
    r.HourAfter = n;

    return true;
}

bool validateSeason(Session& s, const Season& season)
{
    PendingWrite& pending = s.write.pendingWrites[season.group];
    // Cleared first, so an unchanged rule leaves no command to send.
    pending.clear();
    // Without a settings form the session's own rule is the one to write.
    DstSwitch r = ruleOf(s, season);
    if (s.form && !ruleFromForm(s, season, r))
        return false;

    const KnownRule& known = confirmedOf(s, season);
    // A rule is written when the device has never confirmed it, when it differs from the confirmed
    // rule, or when write-all mode is on.
    const bool changed = !known.known || !(known.rule == r) || IsWriteAllMode(s);
    ruleOf(s, season) = r;
    if (changed) {
        sentOf(s, season) = r;
        // For example, Month 3, Day 0 from last, SwitchHour 2 and HourAfter 3 give the prefix
        // followed by "RS.M=3D=-0T=2N=3\r".
        pending.command = std::string(WritePrefix) + season.group + ".M=" + std::to_string(r.Month) + "D="
                          + DstDayText(r) + "T=" + std::to_string(r.SwitchHour) + "N=" + std::to_string(r.HourAfter)
                          + "\r";
        pending.echoKey = "N=";
        // Protocol lines carry five backslashes before the group name.
        const QString pre = QStringLiteral("\\\\\\\\\\") + QString::fromLatin1(season.group);
        s.write.protocol << pre + QStringLiteral("M=") + QString::number(r.Month)
                         << pre + QStringLiteral("D=") + QString::fromStdString(DstDayText(r))
                         << pre + QStringLiteral("T=") + QString::number(r.SwitchHour)
                         << pre + QStringLiteral("N=") + QString::number(r.HourAfter);
    }
    return true;
}

// 0 agreed, 1 missing, 2 another value.
int verifyField(Session& s, char field, int expected)
{
    int got = 0;
    if (!ParseIntField(std::string(1, field) + "=", got, ReplySource(s)))
        return 1;
    return got == expected ? 0 : 2;
}

// -1: exchange failed (false to return), 0 no mismatch, 1 mismatch.
int writeSeason(Session& s, const Season& season)
{
    PendingWrite& pending = s.write.pendingWrites[season.group];
    // 0 here means there was nothing to write.
    if (pending.command.empty())
        return 0;
    SetSendBuffer(s, bytes(pending.command));
    if (Exchange(s, "N=", bytes(std::string("\r\n\r\n") + season.group), false) == 0) {
        if (s.exchange.UserCancelled) {
            ShowCancelMessage(s);
            return -1;
        }
        ShowErrorDialog(s, season.writeFail);
        // After a failed write, both rules are read back from the device so that the session and
        // form again show what it holds. This is skipped when the settings came from a file.
        if (!s.values.SettingsFromFile)
            ReadRSRWGroups(s, true, std::string());
        return -1;
    }
    const DstSwitch& sent = sentOf(s, season);
    const QString seasonName = season.monthName;
    struct Check {
        char field;
        int value;
        QString what;
    };
    // Only M, T and N are compared with the echo, and the day field is not checked.
    const Check checks[] = {
        {'M', sent.Month, QStringLiteral("Месяц перехода на %1 время").arg(seasonName)},
        {'T', sent.SwitchHour, QStringLiteral("Час перехода на %1 время").arg(seasonName)},
        {'N', sent.HourAfter, QStringLiteral("Час после перехода на %1 время").arg(seasonName)},
    };
    bool mismatch = false;
    for (const Check& c : checks) {
        const int v = verifyField(s, c.field, c.value);
        if (v == 1)
            ShowErrorDialog(s, QStringLiteral("Не удалось записать параметр \"%1\"!").arg(c.what));
        else if (v == 2)
            ShowErrorDialog(s, QStringLiteral("Не удалось поменять параметр \"%1\"!").arg(c.what));
        mismatch = mismatch || v != 0;
    }
    // The rule becomes confirmed only when all three fields agree.
    if (!mismatch) {
        KnownRule& known = confirmedOf(s, season);
        known.rule = sent;
        known.known = true;
    }
    return mismatch ? 1 : 0;
}

// A line of a switch rule in the configuration file ("RSD", ... "RWN").
QString ruleFileLine(const Session& s, const std::string& key)
{
    // Only three-letter keys RS? and RW? with field D, M, T or N give a line, for example "RST"
    // gives \\\RST=2. Any other key gives an empty string.
    if (key.size() != 3 || key[0] != 'R' || (key[1] != 'S' && key[1] != 'W'))
        return QString();
    const DstSwitch& r = key[1] == 'S' ? s.values.DstSwitchSettings.Summer : s.values.DstSwitchSettings.Winter;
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

bool setClockFailure(Session& s, NamedControls* c, const char* control, bool fromSettingsForm, const QString& text)
{
    // `c` must not be null. The function always returns false, so that callers can return its
    // result directly.
    c->Focus(control);
    if (fromSettingsForm)
        ShowWriteError(s, text);
    else
        ShowErrorDialog(s, text);   // the clock dialog always says why it refuses an entry
    return false;
}

// Days of a month (leap years included).
int DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An unknown month is allowed up to 31 days.
    if (month < 1 || month > 12)
        return 31;
    // A year divisible by 4 but not by 100, or divisible by 400, gives February 29 days.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

} // namespace

std::string DstDayText(const DstSwitch& s)
{
    std::string sign;
    // FromFirst wins over FromLast. Day 0 from last gives "-0", and day 25 with neither flag gives
    // "25".
    if (s.FromFirst)
        sign = "+";
    else if (s.FromLast)
        sign = "-";
    return sign + std::to_string(s.Day);
}

// ---- clock ------------------------------------------------------------------------------

bool ReadDeviceClock(Session& s, bool show)
{
    // Up to three tries, where only the third shows the failure message through lastTry. A cancel
    // stops at once.
    for (int pass = 0; pass < 3; ++pass) {
        const bool lastTry = pass == 2;
        if (ReadDeviceClockOnce(s, show, lastTry))
            return true;
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}

bool ReadDeviceClockOnce(Session& s, bool show, bool lastTry)
{
    SetSendBuffer(s, QByteArray(ReadPrefix) + "R.TD\r");
    // The exchange waits for the echoed "R.TD" and the reply's end.
    if (Exchange(s, "R.TD", "\r\n\r\nR", false) == 0) {
        if (s.exchange.UserCancelled)
            ShowCancelMessage(s);
        else
            LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось прочитать дату и время!"));
        return false;
    }
    int t[3] = {0, 0, 0};
    const int nt = replyTriple(s, "T=", ':', t);
    if (nt >= 1)
        s.values.DeviceClock.Hour = t[0];
    if (nt >= 2)
        s.values.DeviceClock.Minute = t[1];
    if (nt >= 3)
        s.values.DeviceClock.Second = t[2];
    int d[3] = {0, 0, 0};
    // The date is parsed only when all three time fields were read. Fields already read stay in
    // DeviceClock even when the read fails.
    const int nd = nt == 3 ? replyTriple(s, "D=", '.', d) : -1;
    if (nd >= 1)
        s.values.DeviceClock.Day = d[0];
    if (nd >= 2)
        s.values.DeviceClock.Month = d[1];
    if (nd >= 3)
        s.values.DeviceClock.Year = d[2];
    if (nt != 3 || nd != 3) {
        LastTryMessageDlg(s, lastTry, QStringLiteral("Не удалось узнать дату и время!"));
        return false;
    }
    // Both views are updated, and showClock skips whichever one is absent.
    showClock(s, s.clockDialog);
    showClock(s, s.form);
    if (show) {
        ShowInfoDialog(s, QStringLiteral("Дата: %1.%2.%3\nВремя: %4:%5:%6")
                           .arg(s.values.DeviceClock.Day)
                           .arg(s.values.DeviceClock.Month)
                           .arg(s.values.DeviceClock.Year)
                           .arg(s.values.DeviceClock.Hour)
                           .arg(s.values.DeviceClock.Minute)
                           .arg(s.values.DeviceClock.Second));
    }
    return true;
}

bool BuildClockCommands(Session& s, bool fromSettingsForm)
{
    PendingWrite& time = s.write.pendingWrites["clock.time"];
    PendingWrite& date = s.write.pendingWrites["clock.date"];
    time.clear();
    date.clear();
    // From the settings form, a missing form or an unticked DateTimeCheckBox means there is
    // nothing to write, and the call still succeeds.
    if (fromSettingsForm && (!s.form || !s.form->Ticked("DateTimeCheckBox")))
        return true;
    NamedControls* c = fromSettingsForm ? static_cast<NamedControls*>(s.form) : s.clockDialog;
    if (!c)
        return false;
    // Any missing entry control refuses the whole write without a message.
    for (const char* name : kClockEntries) {
        if (!c->Has(name))
            return false;
    }

    struct Entry {
        const char* edit;
        int* target;
        int lo;
        int hi;
        const char* inputText;
        const char* rangeText;
    };
    DeviceClockRec v = s.values.DeviceClock;
    const Entry first[] = {
        {"HourEdit", &v.Hour, 0, 23, "Ошибка при вводе текущего часа !", "Текущий час должен быть в диапазоне [0-23] !"},
        {"MinuteEdit", &v.Minute, 0, 59, "Ошибка при вводе минут !", "Минуты должны быть в диапазоне [0-59] !"},
        {"SecEdit", &v.Second, 0, 59, "Ошибка при вводе секунд !", "Секунды должны быть в диапазоне [0-59] !"},
        {"DayEdit", &v.Day, 1, 31, "Ошибка при вводе числа (ввод текщей даты)!",
         "Число (текущая дата) должно быть в диапазоне [1-31] !"},
    };
    for (const Entry& e : first) {
        int x = 0;
        if (!TextToInt(c->Text(e.edit), x))
            return setClockFailure(s, c, e.edit, fromSettingsForm, QString::fromUtf8(e.inputText));
        *e.target = x;
        // Each parsed value is kept in DeviceClock before its range check, so a refused entry
        // still stays in the session.
        s.values.DeviceClock = v;
        if (x < e.lo || x > e.hi)
            return setClockFailure(s, c, e.edit, fromSettingsForm, QString::fromUtf8(e.rangeText));
    }
    const int month = c->ChoiceIndex("MonthComboBox");
    if (month < 0)
        return setClockFailure(s, c, "MonthComboBox", fromSettingsForm,
                               QStringLiteral("Ошибка при вводе месяца текущей даты!"));
    v.Month = month + 1;
    s.values.DeviceClock = v;
    int year = 0;
    if (!TextToInt(c->Text("YearEdit"), year))
        return setClockFailure(s, c, "YearEdit", fromSettingsForm, QStringLiteral("Ошибка при вводе года текущей даты!"));
    v.Year = year;
    s.values.DeviceClock = v;
    if (year < 1970 || year > 2115)
        return setClockFailure(s, c, "YearEdit", fromSettingsForm,
                               QStringLiteral("Значение года (ввод текущей даты) некорректно!"));
    // The day must exist in that month of that year.
    const int last = DaysInMonth(v.Month, v.Year);
    // For example, day 30 in February of a non-leap year is refused with the range [1-28].
    if (v.Day > last) {
        return setClockFailure(s, c, "DayEdit", fromSettingsForm,
                               QStringLiteral("Число (текущая дата) должно быть в диапазоне [1-%1] !").arg(last));
    }

    // Numbers are not zero-padded, so 12 h 5 min 30 s is sent as "RT=12:5:30".
    time.command = std::string(WritePrefix) + "RT=" + std::to_string(v.Hour) + ":" + std::to_string(v.Minute) + ":"
                   + std::to_string(v.Second) + "\r";
    time.echoKey = "\r\nT=";
    date.command = std::string(WritePrefix) + "RD=" + std::to_string(v.Day) + "." + std::to_string(v.Month) + "."
                   + std::to_string(v.Year) + "\r";
    date.echoKey = "\r\nD=";
    return true;
}

bool WriteClock(Session& s, bool* matched)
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
    // The expected echoes are taken from DeviceClock, which BuildClockCommands has just filled.
    const Step steps[] = {
        {"clock.time", "\r\nT=", ':', {s.values.DeviceClock.Hour, s.values.DeviceClock.Minute, s.values.DeviceClock.Second},
         "Не удалось записать время !", "Ошибка при записи времени!", "Не удалось изменить время !"},
        {"clock.date", "\r\nD=", '.', {s.values.DeviceClock.Day, s.values.DeviceClock.Month, s.values.DeviceClock.Year},
         "Не удалось записать дату !", "Ошибка при записи даты!", "Не удалось изменить дату !"},
    };
    for (const Step& step : steps) {
        PendingWrite& pending = s.write.pendingWrites[step.id];
        if (pending.command.empty())
            continue;
        SetSendBuffer(s, bytes(pending.command));
        if (Exchange(s, step.key, "\r\n\r\nR", false) == 0) {
            // A cancel shows both the cancel message and the failure text.
            if (s.exchange.UserCancelled)
                ShowCancelMessage(s);
            ShowErrorDialog(s, QString::fromUtf8(step.failText));
            if (matched)
                *matched = false;
            return false;
        }
        int got[3] = {0, 0, 0};
        const int n = replyTriple(s, step.key, step.sep, got);
        // A mismatch only clears *matched, and the function still returns true. Only a failed
        // exchange returns false.
        if (n != 3) {
            ShowErrorDialog(s, QString::fromUtf8(step.badEchoText));
            allMatched = false;
        } else if (got[0] != step.expect[0] || got[1] != step.expect[1] || got[2] != step.expect[2]) {
            ShowErrorDialog(s, QString::fromUtf8(step.differsText));
            allMatched = false;
        }
    }
    if (matched)
        *matched = allMatched;
    return true;
}

// ---- group R ------------------------------------------------------------------------------


// ---- groups RS and RW ------------------------------------------------------------------------

namespace {

bool readRulesOnce(Session& s, bool fromDevice, const std::string& text, bool lastTry)
{
    // Winter is read only after summer succeeds.
    return readSeason(s, summerSeason(), fromDevice, text, lastTry)
        && readSeason(s, winterSeason(), fromDevice, text, lastTry);
}

} // namespace

bool ReadRSRWGroups(Session& s, bool fromDevice, const std::string& text)
{
    for (int pass = 0; pass < 3; ++pass) {
        const bool lastTry = pass == 2;
        if (readRulesOnce(s, fromDevice, text, lastTry))
            return true;
        if (s.exchange.UserCancelled)
            return false;
    }
    return false;
}


bool ValidateRSRWGroups(Session& s)
{
    // Winter is validated only after summer passes.
    return validateSeason(s, summerSeason()) && validateSeason(s, winterSeason());
}

bool WriteRSRWGroups(Session& s)
{
    const int summer = writeSeason(s, summerSeason());
    // A failed summer write stops before winter is sent.
    if (summer < 0)
        return false;
    const int winter = writeSeason(s, winterSeason());
    if (winter < 0)
        return false;
    // Any field mismatch re-reads both rules from the device, unless the settings came from a
    // file.
    if (summer > 0 || winter > 0)
        return s.values.SettingsFromFile ? true : ReadRSRWGroups(s, true, std::string());
    return true;
}

const GroupSpec& RGroupSpec()
{
    // Built once, on the first call. The family ids "RSRW" and "clock" match the names given to
    // the GroupSpec constructor.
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
        // The clock family has no read step, and it always validates from the settings form.
        clock.validate = [](Session& s) { return BuildClockCommands(s, true); };
        clock.write = [](Session& s) { return WriteClock(s); };
        g.families.push_back(clock);
        return g;
    }();
    return spec;
}

const GroupDef& RGroupDef() { return RGroupSpec().Def("R"); }

// Reads group R's own parameters, RC and RE, through the shared group reader.
bool ReadRGroup(Session& s, bool fromDevice, const std::string& text)
{
    return ReadGroup(s, RGroupDef(), fromDevice, text);
}

} // namespace conf
