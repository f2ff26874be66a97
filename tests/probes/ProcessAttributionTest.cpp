#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "probes/ProcessAttribution.h"

namespace vantelo::test {
namespace {

// Two listings 2 s apart on a two-processor machine; start times in clock ticks of 10 ms.
constexpr std::uint64_t firstListing = 10'000, secondListing = 10'200;
constexpr double capacity = 2 * 2 * 1e9;
constexpr double second = 1e9;

struct Process {
    std::int32_t pid;
    std::int32_t ppid;
    std::uint64_t start;
    double seconds;           // own time
    double childSeconds = 0;  // children waited for
};

std::vector<VLProcess> listing(const std::vector<Process>& processes) {
    std::vector<VLProcess> records;
    for (const Process& p : processes) {
        VLProcess record{};
        record.pid = p.pid;
        record.ppid = p.ppid;
        record.start = p.start;
        record.time_ns = static_cast<std::uint64_t>(p.seconds * second);
        record.children_ns = static_cast<std::uint64_t>(p.childSeconds * second);
        std::strcpy(record.name, ("p" + std::to_string(p.pid)).c_str());
        records.push_back(record);
    }
    return records;
}

struct Case {
    const char* name;
    std::vector<Process> before, after;
    // Seconds used in the interval per pid of `after`; a pid left out has no figure.
    std::map<std::int32_t, double> used;
    std::map<std::int32_t, double> reaped;  // the part of `used` from waited-for children; 0 when left out
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Attribution : public testing::TestWithParam<Case> {};

TEST_P(Attribution, ExplainsTheIntervalWithoutCountingAnythingTwice) {
    const Case& c = GetParam();
    ProcessAttribution attribution(processorTime);
    const auto before = listing(c.before), after = listing(c.after);
    attribution.update(before, firstListing, false, capacity);
    for (const auto& figure : attribution.used()) EXPECT_FALSE(figure) << "the first listing has nothing to compare";
    attribution.update(after, secondListing, true, capacity);

    ASSERT_EQ(attribution.used().size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::int32_t pid = after[i].pid;
        SCOPED_TRACE("pid " + std::to_string(pid));
        const auto& used = attribution.used()[i];
        auto expected = c.used.find(pid);
        ASSERT_EQ(used.has_value(), expected != c.used.end());
        if (!used) continue;
        EXPECT_NEAR(*used / second, expected->second, 1e-6);
        auto reaped = c.reaped.find(pid);
        EXPECT_NEAR(attribution.reaped()[i] / second, reaped == c.reaped.end() ? 0.0 : reaped->second, 1e-6);
    }
}

// pid 1 is the reaper of orphans; 40 a make, 60 a terminal.
INSTANTIATE_TEST_SUITE_P(
    Listings, Attribution,
    testing::Values(
        Case{"SeenBothTimesCountsItsGrowth",
             {{1, 0, 1, 3}, {10, 1, 500, 5}},
             {{1, 0, 1, 3}, {10, 1, 500, 6.5}},
             {{1, 0}, {10, 1.5}}},
        Case{"BornAfterThePreviousListingCountsAllItsTime",
             {{1, 0, 1, 3}},
             {{1, 0, 1, 3}, {20, 1, secondListing - 50, 0.3, 0.2}, {21, 1, firstListing, 0.1}},
             {{1, 0}, {20, 0.5}, {21, 0.1}},
             {{20, 0.2}}},
        Case{"OlderButUnseenHasNoFigure", {{1, 0, 1, 3}}, {{1, 0, 1, 3}, {22, 1, firstListing - 1, 3}}, {{1, 0}}},
        Case{"TimeGoingBackwardsHasNoFigure", {{23, 0, 5, 2}}, {{23, 0, 5, 1.5}}, {}},
        Case{"ReusedPidIsANewProcess",
             {{1, 0, 1, 3}, {30, 1, 500, 40}},
             {{1, 0, 1, 3, 40.01}, {30, 1, secondListing - 10, 0.2}},
             {{1, 0.01}, {30, 0.2}},
             {{1, 0.01}}},
        Case{"ShortJobsEndedWithinTheIntervalCountForTheirParent",
             {{1, 0, 1, 3}, {40, 1, 500, 1, 10}},
             {{1, 0, 1, 3}, {40, 1, 500, 1.02, 11.5}},
             {{1, 0}, {40, 1.52}},
             {{40, 1.5}}},
        Case{"AListedChildThatEndedCountsOnlyItsLastPart",
             {{1, 0, 1, 3}, {40, 1, 500, 1}, {41, 40, 9000, 1.5}},
             {{1, 0, 1, 3}, {40, 1, 500, 1, 1.9}},
             {{1, 0}, {40, 0.4}},
             {{40, 0.4}}},
        Case{"GrandchildrenReapedThroughAChildThatEnded",
             {{1, 0, 1, 3}, {40, 1, 500, 1}, {41, 40, 9000, 0.5}, {42, 41, 9100, 1.0}},
             {{1, 0, 1, 3}, {40, 1, 500, 1, 0.6 + 1.4}},
             {{1, 0}, {40, 0.5}},
             {{40, 0.5}}},
        // The shell ends first, so its busy child goes to the reaper: the terminal owes what it
        // never got, and that comes off the reaper's growth.
        Case{"AnOrphanReapedElsewhereBringsOnlyItsLastPart",
             {{1, 0, 1, 3}, {60, 1, 500, 2}, {61, 60, 900, 0.1}, {62, 61, 950, 100}},
             {{1, 0, 1, 3, 101}, {60, 1, 500, 2, 0.1}},
             {{1, 1}, {60, 0}},
             {{1, 1}}},
        // A parent that lets the kernel reap never shows its child's time; what cannot be placed
        // leaves another growth unexplained rather than lending it to the wrong process.
        Case{"TimeThatCannotBePlacedIsLeftUnexplained",
             {{1, 0, 1, 3}, {40, 1, 500, 1}, {70, 1, 600, 1}, {71, 70, 700, 0.7}},
             {{1, 0, 1, 3}, {40, 1, 500, 1, 0.8}, {70, 1, 600, 1}},
             {{1, 0}, {40, 0.1}, {70, 0}},
             {{40, 0.1}}},
        Case{"GrowthBeyondTheWholeMachineHoldsOldTime",
             {{1, 0, 1, 3}, {80, 1, 500, 1}},
             {{1, 0, 1, 3}, {80, 1, 500, 1.5, 9}},
             {{1, 0}, {80, 0.5}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Attribution, AnInvalidIntervalIsRememberedButNotAttributed) {
    ProcessAttribution attribution(processorTime);
    attribution.update(listing({{10, 1, 500, 5}}), firstListing, false, capacity);
    attribution.update(listing({{10, 1, 500, 6}, {11, 1, secondListing - 5, 1}}), secondListing, false, capacity);
    for (const auto& figure : attribution.used()) EXPECT_FALSE(figure);
    attribution.update(listing({{10, 1, 500, 6.25}, {11, 1, secondListing - 5, 1.5}}), secondListing + 200, true,
                       capacity);
    ASSERT_EQ(attribution.used().size(), 2u);
    EXPECT_NEAR(*attribution.used()[0] / second, 0.25, 1e-6);
    EXPECT_NEAR(*attribution.used()[1] / second, 0.5, 1e-6) << "known since the invalid interval";
}

// Disk bytes: the kernel adds a reaped child's bytes to its parent's own figures, so what the
// parent gained is new only beyond what the child had already shown; a process whose io may not
// be read has no figure and owes nothing.
TEST(Attribution, DiskBytesOfReapedChildrenAndUnreadableProcesses) {
    auto io = [](std::int32_t pid, std::int32_t ppid, std::uint64_t start, std::uint64_t read, std::uint64_t written,
                 bool known = true) {
        VLProcess record{};
        record.pid = pid;
        record.ppid = ppid;
        record.start = start;
        record.read_bytes = read;
        record.written_bytes = written;
        record.io_known = known ? 1 : 0;
        return record;
    };
    ProcessAttribution read(bytesRead), written(bytesWritten);
    const std::vector<VLProcess> before{io(40, 1, 500, 1000, 5000), io(41, 40, 900, 200, 3'000'000),
                                        io(50, 1, 600, 0, 0, false), io(51, 50, 950, 0, 0, false)};
    // 41 wrote 1 MB more, then ended and was reaped by 40; a short job 40 reaped wrote 10 kB; 51,
    // another user's, ended too.
    const std::vector<VLProcess> after{io(40, 1, 500, 1000 + 200 + 50, 5000 + 4'000'000 + 10'000),
                                       io(50, 1, 600, 0, 0, false), io(60, 1, secondListing - 3, 4096, 8192)};
    for (auto* attribution : {&read, &written}) {
        attribution->update(before, firstListing, true, capacity);
        attribution->update(after, secondListing, true, std::numeric_limits<double>::infinity());
    }
    ASSERT_EQ(written.used().size(), 3u);
    EXPECT_EQ(written.used()[0], 1'000'000.0 + 10'000.0);
    EXPECT_EQ(read.used()[0], 50.0);
    EXPECT_EQ(written.used()[1], std::nullopt) << "another user's";
    EXPECT_EQ(read.used()[2], 4096.0) << "born within the interval";
    EXPECT_EQ(written.used()[2], 8192.0);
}

}  // namespace
}  // namespace vantelo::test
