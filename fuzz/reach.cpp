// What the inputs of a libFuzzer target reach, for scripts/fuzz.sh: with the
// environment variable VAX_FUZZ_REACH naming a file, every block of code that
// an input has run is written to that file, once, as soon as an input has run
// it: where the block begins in the program file (its address less the
// program's load bias, 16 hex digits a line, as nm prints its symbols).
//
// The compiler's coverage tables of the instrumented code (-fsanitize=fuzzer)
// hold one counter per block and, in the same order, the block's address.
// libFuzzer clears the counters before each input, so they are looked at
// after each input: the call of the target's entry point comes here first
// (the link wraps LLVMFuzzerTestOneInput). Which function a block is code of
// is for the script to tell, by address alone: the program's symbol table
// says where each function's own code lies, its debug information where a
// function was inlined into another. No name is looked up here.
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    }

    // After an input: the blocks it ran that none before it had.
    void note()
    {
        if (!m_out)
            return;
        const size_t n = m_seen.size();
        for (size_t i = 0; i < n; ++i) {
            if (!__start___sancov_cntrs[i] || m_seen[i])
                continue;
            m_seen[i] = true;
            std::fprintf(m_out, "%016lx\n", static_cast<unsigned long>(__start___sancov_pcs[i].pc - m_base));
        }
        std::fflush(m_out);
    }

private:
    std::FILE* m_out = nullptr;
    uintptr_t m_base = 0;
    std::vector<bool> m_seen;
};

Reach& reach()
{
    static Reach r;
    return r;
}

} // namespace

int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = __real_LLVMFuzzerTestOneInput(data, size);
    reach().note();
    return result;
}
