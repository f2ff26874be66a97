/*
 * Tests the data-folder paths: how the root folder is chosen from an override, an XDG-style data
 * folder and the home folder; that the process-wide root is fixed once it is first resolved; and
 * that folders created for it come out with mode 0700 under both a permissive and a restrictive
 * umask, while existing folders keep their mode. Creation reports failure as an optional message
 * string, empty on success.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/Paths.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// Reads a path's permission bits, masking off the file-type bits with 07777 so a directory
// compares equal to 0700; a failed stat fails the test and yields 0 from the zeroed struct.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(Paths, RootResolution) {
    struct Case {
        const char* overrideDir;
        const char* xdg;
        const char* home;
        const char* root;
    };
    for (const auto& c : {
             // A non-null override wins as given, even when relative or empty; without one, an
             // absolute XDG value gets Vantelo appended, while a relative or empty one falls back
             // to the home folder's .local/share/Vantelo.
             Case{"/tmp/x", "/data", "/home/u", "/tmp/x"},
             Case{"relative dir ", nullptr, "/home/u", "relative dir "},
             Case{"", nullptr, "/home/u", ""},
             Case{nullptr, "/data", "/home/u", "/data/Vantelo"},
             Case{nullptr, "relative", "/home/u", "/home/u/.local/share/Vantelo"},
             Case{nullptr, "", "/home/u", "/home/u/.local/share/Vantelo"},
             Case{nullptr, nullptr, "/home/u", "/home/u/.local/share/Vantelo"},
         }) {
        EXPECT_EQ(Paths::resolveRoot(c.overrideDir, c.xdg, c.home), fs::path(c.root))
            << (c.overrideDir ? c.overrideDir : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

// The only test that touches the process-wide root, so it decides what root() resolves to.
TEST(Paths, OverrideDecidesEveryDirectoryAndPrepareMakesThemPrivate) {
    test::TempDir tmp;
    // Two levels below the temporary folder, so prepare must also create the intermediate deep
    // folder, which is checked for 0700 too.
    fs::path root = tmp / "deep/x";
    ::setenv("VANTELO_DATA_DIRECTORY", root.c_str(), 1);
    EXPECT_EQ(Paths::root(), root);
    EXPECT_EQ(Paths::history(), root / "History");
    EXPECT_EQ(Paths::recipes(), root / "Gauges");
    ::setenv("VANTELO_DATA_DIRECTORY", "/elsewhere", 1);
    EXPECT_EQ(Paths::root(), root) << "resolved once per process";

    ::umask(022);
    // Under umask 022 ordinary creation would give 0755, so the 0700 checked next must come from
    // prepare itself.
    ASSERT_EQ(Paths::prepare(), std::nullopt);
    for (const auto& dir : {tmp / "deep", root, Paths::history(), Paths::recipes()}) EXPECT_EQ(modeOf(dir), 0700u) << dir;

    ::chmod(Paths::history().c_str(), 0750);
    EXPECT_EQ(Paths::prepare(), std::nullopt) << "an existing tree is fine";
    EXPECT_EQ(modeOf(Paths::history()), 0750u) << "existing permissions are left alone";
}

TEST(Paths, PrivateUnderRestrictiveUmask) {
    test::TempDir tmp;
    // 0277 strips owner write and search from new folders, yet both levels must still come out
    // 0700; the old mask is restored before asserting so a failed assertion cannot leave it in
    // place.
    mode_t old = ::umask(0277);
    auto failure = Paths::createPrivateDirectories(tmp / "a/b");
    ::umask(old);
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(tmp / "a/b"), 0700u);
}

TEST(Paths, FailureNamesThePathAndTheReason) {
    test::TempDir tmp;
    tmp.write("file", "x");
    // A regular file partway along the path makes creation fail; the message must name that file's
    // path and the system's reason text.
    auto failure = Paths::createPrivateDirectories(tmp / "file/History");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find((tmp / "file").string()), std::string::npos) << *failure;
    EXPECT_NE(failure->find("Not a directory"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace vantelo
