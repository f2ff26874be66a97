#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "record/JournalFiles.h"
#include "record/JournalSamples.h"
#include "record/JournalStatus.h"
#include "record/JournalWriter.h"
#include "record/ReadingJson.h"
#include "record/RecorderLoop.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// 2025-01-02 00:00:00 UTC, the start of hour 482160.
constexpr std::int64_t kHour = 482160;
constexpr double kHourStartUnix = kHour * 3600.0;

// A machine whose time moves only when the loop sleeps, the sampler works or the test stalls it.
struct FakeMachine {
    static constexpr std::int32_t parent = 4242;

    double uptime = 5000;
    double wallAtZeroUptime = Date::fromUnix(kHourStartUnix + 600).sinceReference - 5000;
    int ticks = 0;                             // the parent dies after this many ticks
    std::map<int, double> stallAfterCheck;     // check 0 is at start-up, check k after tick k
    std::map<int, double> suspendAfterCheck;   // the machine sleeps: both clocks move on
    double wallJumpPerCheck = 0;               // the wall clock alone moves this far at each check
    std::function<void(int tick)> afterSleep;  // runs once tick `tick` has slept

    int checks = 0;
    std::vector<Date> tickDates;
    std::vector<double> sleeps;
    std::vector<std::string> sent;

    Date date() const { return Date{wallAtZeroUptime + uptime}; }

    RecorderPlatform platform() {
        return {
            .uptime = [this] { return uptime; },
            .date =
                [this] {
                    tickDates.push_back(date());
                    return date();
                },
            .sleep =
                [this](double seconds) {
                    sleeps.push_back(seconds);
                    uptime += seconds;
                    if (afterSleep) afterSleep(static_cast<int>(tickDates.size()));
                },
            .parentProcess =
                [this] {
                    int check = checks++;
                    uptime += stallAfterCheck.contains(check) ? stallAfterCheck[check] : 0;
                    uptime += suspendAfterCheck.contains(check) ? suspendAfterCheck[check] : 0;
                    wallAtZeroUptime += wallJumpPerCheck;
                    return check < ticks ? parent : 1;
                },
            .send = [this](std::string_view datagram) { sent.emplace_back(datagram); },
        };
    }
};

// Withholds its first sample and any taken 15 s or more after the previous one, as the real
// Sampler does. Each Reading's cpu is the number of the call that made it.
struct FakeSampler {
    FakeMachine& machine;
    double cost = 0.125;        // uptime one sample takes
    std::set<int> unencodable;  // calls whose Reading holds a NaN
    std::vector<double> callUptimes;
    std::optional<double> previous;

    std::optional<Reading> sample() {
        callUptimes.push_back(machine.uptime);
        double elapsed = previous ? machine.uptime - *previous : 0;
        previous = machine.uptime;
        machine.uptime += cost;
        if (!(elapsed > 0 && elapsed < 15)) return std::nullopt;
        Reading r;
        r.date = machine.date();
        r.session = *Uuid::parse("00000000-0000-4000-8000-000000000001");
        r.cpu = static_cast<double>(callUptimes.size());
        if (unencodable.contains(static_cast<int>(callUptimes.size()))) r.memory = std::nan("");
        return r;
    }
};

struct LoopRun {
    FakeMachine machine;
    FakeSampler sampler{machine};
    JournalStatus status;

    void go(JournalWriter& journal) {
        runRecorderLoop(
            FakeMachine::parent, [this] { return sampler.sample(); }, machine.platform(), journal, status);
        journal.drain();
    }

    std::vector<Reading> readings() const {
        std::vector<Reading> out;
        for (const auto& datagram : machine.sent) {
            auto reading = decodeReading(datagram);
            EXPECT_TRUE(reading) << datagram;
            if (reading) out.push_back(*reading);
        }
        return out;
    }
};

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecorderLoop, FirstReadingComesAtTheSecondTickWithTheWorseLateness) {
    struct Case {
        double firstLateness, secondLateness;
        double delay;
        int delayTick;
    };
    for (const auto& c : {
             Case{0.5, 0.25, 0.5, 1},
             Case{0.25, 0.5, 0.5, 2},
             Case{0.25, 0.25, 0.25, 2},  // equal lateness reports the current tick
             Case{0, 0, 0, 2},
         }) {
        SCOPED_TRACE(testing::Message() << c.firstLateness << " then " << c.secondLateness);
        test::TempDir dir;
        LoopRun run;
        JournalWriter journal(dir.path(), run.status);
        run.machine.ticks = 2;
        run.machine.stallAfterCheck = {{0, c.firstLateness}, {1, c.secondLateness}};
        run.go(journal);

        auto readings = run.readings();
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].cpu, 2);
        EXPECT_EQ(readings[0].recorderDelay, c.delay);
        EXPECT_EQ(readings[0].recorderDelayDate, run.machine.tickDates.at(c.delayTick - 1));
        EXPECT_EQ(readings[0].storageWarning, std::nullopt);
    }
}

TEST(RecorderLoop, TicksStartTwoSecondsApartAndALateTickShiftsTheSchedule) {
    test::TempDir dir;
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.machine.ticks = 5;
    run.sampler.cost = 0.375;
    run.machine.stallAfterCheck = {{2, 5}};  // tick 3 starts 5 s late
    run.go(journal);

    const auto& starts = run.sampler.callUptimes;
    ASSERT_EQ(starts.size(), 5u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
    // The late tick is not caught up: the one after it is again due 2 s later.
    EXPECT_EQ(gaps, (std::vector<double>{2, 7, 2, 2}));
    // The sample's own cost comes out of the sleep.
    EXPECT_EQ(run.machine.sleeps, std::vector<double>(5, 1.625));
    auto readings = run.readings();
    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[1].recorderDelay, 5);
    EXPECT_EQ(readings[2].recorderDelay, 0);
}

TEST(RecorderLoop, AStallReportsTheWithheldTicksLatenessOnTheNextReading) {
    test::TempDir dir;
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.machine.ticks = 6;
    run.machine.stallAfterCheck = {{3, 18}};  // a 2 s sleep that took 20 s
    run.go(journal);

    auto readings = run.readings();
    // Tick 1 has no previous sample and tick 4 comes 20 s after tick 3: both are withheld.
    ASSERT_EQ(readings.size(), 4u);
    std::vector<double> calls;
    for (const auto& r : readings) calls.push_back(r.cpu);
    EXPECT_EQ(calls, (std::vector<double>{2, 3, 5, 6}));

    EXPECT_EQ(readings[2].recorderDelay, 18);
    EXPECT_EQ(readings[2].recorderDelayDate, run.machine.tickDates[3]);
    EXPECT_LT(*readings[2].recorderDelayDate, readings[2].date);
    // Reported once: the Reading after it is back on time.
    EXPECT_EQ(readings[3].recorderDelay, 0);
    EXPECT_EQ(readings[3].recorderDelayDate, run.machine.tickDates[5]);
}

TEST(RecorderLoop, AReadingThatCannotBeEncodedIsDroppedWithItsDelay) {
    test::TempDir dir;
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.machine.ticks = 3;
    run.machine.stallAfterCheck = {{0, 3}};  // the withheld first tick is 3 s late
    run.sampler.unencodable = {2};
    run.go(journal);

    auto readings = run.readings();
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].cpu, 3);
    EXPECT_EQ(readings[0].recorderDelay, 0);
    EXPECT_EQ(readings[0].recorderDelayDate, run.machine.tickDates[2]);
    EXPECT_EQ(test::fileText(dir / journalFileName(kHour)), run.machine.sent[0] + "\n");
}

TEST(RecorderLoop, ParentGoneAtStartSamplesAndWritesNothing) {
    test::TempDir dir;
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.machine.ticks = 0;
    run.go(journal);
    EXPECT_TRUE(run.sampler.callUptimes.empty());
    EXPECT_TRUE(run.machine.sent.empty());
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// A disk that stalls: every journal write waits until the test lets them through.
class StalledDisk {
public:
    JournalWriter::Append append() {
        return [this](const fs::path& directory, Date date, std::string_view line) {
            std::unique_lock guard(lock_);
            released_.wait(guard, [this] { return open_; });
            guard.unlock();
            return appendJournalLine(directory, date, line);
        };
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool open_ = false;
};

TEST(RecorderLoop, EightOutstandingWritesMakeTheWriterBehindUntilTheNextGoodWrite) {
    test::TempDir dir;
    LoopRun run;
    StalledDisk disk;
    JournalWriter journal(dir.path(), run.status, disk.append());
    // Released however the test ends, so the journal can drain.
    std::unique_ptr<StalledDisk, void (*)(StalledDisk*)> releaseAtEnd(&disk, [](StalledDisk* d) { d->release(); });
    run.machine.ticks = 12;
    run.machine.afterSleep = [&](int tick) {
        if (tick != 11) return;
        disk.release();
        journal.drain();
    };
    run.go(journal);

    auto readings = run.readings();
    ASSERT_EQ(readings.size(), 11u);
    std::vector<std::optional<std::string>> warnings;
    for (const auto& r : readings) warnings.push_back(r.storageWarning);
    // Ticks 2 to 9 fill the queue; tick 10 is the first not journaled and carries the warning as
    // it stood before; tick 11 reports it; the writes that then go through clear it for tick 12.
    std::vector<std::optional<std::string>> expected(11, std::nullopt);
    expected[9] = JournalStatus::behindWarning;
    EXPECT_EQ(warnings, expected);

    std::string journaled;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 10}) journaled += run.machine.sent[i] + "\n";
    EXPECT_EQ(test::fileText(dir / journalFileName(kHour)), journaled);
    EXPECT_EQ(run.status.warning(), std::nullopt);
}

TEST(RecorderLoop, HourRollOverWritesConsecutiveFilesPrunesAndCompressesTheClosedHours) {
    test::TempDir dir;
    for (std::int64_t hour : {kHour - 26, kHour - 25, kHour - 24}) dir.write(journalFileName(hour), "{}\n");
    dir.write("notes.txt", "mine");
    dir.write("abc.jsonl", "mine");

    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.sampler.cost = 0;
    run.machine.ticks = 3;
    // Tick 2 samples at 23:59:59 UTC, tick 3 at 00:00:01.
    run.machine.wallAtZeroUptime = Date::fromUnix(kHourStartUnix - 1).sinceReference - (run.machine.uptime + 2);
    std::vector<std::string> afterFirstReading;
    run.machine.afterSleep = [&](int tick) {
        if (tick != 2) return;
        journal.drain();
        afterFirstReading = namesIn(dir.path());
    };
    run.go(journal);

    ASSERT_EQ(run.machine.sent.size(), 2u);
    auto name = [](std::int64_t hour, JournalForm form = JournalForm::plain) { return journalFileName(hour, form); };
    const auto zst = JournalForm::compressed;
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    // The first Reading of a run prunes before hour kHour - 25 and compresses what is left closed ...
    EXPECT_EQ(afterFirstReading,
              sorted({name(kHour - 1), name(kHour - 24, zst), name(kHour - 25, zst), "abc.jsonl", "notes.txt"}));
    // ... and the first of a new hour moves the cut-off along and closes the hour before.
    EXPECT_EQ(namesIn(dir.path()),
              sorted({name(kHour - 1, zst), name(kHour), name(kHour - 24, zst), "abc.jsonl", "notes.txt"}));
    EXPECT_EQ(test::readHour(dir.path(), kHour - 1).lines, std::vector<std::string>{run.machine.sent[0]});
    EXPECT_EQ(test::readHour(dir.path(), kHour - 24).lines, std::vector<std::string>{"{}"});
    EXPECT_EQ(test::fileText(dir / name(kHour)), run.machine.sent[1] + "\n");
    EXPECT_EQ(test::fileText(dir / "notes.txt"), "mine");
}

std::vector<std::int64_t> hoursIn(const fs::path& dir) {
    std::vector<std::int64_t> hours;
    for (const auto& name : namesIn(dir)) hours.push_back(parseJournalName(name).value_or(JournalName{-1}).hour);
    std::sort(hours.begin(), hours.end());
    return hours;
}

TEST(RecorderLoop, ThirtyHoursLeaveTheCurrentHourAndTwentyFourBeforeIt) {
    test::TempDir dir;
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    // An hour passes (the machine sleeps through it) before every other tick.
    run.machine.ticks = 62;
    for (int check = 1; check < 62; check += 2) run.machine.suspendAfterCheck[check] = 3600;
    run.machine.afterSleep = [&](int) { journal.drain(); };  // a writer that keeps up
    run.go(journal);

    ASSERT_EQ(run.machine.sent.size(), 30u);  // the tick after each sleep is withheld
    const std::int64_t newest = hourIndex(run.readings().back().date);
    std::vector<std::int64_t> expected;
    for (std::int64_t h = newest - 24; h <= newest; ++h) expected.push_back(h);
    EXPECT_EQ(hoursIn(dir.path()), expected);
}

// A wall clock stepped forward (by hand, or by a bad time server) is no day gone by: the journal
// ages by the time that really passed, so the next hour's prune keeps it.
TEST(RecorderLoop, AWallClockSteppedADayForwardPrunesNothing) {
    test::TempDir dir;
    for (std::int64_t hour = kHour - 23; hour < kHour; ++hour) dir.write(journalFileName(hour), "{}\n");
    LoopRun run;
    JournalWriter journal(dir.path(), run.status);
    run.machine.ticks = 6;
    run.machine.wallJumpPerCheck = 0;
    run.machine.afterSleep = [&](int tick) {
        journal.drain();
        if (tick == 3) run.machine.wallAtZeroUptime += 25 * 3600;
    };
    run.go(journal);

    auto readings = run.readings();
    ASSERT_EQ(readings.size(), 5u);
    EXPECT_EQ(hourIndex(readings.back().date), kHour + 25);
    std::vector<std::int64_t> expected;
    for (std::int64_t h = kHour - 23; h <= kHour; ++h) expected.push_back(h);
    expected.push_back(kHour + 25);
    EXPECT_EQ(hoursIn(dir.path()), expected);
}

TEST(RecorderLoop, WithheldTicksKeepTheWorstLateness) {
    const Date a{100}, b{200};
    struct Case {
        std::optional<PendingDelay> pending;
        double lateness;
        std::optional<PendingDelay> kept;
    };
    for (const auto& c : {
             Case{std::nullopt, 0, std::nullopt},
             Case{std::nullopt, 0.5, PendingDelay{b, 0.5}},
             Case{PendingDelay{a, 1}, 0.5, PendingDelay{a, 1}},
             Case{PendingDelay{a, 1}, 1, PendingDelay{a, 1}},
             Case{PendingDelay{a, 1}, 2, PendingDelay{b, 2}},
         }) {
        EXPECT_EQ(withheldTick(c.pending, b, c.lateness), c.kept) << c.lateness;
    }
}

}  // namespace
}  // namespace vantelo
