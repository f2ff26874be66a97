#include <gtest/gtest.h>

#include <algorithm>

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

// Reading dates as a real recorder makes them: each one a little early or late, now and then a
// late tick (the schedule then shifts rather than catching up), a withheld sample, a pause.
struct Spacing {
    const char* name;
    std::vector<double> gaps;     // seconds between successive readings, oldest first
    std::vector<int> emptySlots;  // ascending
    std::optional<int> missingSeconds;
};
void PrintTo(const Spacing& s, std::ostream* os) { *os << s.name; }

std::vector<double> repeated(std::initializer_list<double> pattern, std::size_t count) {
    std::vector<double> out;
    while (out.size() < count) {
        for (double gap : pattern) {
            if (out.size() < count) out.push_back(gap);
        }
    }
    return out;
}

class ChipMinuteSpacing : public testing::TestWithParam<Spacing> {};

TEST_P(ChipMinuteSpacing, FillsOneSlotPerReadingAndLeavesBlankOnlyWhatWasMissed) {
    const Spacing& s = GetParam();
    std::vector<Reading> frames{reading(0, {100})};
    for (double gap : s.gaps) frames.push_back(reading(frames.back().date - start + gap, {100}));
    const ChipMinute minute = ChipMinute::frames(frames, frames.back().date);
    std::vector<int> empty;
    for (int k = 0; k < ChipMinute::slotCount; ++k)
        if (!minute.slots[k]) empty.push_back(k);
    EXPECT_EQ(empty, s.emptySlots);
    EXPECT_EQ(minute.missingSeconds, s.missingSeconds);
    // Slots hold distinct readings, newest last.
    for (int k = 1; k < ChipMinute::slotCount; ++k) {
        if (minute.slots[k] && minute.slots[k - 1]) {
            EXPECT_LT(minute.slots[k - 1]->date, minute.slots[k]->date) << k;
        }
    }
    // A busy core over an unbroken half minute is a finding, whatever the jitter.
    const bool unbroken = std::none_of(empty.begin(), empty.end(), [](int k) { return k >= 15; });
    EXPECT_EQ(minute.saturated().has_value(), unbroken);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ChipMinuteSpacing,
    testing::Values(
        Spacing{"Exact", repeated({2.0}, 40), {}, std::nullopt},
        Spacing{"EarlyReadings", repeated({1.995}, 40), {}, std::nullopt},
        Spacing{"LateReadings", repeated({2.006}, 40), {}, std::nullopt},
        Spacing{"JitterBothWays", repeated({1.997, 2.004, 1.995, 2.006, 2.001}, 40), {}, std::nullopt},
        // 2.04 s per tick drifts by more than a slot over the minute: counted from the end, the
        // oldest readings would leave a hole.
        Spacing{"ScheduleDriftingUnderLoad", repeated({2.04}, 40), {}, std::nullopt},
        Spacing{"ATickLateByASecond", [] {
                    auto gaps = repeated({2.0}, 40);
                    gaps[35] = 3.0;
                    return gaps;
                }(),
                {}, std::nullopt},
        Spacing{"AWithheldSample", [] {
                    auto gaps = repeated({1.998, 2.003}, 40);
                    gaps[33] = 3.99;
                    return gaps;
                }(),
                {22}, std::nullopt},
        Spacing{"APauseOfTenSeconds", [] {
                    auto gaps = repeated({2.002}, 40);
                    gaps[35] = 10.01;
                    return gaps;
                }(),
                {21, 22, 23, 24}, 8}),
    [](const testing::TestParamInfo<Spacing>& info) { return std::string(info.param.name); });

TEST(ChipMinute, TimesOfEmptySlotsAndMomentsFollowTheReadings) {
    // Readings at 100 (slot 29), 97.9 (28) and, after a withheld sample, 93.95 (26).
    auto minute = ChipMinute::frames({reading(93.95, {}), reading(97.9, {}), reading(100, {})}, start + 100);
    EXPECT_EQ(minute.timeAt(28), start + 97.9);
    EXPECT_EQ(minute.timeAt(27), start + 95.9) << "one tick before the newer reading";
    EXPECT_EQ(minute.timeAt(10), start + 61.95);
    EXPECT_EQ(minute.slotOf(start + 99.95), 29) << "a reading's own tick";
    EXPECT_EQ(minute.slotOf(start + 95.9), 27) << "the withheld tick";
    EXPECT_EQ(minute.slotOf(start + 93.9), 26);
    EXPECT_EQ(minute.slotOf(start + 100.5), std::nullopt) << "after the end";
    EXPECT_EQ(minute.slotOf(start + 30), std::nullopt) << "before the minute";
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
