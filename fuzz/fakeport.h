#pragma once
// A serial port over bytes in memory for the fuzz targets. fakeport.cpp
// implements comport.h in place of the termios layer (it is linked instead of
// comport_posix.cpp), so the Modbus master runs unchanged over it.
//
// Writes are taken whole and dropped. Reads hand out the bytes given to
// FakePortFeed in order; purging keeps them (they stand for a reply that comes
// after the request). A read never waits:
//  - once the bytes are used up it returns what it has and raises the stop
//    flag given with the bytes, so every wait of the caller that looks at that
//    flag (the Modbus master's abort flag) ends at once and nothing depends on
//    the clock;
//  - a read that reaches position `gapAt` stops there once and reports success
//    with the bytes read so far (a reply time-out);
//  - a read that reaches position `failAt` stops there once and fails (a port
//    error).
#include "comport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A handle of the one fake port (never null; CloseComPort leaves it usable).
ComHandle FakePortHandle();
// Bytes the next reads deliver (not copied: they must outlive the reads).
// A position of SIZE_MAX never stops a read.
void FakePortFeed(const uint8_t* data, size_t size, std::atomic<bool>* stopWhenUsedUp,
                  size_t gapAt = SIZE_MAX, size_t failAt = SIZE_MAX);
