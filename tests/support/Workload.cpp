// Real processes for tests and benchmarks to measure, built without sanitizers so that thousands
// of them stay cheap:
//   workload spin <milliseconds>   uses that much processor time, then exits (at most ten times as
//                                  long by the wall clock, so a starved machine still ends it)
//   workload crowd <count>         forks that many children that sleep until killed, prints
//                                  "ready" once they all exist, then sleeps too
// Whoever starts a crowd kills its whole process group and reaps it.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int spin(double wanted) {
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = seconds(CLOCK_MONOTONIC);
    volatile unsigned long sink = 0;
    while (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart < wanted && seconds(CLOCK_MONOTONIC) - wallStart < 10 * wanted) {
        for (int i = 0; i < 100000; ++i) sink = sink + static_cast<unsigned long>(i);
    }
    return 0;
}

int crowd(long count) {
    for (long i = 0; i < count; ++i) {
        pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            for (;;) ::pause();
        }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "spin") == 0) return spin(std::atof(argv[2]) / 1000);
    if (argc == 3 && std::strcmp(argv[1], "crowd") == 0) return crowd(std::atol(argv[2]));
    std::fprintf(stderr, "usage: %s spin <milliseconds> | crowd <count>\n", argv[0]);
    return 2;
}
