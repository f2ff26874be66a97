#include <gtest/gtest.h>

#include "probes/TrafficRates.h"

namespace vantelo {
namespace {

constexpr Date now{800000000};

struct RatesCase {
    const char* name;
    TrafficTotals previous;
    double elapsed;
    std::string output;
    TrafficStep expected;
};

void PrintTo(const RatesCase& c, std::ostream* out) { *out << c.name; }

TrafficSample sampleOf(std::vector<TrafficRow> rows) { return TrafficSample{.date = now, .rows = std::move(rows)}; }

std::string nineProcesses() {
    std::string text = "time,,bytes_in,bytes_out,\n";
    // Growth over 8 s: p1..p9 move 800, 1600, ... except p4 and p7, which tie with p3.
    const int growth[] = {800, 1600, 2400, 2400, 4000, 4800, 2400, 6400, 7200};
    for (int i = 0; i < 9; ++i) text += "p" + std::to_string(i + 1) + "," + std::to_string(growth[i]) + ",0,\n";
    return text;
}

TrafficTotals nineZeros() {
    TrafficTotals totals;
    for (int i = 1; i <= 9; ++i) totals["p" + std::to_string(i)] = {0, 0};
    return totals;
}

TrafficTotals nineGrown() {
    TrafficTotals totals;
    const double growth[] = {800, 1600, 2400, 2400, 4000, 4800, 2400, 6400, 7200};
    for (int i = 0; i < 9; ++i) totals["p" + std::to_string(i + 1)] = {growth[i], 0};
    return totals;
}

const RatesCase rateCases[] = {
    {"HeaderOnlyEmptiesTotalsAndPublishesNothing", {{"old.1", {1, 1}}}, 8, "time,,bytes_in,bytes_out,\n", {{}, {}}},
    {"KeyBeforeTheTwoByteFields", {}, 8, "h\nrelay.123,1000,2000,\n", {{{"relay.123", {1000, 2000}}}, {}}},
    {"KeyWithCommaSurvivesWhole", {}, 8, "h\na,b.7,10,20,\n", {{{"a,b.7", {10, 20}}}, {}}},
    {"NonNumericFieldIgnoredEvenForTotals",
     {{"x.1", {0, 0}}},
     8,
     // Without the trailing comma the key takes the place of bytes in.
     "h\nx.1,12k,20,\ny.2,5,6,\nz.3,1,2\n",
     {{{"y.2", {5, 6}}}, sampleOf({})}},
    {"LinesWithFewerThanThreeFieldsSkipped", {}, 8, "h\n12,34\n\n\nk.1,1,2,\n", {{{"k.1", {1, 2}}}, {}}},
    {"EightThousandBytesOverEightSecondsIsOneThousandPerSecond",
     {{"curl.42", {1000, 500}}},
     8,
     "h\ncurl.42,9000,500,\n",
     {{{"curl.42", {9000, 500}}}, sampleOf({{"curl.42", 1000, 0}})}},
    {"NewKeyAndBackwardsCounterGiveNoRow",
     {{"old.1", {100, 100}}, {"reset.2", {5000, 10}}},
     8,
     "h\nold.1,100,100,\nreset.2,10,10,\nnew.3,80,80,\n",
     {{{"old.1", {100, 100}}, {"reset.2", {10, 10}}, {"new.3", {80, 80}}}, sampleOf({{"old.1", 0, 0}})}},
    {"GapOfTwentySecondsPublishesAnEmptySample",
     {{"a.1", {0, 0}}},
     20,
     "h\na.1,100,100,\n",
     {{{"a.1", {100, 100}}}, sampleOf({})}},
    {"NoElapsedTimePublishesAnEmptySample",
     {{"a.1", {0, 0}}},
     0,
     "h\na.1,100,100,\n",
     {{{"a.1", {100, 100}}}, sampleOf({})}},
    {"NinthProcessCutAndTiesKeepToolOrder",
     nineZeros(),
     8,
     nineProcesses(),
     {nineGrown(), sampleOf({{"p9", 900, 0},
                             {"p8", 800, 0},
                             {"p6", 600, 0},
                             {"p5", 500, 0},
                             {"p3", 300, 0},
                             {"p4", 300, 0},
                             {"p7", 300, 0},
                             {"p2", 200, 0}})}},
    {"NegativeCountIgnoredEvenForTotals", {{"n.1", {0, 0}}}, 8, "h\nn.1,-5,20,\nk.1,1,2,\n", {{{"k.1", {1, 2}}}, sampleOf({})}},
    {"RatePastTheLargestDoubleGivesNoRow",
     {{"big.1", {0, 0}}, {"small.2", {0, 0}}},
     0.5,
     "h\nbig.1,1.5e308,0,\nsmall.2,1,1,\n",
     {{{"big.1", {1.5e308, 0}}, {"small.2", {1, 1}}}, sampleOf({{"small.2", 2, 2}})}},
    {"InvalidUtf8InKeyIsRepaired", {}, 8, "h\nn\xff.9,1,1,\n", {{{"n\xEF\xBF\xBD.9", {1, 1}}}, {}}},
};

class TrafficRatesCases : public testing::TestWithParam<RatesCase> {};

TEST_P(TrafficRatesCases, ParsesAndRates) {
    const auto& c = GetParam();
    EXPECT_EQ(advanceTraffic(c.previous, c.elapsed, now, c.output), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TrafficRates, TrafficRatesCases, testing::ValuesIn(rateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three collections of one browser: a connection closes between the second and the third while
// another keeps moving. The process's totals go on growing and its row stays, at the rate of the
// connection still open.
TEST(TrafficLedger, KeepsTheBytesOfClosedConnectionsWhileTheProcessLives) {
    const std::string header = ",bytes_in,bytes_out,socket,\n";
    TrafficLedger ledger;
    EXPECT_EQ(ledger.totals(header + "web, x.9,1000,100,41,\nweb, x.9,500,50,42,\ncurl.3,7,7,50,\n"),
              ",bytes_in,bytes_out,\nweb, x.9,1500,150,\ncurl.3,7,7,\n");
    EXPECT_EQ(ledger.totals(header + "web, x.9,9000,900,41,\nweb, x.9,800,80,42,\n"),
              ",bytes_in,bytes_out,\nweb, x.9,9800,980,\n")
        << "curl ended and left";
    // 41 closed with 9000 in; 42 moved 800 more; 43 is new with 100.
    const std::string third = ledger.totals(header + "web, x.9,1600,160,42,\nweb, x.9,100,10,43,\n");
    EXPECT_EQ(third, ",bytes_in,bytes_out,\nweb, x.9,10700,1070,\n");
    // The same collections without the ledger would have dropped the row.
    auto step = advanceTraffic({{"web, x.9", {9800, 980}}}, 8, now, third);
    ASSERT_TRUE(step.sample);
    EXPECT_EQ(step.sample->rows, (std::vector<TrafficRow>{{"web, x.9", 900.0 / 8, 90.0 / 8}}));

    // An inode reused by a fresh socket starts from nothing rather than running backwards.
    EXPECT_EQ(ledger.totals(header + "web, x.9,1600,160,42,\nweb, x.9,5,1,43,\n"),
              ",bytes_in,bytes_out,\nweb, x.9,10705,1071,\n");
    EXPECT_EQ(ledger.totals(header + "bad,line\nweb, x.9,1,2,x,\n"), ",bytes_in,bytes_out,\n");
}

}  // namespace
}  // namespace vantelo
