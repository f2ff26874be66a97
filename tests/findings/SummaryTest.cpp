/*
 * Checks the text that the findings code builds from one Reading: the four two-cell system rows,
 * thermal names, the CPU, memory and disk process tables, and the CPU, memory, disk and network
 * summary rows and chart recipes. Each test starts from the fully measured Reading of measured(),
 * or from a default Reading whose optional fields are empty, and compares exact strings. The cases
 * therefore pin the formatting: 8.26e9 prints as "8.3 GB" and 125e9 as "125 GB", an absent value
 * prints as "—", and a zero prints as "0 B".
 */
#include <gtest/gtest.h>

#include "Utc.h"
#include "findings/ProcessTable.h"
#include "findings/SectionSummary.h"
#include "findings/SystemRows.h"

namespace vantelo {
namespace {

using test::midnight;

// A Reading with every optional sensor set, which most tests then alter; its date is the time that
// the contributor tables put in their titles.
Reading measured() {
    Reading r;
    r.date = midnight + 100;
    r.cpu = 15.5;
    r.user = 12;
    r.system = 3.5;
    r.memory = 8.26e9;
    r.wired = 1.5e9;
    r.compressed = 2e8;
    r.swap = 5e8;
    r.thermal = 2;
    r.received = 4.2e9;
    r.sent = 1.1e9;
    r.rx = 1.5e6;
    r.tx = 2e4;
    // The single link repeats the totals and rates above, so the network rows can show this link
    // both as the default route and as the recorded interface.
    r.links = std::vector<LinkReading>{{"eth0", "Ethernet", 4'200'000'000, 1'100'000'000, 1.5e6, 2e4}};
    // Matching the link's name is what lets the "Default route" row print "Ethernet (eth0)".
    r.defaultDevice = "eth0";
    r.diskCapacity = 500e9;
    r.diskFree = 125e9;
    r.diskRead = 3e6;
    // A write rate of zero prints as "0 B/s", not "—"; only an absent rate gives the dash.
    r.diskWrite = 0;
    r.gpu = 41.04;
    // 99.96 rounded to one decimal prints as "100.0%".
    r.battery = 99.96;
    return r;
}

// A default Reading shows "—" for each unmeasured optional sensor, but memory and swap print "0 B"
// because a default Reading leaves them at zero rather than absent.
TEST(SystemRows, MeasuredAndAbsent) {
    Reading bare;
    // 7 is above the highest known level, so the Thermal cell still reads "Critical".
    bare.thermal = 7;
    struct Case {
        const char* name;
        Reading reading;
        std::array<SystemRow, 4> expected;
    };
    const Case cases[] = {
        {"measured",
         measured(),
         {{{{"Memory", "8.3 GB"}, {"GPU", "41.0%"}},
           {{"Disk free", "125 GB"}, {"Disk R/W", "3.0 MB/s · 0 B/s"}},
           {{"Network ↓↑", "1.5 MB/s · 20.0 KB/s"}, {"Battery", "100.0%"}},
           {{"Thermal", "Serious"}, {"Swap", "500 MB"}}}}},
        {"nothing optional measured, thermal beyond critical",
         bare,
         {{{{"Memory", "0 B"}, {"GPU", "—"}},
           {{"Disk free", "—"}, {"Disk R/W", "— · —"}},
           {{"Network ↓↑", "— · —"}, {"Battery", "—"}},
           {{"Thermal", "Critical"}, {"Swap", "0 B"}}}}},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        auto rows = systemRows(c.reading);
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], c.expected[i]) << "row " << i;
    }
}

// Codes 0 to 3 map to the four names; anything below 0 reads as "Nominal" and anything above 3 as
// "Critical".
TEST(SystemRows, ThermalNamesAreClamped) {
    const std::pair<int, const char*> cases[] = {{-1, "Nominal"}, {0, "Nominal"},  {1, "Fair"},
                                                 {2, "Serious"},  {3, "Critical"}, {7, "Critical"}};
    for (auto [code, name] : cases) EXPECT_EQ(thermalName(code), name) << code;
}

TEST(ProcessTable, EightRowsInEachOrder) {
    Reading r = measured();
    // The recorder lists CPU users first, then memory users: the two largest come last.
    for (int i = 0; i < 10; ++i) r.processes.push_back({i + 1, "p" + std::to_string(i), 10.0 - i, 1e6 * (i + 1)});
    r.processes.push_back({50, "big", 0, 6e9});
    r.processes.push_back({51, "bigger", 0, 7e9});
    // p3 is given p2's 8.0%, and p2 still comes before p3, so equal CPU keeps the input order.
    r.processes[3].cpu = r.processes[2].cpu;  // a tie keeps the recorder's order

    ProcessTable cpu = ProcessTable::contributors(r);
    EXPECT_EQ(cpu.title, "Measured contributors · 00:01:40");
    ASSERT_EQ(cpu.rows.size(), 8u);
    // p0 ranks first with pid 1, CPU 10.0 and 1e6 bytes, which prints as "1.0 MB".
    EXPECT_EQ(cpu.rows[0], (ProcessTable::Row{"p0", {"1", "10.0%", "1.0 MB"}}));
    EXPECT_EQ(cpu.rows[2].name, "p2");
    EXPECT_EQ(cpu.rows[3].name, "p3");
    EXPECT_EQ(cpu.rows[7].name, "p7");

    ProcessTable memory = ProcessTable::memory(r);
    EXPECT_EQ(memory.title, "Process");
    ASSERT_EQ(memory.rows.size(), 8u);
    // bigger (7e9 bytes) and big (6e9) outrank every p, and p9..p4 then fill rows 2 to 7.
    EXPECT_EQ(memory.rows[0], (ProcessTable::Row{"bigger", {"51", "0.0%", "7.0 GB"}}));
    EXPECT_EQ(memory.rows[1].name, "big");
    EXPECT_EQ(memory.rows[2].name, "p9");
    EXPECT_EQ(memory.rows[7].name, "p4");

    // With only p0..p2 left, the table has three rows; short lists are not padded to eight.
    r.processes.resize(3);
    EXPECT_EQ(ProcessTable::memory(r).rows.size(), 3u);
    // Both tables share the same column set.
    EXPECT_EQ(memory.columns, cpu.columns);
    EXPECT_EQ(cpu.columns[1], (ProcessTable::Column{"CPU · host", 80}));
}

// The disk table lists each named process's read and write rates, then one "Other users and the
// kernel" row for the rest of the machine's figure, and it is absent when the Reading has no
// processDisk.
TEST(ProcessTable, DiskContributorsThenWhatNoReadableProcessExplains) {
    Reading r = measured();
    EXPECT_EQ(ProcessTable::disk(r), std::nullopt) << "a Reading from before the field";

    // tar writes 4096 bytes per second, which prints as "4.1 KB/s", so KB here means 1000 bytes.
    r.processDisk = ProcessDisk{{{"dd", 0, 1.5e9}, {"tar", 8.0e7, 4096}}, 1.0e6, 0.0, 3};
    auto table = ProcessTable::disk(r);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->title, "Measured contributors · 00:01:40");
    EXPECT_EQ(table->columns, (std::vector<ProcessTable::Column>{{"Read", 82, "read "}, {"Write", 82, "write "}}));
    EXPECT_EQ(table->rows, (std::vector<ProcessTable::Row>{{"dd", {"0 B/s", "1.5 GB/s"}},
                                                           {"tar", {"80.0 MB/s", "4.1 KB/s"}},
                                                           {"Other users and the kernel", {"1.0 MB/s", "0 B/s"}}}));

    // Ten busy names: seven of them, and the other share in the eighth row.
    r.processDisk->rows.clear();
    // n0..n9 read 100 down to 91 bytes per second, ranked in that order.
    for (int i = 0; i < 10; ++i) r.processDisk->rows.push_back({"n" + std::to_string(i), 100.0 - i, 0});
    table = ProcessTable::disk(r);
    // Ten names with an other row: seven names plus the other row keep the table at eight.
    ASSERT_EQ(table->rows.size(), 8u);
    EXPECT_EQ(table->rows[6].name, "n6");
    EXPECT_EQ(table->rows[7].name, "Other users and the kernel");

    // Nothing unexplained, or the machine's figure unknown: no such row.
    r.processDisk->otherRead = 0;
    // With both other figures now zero, nothing is unexplained, so the eighth slot goes to n7.
    EXPECT_EQ(ProcessTable::disk(r)->rows.size(), 8u);
    EXPECT_EQ(ProcessTable::disk(r)->rows.back().name, "n7");
    r.processDisk->otherRead.reset();
    r.processDisk->otherWrite.reset();
    EXPECT_EQ(ProcessTable::disk(r)->rows.back().name, "n7");
    r.processDisk->rows.clear();
    // No names and no other figure give an empty table, not an absent one.
    EXPECT_TRUE(ProcessTable::disk(r)->rows.empty());
}

TEST(SectionSummary, Cpu) {
    Reading r = measured();
    // Idle is 100 − cpu: 100 − 15.5 = 84.5.
    EXPECT_EQ(userSystemIdle(r), "12.0%  /  3.5%  /  84.5%");
    r.cpu = 100.4;  // rounding can carry the busy share past 100
    // 100 − 100.4 would be −0.4, and it prints as 0.0%.
    EXPECT_EQ(userSystemIdle(r), "12.0%  /  3.5%  /  0.0%");
    r.cpu = 93.46;
    // The peak uses cpu rounded to one decimal (93.46 → 93.5) and the reading's time.
    EXPECT_EQ(peakLabel(r), "Peak 93.5% at 00:01:40  ›");

    // Of these three palettes, only "Phosphor" charts CPU load as bars.
    for (auto [palette, chart] : {std::pair{"Phosphor", "bars"}, {"Graphite", "area"}, {"Cobalt", "area"}}) {
        Recipe recipe = cpuLoadRecipe(palette);
        EXPECT_EQ(recipe.chart, chart) << palette;
        EXPECT_EQ(recipe.title, "CPU load");
        EXPECT_EQ(recipe.sensor, Sensor::cpu);
        EXPECT_EQ(recipe.version, 1);
        EXPECT_FALSE(recipe.pane);
    }
    EXPECT_EQ(usedMemoryRecipe().sensor, Sensor::memory);
    EXPECT_EQ(usedMemoryRecipe().title, "Used memory");
    EXPECT_EQ(usedMemoryRecipe().chart, "area");
}

TEST(SectionSummary, MemoryAndDisk) {
    // Wired (1.5e9) and compressed (2e8) share one row.
    EXPECT_EQ(memoryRows(measured()),
              (std::vector<SummaryRow>{{"Wired / compressed", "1.5 GB / 200 MB"}, {"Swap used", "500 MB"}}));

    struct Case {
        const char* name;
        std::optional<double> capacity;
        std::optional<double> free;
        std::optional<DiskUsage> expected;
    };
    const Case cases[] = {
        {"quarter free", 500e9, 125e9, DiskUsage{"375 GB / 500 GB", "75.0%", 0.75}},
        {"all free", 2e12, 2e12, DiskUsage{"0 B / 2.0 TB", "0.0%", 0}},
        {"free above capacity", 1e9, 2e9, std::nullopt},
        {"nothing free", 1e9, 0, std::nullopt},
        {"no capacity", 0, 0, std::nullopt},
        {"capacity unknown", std::nullopt, 1e9, std::nullopt},
        {"free unknown", 1e9, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Reading r;
        r.diskCapacity = c.capacity;
        r.diskFree = c.free;
        EXPECT_EQ(diskUsage(r), c.expected) << c.name;
    }

    EXPECT_EQ(diskRateRows(measured()),
              (std::vector<SummaryRow>{{"Disk reads", "3.0 MB/s"}, {"Disk writes", "0 B/s"}}));
    // A default Reading leaves both disk rates absent, so both rows show the dash.
    EXPECT_EQ(diskRateRows(Reading{}), (std::vector<SummaryRow>{{"Disk reads", "—"}, {"Disk writes", "—"}}));
}

TEST(SectionSummary, Network) {
    Reading r = measured();
    EXPECT_EQ(networkRows(r), (std::vector<SummaryRow>{{"Default route", "Ethernet (eth0)"},
                                                       {"Recorded interface", "Ethernet (eth0)"},
                                                       {"Received / sent on recorded links", "4.2 GB / 1.1 GB"}}));
    EXPECT_FALSE(noLinksText(r));

    Reading quiet;
    // An empty list rather than an absent one: this is the case where noLinksText gives a message,
    // and with no default device there is no route row.
    quiet.links = std::vector<LinkReading>{};
    EXPECT_EQ(networkRows(quiet), (std::vector<SummaryRow>{{"Recorded interface", "No active links"},
                                                           {"Received / sent on recorded links", "— / —"}}));
    EXPECT_EQ(noLinksText(quiet), "No active network links");
    quiet.links.reset();
    // Links that were never recorded give no message.
    EXPECT_FALSE(noLinksText(quiet));
}

}  // namespace
}  // namespace vantelo
