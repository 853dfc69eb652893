// What the two serial back ends (comport_posix.cpp, comport_win32.cpp) share:
// the clamping of the set-up arguments, port numbers opened through their
// device path, and the record of why the last open of a thread failed.
#include "comport.h"
#include "comport_detail.h"

#include <algorithm>
#include <utility>

namespace {
thread_local ComOpenError t_lastOpenError;
} // namespace

int ClampBaud(int baud) { return std::clamp(baud, 110, 256000); }
int ClampDataBits(int bits) { return std::clamp(bits, 4, 8); }
int ClampQueue(int size) { return std::clamp(size, 1000, 1000000); }

ComHandle OpenComPort(int portNumber, int baud, int dataBits, int parity, int stop,
                      int inQueue, int outQueue, uint8_t dtrEnable, uint8_t rtsEnable)
{
    return OpenComDevice(ComDevicePath(portNumber), baud, dataBits, parity, stop,
                         inQueue, outQueue, dtrEnable, rtsEnable);
}

ComOpenError LastComOpenError() { return t_lastOpenError; }

namespace comport_detail {

void clearOpenFailure() { t_lastOpenError = {}; }

void noteOpenFailure(ComOpenFailure kind, int systemCode, std::string systemText)
{
    t_lastOpenError.kind = kind;
    t_lastOpenError.systemCode = systemCode;
    t_lastOpenError.systemText = std::move(systemText);
}

} // namespace comport_detail
