// The reach check's own test: scripts/fuzz.sh runs its seeds
// (corpus/reachself/) before the fuzz targets, as it runs a target's, and
// fails when the check does not tell exactly what this program runs. Built
// like a fuzz target (with reach.cpp), never fuzzed.
//
// What the seeds run, each in a way the check must see:
//  - own: a function's own code;
//  - plain: a function without branches inlined into the middle of a block
//    with a counter, so that no block begins in it;
//  - hidden: inlined into a block without a counter of its own (the counters
//    of the two blocks after it tell whether it ran);
//  - over(int) and Box::get() const, one overload each of two; "over" alone
//    stands for both overloads.
// reach: reachself::own reachself::plain reachself::hidden reachself::over(int)
// reach: reachself::over reachself::Box::get() const
//
// What the program holds and the seeds do not run, each in a way the check
// must not take for run:
//  - idle: inlined, as hidden, into a block without a counter, one that does
//    not run (in the quick build right after a block that does);
//  - idleLoad: inlined into a block that does not run, with a memory check
//    whose report code the optimised build puts at the end of the function,
//    after a block that runs;
//  - onlyEmpty: run by an empty input only (libFuzzer runs one of its own
//    before the files of a folder; there is no empty seed);
//  - atStart: run by LLVMFuzzerInitialize, before any input;
//  - over(double) and Box::get(), the other overloads.
// miss: reachself::idle reachself::idleLoad reachself::onlyEmpty
// miss: reachself::atStart reachself::over(double) reachself::Box::get()
#include <cstddef>
#include <cstdint>

namespace reachself {

volatile unsigned sink;

// Unsigned arithmetic on a volatile: no branch, not even a sanitizer's.
inline __attribute__((always_inline)) void plain(unsigned v)
{
    sink = sink * 31u + v;
}

inline __attribute__((always_inline)) void hidden(unsigned v)
{
    sink = sink * 29u + v;
}

inline __attribute__((always_inline)) void idle(unsigned v)
{
    sink = sink * 23u + v;
}

inline __attribute__((always_inline)) unsigned idleLoad(const uint8_t* data)
{
    return data[2] * 19u;
}

__attribute__((noinline)) void own(unsigned v)
{
    sink = sink + v;
}

__attribute__((noinline)) void left()
{
    sink = sink + 3u;
}

__attribute__((noinline)) void right()
{
    sink = sink + 5u;
}

__attribute__((noinline)) void onlyEmpty()
{
    sink = sink + 7u;
}

__attribute__((noinline)) void atStart()
{
    sink = sink + 11u;
}

__attribute__((noinline)) void over(int v)
{
    sink = sink + unsigned(v);
}

__attribute__((noinline)) void over(double v)
{
    sink = sink + (v > 1.0 ? 13u : 17u);
}

struct Box {
    unsigned value = 0;
    __attribute__((noinline)) unsigned get()
    {
        return value + 1u;
    }
    __attribute__((noinline)) unsigned get() const
    {
        return value + 2u;
    }
};

} // namespace reachself

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    reachself::atStart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace reachself;
    if (size == 0) {
        onlyEmpty();
        return 0;
    }
    const unsigned first = data[0];
    own(first);
    // Each of these blocks leads only to the two after it: it has no
    // counter of its own.
    if (first == 0xFFu) {
        idle(first);
        if (size > 5)
            left();
        else
            right();
    }
    if (first != 0xFEu) {
        hidden(first);
        if (size > 5)
            left();
        else
            right();
    }
    if (first == 0xFDu && size > 3)
        sink = sink + idleLoad(data);
    if (first == 0xFCu) {
        Box box{first};
        sink = sink + box.get();
        over(1.5);
    } else {
        // A block with a counter: it leads to one that others lead to.
        const Box box{first};
        sink = sink + box.get();
        plain(first);
        over(int(first));
    }
    return 0;
}
