#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "base/Paths.h"
#include "probes/FakeMachine.h"
#include "probes/Sampler.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// Samples the fake machine every call until `done` holds for a Reading or the time runs out; the
// file sampler refreshes on its own 4-second timer.
std::optional<Reading> sampleUntil(test::FakeMachine& machine, Sampler& sampler,
                                   const std::function<bool(const Reading&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + 15s;
    std::optional<Reading> reading;
    while (std::chrono::steady_clock::now() < deadline) {
        machine.uptime += 2;
        machine.advanceCpus(4, {10, 0, 0, 190});
        reading = sampler.sample();
        if (reading && done(*reading)) return reading;
        std::this_thread::sleep_for(20ms);
    }
    return reading;
}

TEST(SamplerWiring, ReadingsCarryAFileValueUntilItsGaugeIsRemoved) {
    test::TempDir data;
    // The data root is resolved once per process; no other test of this executable resolves it.
    ::setenv("VANTELO_DATA_DIRECTORY", data.path().c_str(), 1);
    ASSERT_EQ(Paths::recipes(), data.path() / "Gauges");
    auto values = data.write("values.jsonl", "{\"temp\":40}\n{\"temp\":41.5,\"fan\":1200}\n{\"temp\":");
    auto gauge = data.write("Gauges/temp.json", R"({"version":1,"title":"Temp","sensor":"fileValue","file":")" +
                                                    values.string() + R"(","field":"temp","unit":"C"})");
    std::string key = values.string() + "\x1F" + "temp";

    test::FakeMachine machine;
    machine.advanceCpus(4, {});
    Sampler sampler = machine.sampler();
    EXPECT_FALSE(sampler.sample());

    auto reading = sampleUntil(machine, sampler, [](const Reading& r) { return r.external.has_value(); });
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->external, (std::map<std::string, double>{{key, 41.5}}));
    EXPECT_FALSE(reading->traffic);

    std::filesystem::remove(gauge);
    reading = sampleUntil(machine, sampler, [](const Reading& r) { return !r.external.has_value(); });
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->external);
}

}  // namespace
}  // namespace vantelo
