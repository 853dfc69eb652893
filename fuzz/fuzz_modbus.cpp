// The Modbus master reading a reply that the fuzzer supplies over the fake
// port, on a virtual clock: its time-outs and pauses, and the port's read
// time-outs, pass at once. Input: a 7-byte head choosing the exchange, then
// the bytes the port delivers.
//   0  bit 0: LoadDesk link options; bit 1: raw copy; bit 2: two attempts;
//      bits 3-4: function 3, 16, 20, or 3 to address 0 for the address
//      register (discovery); bit 5: exchange log on; bit 6: the owner aborts
//      once the bytes are used up (else the line stays silent); bit 7: the
//      operation opens the port itself and closes it after (reopen)
//   1  slave address    2-3  start register (big-endian)    4  count
//   5  position of a port failure, 6  position of a pause of the sender
//      (0xFF: none)
//
// What the seeds must reach (scripts/fuzz.sh):
// reach: modbusbox::ReadRegisters modbusbox::WriteRegisters modbusbox::ReadRecord
// reach: modbusbox::transact modbusbox::openPortLocked modbusbox::ErrorText Crc16
#include "fakeport.h"
#include "fuzzutil.h"
#include "modbusbox.h"

#include <algorithm>
#include <chrono>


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
    VirtualLinkClock clock;
    box.linkClock = &clock;
    const bool reopen = (flags & 128) != 0;
    box.reopen = reopen;
    box.handle = reopen ? nullptr : FakePortHandle();
    box.slaveAddress = data[1];
    box.retries = (flags & 4) ? 2 : 1;
    // The programs' line and times: 8N1 (an RTS hold of 60 ms for an 8-byte
    // request); the loading posts' defaults (pause 10 ms, byte time-out
    // 200 ms, reply time-out 2 s), the console's (100 ms, 2 s).
    box.dataBits = 8;
    box.parity = 0;
    box.stopBits = 0;
    box.pause = loadDesk ? 10 : 0;
    box.byteTimeout = loadDesk ? 200 : 100;
    box.replyTimeout = 2000;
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
    const bool abortWhenUsedUp = (flags & 64) != 0;
    FakePortFeed(data + 7, size - 7, &clock, gapAt, failAt, abortWhenUsedUp ? &box.abortFlag : nullptr);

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

    // Time. A written attempt holds RTS for the request's transmission time;
    // an attempt that searched for its reply and found none ended only once
    // the reply time-out had passed; no attempt outlasts its time-outs.
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const auto hold = modbusbox::RtsHold(8, 0, 0, int(r.request.size()));
    if (r.timing.valid) {
        check(r.timing.rtsHold == hold);
        check(r.timing.attempt >= hold);
        check(r.timing.rtsLate >= std::chrono::nanoseconds(0));
        if (r.code == 21 && !loadDesk && !box.abortFlag.load())
            check(ms(r.timing.attempt) > int64_t(box.replyTimeout));
        // Every read of n bytes ends by multiplier x n + constant at the
        // latest (multiplier 1000 ms at most, constant the reply or the byte
        // time-out): the search until the reply time-out and two more reads
        // (the one that crossed it and a pause of the sender), three reads of
        // the head, the rest of a frame in one read; one pause after a
        // failed read and the pause after the attempt.
        const int64_t reply = box.replyTimeout, byte = box.byteTimeout;
        const int64_t oneByteRead = 1000 + std::max(reply, byte);
        const int64_t bound = 2 + ms(hold) + reply + 5 * oneByteRead + 1000 * (modbusbox::FrameSize + 4) + reply
                            + 10 + box.pause;
        check(ms(r.timing.attempt) <= bound);
    }
    check(ms(clock.elapsed()) >= (r.timing.valid ? ms(hold) : 0));
    // A port opened for the operation settles 100 ms first, and is closed after.
    if (reopen) {
        check(box.handle == nullptr);
        if (r.attempts > 0)
            check(ms(clock.elapsed()) >= 100);
    }
    (void)box.LastResult();
    (void)box.DumpText();
    return 0;
}
