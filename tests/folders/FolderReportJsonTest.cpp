/*
 * Checks encodeFolderReports and decodeFolderReports, which turn a map from folder path to
 * FolderReport into JSON and back. Each report is stored as an object with date, largest (name and
 * allocated pairs), visited and skipped, and each "/" is written as "\/". The decoder accepts any
 * spacing and key order, and returns nullopt for the whole document if any report is malformed.
 */
#include <gtest/gtest.h>

#include "folders/FolderReportJson.h"

namespace vantelo {
namespace {

// Fractional and negative dates and an empty ranking, so the round trip covers more than plain
// integers.
const FolderReports sample{
    {"/", FolderReport{Date{787654321.5}, {{"usr", 9000000000}, {"var", 4096}}, 123456, 7}},
    {"/home/ada", FolderReport{Date{-12.25}, {}, 1, 0}},
};

TEST(FolderReportJson, WritesTheStoredForm) {
    EXPECT_EQ(
        encodeFolderReports(sample),
        R"({"\/":{"date":787654321.5,"largest":[{"name":"usr","allocated":9000000000},{"name":"var","allocated":4096}],)"
        R"("visited":123456,"skipped":7},"\/home\/ada":{"date":-12.25,"largest":[],"visited":1,"skipped":0}})");
}

TEST(FolderReportJson, RoundTrips) {
    auto encoded = encodeFolderReports(sample);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(decodeFolderReports(*encoded), sample);
    // An empty object decodes to an empty map, not to a failure.
    EXPECT_EQ(decodeFolderReports("{}"), FolderReports{});
}

TEST(FolderReportJson, AcceptsOtherWritersSpacingAndKeyOrder) {
    auto decoded =
        decodeFolderReports(R"( { "/x" : { "skipped": 0, "visited": 2, "largest": [ {"allocated": 1, "name": "a"} ],
                                           "date": 3 } } )");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at("/x"), (FolderReport{Date{3}, {{"a", 1}}, 2, 0}));
}

TEST(FolderReportJson, RejectsTheWholeDocumentOverOneBadReport) {
    // Each text fails in its own way: not JSON, not an object, a missing key, a string date, an
    // object for largest, a fractional count, a row missing allocated or with a numeric name, a
    // size too large for a signed 64-bit count, a non-object row, a null report, and a good report
    // next to a bad one.
    const char* cases[] = {
        "",
        "not json",
        "[]",
        R"({"/":{"largest":[],"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":[],"skipped":0}})",
        R"({"/":{"date":1,"largest":[],"visited":1}})",
        R"({"/":{"date":"yesterday","largest":[],"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":{},"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":[],"visited":1.5,"skipped":0}})",
        R"({"/":{"date":1,"largest":[{"name":"a"}],"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":[{"name":3,"allocated":1}],"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":[{"name":"a","allocated":18446744073709551615}],"visited":1,"skipped":0}})",
        R"({"/":{"date":1,"largest":[7],"visited":1,"skipped":0}})",
        R"({"/":null})",
        R"({"/ok":{"date":1,"largest":[],"visited":1,"skipped":0},"/bad":{}})",
    };
    for (const char* text : cases) EXPECT_EQ(decodeFolderReports(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vantelo
