#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "probes/ClusterClocks.h"
#include "probes/CpuFixture.h"
#include "probes/CpufreqReports.h"
#include "support/ChildProcess.h"

namespace vantelo {
namespace {

using test::TempDir;
using Clocks = std::map<std::string, double>;
using test::TimeInState;
using test::writeCurrent;
using test::writePolicy;
using test::writeTimeInState;

VLClocksHandle openOver(const TempDir& sysfs) { return VLClocksHandle(vl_clocks_open(sysfs.path())); }

struct ThreeClusters {
    TempDir sysfs;

    ThreeClusters() { test::writeThreeClusterMachine(sysfs.path()); }
    void write(std::uint64_t e600, std::uint64_t e2000, std::uint64_t p1000, std::uint64_t p2000,
               std::uint64_t p3500) const {
        test::writeThreeClusterResidencies(sysfs.path(), e600, e2000, p1000, p2000, p3500);
    }
};

TEST(CpufreqReports, ReportsEachClustersMeanClockBetweenSamples) {
    ThreeClusters machine;
    machine.write(100, 10, 0, 0, 5);
    auto clocks = openOver(machine.sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(clocks->channels, (std::vector<std::string>{"ECPU", "PCPU", "PCPU1"}));
    EXPECT_EQ(clocks->efficiencyTable, encodeFrequencyTable({600'000, 1'200'000, 2'000'000}));
    EXPECT_EQ(clocks->performanceTable, encodeFrequencyTable({1'000'000, 2'000'000, 3'000'000, 3'500'000}));

    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    machine.write(130, 20, 10, 10, 15);
    // ECPU (30 × 600 + 10 × 2000) ÷ 40; PCPU (10 × 1000 + 10 × 2000) ÷ 20; PCPU1 idle at 3.5 GHz only.
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 950}, {"PCPU", 1500}, {"PCPU1", 3500}}));
    machine.write(130, 20, 10, 10, 15);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), Clocks{});
}

TEST(CpufreqReports, ResetStatisticsAndVanishedPoliciesDropOnlyTheirCluster) {
    ThreeClusters machine;
    machine.write(100, 10, 50, 50, 5);
    auto clocks = openOver(machine.sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);

    // policy4's statistics were reset; policy10 went away (its CPUs were taken offline).
    machine.write(110, 10, 0, 1, 5);
    std::filesystem::remove(machine.sysfs / "devices/system/cpu/cpufreq/policy10/stats/time_in_state");
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 600}}));

    machine.write(110, 20, 0, 2, 5);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 2000}, {"PCPU", 2000}}));
    machine.write(110, 30, 0, 2, 15);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 2000}, {"PCPU1", 3500}}));
}

TEST(CpufreqReports, NoReadableStatisticsIsAFailedSample) {
    ThreeClusters machine;
    machine.write(100, 10, 0, 0, 5);
    auto clocks = openOver(machine.sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    std::filesystem::remove_all(machine.sysfs / "devices/system/cpu/cpufreq");
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    EXPECT_EQ(clocks->previous, std::nullopt);
}

TEST(CpufreqReports, ClustersWithoutStatisticsReportTheirPresentClock) {
    // intel_pstate keeps no time_in_state: one policy per CPU with only scaling_cur_freq.
    TempDir sysfs;
    test::writeCpus(sysfs.path(), test::cpuRange(0, 3, std::nullopt, std::nullopt));
    const std::uint32_t kHz[] = {1'000'000, 2'000'000, 3'000'000, 0};
    for (int cpu = 0; cpu < 4; ++cpu) {
        writePolicy(sysfs.path(), "policy" + std::to_string(cpu), cpu, cpu);
        writeCurrent(sysfs.path(), "policy" + std::to_string(cpu), kHz[cpu]);
    }
    auto clocks = openOver(sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_TRUE(clocks->channels.empty());
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    // A CPU reading 0 kHz has no clock to average in.
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"PCPU", 2000}}));
    writeCurrent(sysfs.path(), "policy3", 4'000'000);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"PCPU", 2500}}));
}

TEST(CpufreqReports, MixesResidencyMeansAndPresentClocks) {
    TempDir sysfs;
    test::writeCpus(sysfs.path(), test::joined({test::cpuRange(0, 1, 512, 0), test::cpuRange(2, 3, 1024, 1)}));
    writePolicy(sysfs.path(), "policy0", 0, 1);
    writePolicy(sysfs.path(), "policy2", 2, 3);
    writeTimeInState(sysfs.path(), "policy0", {{800'000, 0}, {1'600'000, 0}});
    writeCurrent(sysfs.path(), "policy2", 2'400'000);
    auto clocks = openOver(sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(clocks->performanceTable, std::nullopt);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    writeTimeInState(sysfs.path(), "policy0", {{800'000, 1}, {1'600'000, 3}});
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"ECPU", 1400}, {"PCPU", 2400}}));
}

TEST(CpufreqReports, NothingToReportMeansNoProbe) {
    TempDir noCpufreq;
    test::writeCpus(noCpufreq.path(), test::armThreeClusters());
    EXPECT_EQ(openOver(noCpufreq), nullptr);

    TempDir emptyStatistics;
    test::writeCpus(emptyStatistics.path(), test::cpuRange(0, 1, std::nullopt, std::nullopt));
    writePolicy(emptyStatistics.path(), "policy0", 0, 1);
    writeTimeInState(emptyStatistics.path(), "policy0", {});
    EXPECT_EQ(openOver(emptyStatistics), nullptr);
}

// A two-socket server numbers its CPUs alternately across the sockets; each socket's cores are a
// bank with a clock of its own.
TEST(CpufreqReports, EachPackageHasItsOwnClock) {
    TempDir sysfs;
    std::vector<test::FakeCpu> cpus;
    for (int id = 0; id < 8; ++id) cpus.push_back({id, std::nullopt, id / 2, id / 2, id % 2});
    test::writeCpus(sysfs.path(), cpus);
    for (int cpu = 0; cpu < 8; ++cpu) writePolicy(sysfs.path(), "policy" + std::to_string(cpu), cpu, cpu);
    auto residencies = [&](std::uint64_t low, std::uint64_t high) {
        for (int cpu = 0; cpu < 8; ++cpu)
            writeTimeInState(sysfs.path(), "policy" + std::to_string(cpu),
                             {{1'200'000, cpu % 2 ? high : low}, {3'000'000, cpu % 2 ? low : high}});
    };
    residencies(0, 0);
    auto clocks = openOver(sysfs);
    ASSERT_TRUE(clocks);
    EXPECT_EQ(clocks->channels, (std::vector<std::string>{"PCPU", "PCPU1"}));
    EXPECT_EQ(vl_clocks_sample(clocks.get()), std::nullopt);
    // Package 0 mostly at 3 GHz, package 1 mostly at 1.2 GHz.
    residencies(1, 3);
    EXPECT_EQ(vl_clocks_sample(clocks.get()), (Clocks{{"PCPU", 2550}, {"PCPU1", 1650}}));
}

TEST(TimeInState, ParsesFrequencyAndTimeLines) {
    EXPECT_EQ(parseTimeInState("600000 1234\n2064000 0\n"), (TimeInState{{600'000, 1234}, {2'064'000, 0}}));
    EXPECT_EQ(parseTimeInState(""), TimeInState{});
    EXPECT_EQ(parseTimeInState("600000 18446744073709551615"), (TimeInState{{600'000, 18446744073709551615u}}));
    for (const char* bad : {"600000\n", "600000 x\n", "600000 1 2\n", "-1 5\n", "99999999999 1\n", "1 -5\n"}) {
        EXPECT_EQ(parseTimeInState(bad), std::nullopt) << bad;
    }
}

// The probe as the recorder opens it: roots from the environment, banks from ChipHardware::current().
class HostProbe {
public:
    HostProbe(const TempDir& procfs, const TempDir& sysfs) {
        // A child that died must fail the test, not end it with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
        child_ = std::make_unique<test::ChildProcess>(test::ChildProcess::Options{
            .arguments = {std::string(VANTELO_BINARY_DIR) + "/clocks_probe"},
            .environment = {"VANTELO_PROCFS=" + procfs.path().string(), "VANTELO_SYSFS=" + sysfs.path().string()},
            .stdinFd = in[0],
            .stdoutFd = out[1]});
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~HostProbe() {
        ::close(toChild_);
        child_.reset();
        ::close(fromChild_);
    }

    // Lines up to and including the one saying whether the probe opened.
    std::vector<std::string> start() {
        std::vector<std::string> lines;
        while (auto line = readLine()) {
            lines.push_back(*line);
            if (*line == "open" || *line == "unavailable") break;
        }
        return lines;
    }

    std::optional<std::string> sample() {
        if (::write(toChild_, "\n", 1) != 1) return std::nullopt;
        return readLine();
    }

private:
    std::optional<std::string> readLine() {
        while (true) {
            if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
                std::string line = buffered_.substr(0, newline);
                buffered_.erase(0, newline + 1);
                return line;
            }
            pollfd fd{fromChild_, POLLIN, 0};
            if (::poll(&fd, 1, 20'000) != 1) return std::nullopt;
            char chunk[512];
            ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::unique_ptr<test::ChildProcess> child_;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffered_;
};

TEST(CpufreqReportsOnTheHost, ReadTheConfiguredRoots) {
    ThreeClusters machine;
    machine.write(100, 10, 0, 0, 5);
    TempDir procfs;
    procfs.write("cpuinfo", "processor\t: 0\nmodel name\t: Fixture Chip\n");
    HostProbe probe(procfs, machine.sysfs);
    EXPECT_EQ(probe.start(), (std::vector<std::string>{"chip Fixture Chip", "bank Efficiency ECPU 0 1 2 3",
                                                       "bank Performance 1 PCPU 4 5 6 7 8 9",
                                                       "bank Performance 2 PCPU1 10 11 12 13 14 15", "open"}));
    EXPECT_EQ(probe.sample(), "nothing");
    machine.write(130, 20, 10, 10, 15);
    EXPECT_EQ(probe.sample(), "clocks ECPU=950 PCPU=1500 PCPU1=3500");
}

TEST(CpufreqReportsOnTheHost, WithoutCpufreqThereIsNoProbe) {
    TempDir sysfs, procfs;
    test::writeCpus(sysfs.path(), test::cpuRange(0, 1, 1024, std::nullopt));
    HostProbe probe(procfs, sysfs);
    EXPECT_EQ(probe.start(), (std::vector<std::string>{"chip CPU", "bank Performance PCPU 0 1", "unavailable"}));
    EXPECT_EQ(probe.sample(), "nothing");
    EXPECT_EQ(probe.sample(), "nothing");
}

}  // namespace
}  // namespace vantelo
