#include <gtest/gtest.h>

#include <system_error>

#include "folders/FolderTally.h"

namespace vantelo {
namespace {

using Kind = FolderEntry::Kind;

FolderEntry folder(int level, std::string_view name, std::uint64_t device, std::int64_t blocks) {
    return FolderEntry{.kind = Kind::directory, .level = level, .name = name, .device = device, .blocks = blocks};
}

FolderEntry file(int level, std::string_view name, std::uint64_t device, std::int64_t blocks, std::uint64_t inode = 0,
                 std::uint64_t links = 1) {
    return FolderEntry{.kind = Kind::other,
                       .level = level,
                       .name = name,
                       .device = device,
                       .inode = inode,
                       .links = links,
                       .blocks = blocks};
}

FolderEntry failure(int level, int error) { return FolderEntry{.kind = Kind::failure, .level = level, .error = error}; }

TEST(FolderTally, CountsOnlyTheRootsDevice) {
    FolderTally tally;
    for (const FolderEntry& entry : {
             folder(0, "root", 1, 8),
             folder(1, "mnt", 2, 8),  // a mounted volume: not entered
             file(2, "movie", 2, 1000),
             folder(1, "data", 1, 8),
             file(2, "kept", 1, 10),
             folder(2, "nested-mount", 3, 8),  // mounted deeper: neither it nor its contents count
             file(3, "far", 3, 500),
             file(2, "also-kept", 1, 2),
             file(1, "loose", 1, 4000),  // a file in the root ends the folder before it
             file(2, "orphan", 1, 4000),
         }) {
        tally.visit(entry);
    }
    FolderReport report = tally.report(Date{1});
    EXPECT_EQ(report.largest, (std::vector<FolderSize>{{"data", (8 + 10 + 2) * 512}}));
    EXPECT_EQ(report.visited, 10);
    EXPECT_EQ(report.skipped, 0);
}

TEST(FolderTally, MultiplyLinkedFilesCountOnceDirectoriesAlways) {
    FolderTally tally;
    for (const FolderEntry& entry : {
             folder(0, "root", 1, 0),
             folder(1, "a", 1, 0),
             file(2, "linked", 1, 10, 42, 2),
             file(2, "single", 1, 1, 43, 1),
             folder(1, "b", 1, 0),
             file(2, "linked-again", 1, 10, 42, 2),
             file(2, "same-inode-one-link", 1, 1, 43, 1),  // one link: counted whatever its inode
             FolderEntry{
                 .kind = Kind::directory, .level = 2, .name = "d", .device = 1, .inode = 42, .links = 5, .blocks = 3},
         }) {
        tally.visit(entry);
    }
    EXPECT_EQ(tally.report(Date{}).largest, (std::vector<FolderSize>{{"a", 11 * 512}, {"b", 4 * 512}}));
}

TEST(FolderTally, FailuresAreSkippedBelowTheRootAndThrownAtIt) {
    FolderTally tally;
    tally.visit(folder(0, "root", 1, 0));
    tally.visit(failure(1, EACCES));
    tally.visit(failure(3, ENOENT));
    EXPECT_EQ(tally.report(Date{}).skipped, 2);
    EXPECT_EQ(tally.report(Date{}).visited, 3);

    struct Case {
        int error;
        std::errc code;
    };
    for (const auto& c : {Case{EACCES, std::errc::permission_denied}, Case{0, std::errc::io_error}}) {
        FolderTally fresh;
        try {
            fresh.visit(failure(0, c.error));
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

TEST(FolderTally, RanksLargestFirstEqualSizesByNameAndKeepsFive) {
    using Sizes = std::map<std::string, std::int64_t>;
    struct Case {
        const char* what;
        Sizes sizes;
        std::vector<FolderSize> largest;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"fewer than five", {{"b", 10}, {"a", 20}}, {{"a", 20}, {"b", 10}}},
        {"ties by name",
         {{"zeta", 7}, {"Beta", 7}, {"alpha", 7}, {"big", 9}},
         {{"big", 9}, {"Beta", 7}, {"alpha", 7}, {"zeta", 7}}},
        {"cut to five",
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 6}},
         {{"f", 6}, {"g", 6}, {"e", 5}, {"d", 4}, {"c", 3}}},
        {"bad bytes in a name", {{"caf\xC3", 1}}, {{"caf\xEF\xBF\xBD", 1}}},
    };
    for (const auto& c : cases) {
        FolderReport report = FolderTally::rank(c.sizes, 12, 3, Date{5});
        EXPECT_EQ(report, (FolderReport{Date{5}, c.largest, 12, 3})) << c.what;
    }
}

}  // namespace
}  // namespace vantelo
