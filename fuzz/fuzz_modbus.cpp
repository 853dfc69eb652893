// The Modbus master reading a reply that the fuzzer supplies over the fake
// port. Input: a 7-byte head choosing the exchange, then the bytes the port
// delivers.
//   0  bit 0: LoadDesk link options; bit 1: raw copy; bit 2: two attempts;
//      bits 3-4: function 3, 16, 20, or 3 to address 0 for the address
//      register (discovery); bit 5: exchange log on
//   1  slave address    2-3  start register (big-endian)    4  count
//   5  position of a port failure, 6  position of a reply time-out (0xFF: none)
#include "fakeport.h"
#include "fuzzutil.h"
#include "modbusbox.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    const uint8_t flags = data[0];
    const bool loadDesk = flags & 1;
    // The loading posts' link options: strict reply header, pause after an
    // attempt, no log; else the service console's.
    const LinkOptions options = loadDesk ? LinkOptions{false, true, true, false} : LinkOptions{true, false, false, true};
    modbusbox box(options);
    box.handle = FakePortHandle();
    box.slaveAddress = data[1];
    box.retries = (flags & 4) ? 2 : 1;
    // No RTS hold, no pause; the reply time-out never ends a search (the
    // fake port ends every wait through the abort flag instead).
    box.dataBits = 0;
    box.parity = 0;
    box.stopBits = 0;
    box.pause = 0;
    box.byteTimeout = 100;
    box.replyTimeout = 3600u * 1000u;
    box.RawCopy = flags & 2;
    box.ExchangeLogOn = (flags & 32) != 0;
    int logLines = 0;
    box.logSink = [&logLines](const QString& line) {
        check(!line.isEmpty());
        ++logLines;
    };
    uint16_t start = uint16_t(data[2] << 8 | data[3]);
    const uint16_t count = data[4];
    const size_t failAt = data[5] == 0xFF ? SIZE_MAX : data[5];
    const size_t gapAt = data[6] == 0xFF ? SIZE_MAX : data[6];
    FakePortFeed(data + 7, size - 7, &box.abortFlag, gapAt, failAt);

    const int kind = (flags >> 3) & 3;
    ModbusResult r;
    bool ok = false;
    uint8_t function = 3;
    if (kind == 0) {
        ok = box.ReadRegisters(start, count, r);
    } else if (kind == 1) {
        function = 16;
        // Values drawn from the address byte, so that writes to the address
        // registers accept replies from the addresses written.
        uint16_t values[256];
        for (int i = 0; i < count; ++i)
            values[i] = uint16_t((data[1] + i) << 8 | uint8_t(data[1] + 2 * i));
        ok = box.WriteRegisters(start, count, values, r);
    } else if (kind == 2) {
        function = 20;
        ok = box.ReadRecord(uint32_t(start) << 8 | data[1], count, r);
    } else {
        box.slaveAddress = 0;
        start = 1632;
        ok = box.ReadRegisters(start, count, r);
    }

    // What the callers rely on.
    check(ok == (r.code == 0));
    check(r.function == function);
    check(!r.errorText.isEmpty());
    check(r.errorText == modbusbox::ErrorText(r.code, function));
    check(r.attempts <= box.retries);
    check(r.reply.size() <= modbusbox::FrameSize + 8);
    check(r.code >= 0 && r.code <= 255);
    if (ok) {
        if (function == 16) {
            check(r.regs.empty());
        } else {
            check(r.regs.size() == count);
            check(r.data.size() == 2 * count);
        }
        check(box.ResultCode() == 0);
    } else {
        check(r.regs.empty());
        check(r.data.isEmpty());
    }
    if (loadDesk || !box.ExchangeLogOn)
        check(logLines == 0);
    (void)box.LastResult();
    (void)box.DumpText();
    return 0;
}
