// postsim: a simulated loading-post controller on a pseudo-terminal.
//
//   postsim [--link PATH] [--address N] [--serial TEXT] [--program TEXT] [--build TEXT]
//           [--no-ready] [--semi] [--auto-finish SECONDS] [--restart-after SECONDS]
//           [--clock SECONDS] [--log-requests FILE]
//   postsim [--serial TEXT] [--program TEXT] [--build TEXT] --write-flag-files DIR
//
// --write-flag-files writes the controller's flag-description files into DIR
// (LoadDesk's INI folder), those not there yet, and exits. --log-requests
// appends every request the controller gets to FILE, one a line: the slave
// address, the function and the register (or record address in words) with
// the count, so that two programs' exchanges can be compared.
//
// Prints the device path, then reads commands from standard input, one a line:
//   ready 1|0        raise / drop external readiness
//   semi 1|0         semi-automatic mode on / off
//   finish [V M]     finish the running run (adding V m3 and M g)
//   begin            begin a run on the controller's own
//   restart [old] [S]  power cycle: a run under way is lost; "old": an older
//                    session archive (one run that ended an hour ago); S: the
//                    clock moves by S seconds (negative: back)
//   clock [S]        print the controller's clock (controller seconds), or set it to S
//   flow F           flow of the semi-automatic mode
//   diag PRIZN TYPE  add a diagnostic record
//   tag AGO TEXT     book a tag entry AGO seconds before the clock, with key
//                    0 and TEXT (a session start of that plate, booked earlier)
//   daily V M        add a daily record now
//   silent 1|0       stop / resume answering
//   fault NAME [N]   a wire fault: crc (bad checksum), cut N (last N bytes
//                    missing), noise (foreign bytes before the reply), count
//                    (a reply for one register less / a wrong echo),
//                    exception N (every request refused with code N), delay MS
//                    (first byte late), foreign F (another function byte),
//                    writedelay MS (a write taken at once, its reply MS
//                    late), writelost N (the next N writes taken, their
//                    replies lost), writedropped N (the next N writes never
//                    reach the controller); "fault clear" ends them all
//   unavailable ARCHIVE 1|0   refuse record reads of an archive (0..5) with code 2
//   status           print readiness, run and totals
//   tags             print the tag archive, oldest first: time, key, text
//   sessions         print the session archive, oldest first
//   diags            print the diagnostic archive, oldest first (flag 0, type 0: power on)
//   quit
// Without --auto-finish 0 a run finishes by itself 15 s after it began.
// --restart-after N power-cycles the controller N seconds into every run (a
// run interrupted by a restart: its start is booked, its end never), before
// the run would finish by itself.
#include "postsim.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int argc, char* argv[])
{
    sim::PostSim::Config cfg;
    QString link, flagDir;
    bool ready = true, semi = false;
    int autoFinish = 15;
    int restartAfter = 0;
    QString requestLog;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "postsim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link") link = QString::fromStdString(next());
        else if (a == "--address") cfg.address = quint8(std::stoi(next()));
        // The controller holds its texts in Windows-1251.
        else if (a == "--serial") cfg.serial = sim::toCp1251(QString::fromStdString(next()));
        else if (a == "--program") cfg.program = sim::toCp1251(QString::fromStdString(next()));
        else if (a == "--build") cfg.build = sim::toCp1251(QString::fromStdString(next()));
        else if (a == "--write-flag-files") flagDir = QString::fromStdString(next());
        else if (a == "--no-ready") ready = false;
        else if (a == "--semi") semi = true;
        else if (a == "--auto-finish") autoFinish = std::stoi(next());
        else if (a == "--restart-after") restartAfter = std::stoi(next());
        else if (a == "--clock") cfg.clockStart = quint32(std::stoul(next()));
        else if (a == "--log-requests") requestLog = QString::fromStdString(next());
        else if (a == "--help" || a == "-h") {
            std::puts("usage: postsim [--link PATH] [--address N] [--serial TEXT] [--program TEXT] [--build TEXT] "
                      "[--no-ready] [--semi] [--auto-finish SECONDS] [--restart-after SECONDS] "
                      "[--clock SECONDS] [--log-requests FILE]\n"
                      "       postsim [--serial TEXT] [--program TEXT] [--build TEXT] --write-flag-files DIR");
            return 0;
        } else {
            std::fprintf(stderr, "postsim: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    sim::PostSim post(cfg);
    if (!flagDir.isEmpty()) {
        const sim::FlagFileResult r = sim::writeMissingFlagFiles(flagDir, post.flagFiles(QDateTime::currentDateTime()));
        for (const QString& f : r.written)
            std::fprintf(stderr, "postsim: wrote %s\n", f.toLocal8Bit().constData());
        if (!r.ok)
            std::fprintf(stderr, "postsim: %s\n", r.error.toLocal8Bit().constData());
        return r.ok ? 0 : 1;
    }
    post.setReadiness(ready);
    post.setSemiAuto(semi);
    std::FILE* logFile = nullptr;
    if (!requestLog.isEmpty()) {
        logFile = std::fopen(requestLog.toLocal8Bit().constData(), "a");
        if (!logFile) {
            std::fprintf(stderr, "postsim: cannot open %s\n", requestLog.toLocal8Bit().constData());
            return 1;
        }
        post.slave().setRequestObserver([logFile](const sim::SlaveRequest& r) {
            std::fprintf(logFile, "%u %u %u %u\n", unsigned(r.slave), unsigned(r.function), unsigned(r.address),
                         unsigned(r.count));
            std::fflush(logFile);
        });
    }
    if (!post.start(link)) {
        std::fprintf(stderr, "postsim: cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", post.devicePath().toLocal8Bit().constData());
    std::fflush(stdout);

    std::atomic<bool> quit{false};
    std::thread autoThread([&] {
        auto began = std::chrono::steady_clock::now();
        bool wasRunning = false;
        while (!quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const bool r = post.running();
            if (r && !wasRunning)
                began = std::chrono::steady_clock::now();
            wasRunning = r;
            const auto ran = std::chrono::steady_clock::now() - began;
            if (r && restartAfter > 0 && ran >= std::chrono::seconds(restartAfter)) {
                post.restart();
                std::puts("restarted during the run");
                std::fflush(stdout);
            } else if (r && autoFinish > 0 && ran >= std::chrono::seconds(autoFinish)) {
                post.finishRun();
            }
        }
    });

    std::string line;
    while (!quit && std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd.empty()) continue;
        if (cmd == "quit" || cmd == "exit") break;
        if (cmd == "ready") { int v = 1; in >> v; post.setReadiness(v != 0); }
        else if (cmd == "semi") { int v = 1; in >> v; post.setSemiAuto(v != 0); }
        else if (cmd == "finish") { float v = 0, m = 0; in >> v >> m; if (!post.finishRun(v, m)) std::puts("no run"); }
        else if (cmd == "begin") post.beginRun();
        else if (cmd == "restart") {
            bool old = false;
            long long step = 0;
            for (std::string a; in >> a;) {
                if (a == "old")
                    old = true;
                else
                    step = std::atoll(a.c_str());
            }
            post.restart(old, step);
        }
        else if (cmd == "clock") {
            long long v = 0;
            if (in >> v)
                post.setClock(quint32(std::clamp<long long>(v, 0, UINT32_MAX)));
            else
                std::printf("clock=%u\n", unsigned(post.clock()));
        }
        else if (cmd == "flow") { float f = 0; in >> f; post.setFlow(f); }
        else if (cmd == "diag") { unsigned p = 0, t = 0; in >> p >> t; post.addDiag(p, quint16(t)); }
        else if (cmd == "tag") {
            long long ago = 0;
            std::string text;
            in >> ago >> text;
            const long long at = std::clamp<long long>(static_cast<long long>(post.clock()) - ago, 0, UINT32_MAX);
            post.addTag(sim::TagRec{quint32(at), 0, sim::toCp1251(QString::fromStdString(text))});
        }
        else if (cmd == "daily") { float v = 0, m = 0; in >> v >> m; post.addDaily(post.clock(), v, m); }
        else if (cmd == "silent") {
            int v = 1; in >> v;
            auto f = post.slave().faults(); f.silent = v != 0; post.slave().setFaults(f);
        } else if (cmd == "fault") {
            std::string name;
            int n = 1;
            in >> name >> n;
            auto f = post.slave().faults();
            if (name == "clear") f = sim::SlaveFaults{};
            else if (name == "crc") f.badCrc = n != 0;
            else if (name == "cut") f.cutLastBytes = n;
            else if (name == "noise") f.noise = n != 0;
            else if (name == "count") f.badCountOrEcho = n != 0;
            else if (name == "exception") f.forcedException = quint8(n);
            else if (name == "delay") f.firstByteDelayMs = n;
            else if (name == "foreign") f.foreignFunction = quint8(n);
            else if (name == "writedelay") f.writeReplyDelayMs = n;
            else if (name == "writelost") f.lostWriteReplies = n;
            else if (name == "writedropped") f.droppedWrites = n;
            else std::printf("unknown fault: %s\n", name.c_str());
            post.slave().setFaults(f);
        } else if (cmd == "unavailable") {
            int a = 0, v = 1; in >> a >> v;
            if (a >= 0 && a < sim::PostSim::kArchives)
                post.setArchiveUnavailable(sim::PostSim::Archive(a), v != 0);
        } else if (cmd == "status") {
            std::printf("ready=%d semi=%d running=%d vgas=%.3f modor=%.3f clock=%u\n", post.readiness(),
                        post.semiAuto(), post.running(), double(post.totalVgas()), double(post.totalModor()),
                        unsigned(post.clock()));
        } else if (cmd == "tags") {
            for (const sim::TagRec& t : post.tagRecords())
                std::printf("tag time=%u key=%u text=\"%s\"\n", unsigned(t.time), unsigned(t.key),
                            sim::fromCp1251(t.text).toUtf8().constData());
        } else if (cmd == "sessions") {
            for (const sim::SessRec& r : post.sessionRecords())
                std::printf("session time=%u vgas=%.3f modor=%.3f event=%u\n", unsigned(r.time), double(r.vgas),
                            double(r.modor), unsigned(r.ev));
        } else if (cmd == "diags") {
            for (const sim::DiagRec& r : post.diagRecords())
                std::printf("diag time=%u flag=%u type=%u\n", unsigned(r.time), unsigned(r.prizn), unsigned(r.type));
        } else std::printf("unknown command: %s\n", cmd.c_str());
        std::fflush(stdout);
    }
    // Standard input closed or quit: with a link path keep serving until killed
    // only when input was never interactive (started in the background).
    if (std::cin.eof() && !link.isEmpty()) {
        while (!quit)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    quit = true;
    autoThread.join();
    post.stop();
    if (logFile)
        std::fclose(logFile);
    return 0;
}
