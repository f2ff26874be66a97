// Real processes for tests and benchmarks to measure, built without sanitizers so that thousands
// of them stay cheap:
//   workload spin <milliseconds>   uses that much processor time, then exits (at most ten times as
//                                  long by the wall clock, so a starved machine still ends it)
//   workload crowd <count>         forks that many children that sleep until killed, prints
//                                  "ready" once they all exist, then sleeps too
//   workload write <file> <MB/s>   writes that many megabytes a second to the file, past the page
//                                  cache (O_DIRECT), over its first 8 MB again and again until killed
// Whoever starts a crowd kills its whole process group and reaps it.
#include <fcntl.h>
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

int write(const char* file, double megabytesPerSecond) {
    constexpr std::size_t block = 1 << 20;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_DIRECT | O_CLOEXEC, 0644);
    void* buffer = nullptr;
    if (fd < 0 || megabytesPerSecond <= 0 || ::posix_memalign(&buffer, 4096, block) != 0) return 1;
    std::memset(buffer, 0x5a, block);
    const double start = seconds(CLOCK_MONOTONIC);
    for (long written = 0;; ++written) {
        if (::pwrite(fd, buffer, block, static_cast<off_t>((written % 8) * block)) != static_cast<ssize_t>(block))
            return 1;
        const double due = start + static_cast<double>(written + 1) / megabytesPerSecond;
        const double rest = due - seconds(CLOCK_MONOTONIC);
        if (rest > 0) {
            const timespec pause{static_cast<time_t>(rest),
                                 static_cast<long>((rest - static_cast<double>(static_cast<time_t>(rest))) * 1e9)};
            ::nanosleep(&pause, nullptr);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "spin") == 0) return spin(std::atof(argv[2]) / 1000);
    if (argc == 3 && std::strcmp(argv[1], "crowd") == 0) return crowd(std::atol(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], std::atof(argv[3]));
    std::fprintf(stderr, "usage: %s spin <milliseconds> | crowd <count> | write <file> <MB/s>\n", argv[0]);
    return 2;
}
