// Reads the status block (function 3, 18 registers at 1058) many times from the
// simulated controller over a pseudo-terminal and prints, per exchange, the
// wall time, the RTS hold, the CPU time of the calling thread and how late RTS
// dropped after the computed moment. Aim: CPU under 5 % of the wall time, RTS
// dropped within 1 ms.
//
//   bench_modbus [exchanges=50] [baud=19200]
#include "modbusbox.h"

#ifdef VAX_HAVE_VAXSIM
#include "vaxsim.h"
#else
#include "modbusslave.h"
#include "ptypair.h"
#endif

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchcpu.h"

using namespace std::chrono;

using bench::processCpuMs;
using bench::threadCpuMs;

namespace {

// Nanoseconds to fractional milliseconds: 1 500 000 ns gives 1.5.
double ms(nanoseconds d) { return double(d.count()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so the count is clamped to at least 1; the baud
    // is passed on unclamped.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int baud = argc > 2 ? atoi(argv[2]) : 19200;

#ifdef VAX_HAVE_VAXSIM
    sim::ComplexSim controller;
    if (!controller.start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    const QString device = controller.devicePath();
    std::printf("simulated controller (vaxsim) on %s\n", qPrintable(device));
#else
    // Minimal responder: a generic slave with the status block mapped.
    sim::PtyPair pty;
    sim::RegisterImage map;
    map.addRange(1058, 18, false);
    // Each register gets a distinct value: register 1060 holds 2 * 0x111 = 0x222.
    for (int i = 0; i < 18; ++i)
        map.setReg(quint16(1058 + i), quint16(i * 0x111));
    sim::ModbusSlave slave(&map);
    // Short-circuiting means the slave is started only after the pseudo-terminal opened.
    if (!pty.open() || !slave.start(pty.masterFd())) {
        std::fprintf(stderr, "responder did not start\n");
        return 1;
    }
    const QString device = pty.slavePath();
    std::printf("minimal responder on %s\n", qPrintable(device));
#endif

    modbusbox box;   // the default options: reply search, write time-outs per attempt
    box.baud = uint32_t(baud);
    box.replyTimeout = 2000;
    box.byteTimeout = 100;
    box.retries = 1;
    // Opens the terminal's slave end at the benchmark baud with 8 data bits, parity 0 and stop 0,
    // 64000-byte queues, and DTR 1 and RTS 0 as the last two arguments.
    box.handle = OpenComDevice(device.toStdString(), baud, 8, 0, 0, 64000, 64000, 1, 0);
    if (!box.handle) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(device));
        return 1;
    }

    std::printf("%5s %9s %9s %9s %9s %9s %7s %s\n", "n", "wall ms", "hold ms", "spin ms", "late ms", "cpu ms",
                "cpu %", "result");
    std::vector<double> walls, cpus, lates;
    int failures = 0;
    // Process CPU time and wall time are taken once around the whole loop, so the summary covers
    // any responder threads too.
    const double proc0 = processCpuMs();
    const auto all0 = steady_clock::now();
    for (int i = 0; i < count; ++i) {
        ModbusResult res;
        // Thread CPU is read outside the wall-clock pair on both sides, so the two brackets sit as
        // close as possible around the call.
        const double c0 = threadCpuMs();
        const auto t0 = steady_clock::now();
        const bool ok = box.ReadRegisters(1058, 18, res);
        const auto wall = steady_clock::now() - t0;
        const double cpu = threadCpuMs() - c0;
        const double w = ms(duration_cast<nanoseconds>(wall));
        // Failed exchanges still count in the means and maxima.
        if (!ok)
            ++failures;
        walls.push_back(w);
        cpus.push_back(cpu);
        lates.push_back(ms(res.timing.rtsLate));
        // The last column is the percentage: 0.4 ms of CPU in 20 ms of wall time prints 2.00.
        std::printf("%5d %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f %d\n", i + 1, w, ms(res.timing.rtsHold),
                    ms(res.timing.rtsSpin), ms(res.timing.rtsLate), cpu, 100.0 * cpu / w, res.code);
    }
    const double allWall = ms(duration_cast<nanoseconds>(steady_clock::now() - all0));
    const double proc = processCpuMs() - proc0;
    CloseComPort(box.handle);

    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v)
            s += x;
        return v.empty() ? 0.0 : s / double(v.size());
    };
    // count is at least 1, so the vectors are never empty here.
    const double maxLate = *std::max_element(lates.begin(), lates.end());
    // The share is a ratio of means: 0.5 ms mean CPU over 25 ms mean wall time gives 2 %.
    const double cpuShare = 100.0 * mean(cpus) / mean(walls);
    std::printf("\nexchanges %d, failed %d\n", count, failures);
    std::printf("wall   mean %.3f ms, max %.3f ms\n", mean(walls), *std::max_element(walls.begin(), walls.end()));
    std::printf("cpu    mean %.3f ms per exchange = %.2f %% of wall (aim < 5 %%); whole process incl. simulator %.2f %%\n",
                mean(cpus), cpuShare, 100.0 * proc / allWall);
    std::printf("RTS    late mean %.3f ms, max %.3f ms (aim < 1 ms)\n", mean(lates), maxLate);
    std::printf("verdict: cpu %s, rts %s\n", cpuShare < 5.0 ? "OK" : "OVER", maxLate < 1.0 ? "OK" : "OVER");
    // Exit 2 when any exchange failed; set-up errors exit earlier with 1.
    return failures == 0 ? 0 : 2;
}
