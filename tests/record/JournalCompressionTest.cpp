// Compressing a closed hour: killed at any step, nothing is lost or read twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/RegularFile.h"
#include "record/JournalFiles.h"
#include "record/JournalSamples.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using test::sampleHour;

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string name(JournalForm form) { return journalFileName(sampleHour, form); }

// Compresses the sample hour in a child process that kills itself with SIGKILL when it reaches
// `step`; true when it died there.
bool killedAt(const fs::path& dir, std::optional<CompressionStep> step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto failure = compressJournalHour(dir, sampleHour, [&](CompressionStep reached) {
            if (reached == step) ::raise(SIGKILL);
        });
        ::_exit(failure ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return step ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(JournalCompression, KilledAtAnyStepTheHourReadsTheSameAndTheNextRunFinishes) {
    // Enough for several frames, with a line that is no Reading and one cut short by a kill.
    std::vector<std::string> lines = test::sampleLines(240);
    lines.insert(lines.begin() + 100, "not a reading");
    const std::string plain = test::joined(lines) + "{\"date\":";
    lines.push_back("{\"date\":");

    using S = CompressionStep;
    struct Case {
        std::optional<CompressionStep> step;
        std::vector<std::string> left;  // the files the kill leaves
    };
    const Case cases[] = {
        {S::partialCreated, {name(JournalForm::plain), name(JournalForm::partial)}},
        {S::partialWritten, {name(JournalForm::plain), name(JournalForm::partial)}},
        {S::partialSynced, {name(JournalForm::plain), name(JournalForm::partial)}},
        {S::renamed, {name(JournalForm::plain), name(JournalForm::compressed)}},
        {S::plainRemoved, {name(JournalForm::compressed)}},
        {std::nullopt, {name(JournalForm::compressed)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step ? static_cast<int>(*c.step) : -1);
        test::TempDir dir;
        dir.write(name(JournalForm::plain), plain);
        ASSERT_TRUE(killedAt(dir.path(), c.step));
        EXPECT_EQ(namesIn(dir.path()), c.left);

        auto read = test::readHour(dir.path(), sampleHour);
        EXPECT_EQ(read.lines, lines) << "as the process died";
        EXPECT_EQ(read.problems, std::vector<std::string>{});

        // The next recorder run compresses the hour again from what it finds.
        EXPECT_EQ(compressJournalHour(dir.path(), sampleHour), std::nullopt);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name(JournalForm::compressed)});
        read = test::readHour(dir.path(), sampleHour);
        EXPECT_EQ(read.lines, lines) << "once compressed again";
        struct stat info {};
        ASSERT_EQ(::stat((dir / name(JournalForm::compressed)).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
}

// The clock set back into a closed hour: the recorder writes to its plain file again, and the next
// close folds those lines into the compressed file in date order.
TEST(JournalCompression, LinesWrittenIntoAClosedHourJoinItInDateOrder) {
    test::TempDir dir;
    const auto l = test::sampleLines(8);
    test::writeCompressed(dir / name(JournalForm::compressed), {l[0], l[1], l[4], l[5], l[6]});
    dir.write(name(JournalForm::plain), test::joined({l[2], l[7], l[3]}));
    EXPECT_EQ(compressJournalHour(dir.path(), sampleHour), std::nullopt);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name(JournalForm::compressed)});
    EXPECT_EQ(test::readHour(dir.path(), sampleHour).lines, l);
}

// The README tells users to read a closed hour with zstdcat; the seek table at its end is a
// skippable frame that zstd steps over.
TEST(JournalCompression, AClosedHourReadsWithTheStandardTools) {
    test::TempDir dir;
    const auto lines = test::sampleLines(600);
    dir.write(name(JournalForm::plain), test::joined(lines));
    ASSERT_EQ(compressJournalHour(dir.path(), sampleHour), std::nullopt);

    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    test::ChildProcess zstdcat(
        {.arguments = {"/usr/bin/zstdcat", (dir / name(JournalForm::compressed)).string()}, .stdoutFd = out});
    ::close(out);
    auto status = zstdcat.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "zstdcat failed";
    EXPECT_EQ(test::fileText(dir / "out"), test::joined(lines));

    // Small frames of whole lines, so the newest Readings sit in the last few.
    RegularFile file = openRegularFile((dir / name(JournalForm::compressed)).c_str(), O_RDONLY);
    CompressedHourReader reader(std::move(file.fd), file.size);
    auto frames = reader.seekTable();
    ASSERT_TRUE(frames);
    EXPECT_GT(frames->size(), 8u);
    std::string text, all;
    for (const auto& frame : *frames) {
        EXPECT_LE(frame.textBytes, compressedFrameTarget);
        ASSERT_TRUE(reader.readFrame(frame, text));
        EXPECT_EQ(text.back(), '\n');
        all += text;
    }
    EXPECT_EQ(all, test::joined(lines));
}

// A file in the way is never followed, never overwritten through, and never removed unless its
// lines are safely in the compressed file.
TEST(JournalCompression, NeverThroughALinkNorRemovingWhatItCouldNotRead) {
    const auto lines = test::sampleLines(3);
    const std::string victimText = "root:x:0:0:root:/root:/bin/bash\n";
    enum class Planted { plainLink, compressedLink, partialLink, unreadablePlain, plainFolder };
    struct Case {
        const char* name;
        Planted planted;
        bool compressed;  // the hour ends up compressed
    };
    const Case cases[] = {
        {"the plain file is a link", Planted::plainLink, false},
        {"the compressed file is a link", Planted::compressedLink, false},
        {"a partial file is a link", Planted::partialLink, true},
        {"the plain file cannot be read", Planted::unreadablePlain, ::geteuid() == 0},
        {"the plain file is a folder", Planted::plainFolder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir, outside;
        const fs::path victim = outside.write("passwd", victimText);
        const fs::path plain = dir / name(JournalForm::plain);
        switch (c.planted) {
            case Planted::plainLink:
                fs::create_symlink(victim, plain);
                break;
            case Planted::compressedLink:
                dir.write(name(JournalForm::plain), test::joined(lines));
                fs::create_symlink(victim, dir / name(JournalForm::compressed));
                break;
            case Planted::partialLink:
                dir.write(name(JournalForm::plain), test::joined(lines));
                fs::create_symlink(victim, dir / name(JournalForm::partial));
                break;
            case Planted::unreadablePlain:
                dir.write(name(JournalForm::plain), test::joined(lines));
                fs::permissions(plain, fs::perms::none);
                break;
            case Planted::plainFolder:
                fs::create_directory(plain);
                break;
        }
        compressJournalHour(dir.path(), sampleHour);
        EXPECT_EQ(test::fileText(victim), victimText);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / name(JournalForm::partial))), false);
        if (c.compressed) {
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name(JournalForm::compressed)});
            EXPECT_EQ(test::readHour(dir.path(), sampleHour).lines, lines);
        } else {
            EXPECT_TRUE(fs::exists(fs::symlink_status(plain))) << "the plain file was removed";
        }
    }
}

}  // namespace
}  // namespace vantelo
