/*
 * Checks the journal's file layer: how a date becomes an hour index and a file name, which names
 * parse back as journal files and in which form, which files pruning removes, and how appending a
 * line creates, grows and protects an hour file. Each test works in its own temporary directory,
 * so no test depends on another's files. The append tests change process-wide settings (the umask,
 * the file size limit, the SIGXFSZ action) around the call under test and restore them once it
 * returns.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "record/JournalFiles.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// Keeps the permission bits plus setuid, setgid and sticky and drops the file type, so results
// compare directly with octal modes such as 0600. A failed stat is reported through the
// expectation, and the zeroed struct then yields 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Date itself counts from 2001, as the hour test notes, so tests give instants in Unix seconds and
// convert them through fromUnix.
Date utc(double unixSeconds) { return Date::fromUnix(unixSeconds); }

// The hour index is Unix time divided by 3600 and rounded down. For example, 1735691400 / 3600 =
// 482136.5 gives 482136, while 1735689599.999 falls just short of 482136 × 3600 = 1735689600 and
// gives 482135.
TEST(JournalFiles, HourIndexDropsTheFractionAndTheRemainder) {
    struct Case {
        double unixSeconds;
        std::int64_t hour;
    };
    for (const auto& c : {
             Case{1735691400.0, 482136},    // 2025-01-01 00:30:00 UTC
             Case{1735689600.0, 482136},    // the hour's first second
             Case{1735689599.999, 482135},  // the last instant of the hour before
             Case{1735693199.9, 482136},    // 00:59:59.9
             Case{0.5, 0},
         }) {
        EXPECT_EQ(hourIndex(utc(c.unixSeconds)), c.hour) << std::fixed << c.unixSeconds;
    }
    // The wire date counts from 2001; the file name from 1970.
    EXPECT_EQ(hourIndex(Date{757382400 + 1800}), 482136);
    // With no form given, journalFileName returns the plain name: the decimal index followed by
    // .jsonl. The parse cases show the compressed and partial forms adding .zst and .zst.partial.
    EXPECT_EQ(journalFileName(482136), "482136.jsonl");
}

// A name is accepted only as an optional + or - sign, decimal digits that fit in a signed 64-bit
// value, then exactly .jsonl, .jsonl.zst or .jsonl.zst.partial in lower case. One past INT64_MAX,
// a space, hex, a fraction, a bare sign or a doubled sign all fail.
TEST(JournalFiles, OnlyNumberedNamesWithAJournalEndingAreJournalFiles) {
    using F = JournalForm;
    struct Case {
        const char* name;
        std::optional<JournalName> parsed;
    };
    for (const auto& c : {
             Case{"482136.jsonl", JournalName{482136, F::plain}},
             Case{"482136.jsonl.zst", JournalName{482136, F::compressed}},
             Case{"482136.jsonl.zst.partial", JournalName{482136, F::partial}},
             Case{"+7.jsonl", JournalName{7, F::plain}},
             Case{"-3.jsonl.zst", JournalName{-3, F::compressed}},
             Case{"0.jsonl", JournalName{0, F::plain}},
             Case{"9223372036854775807.jsonl", JournalName{INT64_MAX, F::plain}},
             Case{"-9223372036854775808.jsonl.zst", JournalName{INT64_MIN, F::compressed}},
             Case{"9223372036854775808.jsonl", std::nullopt},
             Case{"abc.jsonl", std::nullopt},
             Case{"abc.jsonl.zst", std::nullopt},
             Case{"notes.txt", std::nullopt},
             Case{"12.json", std::nullopt},
             Case{"12.zst", std::nullopt},
             Case{"12.JSONL", std::nullopt},
             Case{"12.jsonl.ZST", std::nullopt},
             Case{"12.jsonl.tmp", std::nullopt},
             Case{"12.jsonl.zst.tmp", std::nullopt},
             Case{"12.jsonl.partial", std::nullopt},
             Case{".jsonl", std::nullopt},
             Case{".jsonl.zst", std::nullopt},
             Case{"+.jsonl", std::nullopt},
             Case{"+-1.jsonl", std::nullopt},
             Case{"--1.jsonl", std::nullopt},
             Case{" 12.jsonl", std::nullopt},
             Case{"12 .jsonl", std::nullopt},
             Case{"1.5.jsonl", std::nullopt},
             Case{"0x10.jsonl", std::nullopt},
         }) {
        EXPECT_EQ(parseJournalName(c.name), c.parsed) << c.name;
        // journalHour answers only for the plain form: a compressed or partial name gives no hour
        // even though it parses.
        const bool plain = c.parsed && c.parsed->form == F::plain;
        EXPECT_EQ(journalHour(c.name), plain ? std::optional(c.parsed->hour) : std::nullopt) << c.name;
        if (c.parsed) {
            // The round trip compares parsed values, not text, so a name written with a leading +
            // need not come back spelled the same way.
            EXPECT_EQ(parseJournalName(journalFileName(c.parsed->hour, c.parsed->form)), c.parsed);
        }
    }
}

// With 100 - journalHoursKept as the cutoff, hour 75 goes in all three forms while 76 stays. The
// expected listing therefore needs the cutoff to land on 76, with only hours below it removed.
TEST(JournalFiles, PruneDeletesOnlyJournalFilesBeforeTheCutoffInEveryForm) {
    test::TempDir dir;
    // Names that do not parse, such as 10.jsonl.bak, 10.zst or abc.jsonl, survive whatever number
    // they carry, and 99.jsonl.zst.partial survives because 99 is past the cutoff.
    for (const char* name :
         {"100.jsonl", "75.jsonl", "76.jsonl", "74.jsonl", "-1.jsonl", "notes.txt", "abc.jsonl", "10.txt",
          "10.jsonl.bak", "75.jsonl.zst", "76.jsonl.zst", "75.jsonl.zst.partial", "99.jsonl.zst.partial", "10.zst"}) {
        dir.write(name, "x\n");
    }
    fs::create_directory(dir / "5.jsonl");  // not a file: left alone
    pruneJournal(dir.path(), 100 - journalHoursKept);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"10.jsonl.bak", "10.txt", "10.zst", "100.jsonl", "5.jsonl", "76.jsonl",
                                              "76.jsonl.zst", "99.jsonl.zst.partial", "abc.jsonl", "notes.txt"}));

    pruneJournal(dir / "missing", 1000);  // a listing failure is ignored
}

// The three masks include 0277, which would leave only owner read on a file created 0600. Every
// mask still ends at 0600, so the new file's mode does not depend on the process umask.
TEST(JournalFiles, AppendCreatesAPrivateFilePerHourAndAddsOneLinePerCall) {
    test::TempDir dir;
    for (mode_t mask : {mode_t{0}, mode_t{077}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        fs::remove_all(dir / "History");
        fs::create_directory(dir / "History");
        mode_t previous = ::umask(mask);
        // The first two dates fall in hour 482136 (1735693199 is its last whole second) and the
        // third in 482137. So two files appear, and each call adds exactly one line closed by a
        // line feed.
        auto first = appendJournalLine(dir / "History", utc(1735691400.0), R"({"a":1})");
        auto second = appendJournalLine(dir / "History", utc(1735693199.0), R"({"b":"\/"})");
        auto nextHour = appendJournalLine(dir / "History", utc(1735693201.0), "{}");
        ::umask(previous);
        EXPECT_EQ(first, std::nullopt);
        EXPECT_EQ(second, std::nullopt);
        EXPECT_EQ(nextHour, std::nullopt);
        // Line text is appended verbatim: the \/ escape in the second line is not rewritten.
        EXPECT_EQ(test::fileText(dir / "History/482136.jsonl"), "{\"a\":1}\n{\"b\":\"\\/\"}\n");
        EXPECT_EQ(test::fileText(dir / "History/482137.jsonl"), "{}\n");
        EXPECT_EQ(modeOf(dir / "History/482136.jsonl"), 0600u);
    }
}

// An existing hour file is appended to without resetting its mode, so the 0640 set here survives,
// unlike the 0600 a new file gets.
TEST(JournalFiles, AppendKeepsTheModeOfAnExistingFile) {
    test::TempDir dir;
    auto file = dir.write("482136.jsonl", "{}\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(appendJournalLine(dir.path(), utc(1735691400.0), "{}"), std::nullopt);
    EXPECT_EQ(test::fileText(file), "{}\n{}\n");
    EXPECT_EQ(modeOf(file), 0640u);
}

// A missing directory fails with ENOENT, and a directory sitting at the hour's file name fails
// with EISDIR. Either way the message carries the full file path and the system's text for the
// error.
TEST(JournalFiles, AppendFailureNamesTheFileAndTheReason) {
    test::TempDir dir;
    fs::create_directory(dir / "482136.jsonl");
    struct Case {
        fs::path directory;
        const char* reason;
    };
    for (const auto& c : {Case{dir / "gone", "No such file or directory"}, Case{dir.path(), "Is a directory"}}) {
        auto failure = appendJournalLine(c.directory, utc(1735691400.0), "{}");
        ASSERT_TRUE(failure) << c.directory;
        EXPECT_NE(failure->find((c.directory / "482136.jsonl").string()), std::string::npos) << *failure;
        EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
    }
}

TEST(JournalFiles, AFileThatCannotGrowKeepsWholeLines) {
    test::TempDir dir;
    auto file = dir.write("482136.jsonl", "{\"first\":1}\n");
    const auto before = fs::file_size(file);

    // The size limit turns the append into a short write, as a full disk would.
    struct sigaction ignore {
    }, previousAction{};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignoring it makes
    // the write fail with EFBIG instead, so the test survives to check the result.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    // The limit lets in only 5 more bytes, while the second line needs 17 with its line feed. The
    // kernel therefore accepts part of the write and refuses the rest.
    rlimit limit{static_cast<rlim_t>(before + 5), previousLimit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto failure = appendJournalLine(dir.path(), utc(1735691400.0), "{\"second\":22222}");
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);

    ASSERT_TRUE(failure);
    // The short write is retried, so the limit is named as itself rather than as a full disk.
    EXPECT_NE(failure->find(std::generic_category().message(EFBIG)), std::string::npos) << *failure;
    // The partial bytes are gone and the file holds only its first line again, so a failed append
    // leaves no torn line behind.
    EXPECT_EQ(test::fileText(file), "{\"first\":1}\n");
    // Once the old limit is back, the next append lands right after the first line with no stray
    // line feed.
    EXPECT_EQ(appendJournalLine(dir.path(), utc(1735691400.0), "{\"third\":3}"), std::nullopt);
    EXPECT_EQ(test::fileText(file), "{\"first\":1}\n{\"third\":3}\n");
}

// The readers refuse an hour file past their cap; the recorder stops short of it and says so,
// rather than writing a file nobody will read.
TEST(JournalFiles, AnHourFileNeverGrowsPastWhatTheReadersAccept) {
    test::TempDir dir;
    const auto file = dir.path() / "482136.jsonl";
    {
        std::ofstream out(file, std::ios::binary);
        out << "{\"first\":1}\n";
    }
    const std::string line = "{\"next\":22}";
    // The line is 11 bytes. Because the zero-filled file lacks a final line feed, an append costs
    // 1 + 11 + 1 = 13 bytes. Starting from journalFileMaxBytes - 13, the file ends exactly at the
    // cap and the append is accepted; starting one byte higher, it would end one past the cap and
    // is refused.
    struct Case {
        std::uintmax_t size;  // the file's size before the append
        bool written;
    };
    // Grown with zeros, so the file does not end in a line feed: the append adds one before its line.
    for (const auto& c : {Case{journalFileMaxBytes - line.size() - 2, true},
                          Case{journalFileMaxBytes - line.size() - 1, false}, Case{journalFileMaxBytes, false}}) {
        // Without truncating to zero, the second case would keep the line feed the first case
        // wrote at its offset. The file would then end in a line feed, the append would need only
        // 12 bytes, and it would fit.
        fs::resize_file(file, 0);
        fs::resize_file(file, c.size);  // sparse: costs no disk
        auto failure = appendJournalLine(dir.path(), utc(1735691400.0), line);
        EXPECT_EQ(!failure, c.written) << c.size;
        if (c.written) {
            // An accepted append fills the file exactly to the cap, the largest size the readers
            // still accept.
            EXPECT_EQ(fs::file_size(file), journalFileMaxBytes);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, "Cannot write to the file " + file.string() +
                                ": it would grow past 64 MB, more than the journal's readers accept.");
        // A refused append writes nothing, not even the line feed that would have closed the
        // zeros.
        EXPECT_EQ(fs::file_size(file), c.size);
    }
}

// The torn text is kept and closed with a line feed rather than cut away, so it ends up as a line
// of its own ahead of the new one.
TEST(JournalFiles, ATornLastLineIsClosedBeforeTheNextReading) {
    test::TempDir dir;
    // A recorder killed in the middle of a write leaves half a line.
    auto file = dir.write("482136.jsonl", "{\"first\":1}\n{\"sec");
    EXPECT_EQ(appendJournalLine(dir.path(), utc(1735691400.0), "{\"third\":3}"), std::nullopt);
    EXPECT_EQ(test::fileText(file), "{\"first\":1}\n{\"sec\n{\"third\":3}\n");
}

}  // namespace
}  // namespace vantelo
