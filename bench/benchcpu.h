// CPU clocks the benchmarks read (Linux): the process's user + system time
// and the calling thread's own time, in milliseconds.
#pragma once

#include <sys/resource.h>
#include <time.h>

namespace bench {

inline double processCpuMs()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3
         + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

inline double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace bench
