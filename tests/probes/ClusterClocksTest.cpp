#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "probes/ClusterClocks.h"

namespace vantelo {
namespace {

using Clocks = std::map<std::string, double>;

// Report data played back in order: each sample call takes the next scripted raw sample, each
// delta call the next scripted delta, and the pairs the probe compared are recorded.
class FakeReports : public ClusterReports {
public:
    struct Script {
        std::vector<std::string> channels{"ECPU", "PCPU"};
        std::optional<FrequencyTable> efficiency;
        std::optional<FrequencyTable> performance;
        std::deque<std::optional<ReportSample>> samples;
        std::deque<std::optional<std::vector<ReportChannel>>> deltas;
        std::vector<std::string> current;
        Clocks currentValues;
        std::vector<std::pair<ReportSample, ReportSample>>* compared = nullptr;
    };

    explicit FakeReports(Script script) : script_(std::move(script)) {}

    std::vector<std::string> channels() const override { return script_.channels; }
    std::optional<FrequencyTable> efficiencyTable() const override { return script_.efficiency; }
    std::optional<FrequencyTable> performanceTable() const override { return script_.performance; }
    std::optional<ReportSample> sample(const std::vector<std::string>& channels) override {
        EXPECT_EQ(channels, script_.channels);
        if (script_.samples.empty()) return tick();
        auto next = script_.samples.front();
        script_.samples.pop_front();
        return next;
    }
    std::optional<std::vector<ReportChannel>> delta(const ReportSample& earlier,
                                                    const ReportSample& later) const override {
        if (script_.compared) script_.compared->emplace_back(earlier, later);
        if (script_.deltas.empty()) return std::vector<ReportChannel>{};
        auto next = script_.deltas.front();
        script_.deltas.pop_front();
        return next;
    }
    std::vector<std::string> currentChannels() const override { return script_.current; }
    Clocks currentClocks() override { return script_.currentValues; }

    // A fresh raw sample each call, so the recorded pairs tell the samples apart.
    ReportSample tick() { return ReportSample{{{"tick", ticks_++}}}; }

private:
    mutable Script script_;
    std::uint64_t ticks_ = 0;
};

ReportSample raw(std::uint64_t n) { return ReportSample{{{"n", n}}}; }

ReportChannel channel(std::string name, std::vector<std::pair<const char*, std::int64_t>> states) {
    ReportChannel c{std::move(name), {}};
    for (auto& [state, residency] : states) c.states.push_back({std::string(state), residency});
    return c;
}

const FrequencyTable ecpuTable = encodeFrequencyTable({600'000, 2'000'000'000});
const FrequencyTable pcpuTable = encodeFrequencyTable({1'000'000, 3'000'000});
// The reference channel every case carries: (1 × 1000 + 1 × 3000) ÷ 2.
const ReportChannel pcpu = channel("PCPU", {{"IDLE", 7}, {"V0P0", 1}, {"V1P1", 1}});

// Opens a probe over one scripted delta and returns its second sample.
std::optional<Clocks> sampleOnce(std::vector<ReportChannel> delta, std::optional<FrequencyTable> efficiency,
                                 std::optional<FrequencyTable> performance) {
    FakeReports::Script script;
    script.efficiency = std::move(efficiency);
    script.performance = std::move(performance);
    script.deltas.push_back(std::move(delta));
    VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
    if (!clocks) return std::nullopt;
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    return vl_clocks_sample(clocks.get());
}

struct MeanCase {
    const char* name;
    ReportChannel ecpu;
    std::optional<Clocks> expected;  // besides PCPU at 2000
    std::optional<FrequencyTable> efficiency = ecpuTable;
};
void PrintTo(const MeanCase& c, std::ostream* os) { *os << c.name; }

class ClusterClockMean : public testing::TestWithParam<MeanCase> {};

TEST_P(ClusterClockMean, WeighsActiveStatesByResidency) {
    const auto& c = GetParam();
    Clocks expected{{"PCPU", 2000}};
    if (c.expected) expected.insert(c.expected->begin(), c.expected->end());
    auto clocks = sampleOnce({c.ecpu, pcpu}, c.efficiency, pcpuTable);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(*clocks, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterClockMean,
    testing::Values(
        // 600,000 kHz and 2,000,000,000 Hz: (30 × 600 + 10 × 2000) ÷ 40.
        MeanCase{"IdleAndOffDoNotLowerTheMean",
                 channel("ECPU", {{"OFF", 50}, {"IDLE", 100}, {"V0P0", 30}, {"V1P1", 10}}), Clocks{{"ECPU", 950}}},
        MeanCase{"DownIsSkippedToo", channel("ECPU", {{"DOWN", 9}, {"V0P0", 1}, {"V1P1", 3}}), Clocks{{"ECPU", 1650}}},
        MeanCase{"PNumberOutOfOrder", channel("ECPU", {{"V0P0", 30}, {"V1P2", 10}}), std::nullopt},
        MeanCase{"TableLongerThanTheActiveStates", channel("ECPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt,
                 encodeFrequencyTable({600'000, 1'000'000, 2'000'000})},
        MeanCase{"MoreActiveStatesThanTableEntries", channel("ECPU", {{"V0P0", 1}, {"V1P1", 1}, {"V2P2", 1}}),
                 std::nullopt},
        MeanCase{"AllResidencyZero", channel("ECPU", {{"IDLE", 100}, {"V0P0", 0}, {"V1P1", 0}}), std::nullopt},
        MeanCase{"TrailingCharacterInAStateName", channel("ECPU", {{"V0P0x", 30}, {"V1P1", 10}}), std::nullopt},
        MeanCase{"TrailingSpaceInAStateName", channel("ECPU", {{"V0P0", 30}, {"V1P1 ", 10}}), std::nullopt},
        MeanCase{"NegativeResidency", channel("ECPU", {{"V0P0", 30}, {"V1P1", -1}}), std::nullopt},
        MeanCase{"StateWithoutAName", ReportChannel{"ECPU", {{"V0P0", 30}, {std::nullopt, 5}, {"V1P1", 10}}},
                 std::nullopt},
        MeanCase{"OverlongStateName", channel("ECPU", {{"V0P0", 30}, {"V00000000000000000000000000001P1", 10}}),
                 std::nullopt},
        MeanCase{"NoStates", channel("ECPU", {}), std::nullopt},
        MeanCase{"EfficiencyChannelWithOnlyAPerformanceTable",
                 channel("ECPU", {{"OFF", 50}, {"IDLE", 100}, {"V0P0", 30}, {"V1P1", 10}}), std::nullopt, std::nullopt},
        MeanCase{"EmptyEfficiencyTable", channel("ECPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt, FrequencyTable{}},
        MeanCase{"TableLengthNotAMultipleOfEight", channel("ECPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt,
                 [] {
                     auto table = ecpuTable;
                     table.push_back(0);
                     return table;
                 }()},
        MeanCase{"FrequencyBelowOneHundredMHz", channel("ECPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt,
                 encodeFrequencyTable({99'000, 600'000})},
        MeanCase{"FrequencyAboveTenGHz", channel("ECPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt,
                 encodeFrequencyTable({600'000, 10'001'000})},
        MeanCase{"OtherChannelNamesAreIgnored", channel("ECPU_x", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt},
        MeanCase{"GpuIsIgnored", channel("GPU", {{"V0P0", 30}, {"V1P1", 10}}), std::nullopt},
        MeanCase{"NumberedChannelsQualify", channel("ECPU12", {{"V0P0", 1}, {"V1P1", 0}}), Clocks{{"ECPU12", 600}}},
        MeanCase{"NameFillingItsBuffer", channel("ECPU0000000000000000001", {{"V0P0", 1}, {"V1P1", 0}}),
                 Clocks{{"ECPU0000000000000000001", 600}}},
        MeanCase{"NameLongerThanItsBuffer", channel("ECPU00000000000000000001", {{"V0P0", 1}, {"V1P1", 0}}),
                 std::nullopt},
        MeanCase{"ChannelWithoutAName", ReportChannel{std::nullopt, {{"V0P0", 1}, {"V1P1", 1}}}, std::nullopt}),
    [](const testing::TestParamInfo<MeanCase>& info) { return info.param.name; });

TEST(ClusterClockTable, ReadsKilohertzOrHertz) {
    struct Row {
        std::uint32_t raw;
        double mhz;
    };
    for (Row row :
         {Row{600'000, 600}, Row{99'999'999, 99'999.999}, Row{100'000'000, 100}, Row{3'228'000'000, 3228}, Row{0, 0}}) {
        EXPECT_DOUBLE_EQ(frequencyTableMHz(encodeFrequencyTable({1, row.raw}), 1), row.mhz) << row.raw;
    }
    // Only the first four bytes of an entry count, little-endian.
    FrequencyTable table{0xc0, 0x27, 0x09, 0x00, 0xff, 0xff, 0xff, 0xff};
    EXPECT_DOUBLE_EQ(frequencyTableMHz(table, 0), 600);
}

TEST(ClusterClockLifecycle, FirstSampleIsABaselineThenEverySampleReports) {
    std::vector<std::pair<ReportSample, ReportSample>> compared;
    FakeReports::Script script;
    script.performance = pcpuTable;
    script.samples = {raw(1), raw(2), raw(3)};
    script.deltas = {std::vector<ReportChannel>{pcpu}, std::vector<ReportChannel>{}};
    script.compared = &compared;
    VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
    ASSERT_TRUE(clocks);
    EXPECT_EQ(clocks->channels, (std::vector<std::string>{"ECPU", "PCPU"}));

    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(clocks->previous, raw(1));
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"PCPU", 2000}}));
    // An empty delta is an empty dictionary, not nothing.
    EXPECT_EQ(vl_clocks_sample(clocks.get()), Clocks{});
    EXPECT_EQ(compared, (std::vector<std::pair<ReportSample, ReportSample>>{{raw(1), raw(2)}, {raw(2), raw(3)}}));
}

TEST(ClusterClockLifecycle, AFailedSampleStartsOverFromANewBaseline) {
    std::vector<std::pair<ReportSample, ReportSample>> compared;
    FakeReports::Script script;
    script.performance = pcpuTable;
    script.samples = {raw(1), raw(2), std::nullopt, raw(4), raw(5)};
    script.compared = &compared;
    VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
    ASSERT_TRUE(clocks);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), Clocks{});
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(clocks->previous, std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), Clocks{});
    EXPECT_EQ(compared, (std::vector<std::pair<ReportSample, ReportSample>>{{raw(1), raw(2)}, {raw(4), raw(5)}}));
}

TEST(ClusterClockLifecycle, AFailedDeltaReportsNothingButKeepsTheNewSample) {
    std::vector<std::pair<ReportSample, ReportSample>> compared;
    FakeReports::Script script;
    script.performance = pcpuTable;
    script.samples = {raw(1), raw(2), raw(3)};
    script.deltas = {std::nullopt, std::vector<ReportChannel>{pcpu}};
    script.compared = &compared;
    VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
    ASSERT_TRUE(clocks);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"PCPU", 2000}}));
    EXPECT_EQ(compared, (std::vector<std::pair<ReportSample, ReportSample>>{{raw(1), raw(2)}, {raw(2), raw(3)}}));
}

TEST(ClusterClockOpen, NeedsChannelsAndATableOrPresentClocks) {
    struct Row {
        const char* name;
        std::vector<std::string> channels;
        std::optional<FrequencyTable> efficiency, performance;
        std::vector<std::string> current;
        bool opens;
    };
    for (const auto& row : {
             Row{"no channels", {}, ecpuTable, pcpuTable, {}, false},
             Row{"no tables", {"ECPU"}, std::nullopt, std::nullopt, {}, false},
             Row{"efficiency table only", {"ECPU"}, ecpuTable, std::nullopt, {}, true},
             Row{"performance table only", {"ECPU"}, std::nullopt, pcpuTable, {}, true},
             Row{"present clocks only", {}, std::nullopt, std::nullopt, {"PCPU"}, true},
         }) {
        FakeReports::Script script;
        script.channels = row.channels;
        script.efficiency = row.efficiency;
        script.performance = row.performance;
        script.current = row.current;
        VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
        EXPECT_EQ(clocks != nullptr, row.opens) << row.name;
    }
    EXPECT_EQ(vl_clocks_open(nullptr), nullptr);
    EXPECT_EQ(vl_clocks_sample(nullptr), std::nullopt);
    vl_clocks_close(nullptr);
}

TEST(ClusterClockPresentClocks, JoinTheResidencyMeansFromTheSecondSample) {
    FakeReports::Script script;
    script.channels = {"PCPU"};
    script.performance = pcpuTable;
    script.deltas = {std::vector<ReportChannel>{pcpu}};
    script.current = {"ECPU", "PCPU", "PCPU1", "GPU", "ECPU1"};
    // A residency mean wins over a present clock; impossible values are dropped.
    script.currentValues = {{"ECPU", 1200.5}, {"PCPU", 999}, {"PCPU1", 0}, {"GPU", 800}, {"ECPU1", NAN}};
    VLClocksHandle clocks(vl_clocks_open(std::make_unique<FakeReports>(std::move(script))));
    ASSERT_TRUE(clocks);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 1200.5}, {"PCPU", 2000}}));
}

}  // namespace
}  // namespace vantelo
