// The configurator's reception of controller replies, its identification and
// its group reads, on any bytes the controller sends back.
//
// Input: byte 0 says what runs (bits 0-1: 0 one exchange of a read request,
// 1 the identification and the probe, 2 one group read, 3 the reading of
// every group as "Прочитать уставки из устройства" does it; bit 2: the
// settings come from a file, so the reads skip what only a file holds;
// bit 3: a write is under way), byte 1 picks the group (of the read order, tab sheets left out),
// the rest is the controller's replies, one per request in turn, separated
// by three bytes 0xFE (once they run out the controller stays silent). The
// link is the fake port; the session has no windows, its gate answers every
// box at once ("Да" to a question), and no wait of the exchange outlasts the
// bytes given.
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: conf::Exchange conf::Transact conf::ReceiveReply conf::IdentifyDevice conf::ProbeDevice
// reach: conf::ReadDeviceClock conf::ReadGroup conf::ReadGroupOnce conf::ReadSettingsFromDevice
#include "fakeport.h"
#include "confgate.h"
#include "fuzzutil.h"
#include "ident.h"
#include "parsers.h"
#include "session.h"
#include "transport.h"
#include "workflows.h"

#include <string>
#include <vector>

using namespace conf;

namespace {

// The replies of the input, in the order of the requests.
std::vector<std::vector<uint8_t>> splitReplies(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 2 < size && data[i] == 0xFE && data[i + 1] == 0xFE && data[i + 2] == 0xFE) {
            out.emplace_back();
            i += 2;
            continue;
        }
        out.back().push_back(data[i]);
    }
    return out;
}

// A controller text as the session keeps it: one line, no control
// character.
void checkControllerText(const QString& text)
{
    for (QChar c : text)
        check(c.unicode() >= 0x20 && c.unicode() != 0x7F);
}

// The highest input number the probe accepts; any other number the
// controller names is kept as read, and the probe fails.
bool acceptedInputLimit(int n)
{
    return n >= 7 && n <= 15;
}

// The gate, and what the probe says of the highest input it read: it calls
// the number wrong only when the number kept is outside the accepted range.
class ProbeGate : public AnsweringGate {
public:
    const Session* session = nullptr;

    BoxAnswer Ask(const BoxRequest& box) override
    {
        if (session && box.text.startsWith(QStringLiteral("Ошибка максимального значения номера входа")))
            check(!acceptedInputLimit(session->link.MaxInputNumber));
        return AnsweringGate::Ask(box);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int what = data[0] & 3;
    const bool fromFile = data[0] & 4;
    const bool writing = data[0] & 8;
    const uint8_t groupPick = data[1];
    const std::vector<std::vector<uint8_t>> replies = splitReplies(data + 2, size - 2);

    ProbeGate gate;
    Session s;
    s.gate = &gate;
    gate.session = &s;
    static VirtualLinkClock clock;
    size_t next = 0;
    int requests = 0;
    bool probing = false;
    const QByteArray afterLimit = QByteArray(ReadPrefix) + "MDE\r";
    FakePortRespond(&clock, [&](const uint8_t* request, size_t n) {
        check(n > 0 && request[n - 1] == '\r');
        ++requests;
        // The probe goes on past the highest input only with one it accepts.
        if (probing && afterLimit == QByteArray::fromRawData(reinterpret_cast<const char*>(request), qsizetype(n)))
            check(s.link.DeviceProbed && acceptedInputLimit(s.link.MaxInputNumber));
        return next < replies.size() ? replies[next++] : std::vector<uint8_t>();
    });

    // The reply ends with the bytes given: no wait for more, no pause after a
    // failure.
    s.exchange.timing.firstByteMs = 0;
    s.exchange.timing.gapMs = 0;
    s.exchange.timing.failPauseMs = 0;
    s.program.DelayReq = 0;
    s.program.DoCheck = 0;
    s.link.ComPorts = {0, 1};
    s.link.ComPortIndex = 1;
    s.values.SettingsFromFile = fromFile;
    s.write.WriteInProgress = writing;
    RegisterBuiltGroups(s);
    check(OpenDeviceLink(s));

    switch (what) {
    case 0: {
        SetSendBuffer(s, QByteArray(ReadPrefix) + "C.BS\r");
        const uint8_t r = Exchange(s, QByteArray(ReadPrefix) + "C.BS", "\r\n\r\nC", groupPick & 1);
        check(r <= 2);
        check(s.exchange.reply.size() <= kMaxReply);
        check(requests >= 1 && requests <= 3);
        break;
    }
    case 1: {
        IdentifyDevice(s);
        checkControllerText(s.link.ControllerNumber);
        checkControllerText(s.link.FirmwareVersion);
        probing = true;
        if (ProbeDevice(s))
            check(s.link.DeviceProbed && acceptedInputLimit(s.link.MaxInputNumber));
        break;
    }
    case 2: {
        // The groups of the read order (an entry "hide:" hides a tab sheet).
        std::vector<std::string> groups;
        for (const std::string& id : ReadOrder())
            if (id.rfind("hide:", 0) != 0)
                groups.push_back(id);
        const std::string& id = groups[groupPick % groups.size()];
        if (const Family* f = OrderFamily(s, id); f && f->read)
            f->read(s, true, std::string());
        check(s.exchange.reply.size() <= kMaxReply);
        break;
    }
    default:
        ReadSettingsFromDevice(s);
        checkControllerText(s.link.ControllerNumber);
        checkControllerText(s.link.FirmwareVersion);
        break;
    }
    return 0;   // the session closes its port as it goes
}
