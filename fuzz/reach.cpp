// What the inputs of a libFuzzer target reach, for scripts/fuzz.sh: with the
// environment variable VAX_FUZZ_REACH naming a file, every function that an
// input has run is written to that file, once, as soon as an input has run
// it: where it begins in the program file (its address less the program's
// load bias, 16 hex digits a line, as nm prints its symbols), or with
// VAX_FUZZ_REACH_INLINED=1 its name (without its parameters).
//
// The compiler's coverage tables of the instrumented code (-fsanitize=fuzzer)
// hold one counter per block and, in the same order, the block's address,
// with a flag on a function's first block (at the function's own address).
// libFuzzer clears the counters before each input, so they are looked at
// after each input: the call of the target's entry point comes here first
// (the link wraps LLVMFuzzerTestOneInput). An optimised build has functions
// inlined into others, which have no first block of their own: with
// VAX_FUZZ_REACH_INLINED=1 every block that has run is named through the
// sanitizers' symbolizer, with every function inlined there (slower). A
// function inlined without a block of its own (a one-line forwarder) is not
// seen even so: a target names the function it forwards to.
#include <sanitizer/common_interface_defs.h>

#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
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
        const char* inlined = std::getenv("VAX_FUZZ_REACH_INLINED");
        m_allBlocks = inlined && *inlined && *inlined != '0';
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
            const PcEntry& e = __start___sancov_pcs[i];
            if (m_allBlocks)
                name(e.pc);
            else if (e.flags & 1)
                std::fprintf(m_out, "%016lx\n", static_cast<unsigned long>(e.pc - m_base));
        }
        std::fflush(m_out);
    }

private:
    void name(uintptr_t pc)
    {
        // The frames at pc, innermost (inlined) first, each ended by a zero,
        // the last by two.
        char buf[8192];
        std::memset(buf, 0, sizeof buf);
        // The symbolizer takes a return address and looks one byte before it.
        __sanitizer_symbolize_pc(reinterpret_cast<void*>(pc + 1), "%f", buf, sizeof buf - 1);
        for (const char* p = buf; *p && p < buf + sizeof buf; p += std::strlen(p) + 1) {
            const std::string f = withoutParameters(p);
            if (f.empty() || f == "<null>" || !m_names.insert(f).second)
                continue;
            std::fprintf(m_out, "%s\n", f.c_str());
        }
    }

    // "ns::Class::fn(int) const" -> "ns::Class::fn"; a template's arguments
    // and "(anonymous namespace)" are kept.
    static std::string withoutParameters(const std::string& f)
    {
        static const std::string anonymous = "(anonymous namespace)";
        int depth = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            const char c = f[i];
            if (c == '<')
                ++depth;
            else if (c == '>' && depth > 0)
                --depth;
            else if (c == '(' && f.compare(i, anonymous.size(), anonymous) == 0)
                i += anonymous.size() - 1;
            else if (c == '(' && depth == 0 && i > 0)
                return f.substr(0, i);
        }
        return f;
    }

    std::FILE* m_out = nullptr;
    bool m_allBlocks = false;
    uintptr_t m_base = 0;
    std::vector<bool> m_seen;
    std::set<std::string> m_names;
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
