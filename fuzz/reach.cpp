// What the inputs of a libFuzzer target reach, for scripts/fuzz.sh: with the
// environment variable VAX_FUZZ_REACH naming a file, every address of code
// that an input is known to have run is written to that file, once, as soon
// as an input has run it (its address less the program's load bias, 16 hex
// digits a line, as nm prints its symbols): where each block of code it ran
// begins, and each instruction watched that it ran.
//
// Blocks: the compiler's coverage tables of the instrumented code
// (-fsanitize=fuzzer) hold one counter per block and, in the same order, the
// block's address. libFuzzer clears the counters before each input, so they
// are looked at after each input: the call of the target's entry point comes
// here first (the link wraps LLVMFuzzerTestOneInput). A function's first
// block always has a counter, at the function's own address; but a block
// whose running the counters of others imply has none, and code inlined
// into the middle of a block has no block of its own.
//
// Watched instructions: VAX_FUZZ_REACH_WATCH names a file of instruction
// addresses (as written above, a line each), where the script found copies
// of the functions it looks for inlined into others. Before the first input
// each of them gets a breakpoint, which the first run of the instruction
// takes away again (x86-64; elsewhere nothing is watched and the file is not
// read).
//
// Which function an address is code of is for the script to tell: the
// program's symbol table says where each function's own code lies, its
// debug information where a function was inlined into another. No name is
// looked up here. Which inputs run is the script's choice too: it names the
// seed files one by one, so that libFuzzer runs no input of its own.
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct PcEntry {
    uintptr_t pc;
    uintptr_t flags;
};

} // namespace

extern "C" {
// Ends of the coverage sections, set by the linker.
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
extern const PcEntry __start___sancov_pcs[] __attribute__((weak));
extern const PcEntry __stop___sancov_pcs[] __attribute__((weak));

int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
}

namespace {

// The instructions watched, their addresses in order, for the trap handler
// too: what each held before its breakpoint, and whether it has run.
struct Watched {
    std::vector<uintptr_t> at;
    std::vector<uint8_t> held;
    std::unique_ptr<std::atomic<bool>[]> ran;
};

Watched g_watched;

#if defined(__x86_64__) && defined(__linux__)
constexpr uint8_t kBreakpoint = 0xCC; // int3

// A breakpoint was hit: the instruction gets its own byte back and runs
// (in every thread that comes to it; a thread that came to it before it was
// restored comes here too, and does the same).
void onTrap(int, siginfo_t*, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    const uintptr_t at = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) - 1;
    const auto it = std::lower_bound(g_watched.at.begin(), g_watched.at.end(), at);
    if (it == g_watched.at.end() || *it != at) {
        // Not a breakpoint of ours: what a trap does without this handler.
        signal(SIGTRAP, SIG_DFL);
        raise(SIGTRAP);
        return;
    }
    const size_t i = size_t(it - g_watched.at.begin());
    *reinterpret_cast<volatile uint8_t*>(at) = g_watched.held[i];
    g_watched.ran[i].store(true, std::memory_order_relaxed);
    uc->uc_mcontext.gregs[REG_RIP] = greg_t(at);
}
#endif

class Reach {
public:
    Reach()
    {
        const char* path = std::getenv("VAX_FUZZ_REACH");
        if (!path || !*path || !__start___sancov_cntrs || !__start___sancov_pcs)
            return;
        const size_t counters = size_t(__stop___sancov_cntrs - __start___sancov_cntrs);
        const size_t pcs = size_t(__stop___sancov_pcs - __start___sancov_pcs);
        if (counters == 0 || counters != pcs) {
            std::fprintf(stderr, "reach: coverage tables do not match (%zu counters, %zu blocks)\n", counters, pcs);
            return;
        }
        m_out = std::fopen(path, "w");
        if (!m_out) {
            std::fprintf(stderr, "reach: cannot write %s\n", path);
            return;
        }
        m_seen.assign(counters, false);
        // Where the program was loaded: its first module's bias.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* base) {
                *static_cast<uintptr_t*>(base) = info->dlpi_addr;
                return 1;
            },
            &m_base);
        const char* watch = std::getenv("VAX_FUZZ_REACH_WATCH");
        if (watch && *watch)
            m_watching = startWatching(watch);
    }

    // After an input: the blocks and watched instructions it ran that none
    // before it had.
    void note()
    {
        if (!m_out)
            return;
        const size_t n = m_seen.size();
        for (size_t i = 0; i < n; ++i) {
            if (!__start___sancov_cntrs[i] || m_seen[i])
                continue;
            m_seen[i] = true;
            write(__start___sancov_pcs[i].pc);
        }
        if (m_watching) {
            const size_t w = g_watched.at.size();
            for (size_t i = 0; i < w; ++i) {
                if (m_told[i] || !g_watched.ran[i].load(std::memory_order_relaxed))
                    continue;
                m_told[i] = true;
                write(g_watched.at[i]);
            }
        }
        std::fflush(m_out);
    }

private:
    void write(uintptr_t address)
    {
        std::fprintf(m_out, "%016" PRIxPTR "\n", address - m_base);
    }

    // A breakpoint on every instruction listed in the file at path.
    bool startWatching(const char* path)
    {
#if defined(__x86_64__) && defined(__linux__)
        std::FILE* in = std::fopen(path, "r");
        if (!in) {
            std::fprintf(stderr, "reach: cannot read %s\n", path);
            std::exit(1);
        }
        std::vector<uintptr_t> at;
        unsigned long long address = 0;
        while (std::fscanf(in, "%llx", &address) == 1)
            at.push_back(m_base + uintptr_t(address));
        std::fclose(in);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        if (at.empty())
            return false;

        g_watched.held.resize(at.size());
        g_watched.ran.reset(new std::atomic<bool>[at.size()]());
        m_told.assign(at.size(), false);
        // The pages of those instructions stay writable while this program
        // runs: a thread that hits a breakpoint writes the instruction back.
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        uintptr_t unlocked = 0;
        for (const uintptr_t a : at) {
            const uintptr_t start = a & ~(page - 1);
            if (start == unlocked)
                continue;
            if (mprotect(reinterpret_cast<void*>(start), page, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
                std::fprintf(stderr, "reach: cannot write the code at %#" PRIxPTR "\n", a - m_base);
                std::exit(1);
            }
            unlocked = start;
        }
        for (size_t i = 0; i < at.size(); ++i)
            g_watched.held[i] = *reinterpret_cast<const uint8_t*>(at[i]);
        g_watched.at = std::move(at);

        struct sigaction action = {};
        action.sa_sigaction = onTrap;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGTRAP, &action, nullptr) != 0) {
            std::fprintf(stderr, "reach: cannot take breakpoints\n");
            std::exit(1);
        }
        for (const uintptr_t a : g_watched.at)
            *reinterpret_cast<volatile uint8_t*>(a) = kBreakpoint;
        return true;
#else
        (void)path;
        std::fprintf(stderr, "reach: instructions cannot be watched on this machine\n");
        return false;
#endif
    }

    std::FILE* m_out = nullptr;
    uintptr_t m_base = 0;
    std::vector<bool> m_seen;
    bool m_watching = false;
    std::vector<bool> m_told;
};

Reach& reach()
{
    static Reach r;
    return r;
}

} // namespace

int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made before the first input runs: the breakpoints are set by then.
    Reach& r = reach();
    const int result = __real_LLVMFuzzerTestOneInput(data, size);
    r.note();
    return result;
}
