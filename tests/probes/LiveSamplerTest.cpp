// The Sampler on this very machine, checked against figures taken independently over the same
// interval. Tolerances are wide enough for a shared machine and narrow enough to catch a unit or
// scaling mistake (a factor of the processor count, of 100 or of the clock tick).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "probes/Sampler.h"
#include "support/ChildProcess.h"

namespace vantelo::test {
namespace {

// busy and all are tick sums from the aggregate cpu line; processors counts the per-processor
// lines.
struct StatTotals {
    double busy = 0, all = 0;
    int processors = 0;
};

// iowait counts with idle in all but not in busy; steal and guest are never read.
StatTotals procStat() {
    std::ifstream in("/proc/stat");
    std::string line;
    StatTotals totals;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string label;
        fields >> label;
        if (label == "cpu") {
            double user, nice, system, idle, iowait, irq, softirq;
            fields >> user >> nice >> system >> idle >> iowait >> irq >> softirq;
            totals.busy = user + nice + system + irq + softirq;
            totals.all = totals.busy + idle + iowait;
        } else if (label.starts_with("cpu")) {
            ++totals.processors;
        }
    }
    return totals;
}

double processSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The name may contain ')', so reading starts two characters past the last one, at the state
    // field (field 3).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    // Discards fields 3 to 13 so that the next two reads are utime and stime, fields 14 and 15.
    for (int field = 3; field < 14; ++field) fields >> skip;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    // Ticks divided by the clock rate give seconds of processor time.
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double meminfoBytes(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string name;
    double kb = 0;
    std::string unit;
    // Each line is read as a name and a number, and the rest of the line is discarded. A missing
    // key gives -1.
    while (in >> name >> kb) {
        std::getline(in, unit);
        if (name == key + ":") return kb * 1024;
    }
    return -1;
}

TEST(LiveSampler, ReadingAgreesWithIndependentFiguresOverTheSameInterval) {
    // A shell running an empty loop keeps about one processor busy.
    ChildProcess busy({.arguments = {"/bin/sh", "-c", "while :; do :; done"}});
    ASSERT_TRUE(busy.started());
    // Lets the child start spinning before the baseline figures are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Sampler sampler;
    const StatTotals before = procStat();
    const double childBefore = processSeconds(busy.pid());
    const auto start = std::chrono::steady_clock::now();
    // The first sample only sets the baseline and gives no reading.
    ASSERT_FALSE(sampler.sample());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto reading = sampler.sample();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double childAfter = processSeconds(busy.pid());
    const StatTotals after = procStat();
    ASSERT_TRUE(reading);

    EXPECT_EQ(static_cast<int>(reading->cores.size()), after.processors);
    // Busy ticks as a percentage of all ticks on the whole machine over the interval.
    const double machineBusy = 100 * (after.busy - before.busy) / (after.all - before.all);
    EXPECT_NEAR(reading->cpu, machineBusy, 15);
    EXPECT_NEAR(reading->user + reading->system, reading->cpu, 1e-6);
    // The child spins, so at least one processor's worth of the machine is busy.
    EXPECT_GT(reading->cpu, 0.5 * 100.0 / after.processors);

    const ProcRow* row = nullptr;
    for (const auto& candidate : reading->processes)
        if (candidate.pid == busy.pid()) row = &candidate;
    ASSERT_NE(row, nullptr) << "a spinning process is among the busiest";
    // Process seconds over wall seconds, divided by the processor count: one full core on four
    // processors reads 25.
    const double independent = 100 * (childAfter - childBefore) / seconds / after.processors;
    // The tolerance is 20% plus two points, enough for a shared machine and too tight for a factor
    // of 100 or of the processor count.
    EXPECT_NEAR(row->cpu, independent, 0.2 * independent + 2);
    EXPECT_GT(row->cpu, 0.3 * 100.0 / after.processors) << "about one core's worth";
    EXPECT_LE(row->cpu, 100.0 / after.processors + 2);
    EXPECT_EQ(row->name, "sh");
    EXPECT_GT(row->resident, 100e3);
    EXPECT_LT(row->resident, 100e6);

    // Memory in use is taken as anonymous pages, shared memory, kernel stacks, page tables and
    // unreclaimable slab. It may differ by 10% plus 64 MB.
    const double used = meminfoBytes("AnonPages") + meminfoBytes("Shmem") + meminfoBytes("KernelStack") +
                        meminfoBytes("PageTables") + meminfoBytes("SUnreclaim");
    EXPECT_NEAR(reading->memory, used, 0.1 * used + 64e6);
    EXPECT_LT(reading->memory, meminfoBytes("MemTotal"));
    ASSERT_TRUE(reading->diskCapacity && reading->diskFree);
    EXPECT_GT(*reading->diskCapacity, 1e8);
    ASSERT_TRUE(reading->links);
    // If a receive figure is given, at least one link must be listed.
    EXPECT_FALSE(reading->received.has_value() && reading->links->empty());
}

}  // namespace
}  // namespace vantelo::test
