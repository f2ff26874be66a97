#include <gtest/gtest.h>

#include "probes/BankClock.h"
#include "probes/ChipLayout.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo {
namespace {

std::vector<int> ids(int first, int last) {
    std::vector<int> out;
    for (int id = first; id <= last; ++id) out.push_back(id);
    return out;
}

TEST(ChipLayout, CutsEachBankIntoRowsOfSix) {
    CoreBank efficiency{"Efficiency", "ECPU", ids(0, 3)};
    CoreBank empty{"Super", std::nullopt, {}};
    CoreBank performance{"Performance", "PCPU", ids(4, 13)};
    CoreBank twelve{"Logical cores", std::nullopt, ids(0, 11)};

    EXPECT_EQ(ChipLayout::of({efficiency, empty, performance}).rows,
              (std::vector<ChipLayout::Row>{
                  {efficiency, ids(0, 3), true}, {performance, ids(4, 9), true}, {performance, ids(10, 13), false}}));
    EXPECT_EQ(ChipLayout::of({twelve}).rows,
              (std::vector<ChipLayout::Row>{{twelve, ids(0, 5), true}, {twelve, ids(6, 11), false}}));
    EXPECT_TRUE(ChipLayout::of({}).rows.empty());
}

struct ClockCase {
    const char* name;
    CoreBank bank;
    std::optional<std::map<std::string, double>> clusterMHz;
    std::string text;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class BankClock : public testing::TestWithParam<ClockCase> {};

TEST_P(BankClock, ShowsTheChannelsClockInGigahertz) {
    const auto& c = GetParam();
    Reading reading;
    reading.clusterMHz = c.clusterMHz;
    EXPECT_EQ(bankClockText(c.bank, reading), c.text);
    EXPECT_EQ(bankClockHelp(c.bank, reading),
              c.text == "\u2014" ? "Clock unavailable"
                                 : "Average clock while this cluster was active during the last sample.");
    // The same text whatever decimal separator the user's locale has.
    test::DecimalCommaLocale comma;
    if (comma.active()) {
        EXPECT_EQ(bankClockText(c.bank, reading), c.text) << comma.name();
    }
}

const std::map<std::string, double> clocks{{"ECPU", 1056.4}, {"PCPU", 3228}, {"PCPU1", 999.5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, BankClock,
    testing::Values(ClockCase{"RoundsToTwoDecimals", {"Performance", "PCPU", {4}}, clocks, "3.23 GHz"},
                    ClockCase{"BelowOneGigahertz", {"Performance 2", "PCPU1", {4}}, clocks, "1.00 GHz"},
                    ClockCase{"Efficiency", {"Efficiency", "ECPU", {0}}, clocks, "1.06 GHz"},
                    ClockCase{"NoChannel", {"Logical cores", std::nullopt, {0}}, clocks, "\u2014"},
                    ClockCase{"ChannelNotInReading", {"Performance 3", "PCPU2", {0}}, clocks, "\u2014"},
                    ClockCase{"ReadingWithoutClocks", {"Performance", "PCPU", {0}}, std::nullopt, "\u2014"},
                    ClockCase{
                        "EmptyClockMap", {"Performance", "PCPU", {0}}, std::map<std::string, double>{}, "\u2014"}),
    [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantelo
