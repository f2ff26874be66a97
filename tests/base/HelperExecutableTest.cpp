#include <gtest/gtest.h>

#include "base/HelperExecutable.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;

// An installed tree and a build tree side by side, each helper a file with the given mode.
class HelpersTest : public ::testing::Test {
protected:
    void file(const std::string& relative, fs::perms mode) {
        fs::permissions(tmp.write(relative, "#!/bin/sh\n"), mode);
    }
    fs::path privateFolder(const fs::path& programs) const {
        return (programs / helperFolderFromPrograms()).lexically_normal();
    }
    test::TempDir tmp;
};

TEST_F(HelpersTest, PrivateFolderFirstThenBesideTheProgramNeverABareName) {
    const fs::path installed = tmp / "usr/bin";
    const fs::path helpers = privateFolder(installed);
    ASSERT_EQ(helpers.string().rfind((tmp / "usr").string(), 0), 0u) << "the private folder stays inside the prefix";
    fs::create_directories(installed);
    const auto executable = fs::perms::owner_all;
    const auto readable = fs::perms::owner_read | fs::perms::owner_write;
    const std::string inHelpers = fs::relative(helpers, tmp.path()).string();
    file(inHelpers + "/vantelo-recorder", executable);
    file(inHelpers + "/vantelo-traffic", executable);
    file("usr/bin/vantelo-traffic", executable);  // a stray copy on PATH loses
    file(inHelpers + "/unreadable-helper", readable);
    file("usr/bin/unreadable-helper", executable);
    fs::create_directories(helpers / "folder-helper");
    file("usr/bin/folder-helper", executable);
    file("build/bin/vantelo-recorder", executable);

    struct Case {
        fs::path programs;
        const char* name;
        fs::path expected;
    };
    for (const Case& c : {
             Case{installed, "vantelo-recorder", helpers / "vantelo-recorder"},
             Case{installed, "vantelo-traffic", helpers / "vantelo-traffic"},
             // The recorder image itself runs from the private folder and finds its sibling there.
             Case{helpers, "vantelo-traffic", helpers / "vantelo-traffic"},
             Case{tmp / "build/bin", "vantelo-recorder", tmp / "build/bin/vantelo-recorder"},
             Case{installed, "unreadable-helper", installed / "unreadable-helper"},
             Case{installed, "folder-helper", installed / "folder-helper"},
             Case{installed, "missing-helper", helpers / "missing-helper"},
         }) {
        EXPECT_EQ(helperExecutable(c.programs, c.name), c.expected) << c.programs << " " << c.name;
    }
}

TEST_F(HelpersTest, RunningProgramLooksBesideItselfInABuildTree) {
    // This test binary lives in the build tree's program folder, beside the real helpers.
    const fs::path found = helperExecutable("vantelo-recorder");
    EXPECT_EQ(found.filename(), "vantelo-recorder");
    EXPECT_TRUE(fs::equivalent(found, fs::path(VANTELO_BINARY_DIR) / "vantelo-recorder")) << found;
}

}  // namespace
}  // namespace vantelo
