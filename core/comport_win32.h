#pragma once
// The Win32 back end's line set-up, seen from outside (its test reads the
// port's state back and checks the set-up member by member; Wine keeps only
// some members of a DCB in the port).
#include "comport.h"

#include <windows.h>

// Puts the line set-up of every open into `dcb`, as read from the port
// (GetCommState): the format (baud, data bits, parity and stop codes clamped
// and mapped as for OpenComPort), binary mode, parity checked only with a
// parity, no flow control of any kind (no CTS or DSR output flow, no DSR
// sensitivity, no XON/XOFF either way), DTR and RTS plain lines (enabled when
// their flag is 1, else disabled; never handshake or toggle: the caller drives
// RTS), no NUL stripping, no error or event characters, no abort on error.
// Whatever another program left in the port is overwritten.
void ComSetUpDcb(DCB* dcb, int baud, int dataBits, int parity, int stop, uint8_t dtrEnable, uint8_t rtsEnable);

// The time-outs every open sets (kOpenRead..., kOpenWrite... of comport.h).
void ComSetUpTimeouts(COMMTIMEOUTS* timeouts);

// The system handle of an open port (INVALID_HANDLE_VALUE for none).
HANDLE ComNativeHandle(ComHandle h);
