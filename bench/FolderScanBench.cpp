// The folder walk: how fast it can go, and how little of the machine it takes with its pauses.
// The throttled case is measured in real time; its cpu_share counter is CPU time over wall time,
// which is the load the walk puts on one core while the user keeps working.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "folders/FolderScanner.h"
#include "support/TempDir.h"

namespace {

using vantelo::test::TempDir;

// Twenty folders, each with 25 subfolders of 40 small files: 21,021 entries with the root.
const TempDir& tree() {
    static const auto dir = [] {
        auto made = std::make_unique<TempDir>();
        for (int folder = 0; folder < 20; ++folder) {
            for (int sub = 0; sub < 25; ++sub) {
                for (int file = 0; file < 40; ++file) {
                    char relative[64];
                    std::snprintf(relative, sizeof relative, "f%d/s%d/%d", folder, sub, file);
                    made->write(relative, std::string(static_cast<std::size_t>(file * 100), 'x'));
                }
            }
        }
        return made;
    }();
    return *dir;
}

void BM_WalkWithoutPauses(benchmark::State& state) {
    const auto& dir = tree();
    vantelo::ScanHooks hooks;
    hooks.sleep = [](std::chrono::milliseconds, std::stop_token) {};
    std::int64_t entries = 0;
    for (auto _ : state) {
        auto report = vantelo::FolderScanner::scan(dir.path(), nullptr, {}, hooks);
        entries += report.visited;
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(entries);
}
BENCHMARK(BM_WalkWithoutPauses)->Unit(benchmark::kMillisecond);

void BM_WalkThrottled(benchmark::State& state) {
    const auto& dir = tree();
    std::int64_t entries = 0;
    auto cpuBefore = std::clock();
    auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto report = vantelo::FolderScanner::scan(dir.path(), nullptr);
        entries += report.visited;
        benchmark::DoNotOptimize(report);
    }
    double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.SetItemsProcessed(entries);
    state.counters["cpu_share"] = cpu / wall;
}
BENCHMARK(BM_WalkThrottled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
