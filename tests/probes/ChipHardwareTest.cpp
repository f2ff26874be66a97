#include <gtest/gtest.h>

#include <map>

#include "probes/ChipHardware.h"
#include "probes/CpuFixture.h"
#include "probes/linux/CpuFiles.h"
#include "probes/linux/CpuTopology.h"
#include "probes/linux/ProbeRoots.h"

namespace vantelo {
namespace {

using test::cpuRange;
using test::FakeCpu;
using test::joined;
using test::TempDir;

std::vector<int> ids(int first, int last) {
    std::vector<int> out;
    for (int id = first; id <= last; ++id) out.push_back(id);
    return out;
}

struct Machine {
    const char* name;
    std::vector<FakeCpu> cpus;
    std::map<std::string, std::string> files;  // further sysfs files, e.g. the hybrid PMU lists
    std::vector<CoreBank> banks;
};
void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

// An Intel hybrid laptop part: four two-thread P cores (each its own L2, so its own cluster_id) and
// two modules of four E cores.
std::vector<FakeCpu> intelHybrid() {
    std::vector<FakeCpu> cpus;
    for (int id = 0; id < 8; ++id) cpus.push_back({id, std::nullopt, (id / 2) * 8, (id / 2) * 4, 0});
    for (int id = 8; id < 16; ++id) cpus.push_back({id, std::nullopt, id < 12 ? 64 : 72, 8 + id, 0});
    return cpus;
}

class ChipHardwareDiscovery : public testing::TestWithParam<Machine> {};

TEST_P(ChipHardwareDiscovery, FindsTheBanksOfTheMachine) {
    const Machine& machine = GetParam();
    TempDir sysfs;
    test::writeCpus(sysfs.path(), machine.cpus);
    for (const auto& [path, text] : machine.files) sysfs.write(path, text);
    TempDir procfs;
    EXPECT_EQ(ChipHardware::discover(procfs.path(), sysfs.path()).banks, machine.banks);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ChipHardwareDiscovery,
    testing::Values(Machine{"ArmClustersByCapacityAndClusterId",
                            test::armThreeClusters(),
                            {},
                            {{"Efficiency", "ECPU", ids(0, 3)},
                             {"Performance 1", "PCPU", ids(4, 9)},
                             {"Performance 2", "PCPU1", ids(10, 15)}}},
                    Machine{"ClustersOnTwoPackagesKeepTheirChannels",
                            test::armThreeClusters(1),
                            {},
                            {{"Efficiency", "ECPU", ids(0, 3)},
                             {"Performance 1", "PCPU", ids(4, 9)},
                             {"Performance 2", "PCPU1", ids(10, 15)}}},
                    Machine{"BigLittleSharingOneClusterId",
                            joined({cpuRange(0, 3, 381, 0), cpuRange(4, 7, 1024, 0)}),
                            {},
                            {{"Efficiency", "ECPU", ids(0, 3)}, {"Performance", "PCPU", ids(4, 7)}}},
                    Machine{"IntelHybridPerformanceCoresFirst",
                            intelHybrid(),
                            {{"devices/cpu_core/cpus", "0-7\n"}, {"devices/cpu_atom/cpus", "8-15\n"}},
                            {{"Performance", "PCPU", ids(0, 7)},
                             {"Efficiency 1", "ECPU", ids(8, 11)},
                             {"Efficiency 2", "ECPU1", ids(12, 15)}}},
                    Machine{"IntelHybridWithItsEfficiencyCoresDisabled",
                            cpuRange(0, 3, std::nullopt, std::nullopt),
                            {{"devices/cpu_core/cpus", "0-3\n"}},
                            {{"Performance", "PCPU", ids(0, 3)}}},
                    // A virtual machine reports a cluster_id per vCPU and equal capacities: still one cluster.
                    Machine{"HomogeneousWithPerCpuClusterIds",
                            joined({cpuRange(0, 0, 1024, 0), cpuRange(1, 1, 1024, 1)}),
                            {},
                            {{"Performance", "PCPU", ids(0, 1)}}},
                    Machine{"HomogeneousWithoutCapacities",
                            cpuRange(0, 7, std::nullopt, std::nullopt),
                            {},
                            {{"Performance", "PCPU", ids(0, 7)}}},
                    Machine{"HomogeneousOnTwoSocketsIsABankPerSocket",
                            joined({cpuRange(0, 3, std::nullopt, 0, 0), cpuRange(4, 7, std::nullopt, 1, 1)}),
                            {},
                            {{"Performance 1", "PCPU", ids(0, 3)}, {"Performance 2", "PCPU1", ids(4, 7)}}},
                    // Servers often number CPUs alternately across the sockets.
                    Machine{"TwoSocketsNumberedAlternately",
                            {{0, std::nullopt, 0, 0, 0}, {1, std::nullopt, 1, 1, 1}, {2, std::nullopt, 2, 2, 0},
                             {3, std::nullopt, 3, 3, 1}},
                            {},
                            {{"Performance 1", "PCPU", {0, 2}}, {"Performance 2", "PCPU1", {1, 3}}}},
                    Machine{"HybridOnTwoSockets",
                            joined({cpuRange(0, 1, 1024, 0, 0), cpuRange(2, 3, 512, 1, 0), cpuRange(4, 5, 1024, 2, 1),
                                    cpuRange(6, 7, 512, 3, 1)}),
                            {},
                            {{"Performance 1", "PCPU", ids(0, 1)},
                             {"Efficiency 1", "ECPU", ids(2, 3)},
                             {"Performance 2", "PCPU1", ids(4, 5)},
                             {"Efficiency 2", "ECPU1", ids(6, 7)}}},
                    Machine{"NoPackageIdsIsOnePackage",
                            {{0, std::nullopt, std::nullopt, 0, std::nullopt},
                             {1, std::nullopt, std::nullopt, 1, std::nullopt}},
                            {},
                            {{"Performance", "PCPU", ids(0, 1)}}},
                    // A missing capacity makes the types unknowable: one cluster rather than a guess.
                    Machine{"OneCapacityMissing",
                            joined({cpuRange(0, 1, 512, 0), cpuRange(2, 3, std::nullopt, 1)}),
                            {},
                            {{"Performance", "PCPU", ids(0, 3)}}}),
    [](const testing::TestParamInfo<Machine>& info) { return info.param.name; });

TEST(ChipHardwareBanks, WalkClustersInOrderAndNumberOnlyRepeatedTypes) {
    // Listed out of order, as a device tree may; types other than E and P keep their letter.
    std::vector<CpuPlacement> cpus{{7, 3, "P", 0}, {0, 0, "S", 0}, {5, 2, "P", 0}, {1, 0, "S", 0},
                                   {2, 1, "X", 0}, {6, 3, "P", 0}, {4, 2, "P", 0}, {3, 1, "X", 0}};
    EXPECT_EQ(ChipHardware::banksOf(cpus), (std::vector<CoreBank>{{"Super", "SCPU", {0, 1}},
                                                                  {"Cluster", "XCPU", {2, 3}},
                                                                  {"Performance 1", "PCPU", {4, 5}},
                                                                  {"Performance 2", "PCPU1", {6, 7}}}));
}

TEST(ChipHardwareDiscovery, LeavesOfflineCpusOut) {
    TempDir sysfs;
    test::writeCpus(sysfs.path(), cpuRange(0, 3, std::nullopt, std::nullopt), "0-1,3");
    auto chip = ChipHardware::discover(sysfs.path(), sysfs.path());
    ASSERT_EQ(chip.banks.size(), 1u);
    EXPECT_EQ(chip.banks[0].ids, (std::vector<int>{0, 1, 3}));
    // The cores list of a Reading holds online CPUs only, so index 2 is CPU 3: no match.
    EXPECT_EQ(chip.groups(3)[0].title, "Logical cores");
}

TEST(ChipHardwareDiscovery, AnEmptyTreeHasNoBanksAndTheNameCpu) {
    TempDir root;
    auto chip = ChipHardware::discover(root.path(), root.path());
    EXPECT_EQ(chip, (ChipHardware{"CPU", std::nullopt, {}}));
}

TEST(ChipHardwareDiscovery, CurrentIsDiscoveredOncePerProcess) {
    const ChipHardware& first = ChipHardware::current();
    EXPECT_EQ(&first, &ChipHardware::current());
    ProbeRoots roots = ProbeRoots::fromEnvironment();
    EXPECT_EQ(first, ChipHardware::discover(roots.procfs, roots.sysfs));
}

struct NameCase {
    const char* name;
    std::optional<std::string> cpuinfo;
    std::optional<std::string> deviceTreeModel;
    std::string expected;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProcessorName : public testing::TestWithParam<NameCase> {};

TEST_P(ProcessorName, ComesFromTheFirstSourceThatHasOne) {
    const auto& c = GetParam();
    TempDir procfs, sysfs;
    if (c.cpuinfo) procfs.write("cpuinfo", *c.cpuinfo);
    if (c.deviceTreeModel) sysfs.write("firmware/devicetree/base/model", *c.deviceTreeModel);
    EXPECT_EQ(ChipHardware::discover(procfs.path(), sysfs.path()).name, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProcessorName,
    testing::Values(
        NameCase{"X86ModelName",
                 "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-1260P\n\n"
                 "processor\t: 1\nmodel name\t: second\n",
                 "ignored", "Intel(R) Core(TM) i7-1260P"},
        NameCase{"ArmHardware", "processor\t: 0\nBogoMIPS\t: 48.00\n\nHardware\t: Qualcomm SM8250\n", std::nullopt,
                 "Qualcomm SM8250"},
        NameCase{
            "RaspberryPiModel",
            "processor\t: 0\nBogoMIPS\t: 108.00\n\nRevision\t: c03114\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
            std::nullopt, "Raspberry Pi 4 Model B Rev 1.4"},
        NameCase{"ModelNamePreferredOverHardware", "Hardware\t: BCM2835\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n",
                 std::nullopt, "ARMv7 Processor rev 4 (v7l)"},
        NameCase{"EmptyModelNameFallsThrough", "model name\t:\nHardware\t: Board\n", std::nullopt, "Board"},
        NameCase{"DeviceTreeModel", "processor\t: 0\nBogoMIPS\t: 48.00\n",
                 std::string("Apple MacBook Pro (M1 Pro)\0", 27), "Apple MacBook Pro (M1 Pro)"},
        NameCase{"InvalidUtf8Repaired",
                 "model name\t: Fast\xff"
                 "CPU\n",
                 std::nullopt,
                 "Fast\xef\xbf\xbd"
                 "CPU"},
        NameCase{"NothingReadable", std::nullopt, std::nullopt, "CPU"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(ChipHardwareGroups, UsesTheBanksOnlyWhenTheyCoverExactlyTheCores) {
    ChipHardware chip{"Chip", std::nullopt, {{"Efficiency", "ECPU", ids(0, 3)}, {"Performance", "PCPU", ids(4, 9)}}};
    EXPECT_EQ(chip.groups(10), chip.banks);

    std::vector<CoreBank> logical12{{"Logical cores", std::nullopt, ids(0, 11)}};
    EXPECT_EQ(chip.groups(12), logical12);
    EXPECT_EQ(chip.groups(8), (std::vector<CoreBank>{{"Logical cores", std::nullopt, ids(0, 7)}}));

    ChipHardware gap{"Chip", std::nullopt, {{"Performance", "PCPU", {0, 1, 3}}}};
    EXPECT_EQ(gap.groups(3), (std::vector<CoreBank>{{"Logical cores", std::nullopt, ids(0, 2)}}));

    ChipHardware nothing{"CPU", std::nullopt, {}};
    EXPECT_EQ(nothing.groups(2), (std::vector<CoreBank>{{"Logical cores", std::nullopt, ids(0, 1)}}));
    EXPECT_EQ(nothing.groups(0), (std::vector<CoreBank>{{"Logical cores", std::nullopt, {}}}));
}

TEST(CpuList, ParsesTheRangeAndTheCpufreqForms) {
    using cpufiles::parseCpuList;
    EXPECT_EQ(parseCpuList("0-3,8,10-11\n"), (std::vector<int>{0, 1, 2, 3, 8, 10, 11}));
    // related_cpus and affected_cpus, as cpufreq_show_cpus() prints them.
    EXPECT_EQ(parseCpuList("0 1 2 3\n"), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(parseCpuList("4 5 6 7 8 9\n"), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(parseCpuList("5"), (std::vector<int>{5}));
    EXPECT_EQ(parseCpuList("\n"), std::vector<int>{});
    EXPECT_EQ(parseCpuList("3,1-2,2"), (std::vector<int>{1, 2, 3}));
    for (const char* bad : {"3-1", "a", "1-", "-1", "1,,2", "0-99999999", "1 x", "1 -2"}) {
        EXPECT_EQ(parseCpuList(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace vantelo
