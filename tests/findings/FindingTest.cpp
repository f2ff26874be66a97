/*
 * Checks which title and detail finding() produces from a recorded history, a selected moment, a
 * view name and an optional chip finding. Each Case lists those inputs. run() turns a Case into a
 * FindingContext, and check() compares only the title and detail text. Readings come from at(),
 * which places each one a given number of seconds after midnight, so the expected details show
 * those offsets as times, such as 00:01:40 for 100 s. The cases pin which finding wins when
 * several could apply, such as an overdue recorder over every kind of pressure.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Utc.h"
#include "findings/Finding.h"
#include "model/History.h"

namespace vantelo {
namespace {

using test::midnight;

// Every reading starts at 20 % CPU, 8e9 bytes of memory and two cores at 20 %, so a case sets only
// the fields it is about; the "memory 8.0 GB" in the fallback details comes from these defaults.
Reading at(double offset, std::function<void(Reading&)> fill = {}) {
    Reading r;
    r.date = midnight + offset;
    r.cpu = 20;
    r.memory = 8e9;
    r.cores = {20, 20};
    // The fill runs after the defaults, so it can override any of them.
    if (fill) fill(r);
    return r;
}

// Builds process rows in the given order, with pids from 100 upward and 1e8 bytes resident each;
// that figure is the "100 MB resident" the memory view reports.
std::vector<ProcRow> procs(std::vector<std::pair<std::string, double>> rows) {
    std::vector<ProcRow> out;
    std::int32_t pid = 100;
    for (auto& [name, cpu] : rows) out.push_back({pid++, name, cpu, 1e8});
    return out;
}

// A finding on core 3 whose start date lies 36 s before its sample, matching the 36 s in its
// title; for chip(100, ...) the sample is midnight + 100, the date of the latest reading in the
// busy history.
ChipFinding chip(double sample, std::string detail) {
    return {3, "Core 03 near 100% for 36 s", std::move(detail), midnight + (sample - 36), midnight + sample};
}

// Without overrides a case means the CPU view, no selected moment, a live recorder and no chip
// finding.
struct Case {
    const char* name;
    std::vector<Reading> history;
    std::string view = "CPU";
    std::optional<double> selection = std::nullopt;
    bool stale = false;
    std::optional<ChipFinding> chip = std::nullopt;
    Finding expected;
};

// Builds the context the way the view does: the selection offset becomes a date, selectedReading
// picks the reading for it, and the latest reading is the last one in the history, or null when
// the history is empty.
Finding run(const Case& c) {
    std::optional<Date> selection;
    if (c.selection) selection = midnight + *c.selection;
    FindingContext context;
    context.selected = selectedReading(c.history, selection);
    context.latest = c.history.empty() ? nullptr : &c.history.back();
    context.stale = c.stale;
    context.view = c.view;
    context.selection = selection;
    context.history = c.history;
    // The pointer refers into the Case, which stays alive for the whole finding() call because it
    // is held by reference.
    context.chipFinding = c.chip ? &*c.chip : nullptr;
    return finding(context);
}

// Each failure is tagged with the case name through SCOPED_TRACE, so one bad case does not hide
// the others.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finding got = run(c);
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.detail, c.expected.detail);
    }
}

// Covers the conditions that come before anything about processes: an overdue recorder, memory and
// thermal pressure, an incomplete journal and low disk space, plus readings that fall through to
// the plain latest reading.
TEST(Finding, RecorderAndPressure) {
    check({
        {.name = "no reading yet",
         .history = {},
         .stale = true,
         .expected = {"Collecting first sample", "Measuring two counter readings to calculate rates."}},
        {.name = "recorder stopped 10 s ago wins over pressure, thermal and view",
         .history = {at(90,
                        [](Reading& r) {
                            // Pressure, thermal and disk alarms are all set here, so the case
                            // shows that a stale recorder outranks each of them, even in the
                            // Memory view; the detail gives the latest reading's time, 90 s =
                            // 00:01:30.
                            r.pressure = 4;
                            r.thermal = 3;
                            r.diskFree = 1e9;
                        })},
         .view = "Memory",
         .stale = true,
         .expected = {"Recorder overdue", "Last recorded 00:01:30. Showing retained evidence."}},
        {.name = "overdue names the latest reading even when an older one is selected",
         .history = {at(10), at(90)},
         .selection = 10,
         .stale = true,
         .expected = {"Recorder overdue", "Last recorded 00:01:30. Showing retained evidence."}},
        {.name = "pressure 4 with thermal 3: memory first",
         .history = {at(100,
                        [](Reading& r) {
                            // Both codes are critical here and memory pressure is the one
                            // reported; 1.5e9 bytes compressed and 2e9 bytes of swap appear as 1.5
                            // GB and 2.0 GB.
                            r.pressure = 4;
                            r.thermal = 3;
                            r.compressed = 1.5e9;
                            r.swap = 2e9;
                        })},
         .expected = {"Critical memory pressure", "00:01:40 · 1.5 GB compressed · 2.0 GB swap"}},
        {.name = "thermal 3",
         .history = {at(100,
                        [](Reading& r) {
                            // Thermal 3 is reported although pressure 2 is also set, so critical
                            // thermal pressure comes before elevated memory pressure.
                            r.thermal = 3;
                            r.pressure = 2;
                        })},
         .expected = {"Critical thermal pressure", "00:01:40 · Reported by the kernel"}},
        {.name = "thermal 2",
         .history = {at(100, [](Reading& r) { r.thermal = 2; })},
         .expected = {"Serious thermal pressure", "00:01:40 · Reported by the kernel"}},
        {.name = "a code beyond critical is not milder",
         .history = {at(100, [](Reading& r) { r.thermal = 7; })},
         .expected = {"Critical thermal pressure", "00:01:40 · Reported by the kernel"}},
        {.name = "thermal 1 alone is no finding",
         .history = {at(100,
                        [](Reading& r) {
                            // Thermal 1 raises nothing, so the Overview view falls back to the
                            // plain reading, using the CPU figure set here.
                            r.thermal = 1;
                            r.cpu = 12.5;
                        })},
         .view = "Overview",
         .expected = {"Latest system reading", "00:01:40 · CPU 12.5% · memory 8.0 GB"}},
        {.name = "pressure 2",
         .history = {at(100,
                        [](Reading& r) {
                            // The elevated-pressure detail lists swap, then the 8e9 bytes used
                            // from the default, then CPU.
                            r.pressure = 2;
                            r.swap = 2e9;
                            r.cpu = 33.3;
                        })},
         .expected = {"Elevated memory pressure", "00:01:40 · 2.0 GB swap · 8.0 GB used · CPU 33.3%"}},
        {.name = "pressure 3 is not a level the kernel reports",
         .history = {at(100, [](Reading& r) { r.pressure = 3; })},
         .view = "Disk Space",
         .expected = {"Latest system reading", "00:01:40 · CPU 20.0% · memory 8.0 GB"}},
        {.name = "journal warning",
         .history = {at(100, [](Reading& r) { r.storageWarning = "History is not being saved."; })},
         .expected = {"Recording history is incomplete", "00:01:40"}},
        {.name = "disk just below 5 GB",
         .history = {at(100, [](Reading& r) { r.diskFree = 4'999'999'999; })},
         .expected = {"Startup disk space is low", "00:01:40 · 5.0 GB available"}},
        {.name = "disk exactly 5 GB is fine",
         .history = {at(100, [](Reading& r) { r.diskFree = 5'000'000'000; })},
         .view = "Disk Space",
         .expected = {"Startup storage", "00:01:40 · 5.0 GB free"}},
        {.name = "disk view without a free size",
         .history = {at(100)},
         .view = "Disk Space",
         .expected = {"Latest system reading", "00:01:40 · CPU 20.0% · memory 8.0 GB"}},
    });
}

// The cases show the chip finding at the latest reading and at a selected moment equal to its
// sample, and hide it for any other selection and in the Memory view. A recent CPU peak needs a
// high enough peak, a lead over the current load and a measured process.
TEST(Finding, ChipAndPeak) {
    const std::vector<Reading> busy = {at(40,
                                          [](Reading& r) {
                                              // This older reading's process is what a selection
                                              // at 41 s reports, dated 00:00:40.
                                              r.processes = procs({{"idle", 1}});
                                          }),
                                       at(100, [](Reading& r) {
                                           // make at 9 % is the process named in the chip details;
                                           // as the only row, it also leads resident memory in the
                                           // Memory case.
                                           r.processes = procs({{"make", 9}});
                                       })};
    check({
        {.name = "chip finding at the latest reading",
         .history = busy,
         .chip = chip(100, "make · 9.0% of host"),
         .expected = {"Core 03 near 100% for 36 s", "00:01:40 · Top measured CPU · make · 9.0% of host"}},
        {.name = "chip finding without a leading process",
         .history = busy,
         .view = "Overview",
         .chip = chip(100, ""),
         .expected = {"Core 03 near 100% for 36 s", "00:01:40"}},
        {.name = "another moment selected hides the chip finding",
         .history = busy,
         .selection = 41,
         .chip = chip(100, "make · 9.0% of host"),
         .expected = {"idle leads measured CPU", "00:00:40 · 1.0% of this host · 20.0% total"}},
        {.name = "selecting the finding's sample shows it again",
         .history = busy,
         .selection = 100,
         .chip = chip(100, "make · 9.0% of host"),
         .expected = {"Core 03 near 100% for 36 s", "00:01:40 · Top measured CPU · make · 9.0% of host"}},
        {.name = "chip finding is not a memory matter",
         .history = busy,
         .view = "Memory",
         .chip = chip(100, "make · 9.0% of host"),
         .expected = {"make leads resident memory", "00:01:40 · 100 MB resident"}},
        {.name = "recent peak",
         .history = {at(20,
                        [](Reading& r) {
                            // The peak reported is the one at 20 s, not the equal one at 30 s,
                            // because the earliest of equal peaks is used; 48.26 % is shown
                            // rounded to 48.3 %.
                            r.cpu = 80;
                            r.processes = procs({{"cc1plus", 48.26}});
                        }),
                     at(30,
                        [](Reading& r) {
                            r.cpu = 80;
                            r.processes = procs({{"later", 1}});
                        }),
                     at(100, [](Reading& r) { r.cpu = 40; })},
         .expected = {"Recent CPU peak · 80.0%",
                      "00:00:20 · cc1plus measured at 48.3% of this host at the 80.0% peak · now 40.0%"}},
        {.name = "peak of 66 is not reported",
         .history = {at(20,
                        [](Reading& r) {
                            // A peak of 66 gives no peak finding, so the latest reading's leading
                            // process, b, is reported instead.
                            r.cpu = 66;
                            r.processes = procs({{"a", 30}});
                        }),
                     at(100,
                        [](Reading& r) {
                            r.cpu = 40;
                            r.processes = procs({{"b", 5}});
                        })},
         .expected = {"b leads measured CPU", "00:01:40 · 5.0% of this host · 40.0% total"}},
        {.name = "peak of 70 over 44 is not reported",
         .history = {at(20,
                        [](Reading& r) {
                            // A peak of 70 is refused even with a 26-point lead over the current
                            // 44.
                            r.cpu = 70;
                            r.processes = procs({{"a", 30}});
                        }),
                     at(100, [](Reading& r) { r.cpu = 44; })},
         .view = "Overview",
         .expected = {"Latest system reading", "00:01:40 · CPU 44.0% · memory 8.0 GB"}},
        {.name = "peak must lead by more than 25",
         .history = {at(20,
                        [](Reading& r) {
                            // 80 over 55 is a lead of exactly 25, which falls short.
                            r.cpu = 80;
                            r.processes = procs({{"a", 30}});
                        }),
                     at(100, [](Reading& r) { r.cpu = 55; })},
         .expected = {"Latest system reading", "00:01:40 · CPU 55.0% · memory 8.0 GB"}},
        {.name = "peak without processes",
         .history = {at(20, [](Reading& r) { r.cpu = 95; }), at(100, [](Reading& r) { r.cpu = 10; })},
         .expected = {"Latest system reading", "00:01:40 · CPU 10.0% · memory 8.0 GB"}},
        {.name = "no peak finding while a moment is selected",
         .history = {at(20,
                        [](Reading& r) {
                            // This peak has a process and a lead of 85 points, yet selecting a
                            // moment suppresses the peak finding.
                            r.cpu = 95;
                            r.processes = procs({{"a", 30}});
                        }),
                     at(100, [](Reading& r) { r.cpu = 10; })},
         .selection = 100,
         .expected = {"Latest system reading", "00:01:40 · CPU 10.0% · memory 8.0 GB"}},
        {.name = "busy now: the leader, whatever the view",
         .history = {at(100,
                        [](Reading& r) {
                            // At 65 % CPU the reading counts as busy, and the expected leader is
                            // ffmpeg, the first row, although x reports more CPU; the Network view
                            // does not change this.
                            r.cpu = 65;
                            r.processes = procs({{"ffmpeg", 50}, {"x", 60}});
                        })},
         .view = "Network",
         .expected = {"ffmpeg leads measured CPU", "00:01:40 · 50.0% of this host · 65.0% total"}},
    });
}

// Covers the Network and Memory views at the latest reading.
TEST(Finding, ViewsOfTheMoment) {
    // One Wi-Fi link that is also the default device, with rx at 2e6 and nothing set for sending;
    // the fallback shows this as ↓ 2.0 MB/s · ↑ —.
    auto network = [](Reading& r) {
        r.links = std::vector<LinkReading>{{"wlan0", "Wi-Fi", 10, 20, 2e6, std::nullopt}};
        r.defaultDevice = "wlan0";
        r.rx = 2e6;
        r.processes = procs({{"top", 3}});
    };
    // A reading at 100 s carrying a traffic sample taken age seconds earlier, with firefox as the
    // first row and curl's larger 9e6 figures second.
    auto traffic = [network](double age, double down, double up) {
        return at(100, [=](Reading& r) {
            network(r);
            // The fresh case is dated 00:01:35, the sample's own time. Samples 18 s or older, and
            // a first row with no traffic, fall back to the link line; curl is not named even
            // then.
            r.traffic = TrafficSample{midnight + (100 - age), {{"firefox", down, up}, {"curl", 9e6, 9e6}}};
        });
    };
    // Resident sizes are 1e6, 3e9 and 3e9. The tie between first and tied goes to the earlier row,
    // and CPU plays no part, since small has the most.
    auto memory = [](Reading& r) { r.processes = {{1, "small", 5, 1e6}, {2, "first", 4, 3e9}, {3, "tied", 3, 3e9}}; };
    check({
        {.name = "fresh traffic sample",
         .history = {traffic(5, 1.5e6, 2e4)},
         .view = "Network",
         .expected = {"firefox leads measured traffic",
                      "00:01:35 · ↓ 1.5 MB/s · ↑ 20.0 KB/s across external interfaces"}},
        {.name = "traffic sample 20 s old",
         .history = {traffic(20, 1.5e6, 2e4)},
         .view = "Network",
         .expected = {"Traffic on Wi-Fi (wlan0)", "00:01:40 · ↓ 2.0 MB/s · ↑ —"}},
        {.name = "traffic sample exactly 18 s old",
         .history = {traffic(18, 1.5e6, 2e4)},
         .view = "Network",
         .expected = {"Traffic on Wi-Fi (wlan0)", "00:01:40 · ↓ 2.0 MB/s · ↑ —"}},
        {.name = "quiet leading row",
         .history = {traffic(2, 0, 0)},
         .view = "Network",
         .expected = {"Traffic on Wi-Fi (wlan0)", "00:01:40 · ↓ 2.0 MB/s · ↑ —"}},
        {.name = "no active links",
         .history = {at(100, [](Reading& r) { r.links = std::vector<LinkReading>{}; })},
         .view = "Network",
         .expected = {"No active network links", "00:01:40 · ↓ — · ↑ —"}},
        {.name = "memory leader by resident, first on ties",
         .history = {at(100, memory)},
         .view = "Memory",
         .expected = {"first leads resident memory", "00:01:40 · 3.0 GB resident"}},
        {.name = "memory view without processes",
         .history = {at(100)},
         .view = "Memory",
         .expected = {"Latest system reading", "00:01:40 · CPU 20.0% · memory 8.0 GB"}},
    });
}

// When two readings share the highest CPU, the earlier one, at 2 s, is the peak; an empty history
// has none.
TEST(Finding, PeakReadingIsTheEarliestHighest) {
    const std::vector<Reading> history = {at(0, [](Reading& r) { r.cpu = 50; }), at(2, [](Reading& r) { r.cpu = 90; }),
                                          at(4, [](Reading& r) { r.cpu = 90; }), at(6, [](Reading& r) { r.cpu = 10; })};
    ASSERT_NE(peakReading(history), nullptr);
    EXPECT_EQ(peakReading(history)->date, midnight + 2);
    EXPECT_EQ(peakReading({}), nullptr);
}

}  // namespace
}  // namespace vantelo
