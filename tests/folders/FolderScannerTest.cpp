/*
 * Checks FolderScanner::scan, which walks a root folder, ranks each top-level subfolder by
 * allocated bytes, and counts the entries it visited and skipped. FakeTime supplies ScanHooks with
 * a monotonic clock that moves only by set steps, a fixed date, and a sleep that counts pauses
 * instead of waiting, so batch sizes and progress timing come out exact. Expected sizes are sums
 * of allocatedOf over the same paths, covering hard and symbolic links, unreadable folders, a
 * missing root and cancellation.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <system_error>

#include "folders/FolderScanner.h"
#include "folders/FolderTree.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::allocatedOf;
using test::TempDir;
using test::writeBytes;

// Hooks that never sleep and whose clock stands still unless a test moves it.
struct FakeTime {
    // The fake time; the batching test reads it from the progress callback.
    std::chrono::steady_clock::time_point clock{};
    // Added on each clock read, standing for the time spent on entries.
    std::chrono::steady_clock::duration stepPerRead{};
    // Added on each pause, standing for the time spent sleeping.
    std::chrono::steady_clock::duration stepPerSleep{};
    int sleeps = 0;

    ScanHooks hooks() {
        ScanHooks h;
        // Advances before returning, so each read sees a later time whenever stepPerRead is
        // nonzero.
        h.monotonic = [this] {
            clock += stepPerRead;
            return clock;
        };
        // Fixed, so that report.date can be compared exactly.
        h.now = [] { return Date{700000000}; };
        h.sleep = [this](std::chrono::milliseconds duration, std::stop_token) {
            // Every pause the scanner asks for is 45 ms.
            EXPECT_EQ(duration, 45ms);
            ++sleeps;
            clock += stepPerSleep;
        };
        return h;
    }
};

FolderReport scanQuietly(const fs::path& root) {
    FakeTime time;
    return FolderScanner::scan(root, nullptr, {}, time.hooks());
}

// Returns -1 for a name missing from the ranking, which no real size, zero included, can equal.
std::int64_t sizeOf(const FolderReport& report, const std::string& name) {
    for (const auto& row : report.largest) {
        if (row.name == name) return row.allocated;
    }
    return -1;
}

// Each folder's size includes its own directory blocks and those of every folder below it; root
// files are visited but ranked nowhere.
TEST(FolderScanner, CountsFolderContentsAndIgnoresFilesInTheRoot) {
    TempDir dir;
    auto x = writeBytes(dir, "a/x", 10000);
    auto y = writeBytes(dir, "a/deep/er/y", 5000);
    auto z = writeBytes(dir, "b/z", 3000);
    writeBytes(dir, "loose", 200000);
    fs::create_directory(dir / "empty");

    FolderReport report = scanQuietly(dir.path());

    EXPECT_EQ(sizeOf(report, "a"), allocatedOf(dir / "a") + allocatedOf(dir / "a/deep") +
                                       allocatedOf(dir / "a/deep/er") + allocatedOf(x) + allocatedOf(y));
    EXPECT_EQ(sizeOf(report, "b"), allocatedOf(dir / "b") + allocatedOf(z));
    EXPECT_EQ(sizeOf(report, "empty"), allocatedOf(dir / "empty"));
    EXPECT_EQ(sizeOf(report, "loose"), -1);
    // a, b and empty; loose is not ranked.
    EXPECT_EQ(report.largest.size(), 3u);
    // root, a, x, deep, er, y, b, z, loose, empty
    EXPECT_EQ(report.visited, 10);
    EXPECT_EQ(report.skipped, 0);
    EXPECT_EQ(report.date, Date{700000000});
}

TEST(FolderScanner, FileLinkedIntoTwoFoldersCountsOnceInTheFirstMet) {
    TempDir dir;
    auto original = writeBytes(dir, "one/big", 64 * 1024);
    fs::create_directory(dir / "two");
    fs::create_hard_link(original, dir / "two/big-again");
    // Linked twice inside one folder as well: still one copy.
    fs::create_hard_link(original, dir / "one/big-thrice");

    FolderReport report = scanQuietly(dir.path());

    // The walk meets the top-level folders in directory order, as readdir gives them.
    std::string first;
    // The first entry that directory_iterator yields stands for the folder the scanner met first.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        first = entry.path().filename().string();
        break;
    }
    std::string second = first == "one" ? "two" : "one";
    // The first folder carries the file's blocks once, even with big-thrice beside it; the other
    // folder counts only its own directory.
    EXPECT_EQ(sizeOf(report, first), allocatedOf(dir / first) + allocatedOf(original));
    EXPECT_EQ(sizeOf(report, second), allocatedOf(dir / second));
}

TEST(FolderScanner, SymbolicLinksAreNotFollowedBelowTheRoot) {
    TempDir dir;
    writeBytes(dir, "target/payload", 100000);
    fs::create_directory(dir / "links");
    fs::create_directory_symlink(dir / "target", dir / "links/to-target");

    FolderReport report = scanQuietly(dir.path());

    // The symbolic link counts as an entry of links, but the 100000-byte payload behind it does
    // not.
    EXPECT_EQ(sizeOf(report, "links"), allocatedOf(dir / "links") + allocatedOf(dir / "links/to-target"));
}

TEST(FolderScanner, RootThatIsASymbolicLinkIsWalked) {
    TempDir dir;
    auto file = writeBytes(dir, "real/a/file", 8000);
    fs::create_directory_symlink(dir / "real", dir / "home");

    FolderReport report = scanQuietly(dir / "home");

    // The root link is followed, so the ranking shows the target's folders.
    EXPECT_EQ(sizeOf(report, "a"), allocatedOf(dir / "real/a") + allocatedOf(file));
}

TEST(FolderScanner, EmptyRootGivesAnEmptyRanking) {
    TempDir dir;
    FolderReport report = scanQuietly(dir.path());
    EXPECT_TRUE(report.largest.empty());
    // An empty root still visits one entry, itself.
    EXPECT_EQ(report.visited, 1);
}

TEST(FolderScanner, RootThatCannotBeWalkedThrowsItsSystemError) {
    TempDir dir;
    try {
        scanQuietly(dir / "missing");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.code().message(), std::strerror(ENOENT));
    }
}

// Runs body in a child without root's override of file permissions, so that mode 000 means
// unreadable; the child's exit status carries the verdict.
template <typename Body>
void withoutPrivileges(const TempDir& dir, Body body) {
    // Without root privileges, mode 000 already blocks reads, so the body runs here.
    if (::geteuid() != 0) {
        body();
        return;
    }
    passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root without a 'nobody' user";
    // Lets nobody pass through the temporary folder to reach the tree inside.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 90 means privileges could not be dropped, which keeps it apart from a failed check
        // (exit 1).
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(90);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged check failed (90: could not drop privileges)";
}

// Each unreadable folder adds one to skipped and still counts its own blocks toward its parent's
// folder.
TEST(FolderScanner, UnreadableEntriesBelowTheRootAreSkipped) {
    TempDir dir;
    writeBytes(dir, "open/file", 4000);
    writeBytes(dir, "open/closed/secret", 4000);
    writeBytes(dir, "shut/hidden", 4000);
    for (const char* folder : {"open", "open/closed", "shut"}) {
        fs::permissions(dir / folder, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    }
    fs::permissions(dir / "open/closed", fs::perms::none);
    fs::permissions(dir / "shut", fs::perms::none);
    // An unreadable folder is met twice: first as a folder, whose own blocks count, then as the
    // failure to read it.
    auto open = allocatedOf(dir / "open") + allocatedOf(dir / "open/file") + allocatedOf(dir / "open/closed");
    withoutPrivileges(dir, [&] {
        FolderReport report = scanQuietly(dir.path());
        // closed and shut.
        EXPECT_EQ(report.skipped, 2);
        EXPECT_EQ(sizeOf(report, "open"), open);
        EXPECT_EQ(sizeOf(report, "shut"), allocatedOf(dir / "shut"));
        EXPECT_EQ(report.visited, 7);  // root, open, file, closed twice, shut twice
    });
}

TEST(FolderScanner, UnreadableRootThrows) {
    TempDir dir;
    fs::create_directory(dir / "root");
    fs::permissions(dir / "root", fs::perms::none);
    // An unreadable root is not skipped; it throws permission_denied.
    withoutPrivileges(dir, [&] {
        try {
            scanQuietly(dir / "root");
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::permission_denied);
        }
    });
}

// 2600 empty files in f, plus f and the root, make 2602 entries. With a 1 ms step per read, a
// batch starts at t and the read after entry k sees t+k ms, so the 4 ms deadline ends the batch
// after four entries.
TEST(FolderScanner, BatchesAreBoundedByCountAndTimeAndProgressComesAtMostOnceASecond) {
    TempDir dir;
    for (int i = 0; i < 2600; ++i) dir.write("f/" + std::to_string(i), "");
    struct Case {
        const char* what;
        std::chrono::milliseconds perRead;
        std::chrono::milliseconds perSleep;
        std::int64_t largestBatch;
    };
    const Case cases[] = {
        // The clock reads once before each batch and once after each entry.
        {"frozen clock: 512 entries per batch", 0ms, 1000ms, 512},
        {"slow entries: the 4 ms deadline", 1ms, 1000ms, 4},
        {"short pauses: progress once a second", 1ms, 300ms, 4},
    };
    for (const auto& c : cases) {
        FakeTime time{.stepPerRead = c.perRead, .stepPerSleep = c.perSleep};
        std::vector<std::int64_t> visited;
        std::vector<std::chrono::steady_clock::time_point> reportedAt;
        FolderReport final = FolderScanner::scan(
            dir.path(),
            [&](const FolderReport& provisional) {
                visited.push_back(provisional.visited);
                // Records the fake time of each report, so the gaps between reports can be checked
                // against one second.
                reportedAt.push_back(time.clock);
            },
            {}, time.hooks());
        EXPECT_EQ(final.visited, 2602) << c.what;
        ASSERT_GE(reportedAt.size(), 2u) << c.what;
        for (std::size_t i = 1; i < reportedAt.size(); ++i) {
            EXPECT_GE(reportedAt[i] - reportedAt[i - 1], 1s) << c.what;
        }
        // With pauses of 1000 ms, each pause alone passes the one-second mark.
        if (c.perSleep >= 1s) {
            // One report after every batch but the first: the differences are the batch sizes.
            EXPECT_EQ(static_cast<int>(reportedAt.size()), time.sleeps - 1) << c.what;
            std::int64_t largest = 0;
            for (std::size_t i = 1; i < visited.size(); ++i) largest = std::max(largest, visited[i] - visited[i - 1]);
            EXPECT_EQ(largest, c.largestBatch) << c.what;
        } else {
            // With 300 ms pauses, several pauses are needed between reports, so there are fewer
            // reports than pauses.
            EXPECT_LT(static_cast<int>(reportedAt.size()), time.sleeps) << c.what;
        }
    }
}

// The clock stands still, so the first batch ends at 512 entries, well short of 2000; cancellation
// shows as one pause followed by FolderScanCancelled, with no second batch.
TEST(FolderScanner, StopRequestEndsTheWalkAfterTheBatch) {
    TempDir dir;
    for (int i = 0; i < 2000; ++i) dir.write("f/" + std::to_string(i), "");
    std::stop_source source;
    FakeTime time;
    ScanHooks hooks = time.hooks();
    int pauses = 0;
    hooks.sleep = [&](std::chrono::milliseconds, std::stop_token stop) {
        ++pauses;
        source.request_stop();
        // The token that sleep receives is the one given to scan.
        EXPECT_TRUE(stop.stop_requested());
    };
    EXPECT_THROW(FolderScanner::scan(dir.path(), nullptr, source.get_token(), hooks), FolderScanCancelled);
    EXPECT_EQ(pauses, 1);
}

TEST(FolderScanner, InterruptibleSleepWakesOnStop) {
    std::stop_source source;
    source.request_stop();
    auto before = std::chrono::steady_clock::now();
    // The stop is already requested, so this returns at once rather than after an hour.
    ScanHooks::interruptibleSleep(std::chrono::hours(1), source.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
}

}  // namespace
}  // namespace vantelo
