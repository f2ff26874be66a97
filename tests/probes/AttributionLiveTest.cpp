// The Sampler on this machine while real workloads start and end processes faster than it samples,
// and among thousands of processes. Other processes run meanwhile, so the checks compare shares of
// what the machine did over several Readings rather than exact figures.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "probes/Sampler.h"
#include "support/ProcessGroup.h"
#include "support/TempDir.h"

namespace vantelo::test {
namespace {

using namespace std::chrono_literals;

// Valid Readings at the recorder's 2 s cadence; the first sample is withheld.
std::vector<Reading> readings(Sampler& sampler, std::size_t count) {
    std::vector<Reading> out;
    (void)sampler.sample();
    auto next = std::chrono::steady_clock::now();
    for (int attempts = 0; out.size() < count && attempts < 3 * static_cast<int>(count); ++attempts) {
        next += 2s;
        std::this_thread::sleep_until(next);
        if (auto reading = sampler.sample()) out.push_back(std::move(*reading));
    }
    return out;
}

struct Explained {
    double machine = 0;     // summed cpu of the Readings
    double attributed = 0;  // summed processCPU of the Readings
    std::map<std::int32_t, double> byPid;  // summed row cpu
    int ledBy(std::int32_t pid, const std::vector<Reading>& all) const {
        int led = 0;
        for (const auto& r : all) led += !r.processes.empty() && r.processes[0].pid == pid;
        return led;
    }
    std::int32_t leader() const {
        std::int32_t best = 0;
        for (const auto& [pid, cpu] : byPid)
            if (!best || cpu > byPid.at(best)) best = pid;
        return best;
    }
};

Explained explain(const std::vector<Reading>& all) {
    Explained e;
    for (const auto& r : all) {
        e.machine += r.cpu;
        for (const auto& [name, cpu] : r.processCPU) e.attributed += cpu;
        for (const auto& row : r.processes) e.byPid[row.pid] += row.cpu;
    }
    return e;
}

// Five Readings while `workload` runs, once it has started its first jobs: at least 80 % of what
// the machine did is explained, and the workload's first process, which waits for every job, leads.
Explained expectExplainedAndLed(const ProcessGroup& workload, std::vector<Reading>& all) {
    std::this_thread::sleep_for(300ms);
    Sampler sampler;
    all = readings(sampler, 5);
    EXPECT_EQ(all.size(), 5u);
    const Explained e = explain(all);
    EXPECT_GE(e.attributed, 0.8 * e.machine) << "explained " << e.attributed << " of " << e.machine;
    EXPECT_EQ(e.leader(), workload.pid());
    EXPECT_GE(e.ledBy(workload.pid(), all), 3);
    return e;
}

TEST(AttributionLive, ALoopOfShortJobsIsExplainedAndItsShellLeads) {
    // Each job uses 300 ms of processor time and ends well within the 2 s interval.
    ProcessGroup loop({"/bin/sh", "-c", "while :; do \"$0\" spin 300; done", workloadExecutable()});
    ASSERT_TRUE(loop.started());
    std::vector<Reading> all;
    const Explained e = expectExplainedAndLed(loop, all);
    ASSERT_FALSE(all.empty());
    // About one processor of the machine, little of it seen in the jobs themselves.
    const double processors = static_cast<double>(all.back().cores.size());
    const double shell = e.byPid.contains(loop.pid()) ? e.byPid.at(loop.pid()) : 0.0;
    EXPECT_GT(shell / static_cast<double>(all.size()), 0.5 * 100 / processors);
}

TEST(AttributionLive, ATwoJobBuildIsExplainedAndMakeLeads) {
    TempDir dir;
    dir.write("Makefile", "JOBS := $(shell seq 1 400)\nall: $(JOBS)\n$(JOBS):\n\t@" + workloadExecutable() +
                              " spin 250\n.PHONY: all $(JOBS)\n");
    ProcessGroup make({"/usr/bin/make", "-s", "-j2", "-C", dir.path().string()});
    ASSERT_TRUE(make.started());
    std::vector<Reading> all;
    expectExplainedAndLed(make, all);
    ASSERT_FALSE(all.empty());
    const auto& names = all.back().processCPU;
    EXPECT_GT(names.contains("make") ? names.at("make") : 0.0, names.contains("workload") ? names.at("workload") : 0.0)
        << "the jobs are counted for make, which waited for them";
}

TEST(AttributionLive, ABusyProcessStartedAfterFiveThousandSleepersIsListedAndRanked) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ProcessGroup crowd({workloadExecutable(), "crowd", "5000"}, pipe[1]);
    ::close(pipe[1]);
    ASSERT_TRUE(crowd.started());
    pollfd ready{pipe[0], POLLIN, 0};
    char line[16] = {};
    const bool started = ::poll(&ready, 1, 60'000) == 1 && ::read(pipe[0], line, sizeof line) > 0;
    ::close(pipe[0]);
    if (!started) GTEST_SKIP() << "this machine would not start 5,000 processes";

    std::vector<VLProcess> listed;
    const std::int32_t count = vl_processes(ProbeRoots::fromEnvironment(), listed);
    EXPECT_GT(count, 5000);

    Sampler sampler;
    ASSERT_FALSE(sampler.sample());
    ProcessGroup busy({workloadExecutable(), "spin", "8000"});
    ASSERT_TRUE(busy.started());
    std::this_thread::sleep_for(1500ms);
    auto reading = sampler.sample();
    ASSERT_TRUE(reading);
    const double processors = static_cast<double>(reading->cores.size());
    const ProcRow* row = nullptr;
    for (const auto& candidate : reading->processes)
        if (candidate.pid == busy.pid()) row = &candidate;
    ASSERT_NE(row, nullptr) << "born after the sample before, it is counted whole";
    EXPECT_GT(row->cpu, 0.25 * 100 / processors);
    for (const auto& above : reading->processes) {
        if (&above == row) break;
        EXPECT_GE(above.cpu, row->cpu) << above.name << " ranked above it";
    }
    EXPECT_GE(reading->processCPU.at("workload"), row->cpu);
}

}  // namespace
}  // namespace vantelo::test
