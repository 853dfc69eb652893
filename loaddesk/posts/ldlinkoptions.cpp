/*
 * Builds the link options the post controller uses for its exchanges, and keeps one shared format
 * for printing masses.
 */
#include "ldlinkoptions.h"

namespace ld {

LinkOptions PostLinkOptions()
{
    LinkOptions o;
    o.perAttemptWriteTimeouts = false;
    o.strictReplyHeader = true;
    o.pauseAfterAttempt = true;
    o.exchangeLog = false;
    return o;
}

const FloatFormat& MassFormat()
{
    static const FloatFormat f{{{0.000001, 2}, {0.00001, 6}, {0.0001, 5}, {0.01, 4}, {1, 3}, {10, 2}}, 1};
    return f;
}

} // namespace ld
