// Modbus RTU master (see modbusbox.h for the contract).
#include "modbusbox.h"
#include "modbusframe.h"

#include <QTime>

#include <algorithm>
#include <cstring>
#include <thread>

using Clock = LinkClock::clock;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kAddressRegister = 1632;   // register pair holding the slave address
constexpr int kMaxWriteRegisters = 123;       // 2k + 9 <= 256
constexpr int kMaxRecordRegisters = 124;      // reply 2k + 7 <= 256
constexpr int kMaxReplyData = 250;            // a longer reply cannot fit the frame buffer
// Reply buffer: large enough for the longest frame a length byte can announce
// (255 + 5), so nothing is ever written past it; such frames are refused.
constexpr int kReplyBuffer = 264;
// The RTS hold is slept for all but its last stretch, which is spun so that
// RTS drops on time. The stretch follows how late this link's sleeps wake up
// (the system's timer resolution and load): it grows at once to the lateness
// seen plus a guard, shrinks slowly when the sleeps come back on time, and
// stays between these bounds (the upper one: a fixed 1.5 ms tail, for timers
// that are coarse).
constexpr std::chrono::nanoseconds kSpinTailMin = 300us;
constexpr std::chrono::nanoseconds kSpinTailMax = 1500us;
constexpr std::chrono::nanoseconds kSpinTailGuard = 150us;
constexpr auto kSlice = 50ms;                 // longest wait between two looks at the abort flag

const char* const kCodeTexts[] = {
    "Команда выполнена",
    "Принятый код функции не может быть обработан",
    "Адрес данных, указанный в запросе недоступен",
    "Величина, содержащаяся в поле данных запроса является недопустимой",
    "Невосстанавливаемая ошибка при выполнении затребованного действия",
    "Запрос принят, но выполнение требует много времени",
    "Устройство занято выполнением другой команды",
    "Устройство не может выполнить функцию, принятую в запросе",
    "Ошибка паритета при попытке чтения расширенной памяти",
};
const char* const kLinkTexts[] = {
    "СОМ-порт недоступен",   // the letters СОМ are Cyrillic
    "Устройство не отвечает",
    "Неверно задан код функции",
    "Не выполнена запись в СОМ-порт",
    "Не выполнено чтение из СОМ-порта",
    "Кол. прочитанных байтов не равно заданному",
    "Функ.код ответа не равен функ.коду запроса",
    "Несовпадение КС ответа контроллера",
    "Обмен прерван по признаку завершения работы программы",
    "Несоответствие данных в ответе запрашиваемым данным",
};

class SystemLinkClock final : public LinkClock {
public:
    clock::time_point now() override { return clock::now(); }
    void sleepFor(clock::duration d) override { std::this_thread::sleep_for(d); }
    void sleepUntil(clock::time_point t) override { std::this_thread::sleep_until(t); }
    void spinUntil(clock::time_point t) override
    {
        while (clock::now() < t) {
        }
    }
};

} // namespace

LinkClock& LinkClock::system()
{
    static SystemLinkClock clock;
    return clock;
}

struct modbusbox::Settings {
    uint8_t address;
    uint32_t baud;
    uint32_t byteTimeout;
    uint32_t replyTimeout;
    int dataBits, parity, stopBits;
    int32_t pause;
    uint8_t function;
    uint16_t start, count;
    std::vector<uint8_t> acceptAddresses;   // further reply addresses accepted (function 16 on 1632/1633)
    bool discovery;                          // function 3 to address 0 for register 1632
    LinkClock* clock;
};

modbusbox::modbusbox(const LinkOptions& options) : m_options(options) {}

modbusbox::~modbusbox() = default;

// ---------------------------------------------------------------- helpers

// Frames and checksum: the plain C++ unit modbusframe.
uint16_t modbusbox::Crc16(const uint8_t* bytes, uint16_t length)
{
    return ::Crc16(bytes, length);
}

void modbusbox::PutWordBE(uint8_t* p, uint16_t v)
{
    ::PutWordBE(p, v);
}

uint16_t modbusbox::GetWordBE(const uint8_t* p)
{
    return ::GetWordBE(p);
}

void modbusbox::PutLongBE(uint8_t* p, uint32_t v)
{
    ::PutLongBE(p, v);
}

QString modbusbox::HexDump(const uint8_t* bytes, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s;
    s.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        s.append(QLatin1Char(digits[bytes[i] >> 4]));
        s.append(QLatin1Char(digits[bytes[i] & 15]));
        s.append(QLatin1Char(' '));
    }
    return s;
}

QString modbusbox::HexDump(const QByteArray& bytes)
{
    return HexDump(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
}

QString modbusbox::CodeText(int code)
{
    if (code >= 0 && code <= 8)
        return QString::fromUtf8(kCodeTexts[code]);
    if (code >= 20 && code <= 29)
        return QString::fromUtf8(kLinkTexts[code - 20]);
    return QString();
}

QString modbusbox::ErrorText(int code, uint8_t function)
{
    if (code == 0)
        return CodeText(0);
    const QString prefix = function == 16 ? QStringLiteral("Команда записи не выполнена.")
                                          : QStringLiteral("Команда чтения не выполнена.");
    const QString text = CodeText(code);
    if (text.isEmpty())
        return prefix + QStringLiteral(" ?");
    return prefix + QLatin1Char(' ') + text;
}

static QByteArray toBytes(const std::vector<uint8_t>& frame)
{
    return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

QByteArray modbusbox::ReadRequest(uint8_t address, uint16_t start, uint16_t count)
{
    return toBytes(ModbusReadRequest(address, start, count));
}

QByteArray modbusbox::WriteRequest(uint8_t address, uint16_t start, const uint16_t* values, uint16_t count)
{
    return toBytes(ModbusWriteRequest(address, start, values, count));
}

QByteArray modbusbox::RecordRequest(uint8_t address, uint32_t recordAddress, uint16_t count)
{
    return toBytes(ModbusRecordRequest(address, recordAddress, count));
}

std::chrono::nanoseconds modbusbox::RtsHold(int dataBits, int parity, int stopBits, int length)
{
    // The factor is the single-precision value nearest to 1/1200 s; the hold
    // does not depend on the baud rate.
    const double seconds = double(dataBits + parity + stopBits) * double(length + 1) * double(0.00083333335f);
    return std::chrono::nanoseconds(int64_t(seconds * 1e9));
}

// ---------------------------------------------------------------- logging

void modbusbox::log(const QString& text)
{
    if (!m_options.exchangeLog || !ExchangeLogOn.load() || !logSink)
        return;
    logSink(QTime::currentTime().toString(QStringLiteral("H:mm:ss")) + QStringLiteral(" - ") + text);
}

void modbusbox::logDump(const uint8_t* bytes, int length, ModbusResult& out)
{
    m_dumpText = HexDump(bytes, length);
    out.dump = m_dumpText;
    log(m_dumpText);
}

// ---------------------------------------------------------------- port

bool modbusbox::OpenPort()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return openPortLocked();
}

void modbusbox::ClosePort()
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (handle)
        CloseComPort(handle);
    handle = nullptr;
}

bool modbusbox::openPortLocked()
{
    if (handle) {
        CloseComPort(handle);
        handle = nullptr;
    }
    LinkClock& c = linkClock ? *linkClock : LinkClock::system();
    const auto deadline = c.now() + std::chrono::milliseconds(std::max<int32_t>(openTimeout, 0));
    ComHandle h = nullptr;
    for (;;) {
        h = OpenComPort(portNumber, int(baud), dataBits, parity, stopBits, 64000, 64000, 1, 0);
        if (h || c.now() >= deadline || abortFlag.load())
            break;
        // A short pause between tries keeps a busy port from costing a whole core.
        c.sleepFor(std::min<Clock::duration>(10ms, deadline - c.now()));
    }
    log(QStringLiteral("Порт открыт : com") + QString::number(portNumber));
    if (!h) {
        m_last.code = 20;
        m_last.errorText = ErrorText(20, m_last.function);
        return false;
    }
    PurgeCom(h);
    SetDtr(h, true);
    handle = h;
    const auto settled = c.now() + 100ms;
    for (auto now = c.now(); now < settled && !abortFlag.load(); now = c.now())
        c.sleepFor(std::min<Clock::duration>(kSlice, settled - now));
    return true;
}

// ---------------------------------------------------------------- operations

bool modbusbox::ReadRegisters(uint16_t start, uint16_t count, ModbusResult& out, Copy copy)
{
    return operation(3, QByteArray(), start, count, copy, out, nullptr);
}

bool modbusbox::WriteRegisters(uint16_t start, uint16_t count, const uint16_t* values, ModbusResult& out)
{
    QByteArray req;
    if (count >= 1 && count <= kMaxWriteRegisters && values)
        req = WriteRequest(0, start, values, count);   // the address is filled in under the lock
    return operation(16, req, start, count, Copy::Default, out, nullptr);
}

bool modbusbox::WriteRegisters(uint16_t start, const std::vector<uint16_t>& values, ModbusResult& out)
{
    const uint16_t count = uint16_t(std::min<size_t>(values.size(), 0xFFFF));
    return WriteRegisters(start, values.size() > 0xFFFF ? 0 : count, values.data(), out);
}

bool modbusbox::ReadRecord(uint32_t recordAddress, uint16_t count, ModbusResult& out,
                           const std::function<void()>& hook)
{
    const QByteArray req = RecordRequest(0, recordAddress, count);
    return operation(20, req, 0, count, Copy::Raw, out, hook ? &hook : nullptr);
}

bool modbusbox::ReadRegisters(uint16_t start, uint16_t count)
{
    ModbusResult r;
    return ReadRegisters(start, count, r);
}

bool modbusbox::WriteRegisters(uint16_t start, uint16_t count, const uint16_t* values)
{
    ModbusResult r;
    return WriteRegisters(start, count, values, r);
}

bool modbusbox::ReadRecord(uint32_t recordAddress, uint16_t count)
{
    ModbusResult r;
    return ReadRecord(recordAddress, count, r);
}

ModbusResult modbusbox::LastResult() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_last;
}

int modbusbox::ResultCode() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_last.code;
}

uint8_t modbusbox::LastFunction() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_last.function;
}

uint16_t modbusbox::Reg(int i) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return (i >= 0 && size_t(i) < m_last.regs.size()) ? m_last.regs[size_t(i)] : 0;
}

std::vector<uint16_t> modbusbox::Registers() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_last.regs;
}

QString modbusbox::ErrorText() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return ErrorText(m_last.code, m_last.function);
}

QString modbusbox::DumpText() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_dumpText;
}

bool modbusbox::operation(uint8_t function, const QByteArray& prebuilt, uint16_t start, uint16_t count,
                          Copy copy, ModbusResult& out, const std::function<void()>* hook)
{
    out = ModbusResult();
    out.function = function;

    std::unique_lock<std::mutex> lk(m_mutex);
    Settings s {};
    s.address = slaveAddress;
    s.baud = baud;
    s.byteTimeout = byteTimeout;
    s.replyTimeout = replyTimeout;
    s.dataBits = dataBits;
    s.parity = parity;
    s.stopBits = stopBits;
    s.pause = m_options.pauseAfterAttempt ? pause : 0;
    s.function = function;
    s.start = start;
    s.count = count;
    s.discovery = false;
    s.clock = linkClock ? linkClock : &LinkClock::system();
    const bool raw = copy == Copy::Raw || (copy == Copy::Default && RawCopy);
    const int tries = std::max<int>(1, retries);   // at least one attempt, also with retries 0
    const bool doReopen = reopen;

    auto finish = [&](bool ok) {
        out.errorText = ErrorText(out.code, function);
        m_last = out;
        return ok;
    };

    // Build the request with the current slave address.
    QByteArray request;
    const int maxCount = function == 16 ? kMaxWriteRegisters : function == 20 ? kMaxRecordRegisters : MaxRegisters;
    if (count < 1 || count > maxCount || (function == 16 && prebuilt.isEmpty())) {
        out.code = 3;   // the frame cannot carry this count
        return finish(false);
    }
    if (function == 3) {
        request = ReadRequest(s.address, start, count);
        s.discovery = s.address == 0 && start == kAddressRegister;
    } else {
        request = prebuilt;
        request[0] = char(s.address);
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(request.constData()),
                                   uint16_t(request.size() - 2));
        request[request.size() - 2] = char(crc & 0xFF);
        request[request.size() - 1] = char(crc >> 8);
        if (function == 16) {
            // Writing the address registers: the reply may come from the new
            // address, one of the bytes written to registers 1632/1633.
            const auto* p = reinterpret_cast<const uint8_t*>(request.constData()) + 7;
            for (int i = 0; i < count; ++i) {
                const uint32_t reg = uint32_t(start) + uint32_t(i);
                if (reg == kAddressRegister || reg == kAddressRegister + 1) {
                    s.acceptAddresses.push_back(p[2 * i]);
                    s.acceptAddresses.push_back(p[2 * i + 1]);
                }
            }
        }
    }
    out.request = request;

    bool opened = false;
    if (doReopen) {
        if (m_reopenUsers == 0 || !handle) {
            if (!openPortLocked()) {
                out.code = 20;
                return finish(false);
            }
        }
        ++m_reopenUsers;
        opened = true;
    }

    for (int a = 0; a < tries; ++a) {
        if (hook && *hook) {
            const std::function<void()> h = *hook;
            lk.unlock();
            h();
            lk.lock();
        }
        ++out.attempts;
        if (transact(s, request, out))
            break;
    }

    if (opened) {
        if (--m_reopenUsers == 0 && handle) {
            CloseComPort(handle);
            handle = nullptr;
        }
    }
    if (out.code != 0)
        return finish(false);

    // Check the reply against the request.
    const auto* r = reinterpret_cast<const uint8_t*>(out.reply.constData());
    const int rlen = int(out.reply.size());
    bool match = false;
    int dataOffset = 0, dataLength = 0;
    if (function == 3) {
        match = rlen >= 5 && r[2] == uint8_t(2 * count) && 3 + r[2] + 2 <= rlen;
        dataOffset = 3;
        dataLength = 2 * count;
    } else if (function == 16) {
        match = rlen >= 8 && GetWordBE(r + 2) == start && GetWordBE(r + 4) == count;
    } else {
        // Sub-length - 1 = 2 x count; the data must also lie inside the frame.
        match = rlen >= 7 && uint8_t(r[3] - 1) == uint8_t(2 * (count & 0xFF))
             && r[2] == uint8_t(r[3] + 1) && 5 + 2 * count + 2 <= rlen;
        dataOffset = 5;
        dataLength = 2 * count;
    }
    if (!match) {
        out.code = 29;
        return finish(false);
    }
    if (function != 16) {
        const int shown = function == 3 ? r[2] : r[2] + 2;
        if (m_options.exchangeLog && ExchangeLogOn.load())
            log(QStringLiteral("Принято ") + QString::number(shown) + QStringLiteral(" байтов"));
        logDump(r + dataOffset, dataLength, out);
        out.data = out.reply.mid(dataOffset, dataLength);
        out.regs.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            const uint8_t b0 = r[dataOffset + 2 * i], b1 = r[dataOffset + 2 * i + 1];
            out.regs[size_t(i)] = raw ? uint16_t(b0 | (b1 << 8)) : uint16_t((b0 << 8) | b1);
        }
    }
    return finish(true);
}

// One attempt: send the request, hold RTS for the transmission, read and check the reply.
bool modbusbox::transact(const Settings& s, const QByteArray& request, ModbusResult& out)
{
    LinkClock& c = *s.clock;
    const auto t0 = c.now();
    const bool search = !m_options.strictReplyHeader;
    const bool logging = m_options.exchangeLog && ExchangeLogOn.load() && logSink;
    out.timing = ModbusTiming();
    out.reply.clear();
    ComHandle h = handle;
    const uint8_t fn = s.function;

    if (abortFlag.load() || finishFlag.load()) {
        out.code = 28;
        return false;
    }
    out.code = 0;

    SetBaudRate(h, int(s.baud));
    if (logging)
        log(QStringLiteral("BaudRate= ") + QString::number(s.baud));
    if (m_options.perAttemptWriteTimeouts)
        SetWriteTimeouts(h, 50, 50);
    if (search) {
        SetReadTimeouts(h, s.replyTimeout, 1000, s.byteTimeout);
        if (logging) {
            log(QStringLiteral("Установлены задержки :"));
            log(QStringLiteral("Чтения : ") + QString::number(s.replyTimeout) + QStringLiteral(" мсек."));
            log(QStringLiteral("Разрыв ответа :") + QString::number(s.byteTimeout) + QStringLiteral(" мсек."));
        }
    } else {
        SetReadTimeouts(h, s.byteTimeout, 1000, s.replyTimeout);
    }

    PurgeCom(h);
    SetDtr(h, true);
    log(QStringLiteral("DTR установлен"));
    SetRts(h, true);
    log(QStringLiteral("RTS установлен"));
    c.sleepFor(2ms);

    // End of transmission: RTS stays raised for the computed time.
    const auto start = c.now();
    const auto hold = RtsHold(s.dataBits, s.parity, s.stopBits, int(request.size()));
    const auto end = start + hold;
    out.timing.start = start;
    out.timing.rtsHold = hold;

    if (logging)
        log(QStringLiteral("Передано ") + QString::number(request.size()) + QStringLiteral(" байтов"));
    logDump(reinterpret_cast<const uint8_t*>(request.constData()), int(request.size()), out);
    uint32_t written = 0;
    if (!WriteCom(h, request.constData(), uint32_t(request.size()), &written)
        || written != uint32_t(request.size())) {
        ClearComError(h);
        SetRts(h, false);      // never leave the line driver on
        out.code = 23;
        out.timing.attempt = c.now() - t0;
        return false;
    }
    out.timing.valid = true;

    // From here on the request has gone out: every way out passes `done`.
    uint8_t frame[kReplyBuffer];
    std::memset(frame, 0, sizeof frame);
    int received = 0;
    bool discovering = false;
    auto done = [&](int code) {
        out.code = code;
        out.reply = QByteArray(reinterpret_cast<const char*>(frame), received);
        if (!abortFlag.load() && !finishFlag.load() && s.pause > 0) {
            const auto until = c.now() + std::chrono::milliseconds(s.pause);
            while (!abortFlag.load() && !finishFlag.load()) {
                const auto now = c.now();
                if (now >= until)
                    break;
                c.sleepFor(std::min<Clock::duration>(kSlice, until - now));
            }
        }
        PurgeCom(h);
        if (abortFlag.load())
            out.code = 28;
        if (out.code == 0 && discovering)
            slaveAddress = frame[4];
        out.timing.attempt = c.now() - t0;
        return out.code == 0;
    };

    // Sleep for most of the hold, spin for its last stretch.
    const auto spinFrom = end - m_spinTail;
    bool slept = false;
    for (auto now = c.now(); now < spinFrom && !abortFlag.load(); now = c.now()) {
        c.sleepUntil(std::min<Clock::time_point>(now + kSlice, spinFrom));
        slept = true;
    }
    if (abortFlag.load()) {
        SetRts(h, false);
        return done(28);
    }
    const auto spinStart = c.now();
    c.spinUntil(end);
    SetRts(h, false);
    const auto dropped = c.now();
    out.timing.rtsLate = dropped - end;
    out.timing.rtsSpin = dropped - std::max(spinStart, start);
    if (slept) {
        // How late the last sleep woke, plus a guard: the stretch to spin next time.
        const auto wanted = std::clamp<std::chrono::nanoseconds>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(spinStart - spinFrom) + kSpinTailGuard,
            kSpinTailMin, kSpinTailMax);
        m_spinTail = wanted > m_spinTail ? wanted : m_spinTail - (m_spinTail - wanted) / 32;
    }
    log(QStringLiteral("RTS сброшен"));
    const auto waitStart = dropped;

    auto addressAccepted = [&](uint8_t a) {
        if (a == s.address)
            return true;
        if (s.discovery) {
            discovering = true;
            return true;
        }
        return std::find(s.acceptAddresses.begin(), s.acceptAddresses.end(), a) != s.acceptAddresses.end();
    };
    auto readByte = [&](uint8_t* dst, uint32_t* got) {
        return ReadComCancellable(h, dst, 1, got, &abortFlag);
    };

    // One byte of the reply's head: 0 when it came, 21 when none came in
    // time, 24 when the read failed (the port error is cleared), 28 when the
    // abort flag ended the wait.
    auto oneByte = [&](uint8_t* dst) {
        uint32_t got = 0;
        if (!readByte(dst, &got)) {
            ClearComError(h);
            return 24;
        }
        if (abortFlag.load())
            return 28;
        return got == 0 ? 21 : 0;
    };
    const auto isOurFunction = [fn](uint8_t f) { return f == fn || f == uint8_t(fn | 0x80); };

    if (search) {
        // Reply loop: skip what is not the start of our reply until the reply
        // time-out has passed.
        for (;;) {
            if (abortFlag.load())
                return done(28);
            std::memset(frame, 0, sizeof frame);
            received = 0;
            discovering = false;
            bool proceed = false;
            int rc = oneByte(frame);
            if (rc == 0 && addressAccepted(frame[0])) {
                received = 1;
                SetReadTimeouts(h, s.byteTimeout, 100, s.replyTimeout);
                rc = oneByte(frame + 1);
                if (rc == 0) {
                    received = 2;
                    proceed = isOurFunction(frame[1]);
                }
            }
            if (rc == 28)
                return done(28);
            out.code = rc;   // a foreign byte leaves 0: nothing failed, nothing came yet
            if (proceed)
                break;
            if (c.now() - waitStart > std::chrono::milliseconds(s.replyTimeout))
                return done(21);
            if (rc == 24) {
                // A port that keeps failing (unplugged adapter) is not polled in a tight loop.
                c.sleepFor(10ms);
            }
        }
    } else {
        // No search: the first two bytes must be the address and the function;
        // a failed, empty or other byte ends the attempt with 21 (28 when the
        // abort flag ended the read: see done()).
        if (oneByte(frame) != 0)
            return done(21);
        received = 1;
        if (!addressAccepted(frame[0]))
            return done(21);
        if (oneByte(frame + 1) != 0)
            return done(21);
        received = 2;
        if (!isOurFunction(frame[1]))
            return done(21);
    }

    if (abortFlag.load())
        return done(28);
    const bool exception = frame[1] == uint8_t(fn | 0x80);
    int rest = 0, frameLength = 0, offset = 2;
    if (exception) {
        rest = 3;
        frameLength = 5;
    } else if (fn == 16) {
        rest = 6;
        frameLength = 8;
    } else {
        uint32_t got = 0;
        if (!readByte(frame + 2, &got)) {
            ClearComError(h);
            return done(24);
        }
        received += int(got);
        const int n = got ? frame[2] : 0;
        rest = n + 2;
        frameLength = n + 5;
        offset = 3;
    }
    if (abortFlag.load())
        return done(28);
    uint32_t got = 0;
    // frameLength <= 260 < kReplyBuffer: the read stays inside the buffer.
    const bool readOk = ReadComCancellable(h, frame + offset, uint32_t(rest), &got, &abortFlag);
    received = offset + int(got);
    if (abortFlag.load())
        return done(28);
    if (!readOk) {
        ClearComError(h);
        return done(24);
    }
    if (int(got) < rest)
        return done(25);
    if (frameLength - 5 > kMaxReplyData)        // does not fit the frame buffer
        return done(27);
    if (Crc16(frame, uint16_t(frameLength)) != 0)
        return done(27);
    if (exception) {
        // Exception code 0 would read as success: count it as data not as asked.
        return done(frame[2] != 0 ? frame[2] : 29);
    }
    return done(0);
}
