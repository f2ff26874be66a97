#include <gtest/gtest.h>

#include "findings/ChipFinding.h"
#include "findings/ChipMinute.h"

namespace vantelo {
namespace {

const Uuid sessionA = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid sessionB = *Uuid::parse("22222222-2222-4222-8222-222222222222");
constexpr Date start{800000000};

Reading reading(double at, std::vector<double> cores, Uuid session = sessionA) {
    Reading r;
    r.date = start + at;
    r.session = session;
    r.cores = std::move(cores);
    return r;
}

// `count` readings 2 s apart ending at `end`, each with `cores`.
std::vector<Reading> run(int count, double end, std::vector<double> cores, Uuid session = sessionA) {
    std::vector<Reading> out;
    for (int i = count - 1; i >= 0; --i) out.push_back(reading(end - 2 * i, cores, session));
    return out;
}

std::vector<Reading> operator+(std::vector<Reading> a, const std::vector<Reading>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ChipMinute, SlotsAndGaps) {
    // Two frames 10 s apart: four bands between them stay empty and the gap is 8 s.
    auto minute = ChipMinute::frames({reading(90, {}), reading(100, {})}, start + 100);
    EXPECT_TRUE(minute.slots[29]);
    EXPECT_EQ(minute.slots[29]->date, start + 100);
    for (int k = 25; k <= 28; ++k) EXPECT_FALSE(minute.slots[k]) << k;
    EXPECT_TRUE(minute.slots[24]);
    EXPECT_EQ(minute.missingSeconds, 8);

    // 6 s apart is not a gap; a frame after `end` lands nowhere; frames older than the minute stop the walk.
    minute = ChipMinute::frames({reading(94, {}), reading(100, {}), reading(101.5, {})}, start + 100);
    EXPECT_EQ(minute.missingSeconds, std::nullopt);
    EXPECT_EQ(minute.slots[29]->date, start + 100);
    int filled = 0;
    for (const auto& slot : minute.slots) filled += slot.has_value();
    EXPECT_EQ(filled, 2);

    // The gap test still applies to the first frame older than the minute.
    minute = ChipMinute::frames({reading(0, {}), reading(100, {})}, start + 100);
    EXPECT_EQ(minute.missingSeconds, 98);

    // Two frames in one band: the newer stays.
    minute = ChipMinute::frames({reading(99.2, {1}), reading(99.9, {2})}, start + 100);
    EXPECT_EQ(minute.slots[29]->cores, std::vector<double>{2});
}

TEST(ChipMinute, Saturation) {
    struct Case {
        const char* name;
        std::vector<Reading> frames;
        std::optional<ChipSaturation> expected;
    };
    const Case cases[] = {
        {"15 readings", run(15, 100, {0, 10, 99.5}), ChipSaturation{2, 30}},
        {"14 readings", run(14, 100, {0, 10, 99.5}), std::nullopt},
        {"just below", run(20, 100, {0, 99.49}), std::nullopt},
        {"broken by a late slot", run(10, 76, {100}) + run(11, 100, {100}), std::nullopt},
        {"unbroken", run(10, 78, {100}) + run(11, 100, {100}), ChipSaturation{0, 42}},
        {"new session", run(10, 80, {100}, sessionA) + run(14, 108, {100}, sessionB), std::nullopt},
        {"new session long enough", run(10, 80, {100}, sessionA) + run(16, 112, {100}, sessionB),
         ChipSaturation{0, 32}},
        {"two cores all minute", run(40, 100, {0, 100, 100}), ChipSaturation{1, 60}},
        {"missing core entry", run(10, 80, {50}) + run(10, 100, {100, 100}), std::nullopt},
        {"latest slot not busy", run(20, 98, {100}) + run(1, 100, {20}), std::nullopt},
        {"lower core not long enough, higher one is", run(10, 80, {0, 100}) + run(10, 100, {100, 100}),
         ChipSaturation{1, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChipMinute::frames(c.frames, c.frames.back().date).saturated(), c.expected);
    }
    EXPECT_EQ(ChipMinute{}.saturated(), std::nullopt);
}

TEST(ChipFinding, TitleAndLeadingProcess) {
    struct Case {
        double topCpu;
        int cores;
        std::string detail;
    };
    // 9 % of a 10-core machine is 90 % of one core: just enough to name it.
    const Case cases[] = {{9, 10, "make · 9.0% of host"}, {8.9, 10, ""}, {45, 2, "make · 45.0% of host"}, {0, 4, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topCpu);
        std::vector<double> cores(static_cast<std::size_t>(c.cores), 10);
        cores[1] = 100;
        auto history = run(15, 100, cores);
        history.back().processes = {{1, "idle", c.topCpu / 2, 0}, {2, "make", c.topCpu, 0}, {3, "tie", c.topCpu, 0}};
        auto finding = updatedChipFinding(history, std::nullopt);
        ASSERT_TRUE(finding);
        EXPECT_EQ(finding->core, 1);
        EXPECT_EQ(finding->title, "Core 01 near 100% for 30 s");
        EXPECT_EQ(finding->detail, c.detail);
        EXPECT_EQ(finding->date, start + 100);
        EXPECT_EQ(finding->sample, start + 100);
    }
    auto full = updatedChipFinding(run(40, 100, {100}), std::nullopt);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->title, "Core 00 near 100% for at least 60 s");
    EXPECT_EQ(full->detail, "");
}

TEST(ChipFinding, Lifecycle) {
    auto history = run(15, 100, {0, 100});
    auto first = updatedChipFinding(history, std::nullopt);
    ASSERT_TRUE(first);

    // The same core keeps its first date and refreshes the sample.
    history = history + run(1, 102, {0, 100});
    auto second = updatedChipFinding(history, first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->date, start + 100);
    EXPECT_EQ(second->sample, start + 102);
    EXPECT_EQ(second->title, "Core 01 near 100% for 32 s");

    // Another core takes over: the date restarts.
    auto moved = updatedChipFinding(run(20, 140, {100, 0}), second);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->core, 0);
    EXPECT_EQ(moved->date, start + 140);

    // Without a run the finding stays until its date is 10 s behind the latest reading.
    auto calm = [](double at) { return run(1, at, {0, 0}); };
    EXPECT_EQ(updatedChipFinding(calm(109.9), second), second);
    EXPECT_EQ(updatedChipFinding(calm(110), second), std::nullopt);
    EXPECT_EQ(updatedChipFinding({}, second), second);
}

TEST(ChipFinding, ChipEndSteps) {
    EXPECT_EQ(chipEndFor(start, 0), start);
    EXPECT_EQ(chipEndFor(start, 3.9), start + 2);
    EXPECT_EQ(chipEndFor(start, 4), start + 4);
}

}  // namespace
}  // namespace vantelo
