/*
 * Builds the console's link options and value format; the format is built once, on first call, and
 * every caller shares it.
 */
#include "svclink.h"

namespace svc {

LinkOptions ConsoleLinkOptions()
{
    LinkOptions o;
    o.perAttemptWriteTimeouts = true;
    o.strictReplyHeader = false;
    o.pauseAfterAttempt = false;
    o.exchangeLog = true;
    return o;
}

const FloatFormat& ValueFormat()
{
    // Static local, so the format table is built once and every caller gets a reference to that
    // one object.
    static const FloatFormat f{{{0.0001, -1}, {0.001, 5}, {0.01, 4}, {100, 3}, {1000, 2}}, 1};
    return f;
}

} // namespace svc
