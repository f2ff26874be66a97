/*
 * Tests JournalWriter, which queues a line for an hour's file with tryWrite and old-file removal
 * with prune, and runs that work in queue order. tryWrite returning true only means the line was
 * queued, so each test calls drain, or destroys the writer, before it looks at files or at the
 * shared JournalStatus. That status carries one warning: a failed write sets it, and the next
 * write that succeeds clears it. The cases cover a failing write, a History folder removed and
 * made again, a folder swapped for a link or a world-writable folder, and the order of queued
 * work.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "record/JournalFiles.h"
#include "record/JournalWriter.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// 1735691400 / 3600 = 482136.5, so this date falls in the middle of hour 482136 and is written to
// 482136.jsonl; adding 3600 moves it to 482137.jsonl.
const Date kHour482136 = Date::fromUnix(1735691400.0);

TEST(JournalWriter, AFailedWriteWarnsAndTheNextGoodWriteClearsTheWarning) {
    test::TempDir dir;
    JournalStatus status;
    JournalWriter journal(dir / "History", status);
    // A plain file at the History path makes the write fail with ENOTDIR, which the warning text
    // must carry.
    dir.write("History", "a file where the folder belongs");

    ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":1}"));
    journal.drain();
    auto warning = status.warning();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->rfind(JournalStatus::failedPrefix, 0), 0u) << *warning;
    EXPECT_NE(warning->find(std::generic_category().message(ENOTDIR)), std::string::npos) << *warning;

    // Each write is attempted on its own; the first that succeeds clears the warning.
    fs::remove(dir / "History");
    // The folder is made again before the second write, so the write that follows is expected to
    // succeed and clear the warning.
    fs::create_directory(dir / "History");
    ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":2}"));
    journal.drain();
    EXPECT_EQ(status.warning(), std::nullopt);
    EXPECT_EQ(test::fileText(dir / "History/482136.jsonl"), "{\"n\":2}\n");

    // A "behind" warning set by the loop is cleared the same way.
    status.setWarning(JournalStatus::behindWarning);
    ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":3}"));
    journal.drain();
    EXPECT_EQ(status.warning(), std::nullopt);
}

TEST(JournalWriter, HistoryRemovedWhileRunningComesBackPrivateOnTheNextWrite) {
    test::TempDir dir;
    JournalStatus status;
    JournalWriter journal(dir / "History", status);
    fs::create_directory(dir / "History");
    ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":1}"));
    journal.drain();
    fs::remove_all(dir / "History");

    ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":2}"));
    journal.drain();
    EXPECT_EQ(status.warning(), std::nullopt);
    EXPECT_EQ(test::fileText(dir / "History/482136.jsonl"), "{\"n\":2}\n");
    // Masking st_mode with 07777 drops the file-type bits and keeps only the permission bits,
    // which must be 0700.
    struct stat info {};
    ASSERT_EQ(::stat((dir / "History").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// History swapped while the recorder runs, for a link to another folder or for a folder others
// may write into: nothing is written or deleted there, and the Readings say why.
TEST(JournalWriter, HistorySwappedForALinkOrAnOpenFolderIsNotWrittenThrough) {
    struct Case {
        const char* name;
        std::function<void(const test::TempDir&)> swap;
        const char* reason;
    };
    // Each case swaps in its own kind of History, and reason is a fragment the warning must
    // contain.
    const Case cases[] = {
        {"a link to another folder",
         [](const test::TempDir& dir) { fs::create_directory_symlink(dir / "elsewhere", dir / "History"); },
         "symbolic link"},
        {"a link to a file",
         [](const test::TempDir& dir) { fs::create_symlink(dir / "elsewhere/99.jsonl", dir / "History"); },
         "symbolic link"},
        {"a folder others may write into",
         [](const test::TempDir& dir) {
             fs::create_directory(dir / "History");
             // fs::perms::all gives mode 0777, so the folder can be written by anyone.
             fs::permissions(dir / "History", fs::perms::all);
         },
         "closed to others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directory(dir / "elsewhere");
        // elsewhere holds files a write or prune that follows the link would overwrite or delete.
        const auto planted = dir.write("elsewhere/482136.jsonl", "theirs\n");
        dir.write("elsewhere/1.jsonl", "old but theirs\n");
        JournalStatus status;
        JournalWriter journal(dir / "History", status);
        fs::create_directory(dir / "History");
        ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":1}"));
        journal.drain();
        ASSERT_EQ(status.warning(), std::nullopt);

        // The real folder is moved aside so that the swapped-in entry takes its name.
        fs::rename(dir / "History", dir / "History.moved");
        c.swap(dir);
        ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":2}"));
        // A cutoff of 100 puts elsewhere/1.jsonl in range for removal, so the check below shows
        // that the prune did not reach through the link.
        journal.prune(100);
        journal.drain();
        auto warning = status.warning();
        ASSERT_TRUE(warning);
        EXPECT_NE(warning->find(c.reason), std::string::npos) << *warning;
        EXPECT_EQ(test::fileText(planted), "theirs\n");
        EXPECT_TRUE(fs::exists(dir / "elsewhere/1.jsonl"));
        // Only the world-writable case leaves a real directory at History, and no line may land
        // inside it.
        if (fs::is_directory(fs::symlink_status(dir / "History"))) {
            EXPECT_FALSE(fs::exists(dir / "History/482136.jsonl"));
        }
    }
}

TEST(JournalWriter, RunsWritesAndPrunesInQueueOrderAndFinishesThemWhenDestroyed) {
    test::TempDir dir;
    dir.write("482100.jsonl", "old\n");
    JournalStatus status;
    {
        JournalWriter journal(dir.path(), status);
        // The prune queued after the first write must not see the file that write creates as old.
        ASSERT_TRUE(journal.tryWrite(kHour482136, "{\"n\":1}"));
        // This prune runs after the first write in queue order, so it removes 482136.jsonl as well
        // as 482100.jsonl; it was queued before the 482137 writes, so their file stays.
        journal.prune(482137);
        ASSERT_TRUE(journal.tryWrite(kHour482136 + 3600, "{\"n\":2}"));
        ASSERT_TRUE(journal.tryWrite(kHour482136 + 3600, "{\"n\":3}"));
    }
    // No drain is called, so these checks only pass if the writer's destructor finished all the
    // queued work.
    EXPECT_FALSE(fs::exists(dir / "482100.jsonl"));
    EXPECT_FALSE(fs::exists(dir / "482136.jsonl"));
    EXPECT_EQ(test::fileText(dir / "482137.jsonl"), "{\"n\":2}\n{\"n\":3}\n");
    EXPECT_EQ(status.warning(), std::nullopt);
}

}  // namespace
}  // namespace vantelo
