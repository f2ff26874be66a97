// What one Sampler tick costs in processor time at the recorder's real 2 s cadence, with 700 extra
// processes present (VANTELO_BENCH_EXTRA sets another number), next to a floor loop that only opens, reads and closes the files any
// monitor must read, and next to one refresh of `top -b -d 2`. Between ticks the kernel's and the
// processor's caches go cold, as they do for a user; back-to-back loops would look several times
// cheaper. Each figure is processor time (user + system) per tick, reported as manual time.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "probes/Sampler.h"
#include "probes/linux/ProcessStatCache.h"
#include "support/ChildProcess.h"

namespace {

constexpr auto cadence = std::chrono::seconds(2);
int extraProcesses() {
    const char* text = std::getenv("VANTELO_BENCH_EXTRA");
    return text ? std::atoi(text) : 700;
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs `tick` every 2 s and reports the processor time of each call.
template <typename Tick>
void atCadence(benchmark::State& state, Tick tick) {
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        next += cadence;
        std::this_thread::sleep_until(next);
        double before = threadCpuSeconds();
        tick();
        state.SetIterationTime(threadCpuSeconds() - before);
    }
    state.counters["processes"] = static_cast<double>(vantelo::vl_process_count(vantelo::ProbeRoots::fromEnvironment()));
}

void BM_SamplerTick(benchmark::State& state) {
    vantelo::Sampler sampler;
    sampler.sample();  // the first tick opens every descriptor; a recorder pays it once
    std::size_t rows = 0;
    atCadence(state, [&] {
        auto reading = sampler.sample();
        if (reading) rows = reading->processes.size();
        benchmark::DoNotOptimize(reading);
    });
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SamplerTick)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The process probe alone, descriptors kept open between ticks.
void BM_ProcessProbeTick(benchmark::State& state) {
    const auto roots = vantelo::ProbeRoots::fromEnvironment();
    std::vector<vantelo::VLProcess> raw;
    vantelo::ProcessStatCache cache;
    vantelo::vl_processes(roots, raw, &cache);
    atCadence(state, [&] { benchmark::DoNotOptimize(vantelo::vl_processes(roots, raw, &cache)); });
}
BENCHMARK(BM_ProcessProbeTick)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void readAndClose(const char* path) {
    char buffer[4096];
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

void BM_FloorTick(benchmark::State& state) {
    atCadence(state, [] {
        readAndClose("/proc/stat");
        readAndClose("/proc/meminfo");
        DIR* dir = ::opendir("/proc");
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            char path[300];
            std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
            readAndClose(path);
        }
        ::closedir(dir);
    });
}
BENCHMARK(BM_FloorTick)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Processor time of `top -b -d 2 -n refreshes`, start-up included.
double topSeconds(int refreshes) {
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    vantelo::test::ChildProcess top({.arguments = {"/usr/bin/top", "-b", "-d", "2", "-n", std::to_string(refreshes)},
                                     .stdoutFd = devnull});
    ::close(devnull);
    rusage usage{};
    int status = 0;
    if (!top.started() || ::wait4(top.pid(), &status, 0, &usage) != top.pid()) return 0;
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The difference between a long and a short run leaves the cost of the extra refreshes alone.
void BM_TopRefresh(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime((topSeconds(7) - topSeconds(2)) / 5);
}
BENCHMARK(BM_TopRefresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<vantelo::test::ChildProcess>> sleepers;
    for (int i = 0, extra = extraProcesses(); i < extra; ++i)
        sleepers.push_back(std::make_unique<vantelo::test::ChildProcess>(
            vantelo::test::ChildProcess::Options{.arguments = {"/bin/sleep", "600"}}));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;  // the sleepers are killed and reaped as they go out of scope
}
