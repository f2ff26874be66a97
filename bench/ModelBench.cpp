#include <benchmark/benchmark.h>

#include <fstream>

#include "model/History.h"
#include "model/Journal.h"
#include "record/JournalFiles.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

// The case every two seconds: one new reading onto a full fifteen-minute history.
void BM_MergeFastPathFullHistory(benchmark::State& state) {
    const Reading sample = test::realisticReading();
    std::vector<Reading> history;
    Date now = sample.date;
    for (int i = 449; i >= 0; --i) {
        Reading r = sample;
        r.date = now + -2.0 * i;
        history.push_back(r);
    }
    for (auto _ : state) {
        now = now + 2;
        Reading next = sample;
        next.date = now;
        std::vector<Reading> batch;
        batch.push_back(std::move(next));
        mergeReadings(history, std::move(batch), now);
        benchmark::DoNotOptimize(history.data());
    }
    state.counters["history"] = static_cast<double>(history.size());
}
BENCHMARK(BM_MergeFastPathFullHistory);

// Start-up with two hour files of realistic readings (the previous hour full, the current one up to
// now), of which the last fifteen minutes count.
// Argument 0: whether the previous hour is compressed, as the recorder leaves a closed hour.
// Argument 1: the seconds into the current hour at which the restore runs: at its end the current
// hour alone holds the fifteen minutes; ten minutes in, the last frames of the previous hour do too.
void BM_RestoreTwoFullHourFiles(benchmark::State& state) {
    test::TempDir dir;
    const bool compressed = state.range(0) != 0;
    const Date now = Date::fromUnix(1800000000.0 - 1800000000 % 3600 + static_cast<double>(state.range(1)));
    const std::int64_t hour = hourIndex(now);
    Reading sample = test::realisticReading();
    for (std::int64_t file : {hour - 1, hour}) {
        std::ofstream out(dir.path() / journalFileName(file));
        const Date start = Date::fromUnix(static_cast<double>(file) * 3600);
        // The current hour up to now only: what the recorder has written by then.
        for (int i = 0; i < 1800 && !(now < start + 2.0 * i); ++i) {
            sample.date = start + 2.0 * i;
            sample.cpu = i % 97;
            out << *encodeReading(sample) << '\n';
        }
    }
    if (compressed && compressJournalHour(dir.path(), hour - 1)) state.SkipWithError("cannot compress the hour");
    std::size_t restored = 0;
    for (auto _ : state) {
        auto readings = readRecentJournal(dir.path(), now);
        restored = readings.size();
        benchmark::DoNotOptimize(readings.data());
    }
    state.counters["readings"] = static_cast<double>(restored);
}
BENCHMARK(BM_RestoreTwoFullHourFiles)
    ->ArgNames({"compressed", "second"})
    ->Args({0, 3599})
    ->Args({1, 3599})
    ->Args({0, 600})
    ->Args({1, 600})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantelo
