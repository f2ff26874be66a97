#include <benchmark/benchmark.h>

#include "findings/Finding.h"
#include "findings/MinuteEvidence.h"
#include "findings/ProcessTable.h"
#include "findings/SystemRows.h"
#include "record/ReadingSamples.h"

namespace vantelo {
namespace {

// Fifteen minutes of busy-desktop readings, as an open inspector sees them on every redraw.
std::vector<Reading> fullHistory() {
    const Reading sample = test::realisticReading();
    std::vector<Reading> history;
    for (int i = 449; i >= 0; --i) {
        Reading r = sample;
        r.date = sample.date + -2.0 * i;
        r.recorderDelayDate = r.date;
        history.push_back(std::move(r));
    }
    return history;
}

// The finding walks the whole history for its peak: the CPU view with nothing selected.
void BM_FindingFullHistory(benchmark::State& state) {
    const std::vector<Reading> history = fullHistory();
    FindingContext context;
    context.selected = &history.back();
    context.latest = &history.back();
    context.stale = false;
    context.view = "CPU";
    context.history = history;
    for (auto _ : state) {
        Finding f = finding(context);
        benchmark::DoNotOptimize(f.title.data());
    }
}
BENCHMARK(BM_FindingFullHistory);

// The live recent-minute view rebuilds its evidence on every redraw.
void BM_MinuteEvidenceFullHistory(benchmark::State& state) {
    const std::vector<Reading> history = fullHistory();
    for (auto _ : state) {
        MinuteEvidence evidence = MinuteEvidence::from(history, history.back().date);
        double ceiling = 0;
        for (Signal s : allSignals) ceiling += evidence.ceiling(s);
        benchmark::DoNotOptimize(ceiling);
    }
}
BENCHMARK(BM_MinuteEvidenceFullHistory);

// The overview's rows and both process tables for one reading.
void BM_SectionTexts(benchmark::State& state) {
    const Reading reading = test::realisticReading();
    for (auto _ : state) {
        auto rows = systemRows(reading);
        auto cpu = ProcessTable::contributors(reading);
        auto memory = ProcessTable::memory(reading);
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(cpu.rows.data());
        benchmark::DoNotOptimize(memory.rows.data());
    }
}
BENCHMARK(BM_SectionTexts);

}  // namespace
}  // namespace vantelo
