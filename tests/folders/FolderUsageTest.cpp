#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSettings>
#include <cerrno>
#include <semaphore>
#include <system_error>

#include "folders/CoreApplication.h"
#include "folders/FolderTree.h"
#include "folders/FolderUsage.h"
#include "folders/FolderUsageLines.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;
using test::TempDir;

[[maybe_unused]] auto* const coreApplication =
    ::testing::AddGlobalTestEnvironment(new test::CoreApplicationEnvironment);

// Two scope roots and a private settings file, all in a temporary directory.
class FolderUsageTest : public ::testing::Test {
protected:
    FolderUsageTest() : settings_(QString::fromStdString((dir_ / "Vantelo.ini").string()), QSettings::IniFormat) {
        test::writeBytes(dir_, "startup/system/kernel", 40000);
        test::writeBytes(dir_, "startup/users/files", 20000);
        test::writeBytes(dir_, "home/Music/song", 30000);
    }

    FolderUsage::Options options() {
        FolderUsage::Options o;
        o.root = [this](FolderScope scope) { return dir_ / (scope == FolderScope::startup ? "startup" : "home"); };
        o.hooks.sleep = [](std::chrono::milliseconds, std::stop_token) {};
        return o;
    }

    std::unique_ptr<FolderUsage> make(FolderUsage::Options o) { return std::make_unique<FolderUsage>(settings_, o); }
    std::unique_ptr<FolderUsage> make() { return make(options()); }

    static void scanToEnd(FolderUsage& usage) {
        usage.start();
        ASSERT_EQ(usage.running(), usage.scope());
        ASSERT_TRUE(processEventsUntil([&] { return !usage.running(); }));
    }

    static std::vector<std::string> names(const std::optional<FolderReport>& report) {
        std::vector<std::string> out;
        if (report) {
            for (const auto& row : report->largest) out.push_back(row.name);
        }
        return out;
    }

    TempDir dir_;
    QSettings settings_;
};

TEST_F(FolderUsageTest, FinishedScanIsShownStoredAndReadBackByANewInstance) {
    auto usage = make();
    EXPECT_EQ(usage->scope(), FolderScope::startup);
    EXPECT_EQ(usage->displayed(), std::nullopt);
    EXPECT_EQ(FolderUsageLines::of(*usage).button, "Scan");
    int changes = 0;
    QObject::connect(usage.get(), &FolderUsage::changed, [&] { ++changes; });

    scanToEnd(*usage);

    EXPECT_GE(changes, 2);
    EXPECT_EQ(usage->error(), std::nullopt);
    EXPECT_EQ(usage->partial(), std::nullopt);
    EXPECT_EQ(names(usage->displayed()), (std::vector<std::string>{"system", "users"}));
    EXPECT_EQ(FolderUsageLines::of(*usage).button, "Rescan");
    std::string key = (dir_ / "startup").string();
    ASSERT_EQ(usage->reports().count(key), 1u);

    auto stored = settings_.value(FolderUsage::cacheKey).toByteArray().toStdString();
    EXPECT_EQ(decodeFolderReports(stored), usage->reports());

    auto again = make();
    EXPECT_EQ(again->reports(), usage->reports());
    EXPECT_EQ(again->displayed(), usage->displayed());
}

TEST_F(FolderUsageTest, EachScopeKeepsItsOwnReport) {
    auto usage = make();
    scanToEnd(*usage);
    usage->setScope(FolderScope::home);
    EXPECT_EQ(usage->displayed(), std::nullopt);
    scanToEnd(*usage);
    EXPECT_EQ(names(usage->displayed()), std::vector<std::string>{"Music"});
    usage->setScope(FolderScope::startup);
    EXPECT_EQ(names(usage->displayed()), (std::vector<std::string>{"system", "users"}));

    auto restarted = make();
    EXPECT_EQ(restarted->reports().size(), 2u);
    restarted->setScope(FolderScope::home);
    EXPECT_EQ(names(restarted->displayed()), std::vector<std::string>{"Music"});
}

TEST_F(FolderUsageTest, EmptyRootFinishesWithAnEmptyRanking) {
    fs::remove_all(dir_ / "home");
    fs::create_directory(dir_ / "home");
    auto usage = make();
    usage->setScope(FolderScope::home);
    scanToEnd(*usage);
    ASSERT_TRUE(usage->displayed());
    EXPECT_TRUE(usage->displayed()->largest.empty());
    EXPECT_EQ(usage->error(), std::nullopt);
}

TEST_F(FolderUsageTest, FailedScanSetsTheErrorAndKeepsThePreviousReport) {
    auto usage = make();
    scanToEnd(*usage);
    auto previous = usage->displayed();
    fs::rename(dir_ / "startup", dir_ / "moved");

    scanToEnd(*usage);

    // The system's own wording, in whatever language the messages are set to.
    EXPECT_EQ(usage->error(), std::generic_category().message(ENOENT));
    EXPECT_EQ(usage->displayed(), previous);
    usage->setScope(FolderScope::startup);
    EXPECT_EQ(usage->error(), std::nullopt);
}

// A scan held in its first pause until the test lets it go or stops it.
struct HeldScan {
    std::binary_semaphore paused{0};
    std::binary_semaphore release{0};
    std::atomic<bool> holding{true};

    void install(FolderUsage::Options& o) {
        o.hooks.sleep = [this](std::chrono::milliseconds, std::stop_token stop) {
            if (!holding.exchange(false)) return;
            paused.release();
            std::stop_callback wake(stop, [this] { release.release(); });
            release.acquire();
        };
        // Enough entries that the walk needs a second batch.
        o.hooks.monotonic = [] { return std::chrono::steady_clock::time_point{}; };
    }
};

TEST_F(FolderUsageTest, CancelledRescanKeepsThePreviousReportAndSecondStartDoesNothing) {
    for (int i = 0; i < 600; ++i) dir_.write("startup/many/" + std::to_string(i), "");
    HeldScan held;
    auto o = options();
    held.install(o);
    auto usage = make(o);
    held.holding = false;
    scanToEnd(*usage);
    auto previous = usage->displayed();
    ASSERT_TRUE(previous);

    held.holding = true;
    usage->start();
    held.paused.acquire();
    usage->setScope(FolderScope::home);
    usage->start();
    EXPECT_EQ(usage->running(), FolderScope::startup);
    usage->setScope(FolderScope::startup);
    usage->cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !usage->running(); }));

    EXPECT_EQ(usage->error(), std::nullopt);
    EXPECT_EQ(usage->displayed(), previous);
    EXPECT_EQ(usage->reports().count((dir_ / "home").string()), 0u);
}

TEST_F(FolderUsageTest, ProvisionalReportIsDisplayedWhileScanning) {
    for (int i = 0; i < 600; ++i) dir_.write("startup/many/" + std::to_string(i), "");
    HeldScan held;
    auto o = options();
    held.install(o);
    // Each read moves the clock a second on, so the first batch already reports.
    auto clock = std::make_shared<std::atomic<long>>(0);
    o.hooks.monotonic = [clock] { return std::chrono::steady_clock::time_point(std::chrono::seconds(++*clock)); };
    auto usage = make(o);

    usage->start();
    held.paused.acquire();
    ASSERT_TRUE(processEventsUntil([&] { return usage->partial().has_value(); }));
    EXPECT_EQ(usage->displayed(), usage->partial());
    EXPECT_EQ(usage->partial()->visited, 1);  // the deadline passes after the first entry
    usage->setScope(FolderScope::home);
    EXPECT_EQ(usage->displayed(), std::nullopt);
    usage->setScope(FolderScope::startup);

    held.release.release();
    ASSERT_TRUE(processEventsUntil([&] { return !usage->running(); }));
    EXPECT_EQ(usage->partial(), std::nullopt);
    EXPECT_EQ(usage->displayed()->visited, 606);
}

TEST_F(FolderUsageTest, WalkRunsAtTheLowestPriorityOffTheMainThread) {
    auto o = options();
    auto nice = std::make_shared<std::atomic<int>>(0);
    auto onMainThread = std::make_shared<std::atomic<bool>>(true);
    const pid_t mainThread = static_cast<pid_t>(::syscall(SYS_gettid));
    o.hooks.monotonic = [=] {
        pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
        *onMainThread = thread == mainThread;
        *nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        return std::chrono::steady_clock::now();
    };
    auto usage = make(o);
    scanToEnd(*usage);
    EXPECT_FALSE(*onMainThread);
    EXPECT_EQ(*nice, 19);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(FolderUsageTest, UndecodableCacheStartsEmpty) {
    settings_.setValue(FolderUsage::cacheKey, QByteArray("{\"/\":{\"date\":1}}"));
    auto usage = make();
    EXPECT_TRUE(usage->reports().empty());
}

TEST_F(FolderUsageTest, DestroyedDuringAScanDropsItsResults) {
    HeldScan held;
    auto o = options();
    held.install(o);
    for (int i = 0; i < 600; ++i) dir_.write("startup/many/" + std::to_string(i), "");
    auto usage = make(o);
    usage->start();
    held.paused.acquire();
    usage.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings_.contains(FolderUsage::cacheKey));
}

}  // namespace
}  // namespace vantelo
