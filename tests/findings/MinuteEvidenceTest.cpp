/*
 * Tests how MinuteEvidence lays a minute of readings into 30 two-second slots ending at end, how
 * each signal becomes a value, text, alert and bar, and how RecentMinute freezes and resumes the
 * minute it shows. Readings are built relative to end = midnight + 100, so slot 29 holds the
 * reading at end and slot 0 the one 58 s before it. late() adds a recorder delay together with the
 * date of the tick it belongs to. A delay is placed by that tick's date, not the reading's, which
 * is why several cases pair a reading's offset with a different tick age.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Utc.h"
#include "base/TimeFormat.h"
#include "findings/MinuteEvidence.h"
#include "findings/RecentMinute.h"

namespace vantelo {
namespace {

using test::midnight;
// The minute under test ends here, so offsets given to at() are seconds before or after 00:01:40.
const Date end = midnight + 100;

// Defaults of 10 % CPU and pressure code 1 give every filled slot a value, so a case sets only
// what it checks.
Reading at(double offset, std::function<void(Reading&)> fill = {}) {
    Reading r;
    r.date = end + offset;
    r.cpu = 10;
    r.pressure = 1;
    if (fill) fill(r);
    return r;
}

// A reading `offset` from the end reporting a tick `age` seconds before the end that was `delay` late.
Reading late(double offset, double age, double delay) {
    // A negative age puts the tick after the end.
    return at(offset, [=](Reading& r) {
        r.recorderDelayDate = end + -age;
        r.recorderDelay = delay;
    });
}

// Readings every 2 s over the whole minute.
std::vector<Reading> fullMinute(std::function<void(Reading&)> fill = {}) {
    // Offsets -58, -56, ..., 0 put reading k in slot k.
    std::vector<Reading> frames;
    for (int k = 0; k < 30; ++k) frames.push_back(at(2 * k - 58, fill));
    return frames;
}

TEST(MinuteEvidence, FirstHalfOnly) {
    std::vector<Reading> frames;
    // Readings at -58 to -30 fill slots 0 to 14 only.
    for (int k = 0; k < 15; ++k) frames.push_back(at(2 * k - 58));
    auto evidence = MinuteEvidence::from(frames, end);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(evidence.slots[k].has_value(), k < 15) << k;
    // An empty slot still has a time: slot 29 is the end itself, and slot 20 is nine 2 s ticks, 18
    // s, before it.
    EXPECT_EQ(evidence.timeText(29), "00:01:40");
    EXPECT_EQ(evidence.timeAt(20), end + -18.0);
    // Slot 3 holds the reading at -58 + 6 = -52, and its time is that reading's own date.
    EXPECT_EQ(evidence.timeAt(3), end + -52.0);
    EXPECT_EQ(evidence.timeText(3), timeFormat(frames[3].date));
    // An empty slot gives the fixed note and no value, while slot 14 reports its reading's 10 %
    // CPU.
    EXPECT_EQ(evidence.contributorsNote(29), "No recorded sample at this time");
    EXPECT_EQ(evidence.value(Signal::cpu, 29), std::nullopt);
    EXPECT_EQ(evidence.value(Signal::cpu, 14), 10);
}

// A tick's delay belongs to the slot of the Reading that tick produced; a withheld tick's to the
// slot it would have filled, counted in ticks back from the next Reading.
TEST(MinuteEvidence, DelaysFallInTheSlotOfTheirTick) {
    struct Case {
        const char* name;
        std::vector<Reading> frames;
        std::vector<std::pair<int, double>> expected;  // every other slot absent
    };
    // Ages of 0.99 and 1 stay on the reading's own slot 29, an age of 3 goes one tick back to 28
    // and 3.5 goes two back to 27. In the three-reading case the reading at -6 sits in slot 26 and
    // its tick 2 s earlier lands in 25, while the reading at -10 keeps its own tick in 24. In the
    // largest-wins case the 4.2 s tick belongs to the reading at -4 in slot 27, and the 3.8 s tick
    // is one tick before the reading at -2 in 28, so both meet in 27 and 1.5 wins.
    const Case cases[] = {
        {"own tick", {late(0, 0.01, 0.3)}, {{29, 0.3}}},
        {"a tick that took a second to sample is still the reading's own", {late(0, 1, 0.3)}, {{29, 0.3}}},
        {"just under half a slot", {late(0, 0.99, 0.3)}, {{29, 0.3}}},
        {"a withheld tick up to 3.5 s before is the one before", {late(0, 3, 0.3)}, {{28, 0.3}}},
        {"a withheld tick 3.5 s before is two before", {late(0, 3.5, 0.3)}, {{27, 0.3}}},
        {"older readings and the tick withheld between them",
         {late(-10, 10.05, 0.3), late(-6, 8, 0.4), at(0)},
         {{24, 0.3}, {25, 0.4}}},
        {"oldest slot", {late(0, 58.9, 0.3)}, {{0, 0.3}}},
        {"59.5 s is outside the minute", {late(0, 59.5, 0.3)}, {}},
        {"a tick after the end", {late(2, -0.5, 0.3)}, {}},
        {"largest in a slot wins", {late(-4, 4.2, 1.5), late(-2, 3.8, 0.4)}, {{27, 1.5}}},
        {"negative lateness counts as none", {late(0, 0, -0.2)}, {{29, 0}}},
        {"the walk stops at readings older than the minute", {late(-61, 10, 2), late(0, 0, 0.2)}, {{29, 0.2}}},
        {"delay without its date", {at(0, [](Reading& r) { r.recorderDelay = 3; })}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto evidence = MinuteEvidence::from(c.frames, end);
        // Expected delays start as 30 absent slots and only the listed ones are set.
        std::vector<std::optional<double>> expected(30);
        for (auto [slot, delay] : c.expected) expected[slot] = delay;
        // The raw delays and the delay signal's values must agree slot by slot.
        EXPECT_EQ(evidence.delays, expected);
        EXPECT_EQ(evidence.values(Signal::delay), expected);
    }
}

TEST(MinuteEvidence, PeakDelay) {
    struct Case {
        const char* name;
        std::vector<Reading> frames;
        std::optional<MinuteEvidence::PeakDelay> expected;
    };
    // Delays of 0.1 s or more qualify. The 1.44 s delay with a tick 8 s back lands four ticks
    // before the end, in slot 25. The equal 0.8 s delays sit in slots 14 and 27, and slot 14 is
    // reported. Text is in whole milliseconds below a second and in seconds with one decimal from
    // there.
    const Case cases[] = {
        {"below a tenth", {late(0, 0, 0.05)}, std::nullopt},
        {"a tenth", {late(0, 0, 0.1)}, MinuteEvidence::PeakDelay{29, "Inspect peak recorder delay · 100 ms"}},
        {"milliseconds",
         {late(-20, 20, 0.35), late(0, 0, 0.2)},
         MinuteEvidence::PeakDelay{19, "Inspect peak recorder delay · 350 ms"}},
        {"seconds", {late(0, 8, 1.44)}, MinuteEvidence::PeakDelay{25, "Inspect peak recorder delay · 1.4 s"}},
        {"ties go to the earlier slot",
         {late(-30, 30, 0.8), late(0, 4, 0.8)},
         MinuteEvidence::PeakDelay{14, "Inspect peak recorder delay · 800 ms"}},
        {"no delays", {at(0)}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MinuteEvidence::from(c.frames, end).peakDelay(), c.expected) << c.name;

    // A delay that is not a number neither qualifies nor hides a real peak after it.
    MinuteEvidence odd;
    // Set directly on a default MinuteEvidence, bypassing from().
    odd.delays[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(odd.peakDelay(), std::nullopt);
    // The real 0.5 s peak after the NaN must still be found.
    odd.delays[20] = 0.5;
    EXPECT_EQ(odd.peakDelay(), (MinuteEvidence::PeakDelay{20, "Inspect peak recorder delay · 500 ms"}));
}

TEST(Signal, ValuesTextsAndAlerts) {
    struct Case {
        Signal signal;
        std::function<void(Reading&)> fill;
        std::optional<double> value;
        const char* text;
        Alert alert;
    };
    // Pressure codes 1, 2 and 4 become values 1 to 3, while codes 0 and 3 give no value. Each
    // thermal code becomes its code plus one, and any code of 3 or more reads as Critical in red.
    // Swap rates keep one decimal, and disk rates use decimal units, so 1.5e6 is 1.5 MB/s.
    const Case cases[] = {
        {Signal::pressure, [](Reading& r) { r.pressure = 4; }, 3, "Critical", Alert::red},
        {Signal::pressure, [](Reading& r) { r.pressure = 2; }, 2, "Warning", Alert::orange},
        {Signal::pressure, [](Reading& r) { r.pressure = 1; }, 1, "Normal", Alert::none},
        {Signal::pressure, [](Reading& r) { r.pressure = 0; }, std::nullopt, "—", Alert::none},
        {Signal::pressure, [](Reading& r) { r.pressure = 3; }, std::nullopt, "—", Alert::none},
        {Signal::swap, [](Reading& r) { r.swapOutPagesPerSecond = 12.26; }, 12.26, "12.3 pages/s", Alert::none},
        {Signal::swap, [](Reading&) {}, std::nullopt, "—", Alert::none},
        {Signal::read, [](Reading& r) { r.diskRead = 1.5e6; }, 1.5e6, "1.5 MB/s", Alert::none},
        {Signal::write, [](Reading& r) { r.diskWrite = 0; }, 0, "0 B/s", Alert::none},
        {Signal::thermal, [](Reading& r) { r.thermal = 0; }, 1, "Nominal", Alert::none},
        {Signal::thermal, [](Reading& r) { r.thermal = 2; }, 3, "Serious", Alert::orange},
        {Signal::thermal, [](Reading& r) { r.thermal = 3; }, 4, "Critical", Alert::red},
        {Signal::thermal, [](Reading& r) { r.thermal = 7; }, 8, "Critical", Alert::red},
        {Signal::cpu, [](Reading& r) { r.cpu = 42; }, 42, "42.0%", Alert::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(signalLabel(c.signal));
        SCOPED_TRACE(c.text);
        // Each case starts from the default reading at the end and changes one field.
        Reading r = at(0);
        c.fill(r);
        auto value = signalValue(c.signal, r);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(signalText(c.signal, value), c.text);
        EXPECT_EQ(signalAlert(c.signal, value), c.alert);
    }

    // Delay text switches from milliseconds to seconds at exactly one second; a missing value
    // shows a dash.
    const std::pair<std::optional<double>, const char*> delays[] = {
        {std::nullopt, "—"}, {0, "0 ms"}, {0.999, "999 ms"}, {1, "1.0 s"}, {12.34, "12.3 s"}};
    for (auto [delay, text] : delays) EXPECT_EQ(signalText(Signal::delay, delay), text);

    // allSignals fixes the row order, from recorder delay down to CPU load.
    std::vector<std::string> labels;
    for (Signal s : allSignals) labels.emplace_back(signalLabel(s));
    EXPECT_EQ(labels, (std::vector<std::string>{"Recorder delay", "Memory pressure", "Swap-outs", "Disk reads",
                                                "Disk writes", "Thermal state", "CPU load"}));
}

TEST(Signal, CeilingsAndBars) {
    // Thirty slots across 300 points give each slot 10 points, so slot i starts at x = 10 i;
    // height is the tallest a bar can be.
    const double width = 300;
    const double height = 13;

    // A quiet disk: the ceiling stays above zero and every bar is one point high.
    auto quiet = MinuteEvidence::from(fullMinute([](Reading& r) { r.diskRead = 0; }), end);
    // With every read rate at zero, the ceiling stays at 0.001 rather than 0, and each zero value
    // still draws a bar of the one-point minimum height.
    EXPECT_EQ(quiet.ceiling(Signal::read), 0.001);
    for (int i = 0; i < 30; ++i) {
        auto bar = signalBar(Signal::read, i, quiet.value(Signal::read, i), quiet.ceiling(Signal::read), width, height);
        ASSERT_TRUE(bar) << i;
        // Slot i's bar starts at 10 i and is 1 point high.
        EXPECT_EQ(*bar, (Bar{10.0 * i, 9, 1, Alert::none})) << i;
    }
    EXPECT_EQ(quiet.ceiling(Signal::delay), 0.001);

    // Rate rows scale to their own peak; fixed rows do not.
    std::vector<Reading> frames = fullMinute([](Reading& r) {
        r.diskWrite = 1e6;
        r.cpu = 5;
        r.thermal = 0;
    });
    // Slot 10 writes 4e6 and so sets the write ceiling; every other slot writes 1e6.
    frames[10].diskWrite = 4e6;
    // Pressure code 4 at the end and code 0 one slot before it give a full red bar and no bar at
    // all.
    frames[29].pressure = 4;
    frames[28].pressure = 0;
    auto busy = MinuteEvidence::from(frames, end);
    struct Case {
        Signal signal;
        double ceiling;
        int slot;
        std::optional<Bar> bar;
    };
    // 1e6 under the 4e6 write ceiling is 13 / 4 = 3.25 points high. The fixed ceilings are 3 for
    // pressure, 4 for thermal and 100 for CPU. Thermal code 0 has value 1, so its bar is also 3.25
    // points, and 5 % CPU would be 0.65 points but draws the one-point minimum.
    const Case cases[] = {
        {Signal::write, 4e6, 10, Bar{100, 9, 13, Alert::none}},
        {Signal::write, 4e6, 11, Bar{110, 9, 3.25, Alert::none}},
        {Signal::pressure, 3, 29, Bar{290, 9, 13, Alert::red}},
        {Signal::pressure, 3, 28, std::nullopt},
        {Signal::thermal, 4, 0, Bar{0, 9, 3.25, Alert::none}},
        {Signal::cpu, 100, 5, Bar{50, 9, 1, Alert::none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(signalLabel(c.signal));
        EXPECT_EQ(busy.ceiling(c.signal), c.ceiling);
        EXPECT_EQ(signalBar(c.signal, c.slot, busy.value(c.signal, c.slot), busy.ceiling(c.signal), width, height),
                  c.bar);
    }

    // Narrow rows keep bars one point wide; the cursor sits mid-slot.
    EXPECT_EQ(signalBar(Signal::cpu, 2, 50, 100, 15, height)->width, 1);
    // 15 points over 30 slots is half a point each, yet the width stays 1. Slot 29 spans 290 to
    // 300, so its middle is 295; slot 0 spans 0 to 10.
    EXPECT_EQ(cursorX(29, width), 295);
    EXPECT_EQ(cursorX(0, width), 5);
}

TEST(MinuteEvidence, Contributors) {
    // Rows get pids from 1 in the given order and zero resident memory.
    auto with = [](std::vector<std::pair<std::string, double>> rows) {
        return at(0, [&](Reading& r) {
            std::int32_t pid = 1;
            for (auto& [name, cpu] : rows) r.processes.push_back({pid++, name, cpu, 0});
        });
    };
    struct Case {
        const char* name;
        Reading reading;
        std::string text;
        std::optional<std::string> note;
    };
    // Only positive CPU counts: idle at 0 is dropped, c leads with 30.26 shown as 30.3, a and d
    // tie at 10 in row order, and e at 5 falls off. With nothing above zero the text is empty and
    // the note is set instead.
    const Case cases[] = {
        {"three busiest, ties in the recorder's order",
         with({{"a", 10}, {"idle", 0}, {"c", 30.26}, {"d", 10}, {"e", 5}}), "c 30.3% · a 10.0% · d 10.0%",
         std::nullopt},
        {"fewer than three", with({{"make", 48}, {"idle", 0}}), "make 48.0%", std::nullopt},
        {"every process idle", with({{"a", 0}, {"b", 0}}), "", "No measured CPU contributors"},
        {"no processes", with({}), "", "No measured CPU contributors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto evidence = MinuteEvidence::from({c.reading}, end);
        EXPECT_EQ(evidence.contributors(29), c.text);
        EXPECT_EQ(evidence.contributorsNote(29), c.note);
    }
}

TEST(MinuteEvidence, TopDiskWriter) {
    struct Case {
        const char* name;
        std::optional<ProcessDisk> disk;
        std::string text;
    } cases[] = {
        {"a Reading from before the field", std::nullopt, ""},
        {"nothing written", ProcessDisk{{{"tar", 9e7, 0}}, 0.0, 0.0, 0}, ""},
        {"the most written, not the busiest", ProcessDisk{{{"tar", 9e7, 10}, {"dd", 0, 5e6}}, 0.0, 1e6, 0},
         "dd 5.0 MB/s"},
        {"what no readable process explains", ProcessDisk{{{"dd", 0, 5e6}}, 0.0, 1.2e7, 30},
         "Other users and the kernel 12.0 MB/s"},
        {"the machine's figure unknown", ProcessDisk{{{"dd", 0, 5e6}}, std::nullopt, std::nullopt, 30}, "dd 5.0 MB/s"},
    };
    // A missing ProcessDisk and zero writes both give empty text, and the row that wrote most
    // beats one that only read. A machine figure of 1.2e7 against dd's 5e6 names other users and
    // the kernel, while 1e6 against the same 5e6, or no machine figure, names dd.
    for (const auto& c : cases) {
        auto evidence = MinuteEvidence::from({at(0, [&](Reading& r) { r.processDisk = c.disk; })}, end);
        EXPECT_EQ(evidence.topDiskWriter(29), c.text) << c.name;
        // Slot 28 holds no reading, so it never names a writer.
        EXPECT_EQ(evidence.topDiskWriter(28), "") << "an empty slot";
    }
}

TEST(RecentMinute, FreezesOnInspectionAndResumes) {
    std::vector<Reading> history = fullMinute();
    // Equal 0.6 s delays, each dated at its own reading, sit in slots 4 and 20, so the peak button
    // has a tie to break and goes to slot 4.
    history[4].recorderDelayDate = history[4].date;
    history[4].recorderDelay = 0.6;
    history[20].recorderDelayDate = history[20].date;
    history[20].recorderDelay = 0.6;

    // A new RecentMinute is live and on the last slot.
    RecentMinute minute;
    EXPECT_FALSE(minute.frozen());
    EXPECT_EQ(minute.index(), 29);
    EXPECT_EQ(minute.latestLabel(), "Live");

    // Live evidence follows new readings.
    MinuteEvidence shown = minute.evidence(history, end);
    // shown was captured before this reading arrived, and it is what the later freeze must keep.
    history.push_back(at(2, [](Reading& r) { r.cpu = 77; }));
    EXPECT_EQ(minute.evidence(history, end + 2).value(Signal::cpu, 29), 77);

    // The slider freezes what was shown; later readings no longer move the rows.
    minute.inspect(12.4, shown);
    // 12.4 becomes slot 12.
    EXPECT_TRUE(minute.frozen());
    EXPECT_EQ(minute.index(), 12);
    EXPECT_EQ(minute.latestLabel(), "Latest sample");
    history.push_back(at(4, [](Reading& r) { r.cpu = 88; }));
    EXPECT_EQ(minute.evidence(history, end + 4), shown);

    // Moving again keeps the first frozen minute; out-of-range values land on an end.
    minute.inspect(-3, minute.evidence(history, end + 4));
    // -3 gives slot 0 and 40 gives slot 29, and the evidence passed in each time is discarded in
    // favour of shown.
    EXPECT_EQ(minute.index(), 0);
    minute.inspect(40, MinuteEvidence::from(history, end + 4));
    EXPECT_EQ(minute.index(), 29);
    EXPECT_EQ(minute.evidence(history, end + 4), shown);

    // The peak button goes to the earlier of two equal delays.
    minute.inspectPeak(shown);
    EXPECT_EQ(minute.index(), 4);

    // Resume returns to live evidence on the last slot, now the reading at end + 4 with 88 % CPU.
    minute.resume();
    EXPECT_FALSE(minute.frozen());
    EXPECT_EQ(minute.index(), 29);
    EXPECT_EQ(minute.evidence(history, end + 4).value(Signal::cpu, 29), 88);

    // No peak on offer: the button is not there, so nothing freezes.
    minute.inspectPeak(MinuteEvidence::from(fullMinute(), end));
    EXPECT_FALSE(minute.frozen());
}

// The minute ends at the selected moment if there is one, else at the chip finding's end, else at
// the shown time.
TEST(RecentMinute, EndOfTheMinute) {
    const Date selection = midnight + 10, chipEnd = midnight + 20, shown = midnight + 30;
    EXPECT_EQ(minuteEnd(selection, chipEnd, shown), selection);
    EXPECT_EQ(minuteEnd(std::nullopt, chipEnd, shown), chipEnd);
    EXPECT_EQ(minuteEnd(std::nullopt, std::nullopt, shown), shown);
}

}  // namespace
}  // namespace vantelo
