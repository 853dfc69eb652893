/*
 * Simulates, on a pseudo-terminal, a controller that speaks a text protocol to the configurator. A
 * worker thread started by start() reads CR-terminated CP1251 lines and logs each request. It
 * answers from a per-group table of field values, falling back to plausible defaults, and normally
 * frames the reply between cursor-hide and cursor-show escapes. Test code shapes the answers
 * through setters for omitted, rejected, refused, clamped and rounded fields, raw or hooked
 * replies and timing faults, and waits on the log. One mutex guards all of this state, and one
 * condition variable serves both the waiters and the worker's stop-interruptible sleeps. The
 * Locked methods, and the reply builders they call, expect that mutex to be held already.
 */
#include "confsim.h"

#include "cp1251.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <unistd.h>

namespace confsim {

namespace {

// These are the standard ANSI hide and show cursor sequences. Unless noEndMarker is set, the
// show-cursor one ends every reply, so frame counts its 6 bytes when padding.
const QByteArray kHideCursor = QByteArray("\x1b[?25l");
const QByteArray kShowCursor = QByteArray("\x1b[?25h");

// Only ASCII letters start a field, so Cyrillic text inside a value never splits it.
bool isFieldLetter(QChar c) { return c.isLetter() && c.unicode() < 0x80; }

// Splits "B=1S=2A=-3" into letter/value pairs: a value runs up to the next
// "<letter>=" pair start.
std::vector<std::pair<QChar, QString>> splitPairs(const QString& body)
{
    std::vector<std::pair<QChar, QString>> out;
    int i = 0;
    const int n = int(body.size());
    // A lone trailing character can't start a pair, hence i + 1 < n, and any text before the first
    // pair is skipped.
    while (i + 1 < n) {
        if (!(isFieldLetter(body[i]) && body[i + 1] == u'=')) {
            ++i;
            continue;
        }
        const QChar field = body[i];
        int j = i + 2;
        // The j > i + 2 term keeps at least one character in every value: "A=B=1" yields A with
        // "B=1", while "B=1S=2" yields B "1" and S "2".
        while (j < n && !(j + 1 < n && isFieldLetter(body[j]) && body[j + 1] == u'=' && j > i + 2))
            ++j;
        out.emplace_back(field, body.mid(i + 2, j - (i + 2)));
        i = j;
    }
    return out;
}

} // namespace

ConfSim::ConfSim()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The R group starts with the host clock: time without zero padding (09:05:07 gives "9:5:7")
    // and a day.month.year date.
    m_values[QStringLiteral("R")][u'T'] = now.time().toString(QStringLiteral("H:m:s"));
    m_values[QStringLiteral("R")][u'D'] = now.date().toString(QStringLiteral("d.M.yyyy"));
}

ConfSim::~ConfSim() { stop(); }

bool ConfSim::start(const QString& linkPath)
{
    // Restarting joins any previous worker and closes its terminal before a new one is opened; if
    // the open fails the simulator stays stopped.
    stop();
    if (!m_pty.open(linkPath))
        return false;
    {
        std::lock_guard lk(m_mutex);
        // The flags must be reset before the thread starts, or run would still see the m_stop left
        // by stop() and exit at once.
        m_stop = false;
        m_running = true;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void ConfSim::stop()
{
    {
        std::lock_guard lk(m_mutex);
        // Setting m_stop under the mutex and notifying cuts short any sleepMs in the worker, and
        // run sees the flag on its next 20 ms poll round, so the join returns promptly.
        m_stop = true;
    }
    m_cond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    m_pty.close();
}

QString ConfSim::devicePath() const { return m_pty.devicePath(); }

void ConfSim::setValue(const QString& group, QChar field, const QString& value)
{
    std::lock_guard lk(m_mutex);
    m_values[group][field] = value;
    // An explicit value replaces any as-written text kept for a meter rate, so exactValue returns
    // this value from now on.
    m_exact.erase({group, field});
}

QString ConfSim::exactValue(const QString& group, QChar field) const
{
    std::lock_guard lk(m_mutex);
    const auto e = m_exact.find({group, field});
    // Returns the as-written text recorded by a meter-rate write if there is one, else the stored
    // value or its default.
    return e != m_exact.end() ? e->second : valueLocked(group, field);
}

QString ConfSim::value(const QString& group, QChar field) const
{
    std::lock_guard lk(m_mutex);
    return valueLocked(group, field);
}

bool ConfSim::hasValue(const QString& group, QChar field) const
{
    std::lock_guard lk(m_mutex);
    auto g = m_values.find(group);
    // Only values that were set or written count; defaults do not.
    return g != m_values.end() && g->second.count(field) > 0;
}

void ConfSim::omitField(const QString& group, QChar field, bool omit)
{
    std::lock_guard lk(m_mutex);
    if (omit)
        m_omit.insert({group, field});
    else
        m_omit.erase({group, field});
}

void ConfSim::rejectWrites(const QString& group, QChar field, bool reject)
{
    std::lock_guard lk(m_mutex);
    if (reject)
        m_reject.insert({group, field});
    else
        m_reject.erase({group, field});
}

void ConfSim::holdWithDecimals(const QString& group, QChar field, int decimals)
{
    std::lock_guard lk(m_mutex);
    // A negative count removes the hold.
    if (decimals < 0)
        m_heldDecimals.erase({group, field});
    else
        m_heldDecimals[{group, field}] = decimals;
}

void ConfSim::cutDecimals(bool cut)
{
    std::lock_guard lk(m_mutex);
    m_cutDecimals = cut;
}

void ConfSim::clampWrites(const QString& group, QChar field, double lo, double hi)
{
    std::lock_guard lk(m_mutex);
    // A later call replaces the bounds.
    m_clamp[{group, field}] = {lo, hi};
}

void ConfSim::setPartialReply(const QString& group, bool partial)
{
    std::lock_guard lk(m_mutex);
    if (partial)
        m_partial.insert(group);
    else
        m_partial.erase(group);
}

void ConfSim::refuseWrites(const QString& group, QChar field, const QString& errorLine)
{
    std::lock_guard lk(m_mutex);
    // With an empty errorLine the write is refused silently and the field just drops out of the
    // reply.
    m_refuse[{group, field}] = errorLine;
}

void ConfSim::setExtraLines(const QString& group, const QStringList& lines)
{
    std::lock_guard lk(m_mutex);
    m_extra[group] = lines;
}

void ConfSim::setIdentification(const QString& version, const QString& number)
{
    std::lock_guard lk(m_mutex);
    m_version = version;
    m_number = number;
}

void ConfSim::setMaxInputNumber(int n)
{
    std::lock_guard lk(m_mutex);
    m_maxInput = n;
}

void ConfSim::setInputQueryText(const QString& text)
{
    std::lock_guard lk(m_mutex);
    m_inputQueryText = text;
}

void ConfSim::setFaults(const Faults& f)
{
    std::lock_guard lk(m_mutex);
    m_faults = f;
}

Faults ConfSim::faults() const
{
    std::lock_guard lk(m_mutex);
    return m_faults;
}

void ConfSim::setRawReply(const QByteArray& bytes, bool sticky)
{
    std::lock_guard lk(m_mutex);
    m_raw = bytes;
    // A sticky raw reply answers every request; otherwise it answers only the next one, after
    // which handleRequest clears it.
    m_rawSticky = sticky;
}

void ConfSim::setDropHook(std::function<void(int)> hook)
{
    std::lock_guard lk(m_mutex);
    m_dropHook = std::move(hook);
}

void ConfSim::setReplyHook(std::function<std::optional<QByteArray>(const QByteArray&)> hook)
{
    std::lock_guard lk(m_mutex);
    m_hook = std::move(hook);
}

std::vector<LogEntry> ConfSim::log() const
{
    std::lock_guard lk(m_mutex);
    return m_log;
}

int ConfSim::requestCount() const
{
    std::lock_guard lk(m_mutex);
    return int(m_log.size());
}

void ConfSim::clearLog()
{
    std::lock_guard lk(m_mutex);
    m_log.clear();
}

bool ConfSim::waitForRequests(int n, int timeoutMs) const
{
    std::unique_lock lk(m_mutex);
    // handleRequest notifies as soon as each request is logged, before its reply is prepared.
    return m_cond.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return int(m_log.size()) >= n; });
}

bool ConfSim::waitForAnswered(int n, int timeoutMs) const
{
    std::unique_lock lk(m_mutex);
    return m_cond.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        // Requests count from 1, and the size test runs first so the index stays inside the log.
        // answered is set once the reply has been fully sent, dropped by a fault, or found empty.
        return int(m_log.size()) >= n && m_log[size_t(n - 1)].answered;
    });
}

namespace {

// Values of a freshly set-up controller for the settings groups whose ranges
// the configurator checks, each inside its range (and no output, input or
// indicator of tab P used twice): group (with its instance), then
// field=value pairs.
const std::map<QString, std::map<QChar, QString>>& settingsDefaults()
{
    // The table is built once on first use. Each row's text is split on spaces and every "X=value"
    // item gives field X its value, so field names must be one letter.
    static const std::map<QString, std::map<QChar, QString>> table = [] {
        const char* const rows[][2] = {
            {"CO", "D=850.00 I=10.0 C=16.0"},
            {"CH", "H=40 L=30"},
            {"CP", "F=100 I=1000"},
            {"SS", "H=2000 L=200"},
            {"ML", "P=500 I=500 C=60 D=10 J=10 E=10 F=60 G=10 H=30"},
            {"MP", "U=500 D=5.0 P=100 S=1000 Q=100 R=1000 H=1000 L=100 T=1000 J=10 V=1000"},
            {"SF", "P=50 A=1000 S=5000 T=60 U=100 B=5 J=10 D=1"},
            {"SI", "D=100 P=50 A=1000 S=5000 L=0.5 T=100 Z=1000 B=5 H=100 E=100 R=1.0 M=10 I=1 J=10"},
            {"SC", "D=100 V=100 M=1000 X=0 L=100 I=60 K=10 O=10"},
            {"MU", "S=9600 R=3 I=1000 D=1000 G=50"},
            {"MF1", "A=1 P=5 T=1 I=1"}, {"MF2", "A=2 P=5 T=1 I=2"}, {"MF3", "A=3 P=5 T=2 I=1"},
            {"MF4", "A=0 P=5 T=0 I=1"}, {"MF5", "A=0 P=5 T=0 I=1"}, {"MF6", "A=0 P=5 T=0 I=1"},
            {"MS", "T=60 C=1 E=1"},
            {"MC1", "E=1 P=1.000 X=1.00 S=100 N=0 Z=0"}, {"MC2", "E=1 P=1.000 X=1.00 S=100 N=1 Z=0"},
            {"MC3", "E=0 P=1.000 X=1.00 S=100 N=2 Z=0"}, {"MC4", "E=0 P=1.000 X=1.00 S=100 N=3 Z=0"},
            {"MM", "A=1 S=9600 D=10 C=0"},
            {"MHC", "R=3 I=1000 D=500 G=20 A=1 N=0"},
            {"MHF", "R=3 I=1000 D=500 G=20 A=0 N=0"},
            {"MHM", "T=1000 S=5000 P=5 I=10000"}, {"MHT", "T=1000 S=5000 P=5 I=10000"},
            {"MHR", "T=1000 S=5000 P=5 I=10000"}, {"MHL", "T=1000 S=5000 P=5 I=10000"},
            {"MHP", "T=1000 S=5000 P=5 I=10000"},
            {"PM", "H=1500 D=8000 L=1200 C=400 A=150"},
            {"PD", "D=0 F=1 G=2"},
            {"PZ", "H=5 A=2 U=3 L=6 Y=0 E=4 Q=7 T=0 V=0"},
            {"PQ", "Q=3 Y=2 E=1 L=1 P=4 Z=1 T=5 V=6"},
        };
        std::map<QString, std::map<QChar, QString>> t;
        for (const auto& row : rows) {
            for (const QString& pair : QString::fromLatin1(row[1]).split(u' '))
                t[QString::fromLatin1(row[0])][pair[0]] = pair.mid(2);
        }
        return t;
    }();
    return table;
}

// Group PD names a disconnected output (-1) by an annotation line in place
// of its field: in a read reply, and in the reply to a write of -1.
QString pdAnnotation(QChar field, bool afterWrite)
{
    // Only D, F and G have annotations, with different texts before and after a write; any other
    // field gets an empty string and callers then show it as field=value.
    switch (field.unicode()) {
    case 'D':
        return afterWrite ? QStringLiteral("#Дозатор: Отключен") : QStringLiteral("#Дозатор: Выход отключен");
    case 'F':
        return afterWrite ? QStringLiteral("#Наполнение: Отключено") : QStringLiteral("#Наполнение: Выход отключен");
    case 'G':
        return afterWrite ? QStringLiteral("#Запорный клапан дозатора: Отключен")
                          : QStringLiteral("#Запорный клапан дозатора: Дискретный выход отключен");
    }
    return QString();
}

int decimalsOf(const QString& text)
{
    const int dot = int(text.indexOf(u'.'));
    // Counts the digits after the first point: "12.345" gives 3, while "5" and "1." give 0.
    return dot < 0 ? 0 : int(text.size()) - dot - 1;
}

// A number's text cut to `decimals` digits behind the point, toward zero, as
// a controller that drops the digits it does not keep ("12.39" to one
// decimal: "12.3"); empty when the text is no plain decimal number.
QString cutToDecimals(const QString& text, int decimals)
{
    static const QRegularExpression plain(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    // A lone sign or point has neither whole nor fraction digits and is rejected; exponent forms
    // such as "1e5" do not match at all.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return QString();
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    // Extra digits are dropped and missing ones zero-filled: "12.3" cut to three decimals gives
    // the fraction "300".
    const QString fraction = m.captured(3).left(decimals).leftJustified(decimals, u'0');
    const QString digits = whole + fraction;
    // A result that is all zeros loses its minus sign: "-0.04" cut to one decimal gives "0.0", not
    // "-0.0".
    const bool zero = digits.count(u'0') == digits.size();
    // With zero decimals no point is written, so ".5" gives "0".
    return (m.captured(1) == u"-" && !zero ? QStringLiteral("-") : QString()) + whole
           + (decimals > 0 ? u'.' + fraction : QString());
}

// `value` with `decimals` digits behind the point: rounded, or cut.
QString withDecimals(const QString& value, int decimals, bool cut)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text that is not a number passes through unchanged.
    if (!ok)
        return value;
    if (cut) {
        const QString t = cutToDecimals(value, decimals);
        if (!t.isEmpty())
            return t;
    }
    // Rounding is also the fallback when cutting fails: "12.39" to one decimal gives "12.4".
    return QString::number(v, 'f', decimals);
}

// `value` with as many decimals as `model` has.
QString withPrecisionOf(const QString& model, const QString& value, bool cut)
{
    return withDecimals(value, decimalsOf(model), cut);
}

// Whether a meter that shows its portion like `held` takes `written`: the
// portion must lie above the lower bound of its decimals (1, 0.1, 0.01,
// 0.001, 0.0001 from 4 decimals on) as the 32-bit float it is kept in.
bool portionTaken(const QString& held, const QString& written)
{
    bool ok = false;
    const float v = written.toFloat(&ok);
    // Any precision beyond four decimals still uses the bound 0.0001.
    const int d = std::min(decimalsOf(held), 4);
    // The test is strict and done in float. A held "1.000" (bound 0.001) refuses "0.001" and takes
    // "0.002", a held "5" refuses "1", and text that is not a number is refused.
    return ok && v > static_cast<float>(std::pow(10.0, -d));
}

} // namespace

// Plausible values for fields nobody has set: the calendar rules of a typical
// Russian installation, in-range values for the settings groups above, three
// decimals for the pulse meters' rates, 1 elsewhere.
QString ConfSim::defaultValue(const QString& group, QChar field) const
{
    // The settings table is checked first. It covers MC1 to MC4, so the MC rule below only serves
    // other meter groups.
    const auto g = settingsDefaults().find(group);
    if (g != settingsDefaults().end()) {
        const auto f = g->second.find(field);
        if (f != g->second.end())
            return f->second;
    }
    if (group == u"RS") {
        switch (field.unicode()) {
        case 'M': return QStringLiteral("3");
        case 'D': return QStringLiteral("-0");
        case 'T': return QStringLiteral("2");
        case 'N': return QStringLiteral("3");
        }
    }
    if (group == u"RW") {
        switch (field.unicode()) {
        case 'M': return QStringLiteral("10");
        case 'D': return QStringLiteral("-0");
        case 'T': return QStringLiteral("3");
        case 'N': return QStringLiteral("2");
        }
    }
    if (group == u"R" && field == u'C')
        return QStringLiteral("10");
    if (group.startsWith(u"MC") && (field == u'P' || field == u'X'))
        return QStringLiteral("1.000");
    return QStringLiteral("1");
}

QByteArray ConfSim::frame(const QString& requestText, const QString& groupLine, const QStringList& lines,
                          const Faults& f)
{
    QByteArray out;
    // noEcho drops only the echoed request; the CRLF after it is still sent.
    if (!f.noEcho)
        out += toCp1251(requestText);
    out += "\r\n";
    if (!f.noHideCursor)
        out += kHideCursor;
    out += "\r\n\r\n";
    // A non-empty markerOverride is sent in place of the group line.
    out += toCp1251(f.markerOverride.isEmpty() ? groupLine : f.markerOverride);
    out += "\r\n";
    for (const QString& l : lines) {
        out += toCp1251(l);
        out += "\r\n";
    }
    // Dot lines are added until the reply, counting the end marker still to come, reaches
    // padReplyTo bytes. For example, with 70 bytes so far, the 6-byte marker and padReplyTo 100,
    // one line of 22 dots plus CRLF is added. A reply that is already that long is left as it is.
    if (f.padReplyTo > 0) {
        const int tail = f.noEndMarker ? 0 : int(kShowCursor.size());
        while (out.size() + tail < f.padReplyTo) {
            const int room = f.padReplyTo - int(out.size()) - tail;
            const int chunk = std::min(room, 64);
            // A chunk of one or two bytes has no room for a dot plus CRLF, so it is sent as bare
            // dots; because chunks are capped at 64, no line exceeds 62 dots.
            if (chunk >= 3)
                out += QByteArray(chunk - 2, '.') + "\r\n";
            else
                out += QByteArray(chunk, '.');
        }
    }
    if (!f.noEndMarker)
        out += kShowCursor;
    return out;
}

QString ConfSim::applyWrite(const QString& group, QChar field, const QString& value)
{
    const auto key = std::make_pair(group, field);
    // A rejected write stores nothing and reports the value held before it, or that field's
    // default.
    if (m_reject.count(key)) {
        auto g = m_values.find(group);
        if (g != m_values.end() && g->second.count(field))
            return g->second[field];
        return defaultValue(group, field);
    }
    QString stored = value;
    auto c = m_clamp.find(key);
    // Only numbers outside the bounds change, and they keep the written decimals: bounds 0 to 100
    // turn "150.5" into "100.0". Text that is in range or not numeric is kept exactly as written.
    if (c != m_clamp.end()) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok) {
            const double clamped = std::clamp(v, c->second.first, c->second.second);
            if (clamped != v) {
                const int dot = value.indexOf(u'.');
                const int decimals = dot < 0 ? 0 : int(value.size()) - dot - 1;
                stored = QString::number(clamped, 'f', decimals);
            }
        }
    }
    const auto held = m_heldDecimals.find(key);
    if (held != m_heldDecimals.end())
        stored = withDecimals(stored, held->second, m_cutDecimals);
    // The odorization rates are held in fixed point: a written value keeps
    // the number of decimals the field has.
    if (group == u"CO")
        stored = withPrecisionOf(valueLocked(group, field), stored, m_cutDecimals);
    // The steps run in order: clamping, then held decimals, then CO's fixed point. With CO's D at
    // its default "850.00", writing "851.5" stores "851.50". Every accepted write is stored, so
    // later reads return it.
    m_values[group][field] = stored;
    return stored;
}

QByteArray ConfSim::readReply(const QString& requestText, const QString& group, const QString& fields)
{
    QStringList lines;
    // A partial reply names the group without its last character and carries no field lines and no
    // extra lines.
    if (m_partial.count(group))
        return frame(requestText, group.left(group.size() - 1), lines, m_faults);
    for (QChar f : fields) {
        if (m_omit.count({group, f}))
            continue;
        auto g = m_values.find(group);
        QString v;
        if (g != m_values.end() && g->second.count(f))
            v = g->second[f];
        else
            v = defaultValue(group, f);
        // In PD a disconnected output is shown by its annotation rather than as D=-1.
        if (group == u"PD" && v == u"-1" && !pdAnnotation(f, false).isEmpty())
            lines << pdAnnotation(f, false);
        else
            lines << QString(f) + u'=' + v;
    }
    // The extra lines set for the group follow the fields.
    lines << m_extra[group];
    return frame(requestText, group, lines, m_faults);
}

QByteArray ConfSim::writeReply(const QString& requestText, const QString& group, const QString& body)
{
    QStringList lines;
    // The profile letter is written without "=": "P.Pb".
    if (group == u"P" && body.size() == 2 && body[0] == u'P' && body[1] != u'=') {
        const QString stored = applyWrite(group, u'P', body.mid(1));
        // The stored result, not the written text, is echoed.
        lines << QStringLiteral("P=") + stored;
    } else {
        // A pulse meter is written as "MC.C=n..." and read as "MCn": the
        // channel field picks the meter whose values change.
        QString store = group;
        std::vector<std::pair<QChar, QString>> pairs = splitPairs(body);
        // "MC.C=2P=1.5" sends its values to group MC2, and the reply opens with C=2; the channel
        // value itself is never stored.
        if (group == u"MC" && !pairs.empty() && pairs.front().first == u'C') {
            store = group + pairs.front().second;
            lines << QStringLiteral("C=") + pairs.front().second;
            pairs.erase(pairs.begin());
        }
        for (const auto& [field, value] : pairs) {
            const auto refused = m_refuse.find({store, field});
            // Refusal is looked up under the meter's group (MC2, not MC), and a refused value is
            // not stored.
            if (refused != m_refuse.end()) {
                if (!refused->second.isEmpty())
                    lines << refused->second;
                continue;
            }
            // A meter keeps its portion and minimum flow with its own number
            // of decimals, whatever precision they were written with.
            QString written = value;
            // Only P and X of a meter picked by the channel field are meter rates. For MC1 holding
            // the default "1.000", "1.5" becomes "1.500".
            const bool meterRate = store != group && (field == u'P' || field == u'X');
            if (meterRate)
                written = withPrecisionOf(valueLocked(store, field), value, m_cutDecimals);
            QString stored;
            // The portion test uses the raw written text against the precision the meter holds.
            if (meterRate && field == u'P' && !portionTaken(valueLocked(store, field), value)) {
                stored = valueLocked(store, field);   // refused: the old portion stays
            } else {
                stored = applyWrite(store, field, written);
                // The raw text is kept for exactValue only when clamping and held decimals left
                // the adjusted text unchanged.
                if (meterRate && !m_reject.count({store, field}) && stored == written)
                    m_exact[{store, field}] = value;
            }
            // Left out of the replies of the written group or of the meter.
            if (m_omit.count({group, field}) || m_omit.count({store, field}))
                continue;
            if (store == u"PD" && stored == u"-1" && !pdAnnotation(field, true).isEmpty())
                lines << pdAnnotation(field, true);
            else
                lines << QString(field) + u'=' + stored;
        }
    }
    // Extra lines are keyed by the written group, so MC rather than MC2.
    lines << m_extra[group];
    return frame(requestText, group, lines, m_faults);
}

QByteArray ConfSim::buildReply(const QByteArray& requestLine)
{
    // Takes the lock for outside callers; handleRequest already holds the mutex and calls the
    // Locked variant directly.
    std::lock_guard lk(m_mutex);
    return buildReplyLocked(requestLine);
}

QString ConfSim::valueLocked(const QString& group, QChar field) const
{
    auto g = m_values.find(group);
    if (g != m_values.end()) {
        auto f = g->second.find(field);
        if (f != g->second.end())
            return f->second;
    }
    return defaultValue(group, field);
}

QByteArray ConfSim::buildReplyLocked(const QByteArray& requestLine)
{
    const QString text = fromCp1251(requestLine);
    // The literals are five and three backslashes. A read also starts with three, so it must be
    // tested first.
    const bool isRead = text.startsWith(QStringLiteral("\\\\\\\\\\"));
    const bool isWrite = !isRead && text.startsWith(QStringLiteral("\\\\\\"));
    if (!isRead && !isWrite)
        return {};
    const QString body = text.mid(isRead ? 5 : 3);
    // An empty body or an unknown prefix yields an empty reply; handleRequest then sends nothing
    // but still marks the request answered.
    if (body.isEmpty())
        return {};

    if (isRead && body == u"0") {
        QStringList lines;
        lines << QStringLiteral("Одоризатор. Версия прошивки: ") + m_version + u'*';
        // The controller-number line is sent only when a number is set, and the extra lines of
        // group "0" follow it.
        if (!m_number.isEmpty())
            lines << QStringLiteral("№ контроллера: ") + m_number + u'*';
        lines << m_extra[QStringLiteral("0")];
        return frame(text, QStringLiteral("0"), lines, m_faults);
    }

    const int dot = int(body.indexOf(u'.'));
    const int eq = int(body.indexOf(u'='));
    if (isRead && eq > 0 && (dot < 0 || dot > eq)) {
        // A query with a value: "PZA=999". Input numbers are checked against
        // the highest input and the controller names it; nothing is stored.
        const QString group = body.left(eq - 1);
        const QChar field = body[eq - 1];
        QStringList lines;
        if (group == u"PZ" && field == u'A') {
            lines << (m_inputQueryText.isEmpty()
                          ? QStringLiteral("A=") + body.mid(eq + 1)
                                + QStringLiteral(" - ошибка! Номер входа должен быть ") + QString::number(m_maxInput)
                                + QStringLiteral(" или меньше")
                          : m_inputQueryText);
        } else {
            lines << QString(field) + u'=' + valueLocked(group, field);
        }
        return frame(text, group, lines, m_faults);
    }

    QString group;
    QString rest;
    // A point after the first "=" belongs to a value ("RD=29.2.2024").
    if (dot > 0 && (eq < 0 || dot < eq)) {
        group = body.left(dot);
        rest = body.mid(dot + 1);
    } else if (isWrite && eq > 1) {
        group = body.left(eq - 1);
        rest = body.mid(eq - 1);
    } else {
        group = body.left(body.size() - 1);
        rest = body.right(1);
    }
    // A one-character body with no point, such as a read of "C", leaves no group and gets no
    // reply.
    if (group.isEmpty())
        return {};
    return isRead ? readReply(text, group, rest) : writeReply(text, group, rest);
}

bool ConfSim::sleepMs(int ms)
{
    // Zero or negative times return true at once, even while stopping; otherwise false means
    // stop() woke the wait.
    if (ms <= 0)
        return true;
    std::unique_lock lk(m_mutex);
    return !m_cond.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_stop; });
}

bool ConfSim::sendBytes(const QByteArray& bytes, const Faults& f)
{
    int pos = 0;
    bool gapDone = false;
    const int fd = m_pty.masterFd();
    while (pos < bytes.size()) {
        int n = int(bytes.size()) - pos;
        if (f.chunkSize > 0)
            n = std::min(n, f.chunkSize);
        // A gapAfterBytes of 0 or more makes one pause after that many bytes. A 30-byte reply with
        // gapAfterBytes 10 goes out as 10 bytes, the gapMs pause, then 20 bytes. With 0 the pause
        // comes before the first byte, and a value past the reply's end never pauses.
        if (!gapDone && f.gapAfterBytes >= 0 && f.gapAfterBytes >= pos)
            n = std::min(n, f.gapAfterBytes - pos);
        if (n > 0) {
            const ssize_t w = ::write(fd, bytes.constData() + pos, size_t(n));
            if (w < 0) {
                // Interrupted or would-block writes are retried at once; any other error ends the
                // reply with false.
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return false;
            }
            // A partial write just advances pos, and the next round sends the rest.
            pos += int(w);
        }
        // Chunk delays fall between chunks, never after the last one, and a round that took the
        // gap skips its chunk delay.
        if (!gapDone && f.gapAfterBytes >= 0 && pos >= f.gapAfterBytes) {
            gapDone = true;
            if (!sleepMs(f.gapMs))
                return false;
        } else if (f.chunkSize > 0 && pos < bytes.size()) {
            if (!sleepMs(f.chunkDelayMs))
                return false;
        }
    }
    return true;
}

void ConfSim::handleRequest(const QByteArray& line)
{
    QByteArray reply;
    Faults f;
    int number = 0;
    std::function<std::optional<QByteArray>(const QByteArray&)> hook;
    std::function<void(int)> dropHook;
    {
        std::lock_guard lk(m_mutex);
        LogEntry e;
        e.request = line;
        e.arrival = Clock::now();
        // Numbers count from 1 within the current log, so clearLog restarts them.
        e.number = int(m_log.size()) + 1;
        number = e.number;
        m_log.push_back(e);
        if (!m_raw.isEmpty()) {
            reply = m_raw;
            // A one-shot raw reply is consumed here, under the same lock that logged the request.
            if (!m_rawSticky)
                m_raw.clear();
        }
        hook = m_hook;
    }
    // This wakes waitForRequests before the reply is built or sent.
    m_cond.notify_all();
    // The hook runs outside the mutex, so it may call the locking setters. It sees only requests
    // that no raw reply answered, and returning nullopt or an empty array leaves the reply to
    // buildReplyLocked.
    if (reply.isEmpty() && hook) {
        if (auto r = hook(line))
            reply = *r;
    }
    {
        std::lock_guard lk(m_mutex);
        // Faults are read after the hook has run, so a hook may change them for this very request.
        f = m_faults;
        if (reply.isEmpty())
            reply = buildReplyLocked(line);
        // A silenced request, or one whose number is listed in failRequests, gets no reply, and
        // the drop hook receives that number after the lock is released.
        if (f.silence || f.failRequests.count(number)) {
            reply.clear();
            dropHook = m_dropHook;
        } else if (!reply.isEmpty()) {
            reply += f.trailing;
        }
    }
    if (dropHook)
        dropHook(number);
    if (!reply.isEmpty()) {
        // If stopping interrupts the delay or the send fails, the request stays unanswered.
        if (!sleepMs(f.firstByteDelayMs))
            return;
        if (!sendBytes(reply, f))
            return;
    }
    {
        std::lock_guard lk(m_mutex);
        // The bound check covers a clearLog that ran while the reply was being sent.
        if (number - 1 < int(m_log.size()))
            m_log[size_t(number - 1)].answered = true;
    }
    m_cond.notify_all();
}

void ConfSim::run()
{
    const int fd = m_pty.masterFd();
    QByteArray line;
    for (;;) {
        {
            std::lock_guard lk(m_mutex);
            if (m_stop)
                break;
        }
        pollfd p {fd, POLLIN, 0};
        // The 20 ms poll bounds how long stop() waits for this loop; timeouts and poll errors
        // simply retry.
        const int r = ::poll(&p, 1, 20);
        if (r <= 0)
            continue;
        // An error or an invalid descriptor ends the worker for good.
        if (p.revents & (POLLERR | POLLNVAL))
            break;
        if (!(p.revents & POLLIN)) {
            // Hang-up of the program side: nothing to read until it reopens.
            sleepMs(10);
            continue;
        }
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            sleepMs(5);
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            // A CR ends a request and LF is ignored. Because line persists between reads, a
            // request split across reads is joined. Empty lines are handled too: they are logged,
            // get no reply and are marked answered.
            if (c == '\r') {
                handleRequest(line);
                line.clear();
            } else if (c != '\n') {
                // Characters past 4096 are dropped, but the truncated line is still handled at its
                // CR.
                if (line.size() < 4096)
                    line += c;
            }
        }
    }
}

} // namespace confsim
