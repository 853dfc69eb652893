#pragma once
// A serial port over bytes in memory, and a virtual clock, for the fuzz
// targets. fakeport.cpp implements comport.h in place of the termios layer
// (it is linked instead of comport_posix.cpp), so the Modbus master runs
// unchanged over it; given the virtual clock as its LinkClock, no wait of the
// master or of the port takes real time.
//
// Writes are taken whole and dropped. Reads hand out the bytes given to
// FakePortFeed in order; purging keeps them (they stand for a reply that comes
// after the request). A read never waits in real time. When it gets fewer
// bytes than asked (the bytes are used up, or it stops at a gap) the virtual
// clock moves on by the read time-out that would have ended it (Win32
// meaning, see comport.h: the interval once a byte has come, else the total;
// at least 1 ms, and an hour for a read without time-outs), so that the
// master's own time-outs run out as they would on a silent line.
//  - a read that reaches position `gapAt` stops there once and reports success
//    with the bytes read so far (a pause of the sender);
//  - a read that reaches position `failAt` stops there once and fails (a port
//    error);
//  - once the bytes are used up the flag `stopWhenUsedUp` (when given) is
//    raised: the owner aborts the exchange (the master's abort flag).
// Or a responder plays the other end: every request written is handed to it,
// and the reads deliver its reply (in place of what was left unread).
#include "comport.h"
#include "modbusbox.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A clock that stands still but for the waits, which move it on at once.
class VirtualLinkClock : public LinkClock {
public:
    clock::time_point now() override { return m_now; }
    void sleepFor(clock::duration d) override
    {
        if (d > clock::duration::zero())
            m_now += d;
    }
    void sleepUntil(clock::time_point t) override { spinUntil(t); }
    void spinUntil(clock::time_point t) override
    {
        if (t > m_now)
            m_now = t;
    }
    void advance(clock::duration d) { sleepFor(d); }
    // Virtual time passed since the clock was made.
    clock::duration elapsed() const { return m_now - clock::time_point(); }

private:
    clock::time_point m_now {};
};

// A handle of the one fake port (never null; CloseComPort leaves it usable).
ComHandle FakePortHandle();
// Bytes the next reads deliver (not copied: they must outlive the reads);
// short reads move `clock` on. A position of SIZE_MAX never stops a read.
void FakePortFeed(const uint8_t* data, size_t size, VirtualLinkClock* clock, size_t gapAt = SIZE_MAX,
                  size_t failAt = SIZE_MAX, std::atomic<bool>* stopWhenUsedUp = nullptr);
// The reply to a request frame (empty: the other end stays silent).
using FakeResponder = std::function<std::vector<uint8_t>(const uint8_t* request, size_t size)>;
// From now on `responder` answers every request written; short reads move
// `clock` on.
void FakePortRespond(VirtualLinkClock* clock, FakeResponder responder);
