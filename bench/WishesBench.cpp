#include <benchmark/benchmark.h>

#include "gauges/WishSubmission.h"
#include "gauges/Wishes.h"

namespace vantelo {
namespace {

Reading busyReading() {
    Reading reading;
    for (int i = 0; i < 400; ++i) reading.processes.push_back(ProcRow{i, "process-" + std::to_string(i % 150)});
    return reading;
}

// The panel rebuilds the candidates whenever the wish field becomes active.
void BM_Candidates(benchmark::State& state) {
    const Reading reading = busyReading();
    for (auto _ : state) benchmark::DoNotOptimize(wishCandidates("Network", reading));
}
BENCHMARK(BM_Candidates);

// Every keystroke filters the candidates again.
void BM_FilterPerKeystroke(benchmark::State& state) {
    const auto candidates = wishCandidates("Network", busyReading());
    for (auto _ : state) benchmark::DoNotOptimize(matchingCandidates(candidates, "graph disk wr"));
}
BENCHMARK(BM_FilterPerKeystroke);

}  // namespace
}  // namespace vantelo
