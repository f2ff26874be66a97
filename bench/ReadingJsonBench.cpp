// Encoding and decoding one realistic Reading: the recorder pays the first every tick, the
// application the second for every datagram and for every journal line it restores.
#include <benchmark/benchmark.h>

#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"

namespace {

void BM_EncodeReading(benchmark::State& state) {
    const vantelo::Reading reading = vantelo::test::realisticReading();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = vantelo::encodeReading(reading);
        bytes += text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodeReading);

void BM_DecodeReading(benchmark::State& state) {
    const std::string text = *vantelo::encodeReading(vantelo::test::realisticReading());
    for (auto _ : state) {
        auto reading = vantelo::decodeReading(text);
        benchmark::DoNotOptimize(reading);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeReading);

}  // namespace
