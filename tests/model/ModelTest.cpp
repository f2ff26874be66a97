/*
 * Exercises Model against a hand-moved clock and a fake recorder executable. It covers staleness
 * and chip-end thresholds, watchdog relaunch pacing, refusal of an unsafe or locked data root,
 * journal restore and gap refill, selection, findings, and ownership of the folder ranking. Every
 * test builds its Model from options(), which wires in the shared Clock, the executable and a
 * per-test data folder, while TempSettings keeps QSettings off the user's own settings. Time moves
 * only when a test calls clock.set, so merge and watchdogTick see exact ages measured from origin.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QSettings>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

#include "QtTestApp.h"
#include "base/Failure.h"
#include "base/TimeFormat.h"
#include "folders/FolderReportJson.h"
#include "model/Journal.h"
#include "model/Model.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"
#include "record/RecorderLock.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// Resolved against the build directory macro, so the tests run the fake recorder built beside
// them.
const std::filesystem::path fakeRecorder = std::filesystem::path(VANTELO_BINARY_DIR) / "fake_recorder";
// Fixed starting instant: every offset in these tests is seconds from it, which keeps each age
// exact.
constexpr Date origin{800000000};

// A clock the test moves by hand.
struct Clock {
    // Held in a shared_ptr so the lambda from function() and the test share one instant; set()
    // still moves the Model's time after the Model has taken its copy of the function.
    std::shared_ptr<Date> now = std::make_shared<Date>(origin);
    std::function<Date()> function() const {
        // Captures the pointer by value rather than the Clock, so the returned function keeps
        // reading the shared instant on its own.
        return [now = now] { return *now; };
    }
    // Offsets are absolute from origin, not cumulative: set(4) followed by set(4.001) moves time
    // by 1 ms.
    void set(double offset) const { *now = origin + offset; }
};

// Minimal Reading at origin plus offset with two cores at 1 and 2; every other field keeps its
// default.
Reading at(double offset) {
    Reading r;
    r.date = origin + offset;
    r.cores = {1, 2};
    return r;
}

class ModelTest : public ::testing::Test {
protected:
    // The executable parameter lets a test point the Model at a path that does not exist.
    Model::Options options(std::filesystem::path executable = fakeRecorder) const {
        Model::Options o;
        o.clock = clock.function();
        o.executable = std::move(executable);
        o.dataRoot = data.path();
        return o;
    }
    // Whether `model` has reaped a recorder killed by the test.
    static bool waitForDeath(Model& model) {
        // Runs the event loop while polling so the Model can see the exit; gives false after the
        // default 5 s timeout.
        return test::waitFor([&] { return !model.workerPid(); });
    }

    test::TempSettings settings;
    test::TempDir data;
    Clock clock;
};

// A fresh Model has no readings, counts as stale, has no chipEnd and opens on the CPU view; a tick
// 100 s later changes none of that.
TEST_F(ModelTest, StartsEmptyAndStale) {
    Model model(options());
    EXPECT_TRUE(model.history().empty());
    EXPECT_FALSE(model.latest());
    EXPECT_FALSE(model.selected());
    EXPECT_TRUE(model.stale());
    EXPECT_FALSE(model.chipEnd());
    EXPECT_EQ(model.view(), "CPU");
    EXPECT_FALSE(model.issue());

    clock.set(100);
    model.watchdogTick();
    EXPECT_TRUE(model.stale());
    EXPECT_FALSE(model.chipEnd());
}

TEST_F(ModelTest, MergeSetsStalenessAndChipEnd) {
    struct Case {
        double age;
        bool stale;
        double chipEnd;
    };
    // Each case is the clock's age when a reading at origin is merged. At -3 (a reading from the
    // future) and at 0 it is fresh. At 5.999 s it is still fresh, with chipEnd at origin+4. From 6
    // s on it is stale, with chipEnd at origin+6 for both 6 and 7.5.
    const Case cases[] = {{0, false, 0}, {-3, false, 0}, {5.999, false, 4}, {6, true, 6}, {7.5, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // A new Model per case, so no earlier merge carries into the next case.
        Model model(options());
        int changes = 0;
        QObject::connect(&model, &Model::changed, [&] { ++changes; });
        clock.set(c.age);
        model.merge({at(0)});
        EXPECT_GT(changes, 0);
        EXPECT_EQ(model.stale(), c.stale);
        EXPECT_EQ(model.chipEnd(), origin + c.chipEnd);
        EXPECT_EQ(model.latest()->date, origin);
    }
}

TEST_F(ModelTest, WatchdogThresholds) {
    Model model(options());
    model.launchWorker();  // a running recorder, so ticks never relaunch here
    clock.set(0);
    model.merge({at(0)});
    // Recorded so each step can check that the watchdog kept the same recorder.
    const pid_t recorder = *model.workerPid();
    struct Step {
        double clock;
        bool stale;
        double chipEnd;
    };
    // chipEnd moves from an age of exactly 3 s, staleness from exactly 6 s.
    const Step steps[] = {{2.999, false, 0}, {3, false, 2}, {5.999, false, 4},
                          {6, true, 6},      {9, true, 8},  {100, true, 100}};
    // The steps advance one shared Model, so each tick starts from the state the previous step
    // left.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clock);
        clock.set(s.clock);
        model.watchdogTick();
        EXPECT_EQ(model.stale(), s.stale);
        EXPECT_EQ(model.chipEnd(), origin + s.chipEnd);
        EXPECT_EQ(model.workerPid(), recorder) << "never relaunched beside a running recorder";
    }
    // Nothing changed: nothing is published.
    int changes = 0;
    // The clock has not moved since the last step, so this tick must find nothing new and emit
    // nothing.
    QObject::connect(&model, &Model::changed, [&] { ++changes; });
    model.watchdogTick();
    EXPECT_EQ(changes, 0);
}

TEST_F(ModelTest, RelaunchesADeadRecorderAtMostEveryFourSeconds) {
    Model model(options());
    clock.set(0);
    model.launchWorker();
    ASSERT_TRUE(model.workerPid());
    const pid_t first = *model.workerPid();
    ::kill(first, SIGKILL);
    // Waits until the Model has reaped the killed process, so the ticks below start with no
    // worker.
    ASSERT_TRUE(waitForDeath(model));

    // The last launch was at 0, so exactly 4 s is the boundary; only a tick strictly after it
    // relaunches.
    clock.set(4);
    model.watchdogTick();
    EXPECT_FALSE(model.workerPid()) << "exactly 4 s after the last launch is too soon";
    clock.set(4.001);
    model.watchdogTick();
    ASSERT_TRUE(model.workerPid());
    EXPECT_NE(*model.workerPid(), first);
}

TEST_F(ModelTest, ADataFolderOthersCanWriteToIsTheIssue) {
    ::chmod(data.path().c_str(), 0777);
    Model model(options());
    // start checks the data folder's mode; the issue names the path and the octal mode.
    model.start();
    EXPECT_EQ(model.issue(),
              "Bad owner or permissions on " + data.path().string() + ": writable by others (mode 0777).");
    model.stop();
    ::chmod(data.path().c_str(), 0700);
}

// A recorder that would only refuse the data root, or find another recorder writing there, is not
// started again and again; the reason is the issue, and the panel stops waiting for Readings.
TEST_F(ModelTest, NoRecorderIsStartedIntoARefusedOrBusyDataRoot) {
    {
        ::chmod(data.path().c_str(), 0777);
        Model model(options());
        clock.set(0);
        model.start();
        // Ticks 4.5 s apart are each past the 4 s spacing, yet with a world-writable root none of
        // them launches a recorder.
        for (double t : {4.5, 9.0, 13.5}) {
            clock.set(t);
            model.watchdogTick();
            EXPECT_FALSE(model.workerPid()) << t;
        }
        EXPECT_TRUE(model.recorderRefused());
        ASSERT_TRUE(model.issue());
        EXPECT_NE(model.issue()->find("writable by others"), std::string::npos) << *model.issue();
        model.stop();
        ::chmod(data.path().c_str(), 0700);
    }
    // The test process takes the recorder lock itself to play the other recorder; a successful
    // take is expected to return nullopt.
    auto held = std::make_unique<RecorderLock>();
    ASSERT_EQ(RecorderLock::take(data.path(), *held), std::nullopt);
    Model model(options());
    clock.set(0);
    model.start();
    EXPECT_FALSE(model.workerPid());
    EXPECT_TRUE(model.recorderRefused());
    EXPECT_EQ(model.issue(), "Another recorder is already writing to " + data.path().string() + ".");
    // Once the other recorder is gone, the next watchdog launch goes ahead.
    held.reset();
    // With the lock released and the clock 4.5 s past the attempt, the tick launches and the
    // refusal clears.
    clock.set(4.5);
    model.watchdogTick();
    EXPECT_TRUE(model.workerPid());
    EXPECT_FALSE(model.recorderRefused());
    model.stop();
}

TEST_F(ModelTest, FailedLaunchSetsIssueAndIsRetried) {
    Model model(options(data / "no-such-recorder"));
    clock.set(0);
    // Launching a missing executable sets an issue that names the path and leaves no worker.
    model.launchWorker();
    ASSERT_TRUE(model.issue());
    EXPECT_NE(model.issue()->find("no-such-recorder"), std::string::npos);
    EXPECT_FALSE(model.workerPid());

    // The issue is cleared by hand, so a retry shows up as a new issue.
    model.setIssue(std::nullopt);
    clock.set(3);
    model.watchdogTick();
    EXPECT_FALSE(model.issue()) << "no attempt within 4 s of the failed one";
    // 4.5 s is past the 4 s spacing from the failed attempt at 0, so this tick retries and the
    // issue returns.
    clock.set(4.5);
    model.watchdogTick();
    EXPECT_TRUE(model.issue());
}

TEST_F(ModelTest, ReceivesReadingsFromTheRecorderAndDropsGarbage) {
    Model::Options o = options();
    // Real wall clock here, so freshness is judged against the times the real recorder process
    // sees.
    o.clock = &Date::now;
    Model model(o);
    ::setenv("VANTELO_FAKE_READINGS", "5", 1);
    // The child inherits the environment at launch, so the variable can be removed right after
    // start.
    model.start();
    ::unsetenv("VANTELO_FAKE_READINGS");
    // Exactly five readings are expected; whatever garbage the fake recorder also sends must not
    // add entries.
    ASSERT_TRUE(test::waitFor([&] { return model.history().size() == 5; }));
    EXPECT_FALSE(model.stale());
    EXPECT_EQ(model.latest()->cpu, 0);
    // History runs oldest first: the first entry has cpu 4 and the latest has cpu 0.
    EXPECT_EQ(model.history().front().cpu, 4);
    const pid_t recorder = *model.workerPid();
    model.stop();
    ASSERT_TRUE(test::waitFor([&] { return !model.workerPid(); }));
    // kill with signal 0 fails only once the process is gone and reaped, so stop left nothing
    // running.
    EXPECT_NE(::kill(recorder, 0), 0);
}

TEST_F(ModelTest, StartRestoresFromTheJournal) {
    clock.set(0);
    std::filesystem::create_directories(data / "History");
    std::ofstream journal(data / "History" / journalFileName(hourIndex(origin)));
    // The current hour's journal holds a reading 1000 s old, a broken line and two recent
    // readings; only the two recent ones are expected back.
    journal << *encodeReading(at(-1000)) << "\nbroken\n"
            << *encodeReading(at(-4)) << "\n"
            << *encodeReading(at(-2)) << "\n";
    journal.close();
    ::setenv("VANTELO_FAKE_EXIT", "1", 1);
    Model model(options());
    model.start();
    ::unsetenv("VANTELO_FAKE_EXIT");
    ASSERT_TRUE(test::waitFor([&] { return model.history().size() == 2; }));
    EXPECT_EQ(model.latest()->date, origin + -2);
    EXPECT_FALSE(model.stale());
    // start also creates the Gauges folder under the data root.
    EXPECT_TRUE(std::filesystem::is_directory(data / "Gauges"));
    model.stop();
}

TEST_F(ModelTest, GapsRefillFromTheJournalAtMostEveryEightSeconds) {
    std::filesystem::create_directories(data / "History");
    const auto journalFile = data / "History" / journalFileName(hourIndex(origin));
    auto journal = [&](int from, int to) {
        std::ofstream out(journalFile, std::ios::app);
        for (int t = from; t <= to; t += 2) out << *encodeReading(at(t)) << "\n";
    };
    // The journal holds readings at 2, 4, … 18 for the refill to find.
    journal(2, 18);

    Model model(options());
    clock.set(0);
    model.merge({at(0)});
    // A gap of exactly 8 s does not refill.
    clock.set(8);
    // The gap from 0 to 8 is exactly 8 s, not more, so only the new reading joins: 2 entries.
    model.catchUp({at(8)});
    QTest::qWait(200);
    EXPECT_EQ(model.history().size(), 2u);

    // A longer gap does: 0 to 20 every 2 s.
    clock.set(20);
    // The gap from 8 to 20 is 12 s. The refill brings in 2…18 from the journal, giving 0, 2, … 20,
    // which is 11 readings.
    model.catchUp({at(20)});
    ASSERT_TRUE(test::waitFor([&] { return model.history().size() == 11; }));
    EXPECT_EQ(model.latest()->date, origin + 20);

    // Another gap within 8 s of that refill waits.
    journal(22, 28);
    clock.set(28);
    // Clock 28 is only 8 s after the refill at 20, so the gap from 20 to 30 is not refilled; just
    // the reading at 30 joins, giving 12.
    model.catchUp({at(30)});
    QTest::qWait(200);
    EXPECT_EQ(model.history().size(), 12u);
    clock.set(40);
    model.catchUp({at(40)});
    // At clock 40, 12 s after that refill, the journal's 22, 24, 26 and 28 plus the new 40 join
    // the 12 already there: 17.
    ASSERT_TRUE(test::waitFor([&] { return model.history().size() == 17; }));
    // A refill must keep history strictly ascending, which also rules out duplicates.
    for (std::size_t i = 1; i < model.history().size(); ++i)
        EXPECT_LT(model.history()[i - 1].date, model.history()[i].date);
}

TEST_F(ModelTest, SelectionFollowsTheHistory) {
    Model model(options());
    clock.set(0);
    model.merge({at(-4), at(-2), at(0)});
    EXPECT_EQ(model.selected()->date, origin);
    // An instant between readings (-3) selects the one at -4; an instant before them all (-100)
    // selects the earliest.
    model.setSelection(origin + -3);
    EXPECT_EQ(model.selected()->date, origin + -4);
    model.setSelection(origin + -100);
    EXPECT_EQ(model.selected()->date, origin + -4);
}

TEST_F(ModelTest, FindingFollowsTheSelectionViewAndStaleness) {
    Model model(options());
    EXPECT_EQ(model.finding().title, "Collecting first sample");

    // Core 1 saturated for 30 s up to the latest reading.
    std::vector<Reading> batch;
    // Sixteen readings 2 s apart, from -30 to 0; 16 × 2 s gives the 32 s in the title, though the
    // dates span only 30 s.
    for (int i = 0; i < 16; ++i) {
        Reading r = at(2.0 * i - 30);
        r.cpu = 50;
        r.cores = {10, 100};
        r.processes = {{7, "make", 49, 1e6}};
        batch.push_back(r);
    }
    clock.set(0);
    model.merge(batch);
    ASSERT_TRUE(model.chipFinding());
    EXPECT_EQ(model.finding().title, "Core 01 near 100% for 32 s");
    EXPECT_EQ(model.finding().detail, timeFormat(origin) + " · Top measured CPU · make · 49.0% of host");

    // Selecting an older instant makes the finding describe that reading's top process instead of
    // the core.
    model.setSelection(origin + -10);
    EXPECT_EQ(model.finding().title, "make leads measured CPU");
    EXPECT_EQ(model.finding().detail, timeFormat(origin + -10) + " · 49.0% of this host · 50.0% total");

    // The same selection under the Memory view names the process by resident memory.
    model.setView("Memory");
    EXPECT_EQ(model.finding().title, "make leads resident memory");

    clock.set(10);
    // The latest reading stays at origin, now 10 s old and past the 6 s limit, so the overdue
    // finding replaces the rest.
    model.merge({at(-40)});  // an old reading arriving late leaves the latest 10 s behind
    ASSERT_TRUE(model.stale());
    EXPECT_EQ(model.finding(),
              (Finding{"Recorder overdue", "Last recorded " + timeFormat(origin) + ". Showing retained evidence."}));
}

}  // namespace
}  // namespace vantelo

namespace vantelo {
namespace {

// The folder ranking lives as long as the Model: one object, the previous launch's reports read
// from the same settings, and a scan still running when the Model goes is stopped, not left behind.
TEST_F(ModelTest, OwnsOneFolderUsageForItsLife) {
    test::TempDir tree;
    std::filesystem::create_directories(tree / "Music");
    // Stored under the settings cache key as if by an earlier launch, so the Model's folder usage
    // shows it before any scan.
    FolderReport stored{Date{800000000}, {{"Music", 4096}}, 3, 0};
    QSettings("Vantelo", "Vantelo")
        .setValue(FolderUsage::cacheKey, QByteArray::fromStdString(*encodeFolderReports({{tree.path().string(), stored}})));

    std::atomic<bool> paused = false;
    Model::Options o = options();
    o.folderUsage.root = [&](FolderScope) { return tree.path(); };
    // A batch ends after every entry, and every pause lasts until the scan is stopped, so the scan
    // is still running when the Model goes.
    o.folderUsage.hooks.monotonic = [t = std::chrono::steady_clock::time_point{}]() mutable { return t += 1s; };
    // The predicate is always false, so the wait returns only when stop is requested on the token.
    o.folderUsage.hooks.sleep = [&](std::chrono::milliseconds, std::stop_token stop) {
        paused = true;
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any().wait(lock, stop, [] { return false; });
    };
    auto model = std::make_unique<Model>(o);
    FolderUsage& usage = model->folderUsage();
    // Two calls must return the same object.
    EXPECT_EQ(&usage, &model->folderUsage());
    EXPECT_EQ(usage.displayed(), stored);

    usage.start();
    // paused shows the scan has reached its sleep hook; destroying the Model must then request
    // stop, since nothing else ends that wait.
    ASSERT_TRUE(test::waitFor([&] { return paused.load(); }));
    EXPECT_TRUE(usage.running());
    model.reset();
}

}  // namespace
}  // namespace vantelo
