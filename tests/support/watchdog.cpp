// The watchdog of a test program: when the program still runs shortly before
// its CTest time-out (VAX_TEST_TIMEOUT, in seconds, set by vax_add_test), it
// prints where it is stuck (the test function, what the main thread waits
// for, the modal dialogs and windows that are open, and the main thread's
// stack) and ends the program with a failure, so that a hang shows itself in
// the test's output instead of a bare "Timeout".
#include "testwait.h"
#include "watchdog.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

pthread_t g_mainThread;
std::atomic<bool> g_stackDone{false};

void printStack(int)
{
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    } else {
        void* frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    g_stackDone.store(true);
}

std::atomic<QString (*)()> g_windows{nullptr};

void report(int seconds)
{
    const char* fn = QTest::currentTestFunction();
    const char* tag = QTest::currentDataTag();
    std::fprintf(stderr,
                 "\nWATCHDOG: %s still runs after %d s (its time-out is close)\n"
                 "  test function: %s%s%s%s\n"
                 "  waiting for: %s\n",
                 qPrintable(QCoreApplication::applicationName()), seconds, fn ? fn : "(none)", tag ? " (" : "",
                 tag ? tag : "", tag ? ")" : "", qPrintable(vaxtest::waitingFor().isEmpty()
                                                                ? QStringLiteral("(nothing named; see the stack)")
                                                                : vaxtest::waitingFor()));
    std::fflush(stderr);
    // The windows, asked of the main thread; it may not answer when it is
    // blocked outside an event loop.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto text = std::make_shared<QString>();
        auto ready = std::make_shared<bool>(false);
        QString (*windows)() = g_windows.load();
        QMetaObject::invokeMethod(
            app,
            [done, text, ready, windows] {
                const QString t = windows ? windows() : QStringLiteral("no widgets");
                std::lock_guard<std::mutex> lock(done->first);
                *text = t;
                *ready = true;
                done->second.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(done->first);
        if (done->second.wait_for(lock, std::chrono::seconds(3), [&] { return *ready; }))
            std::fprintf(stderr, "  windows:\n  %s\n", qPrintable(*text));
        else
            std::fprintf(stderr, "  windows: the main thread runs no event loop (blocked)\n");
        std::fflush(stderr);
    }
    std::fprintf(stderr, "  stack of the main thread:\n");
    std::fflush(stderr);
    std::signal(SIGUSR2, printStack);
    pthread_kill(g_mainThread, SIGUSR2);
    for (int i = 0; i < 50 && !g_stackDone.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fprintf(stderr, "WATCHDOG: ending the program\n");
    std::fflush(stderr);
    std::_Exit(3);
}

struct Watchdog {
    Watchdog()
    {
        const char* env = std::getenv("VAX_TEST_TIMEOUT");
        const int timeout = env ? std::atoi(env) : 0;
        if (timeout <= 0)
            return;
        // Early enough to report before CTest ends the program.
        const int at = timeout - std::max(5, timeout / 10);
        g_mainThread = pthread_self();
        std::thread([at] {
            std::this_thread::sleep_for(std::chrono::seconds(at));
            report(at);
        }).detach();
    }
};

const Watchdog g_watchdog;

} // namespace

void vaxtest::setWindowReport(QString (*windows)())
{
    g_windows.store(windows);
}
