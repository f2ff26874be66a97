// The folder walk: how fast it can go, and how little of the machine it takes with its pauses.
// The throttled case is measured in real time; its cpu_share counter is CPU time over wall time,
// which is the load the walk puts on one core while the user keeps working.
#include <benchmark/benchmark.h>

#include <ctime>

#include "GeneratedTree.h"
#include "folders/FolderScanner.h"

namespace {

void BM_WalkWithoutPauses(benchmark::State& state) {
    const auto& dir = vantelo::bench::generatedTree();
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
    const auto& dir = vantelo::bench::generatedTree();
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
