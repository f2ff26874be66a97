// Encoding and decoding one realistic Reading: the recorder pays the first every tick, the
// application the second for every datagram and for every journal line it restores.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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
        if (!reading) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(reading);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeReading);

// The On-Demand parser alone, which decodeReading leaves only the lines its tree does not take.
void BM_DecodeReadingOnDemand(benchmark::State& state) {
    const std::string text = *vantelo::encodeReading(vantelo::test::realisticReading());
    for (auto _ : state) {
        auto reading = vantelo::decodeReadingOnDemand(text);
        if (!reading) state.SkipWithError("did not decode");
        benchmark::DoNotOptimize(reading);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeReadingOnDemand);

// nlohmann's SAX parser with a handler that keeps nothing: what any decoder on it costs at least.
void BM_NlohmannSaxParseOnly(benchmark::State& state) {
    const std::string text = *vantelo::encodeReading(vantelo::test::realisticReading());
    struct Ignore : nlohmann::json_sax<nlohmann::json> {
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    } ignore;
    for (auto _ : state) {
        bool ok = nlohmann::json::sax_parse(text, &ignore);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannSaxParseOnly);

}  // namespace
