// Every reader and writer of the files a user (or anyone who can write to their data folder) may
// put in the program's way, against every kind of special file: each must end within its deadline,
// stay within its memory and say what is wrong, and the writers must never follow a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "base/RegularFile.h"
#include "cli/CliRun.h"
#include "cli/Commands.h"
#include "gauges/GaugeFolder.h"
#include "model/Journal.h"
#include "probes/FileSampler.h"
#include "probes/JSONReading.h"
#include "record/JournalFiles.h"
#include "record/JournalSamples.h"
#include "record/ReadingJson.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto deadline = 10s;
// What a reader may add to its resident memory for one file: far below the 100 MB file, and below
// what reading /dev/zero for the deadline would take.
constexpr long growthLimitKb = 32 * 1024;

enum class Kind { fifo, folder, devZero, dangling, foreignLink, huge, unreadable };

struct Special {
    Kind kind;
    const char* name;
};
const Special specials[] = {
    {Kind::fifo, "FIFO"},
    {Kind::folder, "directory"},
    {Kind::devZero, "symlink to /dev/zero"},
    {Kind::dangling, "dangling symlink"},
    {Kind::foreignLink, "symlink to another user's file"},
    {Kind::huge, "100 MB file"},
    {Kind::unreadable, "unreadable file"},
};

void PrintTo(const Special& special, std::ostream* out) { *out << special.name; }

const bool asRoot = ::geteuid() == 0;

// Puts the special file at `path`; `victim` is the file a foreign link points at.
void place(Kind kind, const fs::path& path, const fs::path& victim) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Kind::fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Kind::folder:
            fs::create_directory(path);
            break;
        case Kind::devZero:
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::dangling:
            fs::create_symlink(path.parent_path() / "nowhere", path);
            break;
        case Kind::foreignLink:
            fs::create_symlink(victim, path);
            break;
        case Kind::huge: {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 100 * 1024 * 1024), 0);  // sparse: costs no disk
            ::close(fd);
            break;
        }
        case Kind::unreadable: {
            std::ofstream(path) << "not a reading\n";
            fs::permissions(path, fs::perms::none);
            break;
        }
    }
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Bounded {
    bool finished = false;  // false: killed at the deadline
    std::string said;       // what the body returned
    long growthKb = 0;      // resident memory added over the process's own at the start
};

// Runs `body` in a forked child under the deadline, so a reader that blocks is killed rather than
// waited for, and its memory is measured on its own.
Bounded inChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const long before = residentKb();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string said = body();
        (void)!::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Bounded result;
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    rusage usage{};
    while (true) {
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    result.growthKb = usage.ru_maxrss - before;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.said.append(buffer, n);
    ::close(pipeFds[0]);
    return result;
}

// A data root holding one good Reading an hour ago, one good gauge, and the special file as this
// hour's journal file (or where specialHourFile() says) and as a gauge file.
class HostileFiles : public testing::TestWithParam<Special> {
protected:
    virtual fs::path specialHourFile() const { return hourFile(); }

    void SetUp() override {
        fs::create_directories(data / "History");
        fs::create_directories(data / "Gauges");
        ::chmod(data.path().c_str(), 0700);
        victim = outside.write("passwd", "root:x:0:0:root:/root:/bin/bash\n");
        Reading earlier;
        earlier.date = now + -3600.0;
        earlier.cpu = 12;
        earlier.cores = {1, 2};
        goodLine = *encodeReading(earlier);
        ASSERT_EQ(appendJournalLine(data / "History", earlier.date, goodLine), std::nullopt);
        data.write("Gauges/good.json", R"({"version":1,"title":"Load","sensor":"cpu"})");
        place(GetParam().kind, specialHourFile(), victim);
        place(GetParam().kind, data / "Gauges/bad.json", victim);
    }

    fs::path hourFile() const { return data / "History" / journalFileName(hourIndex(now)); }
    std::string env() const { return "VANTELO_DATA_DIRECTORY=" + data.path().string(); }

    // The reason a reader gives for this kind of file; empty when it reads it as a file.
    std::string readReason() const {
        switch (GetParam().kind) {
            case Kind::fifo:
            case Kind::devZero:
                return notRegularReason;
            case Kind::folder:
                return std::generic_category().message(EISDIR);
            case Kind::dangling:
                return std::generic_category().message(ENOENT);
            case Kind::foreignLink:
                return "";
            case Kind::huge:
                return "larger than 64 MB";
            case Kind::unreadable:
                return asRoot ? "" : std::generic_category().message(EACCES);
        }
        return "";
    }

    test::TempDir data, outside;
    fs::path victim;
    std::string goodLine;
    const Date now = Date::now();
};

TEST_P(HostileFiles, RecorderAppendsOnlyToARegularFileAndNeverThroughALink) {
    const Kind kind = GetParam().kind;
    auto run = inChild([&] { return appendJournalLine(data / "History", now, "{\"n\":1}").value_or("written"); });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    std::string expected;
    switch (kind) {
        case Kind::fifo:
            expected = notRegularReason;
            break;
        case Kind::folder:
            expected = std::generic_category().message(EISDIR);
            break;
        case Kind::devZero:
        case Kind::dangling:
        case Kind::foreignLink:
            expected = "it is a symbolic link";
            break;
        case Kind::huge:
            // No reader would take the file: the Readings would be written for nobody.
            expected = "it would grow past 64 MB, more than the journal's readers accept";
            break;
        case Kind::unreadable:
            expected = asRoot ? "written" : std::generic_category().message(EACCES);
            break;
    }
    EXPECT_NE(run.said.find(expected), std::string::npos) << run.said;
    EXPECT_EQ(test::fileText(victim), "root:x:0:0:root:/root:/bin/bash\n");
    EXPECT_FALSE(fs::exists(data / "History/nowhere")) << "created through the dangling link";
}

TEST_P(HostileFiles, ApplicationRestoreSkipsTheFile) {
    auto run = inChild([&] {
        auto readings = readRecentJournal(data / "History", now);
        return std::to_string(readings.size());
    });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    EXPECT_EQ(run.said, "0") << "nothing within fifteen minutes";
}

TEST_P(HostileFiles, CliHistorySaysWhyAndPrintsTheOtherHours) {
    const auto started = std::chrono::steady_clock::now();
    auto result = test::runCli({"history", "--since", "2h", "--json"}, {env()}, deadline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, deadline);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, goodLine + "\n");
    const std::string reason = readReason();
    if (reason.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_EQ(result.err, "vantelo-cli: cannot read " + hourFile().string() + ": " + reason + "\n");
    }
    EXPECT_LT(result.peakResidentKb, 200 * 1024) << "a whole 100 MB file in memory";
}

TEST_P(HostileFiles, GaugeFolderNamesTheFileInvalid) {
    auto run = inChild([&] {
        auto listing = readGaugeFolder(data / "Gauges");
        std::string said = std::to_string(listing.gauges.size()) + " valid;";
        for (const auto& name : listing.invalidFiles) said += " " + name;
        return said;
    });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    EXPECT_EQ(run.said, "1 valid; bad.json");
}

TEST_P(HostileFiles, CliGaugesListsTheRestAndNamesTheFile) {
    const auto started = std::chrono::steady_clock::now();
    auto result = test::runCli({"gauges"}, {env()}, deadline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, deadline);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Load"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Invalid gauge files: bad.json\n"), std::string::npos) << result.out;
    EXPECT_LT(result.peakResidentKb, 200 * 1024);
}

TEST_P(HostileFiles, RecorderGaugeValuesPassTheFileOver) {
    data.write("values.json", "{\"x\":5}\n");
    data.write("Gauges/file.json", R"({"version":1,"title":"X","sensor":"fileValue","file":")" +
                                       (data / "values.json").string() + R"(","field":"x"})");
    auto run = inChild([&] {
        auto values = collectFileValues(data / "Gauges", &JSONReading::lastObject);
        return std::to_string(values.size());
    });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    EXPECT_EQ(run.said, "1");
}

TEST_P(HostileFiles, SettingsFileIsMovedAsideUnlessItIsAFileToRead) {
    const fs::path settings = outside / "config/Vantelo/Vantelo.conf";
    place(GetParam().kind, settings, victim);
    auto run = inChild([&] { return setAsideUnsafeFile(settings.string(), 1024 * 1024).value_or("kept"); });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    const Kind kind = GetParam().kind;
    // A link of any kind goes too: QSettings would rewrite whatever it points at.
    const bool kept = kind == Kind::unreadable;
    if (kept) {
        EXPECT_EQ(run.said, "kept");
    } else {
        EXPECT_EQ(run.said.rfind("Moved " + settings.string() + " to " + settings.string() + ".unsafe: ", 0), 0u)
            << run.said;
        EXPECT_FALSE(fs::exists(fs::symlink_status(settings)));
    }
    EXPECT_EQ(test::fileText(victim), "root:x:0:0:root:/root:/bin/bash\n");
}

INSTANTIATE_TEST_SUITE_P(SpecialFiles, HostileFiles, testing::ValuesIn(specials), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

// The same files in place of a closed hour's compressed file: every reader names it and goes on
// with the other hours, and the recorder never compresses through it.
class HostileCompressedHours : public HostileFiles {
protected:
    fs::path specialHourFile() const override { return compressedFile(); }

    fs::path compressedFile() const {
        return data / "History" / journalFileName(hourIndex(now), JournalForm::compressed);
    }

    std::string readReason() const {
        constexpr const char* notZstd = "damaged at byte 0 (Unknown frame descriptor); the rest of the file skipped";
        switch (GetParam().kind) {
            case Kind::foreignLink:
                return notZstd;
            case Kind::unreadable:
                return asRoot ? notZstd : std::generic_category().message(EACCES);
            default:
                return HostileFiles::readReason();
        }
    }
};

TEST_P(HostileCompressedHours, CliHistorySaysWhyAndPrintsTheOtherHours) {
    auto result = test::runCli({"history", "--since", "2h", "--json"}, {env()}, deadline);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, goodLine + "\n");
    EXPECT_EQ(result.err, "vantelo-cli: cannot read " + compressedFile().string() + ": " + readReason() + "\n");
    EXPECT_LT(result.peakResidentKb, 200 * 1024);
}

TEST_P(HostileCompressedHours, RestoreAndExportPassItOver) {
    auto run = inChild([&] {
        auto readings = readRecentJournal(data / "History", now);
        auto latest = cli::latestJournalReading(data / "History", now);
        return std::to_string(readings.size()) + " " + (latest ? *encodeReading(*latest) : "none");
    });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    EXPECT_EQ(run.said, "0 " + goodLine) << "nothing within fifteen minutes; the hour before for the exporter";
}

TEST_P(HostileCompressedHours, TheRecorderNeverCompressesThroughIt) {
    Reading current;
    current.date = now;
    current.cores = {1};
    ASSERT_EQ(appendJournalLine(data / "History", now, *encodeReading(current)), std::nullopt);
    auto run = inChild([&] { return compressJournalHour(data / "History", hourIndex(now)).value_or("compressed"); });
    ASSERT_TRUE(run.finished) << "did not end within the deadline";
    EXPECT_LT(run.growthKb, growthLimitKb);
    EXPECT_EQ(test::fileText(victim), "root:x:0:0:root:/root:/bin/bash\n");
    EXPECT_TRUE(fs::exists(fs::symlink_status(compressedFile())));
    const fs::path plain = data / "History" / journalFileName(hourIndex(now));
    if (GetParam().kind == Kind::unreadable && asRoot) {
        EXPECT_EQ(run.said.rfind("Cannot compress the file " + plain.string() + ": cannot read ", 0), 0u) << run.said;
    }
    EXPECT_EQ(test::fileText(plain), *encodeReading(current) + "\n") << run.said;
}

INSTANTIATE_TEST_SUITE_P(SpecialFiles, HostileCompressedHours, testing::ValuesIn(specials), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

// A compressed frame says how large it is before it is decompressed: one that claims more than
// any frame the recorder writes is refused unread, as is one that will not say.
TEST(SafeFiles, CompressedFramesClaimingTooMuchAreRefusedUnread) {
    const std::string megabyte(1024 * 1024, '\0');
    // A frame of `megabytes` zero bytes, with its size stated or not: a few kilobytes on disk.
    auto zeros = [&](int megabytes, bool statesSize) {
        ZSTD_CCtx* context = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, statesSize ? 1 : 0);
        if (statesSize)
            ZSTD_CCtx_setPledgedSrcSize(context, static_cast<unsigned long long>(megabytes) * megabyte.size());
        std::string frame, out(ZSTD_CStreamOutSize(), '\0');
        for (int i = 0; i < megabytes; ++i) {
            ZSTD_inBuffer in{megabyte.data(), megabyte.size(), 0};
            const auto mode = i + 1 == megabytes ? ZSTD_e_end : ZSTD_e_continue;
            std::size_t left = 0;
            do {
                ZSTD_outBuffer o{out.data(), out.size(), 0};
                left = ZSTD_compressStream2(context, &o, &in, mode);
                frame.append(out.data(), o.pos);
            } while (mode == ZSTD_e_end ? left != 0 : in.pos < in.size);
        }
        ZSTD_freeCCtx(context);
        return frame;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"100 MB of zeros", zeros(100, true), "damaged frame at byte 0 skipped (larger than 8 MB)"},
        {"a frame that does not say its size", zeros(2, false), "damaged frame at byte 0 skipped (no content size)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir.write(journalFileName(5, JournalForm::compressed), c.bytes);
        auto run = inChild([&] {
            auto read = test::readHour(dir.path(), 5);
            TailRequest request;
            request.maxLines = 10;
            std::vector<std::string> problems;
            auto tail = journalHourTail(dir.path(), 5, request, &problems);
            return std::to_string(read.lines.size() + tail.size()) + " lines; " +
                   (read.problems.empty() ? "" : read.problems[0]) + "; " + (problems.empty() ? "" : problems[0]);
        });
        ASSERT_TRUE(run.finished);
        EXPECT_LT(run.growthKb, growthLimitKb);
        const std::string problem = "cannot read " + file.string() + ": " + c.problem;
        EXPECT_EQ(run.said, "0 lines; " + problem + "; " + problem);
    }
}

TEST(SafeFiles, ALongJournalLineIsSkippedWithoutDecodingOrHoldingIt) {
    test::TempDir dir;
    Reading reading;
    reading.date = Date::now();
    reading.cores = {1};
    const std::string good = *encodeReading(reading);
    // 21 MB of one line, valid JSON up to its end: decoding it would cost hundreds of megabytes.
    {
        std::ofstream out(dir / journalFileName(hourIndex(reading.date)), std::ios::binary);
        out << good << "\n{\"date\":" << std::to_string(reading.date.sinceReference) << ",\"x\":\"";
        const std::string megabyte(1024 * 1024, 'a');
        for (int i = 0; i < 21; ++i) out << megabyte;
        out << "\"}\n" << good << "\n";
    }
    auto run = inChild([&] {
        return std::to_string(readJournalHour(dir.path(), hourIndex(reading.date), reading.date + -60.0).size());
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.said, "1") << "the restore reads the end of the hour, and the huge line ends its budget";
    EXPECT_LT(run.growthKb, growthLimitKb);
}

// history reads an hour a piece at a time: a line of tens of megabytes is stepped over, never held.
TEST(SafeFiles, CliHistoryStepsOverAHugeLineWithoutHoldingIt) {
    test::TempDir data;
    fs::create_directories(data / "History");
    Reading reading;
    reading.date = Date::now() + -60.0;
    reading.cores = {1};
    const std::string good = *encodeReading(reading);
    const fs::path file = data / "History" / journalFileName(hourIndex(reading.date));
    // Written a megabyte at a time, so this process holds no copy of it either.
    {
        std::ofstream out(file, std::ios::binary);
        out << good << "\n{\"date\":" << std::to_string(reading.date.sinceReference) << ",\"x\":\"";
        const std::string megabyte(1024 * 1024, 'a');
        for (int i = 0; i < 60; ++i) out << megabyte;
        out << "\"}\n" << good << "\n";
        ASSERT_TRUE(out.good());
    }

    auto run = inChild([&] {
        auto read = test::readHour(file.parent_path(), hourIndex(reading.date));
        return std::to_string(read.lines.size()) + " lines; " + std::to_string(read.problems.size()) + " problems";
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.said, "2 lines; 0 problems");
    EXPECT_LT(run.growthKb, growthLimitKb) << "the 60 MB line held whole";

    auto result = test::runCli({"history", "--since", "1h", "--json"},
                               {"VANTELO_DATA_DIRECTORY=" + data.path().string()}, deadline);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, good + "\n" + good + "\n");
    EXPECT_EQ(result.err, "");
}

TEST(SafeFiles, DataFoldersMustBeTheUsersOwnAndClosedToOthers) {
    test::TempDir dir;
    fs::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    fs::create_directory(dir / "group");
    ::chmod((dir / "group").c_str(), 0770);
    fs::create_directory(dir / "private");
    ::chmod((dir / "private").c_str(), 0700);
    EXPECT_EQ(privateFolderProblem((dir / "open").string()),
              "Bad owner or permissions on " + (dir / "open").string() + ": writable by others (mode 0777).");
    EXPECT_EQ(privateFolderProblem((dir / "group").string()),
              "Bad owner or permissions on " + (dir / "group").string() + ": writable by others (mode 0770).");
    EXPECT_EQ(privateFolderProblem((dir / "private").string()), std::nullopt);
    EXPECT_EQ(privateFolderProblem((dir / "missing").string()), std::nullopt);
    // /proc/1 belongs to root; to anyone else it is another user's folder.
    if (!asRoot) {
        EXPECT_EQ(privateFolderProblem("/proc/1"),
                  "Bad owner or permissions on /proc/1: owned by another user (uid 0).");
    }
}

}  // namespace
}  // namespace vantelo
