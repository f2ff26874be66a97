#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "base/Failure.h"
#include "gauges/GaugeFolder.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

std::string recipeText(const std::string& title) {
    return R"({"version":1,"title":")" + title + R"(","sensor":"cpu"})";
}

std::vector<std::string> ids(const GaugeFolderListing& listing) {
    std::vector<std::string> out;
    for (const auto& gauge : listing.gauges) out.push_back(gauge.id);
    return out;
}

TEST(GaugeFolder, SortsByTitleIgnoresOtherFilesAndNamesInvalidOnes) {
    test::TempDir dir;
    dir.write("a.json", recipeText("beta"));
    dir.write("b.json", recipeText("Alpha"));
    dir.write("notes.txt", "hello");
    dir.write("x.JSON", "not even json");
    dir.write(".hidden.json", recipeText("gamma"));
    auto listing = readGaugeFolder(dir.path());
    EXPECT_EQ(ids(listing), (std::vector<std::string>{"b", "a", ".hidden"}));
    EXPECT_TRUE(listing.invalidFiles.empty());
    EXPECT_EQ(listing.gauges[1].recipe.title, "beta");
}

TEST(GaugeFolder, TitlesCompareWithoutCase) {
    test::TempDir dir;
    dir.write("1.json", recipeText("banana"));
    dir.write("2.json", recipeText("Cherry"));
    dir.write("3.json", recipeText("apple"));
    dir.write("4.json", recipeText("Apricot"));
    EXPECT_EQ(ids(readGaugeFolder(dir.path())), (std::vector<std::string>{"3", "4", "1", "2"}));
}

TEST(GaugeFolder, EqualTitlesKeepListingOrder) {
    test::TempDir dir;
    for (const char* id : {"one", "two", "three", "four"}) dir.write(std::string(id) + ".json", recipeText("Same"));
    dir.write("five.json", recipeText("same"));
    dir.write("six.json", recipeText("SAME"));
    auto listing = readGaugeFolder(dir.path());
    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) order.push_back(entry.path().stem());
    EXPECT_EQ(ids(listing), order);
}

TEST(GaugeFolder, InvalidFilesAreNamedTogether) {
    test::TempDir dir;
    dir.write("good.json", recipeText("Good"));
    dir.write("broken.json", "{");
    dir.write("invalid.json", R"({"version":1,"title":"T","sensor":"cpu","chart":"Line"})");
    dir.write("nofile.json", R"({"version":1,"title":"T","sensor":"fileValue"})");
    std::filesystem::create_directory(dir / "folder.json");
    auto listing = readGaugeFolder(dir.path());
    EXPECT_EQ(ids(listing), std::vector<std::string>{"good"});
    std::vector<std::string> sorted = listing.invalidFiles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"broken.json", "folder.json", "invalid.json", "nofile.json"}));
    auto issue = invalidGaugesIssue(listing.invalidFiles);
    ASSERT_TRUE(issue);
    std::string expected = "Invalid gauge files: ";
    for (std::size_t i = 0; i < listing.invalidFiles.size(); ++i) expected += (i ? ", " : "") + listing.invalidFiles[i];
    EXPECT_EQ(*issue, expected);
    EXPECT_EQ(invalidGaugesIssue({"a.json", "b.json"}), "Invalid gauge files: a.json, b.json");
    EXPECT_EQ(invalidGaugesIssue({}), std::nullopt);
}

TEST(GaugeFolder, MissingFolderThrows) {
    test::TempDir dir;
    try {
        readGaugeFolder(dir / "absent");
        FAIL() << "listing a missing folder must fail";
    } catch (const Failure& failure) {
        ASSERT_TRUE(failure.errorDescription);
        EXPECT_NE(failure.errorDescription->find("absent"), std::string::npos);
    }
}

TEST(GaugeFolder, WriteReplacesAtomicallyAndRemoveDeletes) {
    test::TempDir dir;
    Recipe recipe{1, "Net", Sensor::download};
    recipe.pane = "Network";
    std::string id = newGaugeId();
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_NE(newGaugeId(), id);

    writeGaugeFile(dir.path(), id, recipe);
    EXPECT_EQ(test::fileText(dir / (id + ".json")), recipe.json());
    recipe.title = "Renamed";
    writeGaugeFile(dir.path(), id, recipe);
    EXPECT_EQ(Recipe::decode(test::fileText(dir / (id + ".json"))), recipe);
    // Nothing but the gauge file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    removeGaugeFile(dir.path(), id);
    EXPECT_FALSE(std::filesystem::exists(dir / (id + ".json")));
    EXPECT_THROW(removeGaugeFile(dir.path(), id), Failure);
}

TEST(GaugeFolder, UnsafeIdsAndUnwritableFoldersFail) {
    test::TempDir dir;
    Recipe recipe{1, "T", Sensor::cpu};
    for (const char* id : {"", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(writeGaugeFile(dir.path(), id, recipe), Failure);
        EXPECT_THROW(removeGaugeFile(dir.path(), id), Failure);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.json"));

    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0500);
        EXPECT_THROW(writeGaugeFile(dir.path(), "X", recipe), Failure);
        ::chmod(dir.path().c_str(), 0700);
    }
    recipe.title = "bad \xff";
    EXPECT_THROW(writeGaugeFile(dir.path(), "X", recipe), Failure);
    EXPECT_FALSE(std::filesystem::exists(dir / "X.json"));
}

TEST(GaugeFolder, AFolderOthersCanWriteToIsRefusedWithTheReason) {
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    try {
        writeGaugeFile(dir.path(), "X", Recipe{1, "T", Sensor::cpu});
        ADD_FAILURE() << "wrote into a folder anyone can write to";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorDescription,
                  "Bad owner or permissions on " + dir.path().string() + ": writable by others (mode 0777).");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "X.json"));
    ::chmod(dir.path().c_str(), 0700);
}

}  // namespace
}  // namespace vantelo
