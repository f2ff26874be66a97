// The built tree installed into a temporary prefix with cmake --install, then run from there.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int status = -1;  // exit status; -1 when it did not exit in time or by itself
    std::string out;
};

Outcome run(std::vector<std::string> arguments, const test::TempDir& scratch) {
    int out = ::open((scratch / "run.out").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    test::ChildProcess child({.arguments = std::move(arguments), .stdoutFd = out, .stderrFd = out});
    ::close(out);
    Outcome result;
    if (auto status = child.waitFor(120s); status && WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
    result.out = test::fileText(scratch / "run.out");
    return result;
}

class InstalledTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Outcome install =
            run({VANTELO_CMAKE, "--install", VANTELO_BUILD_DIR, "--prefix", prefix.path().string()}, scratch);
        ASSERT_EQ(install.status, 0) << install.out;
        std::ifstream manifest(fs::path(VANTELO_BUILD_DIR) / "install_manifest.txt");
        for (std::string line; std::getline(manifest, line);) {
            if (!line.empty()) installed.insert(fs::relative(line, prefix.path()).string());
        }
    }
    fs::path operator/(std::string_view relative) const { return prefix / relative; }

    test::TempDir prefix, scratch;
    std::set<std::string> installed;  // relative to the prefix
};

TEST_F(InstalledTreeTest, ProgramsOnPathHelpersInTheirPrivateFolderAndTheDesktopFiles) {
    const std::set<std::string> expected = {
        "bin/vantelo",
        "bin/vantelo-cli",
        "libexec/vantelo/vantelo-recorder",
        "libexec/vantelo/vantelo-traffic",
        "share/applications/vantelo.desktop",
        "share/icons/hicolor/scalable/apps/vantelo.svg",
        "share/metainfo/org.vantelo.Vantelo.metainfo.xml",
        "share/man/man1/vantelo.1.gz",
        "share/man/man1/vantelo-cli.1.gz",
    };
    EXPECT_EQ(installed, expected);
    for (const std::string& file : expected) {
        EXPECT_TRUE(fs::is_regular_file(*this / file)) << file;
        if (file.starts_with("bin/") || file.starts_with("libexec/")) {
            EXPECT_EQ(::access((*this / file).c_str(), X_OK), 0) << file;
        }
    }
}

TEST_F(InstalledTreeTest, InstalledCliAnswersItsVersion) {
    const Outcome version = run({(*this / "bin/vantelo-cli").string(), "--version"}, scratch);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vantelo-cli ") + VANTELO_VERSION + "\n");
}

// The application starts its recorder as `vantelo --sampler`, which replaces itself with the
// recorder image from the private folder; a Reading arriving proves that image runs from there.
TEST_F(InstalledTreeTest, InstalledProgramRecordsThroughItsPrivateRecorderImage) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds), 0);
    test::ChildProcess recorder(
        {.arguments = {(*this / "bin/vantelo").string(), "--sampler", std::to_string(::getpid())},
         .environment = {"VANTELO_DATA_DIRECTORY=" + (scratch / "data").string()},
         .stdoutFd = fds[1]});
    ::close(fds[1]);
    ASSERT_TRUE(recorder.started());
    pollfd ready{.fd = fds[0], .events = POLLIN, .revents = 0};
    ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no Reading within 30 s";
    std::string datagram(1 << 20, '\0');
    const ssize_t size = ::recv(fds[0], datagram.data(), datagram.size(), 0);
    ::close(fds[0]);
    ASSERT_GT(size, 0);
    EXPECT_EQ(datagram.front(), '{');

    std::error_code ec;
    const fs::path image = fs::read_symlink("/proc/" + std::to_string(recorder.pid()) + "/exe", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(fs::equivalent(image, *this / "libexec/vantelo/vantelo-recorder")) << image;
}

TEST_F(InstalledTreeTest, DesktopEntryMetainfoAndManualsAreValid) {
    const Outcome desktop =
        run({VANTELO_DESKTOP_FILE_VALIDATE, (*this / "share/applications/vantelo.desktop").string()}, scratch);
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    EXPECT_EQ(desktop.out, "");
    const Outcome metainfo = run({VANTELO_APPSTREAMCLI, "validate", "--no-net",
                                  (*this / "share/metainfo/org.vantelo.Vantelo.metainfo.xml").string()},
                                 scratch);
    EXPECT_EQ(metainfo.status, 0) << metainfo.out;

    // The launcher's icon is the installed one.
    const std::string entry = test::fileText(*this / "share/applications/vantelo.desktop");
    EXPECT_NE(entry.find("\nIcon=vantelo\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=vantelo\n"), std::string::npos) << entry;

    for (const char* program : {"vantelo", "vantelo-cli"}) {
        const std::string page =
            run({VANTELO_GZIP, "-dc", (*this / "share/man/man1" / (std::string(program) + ".1.gz")).string()}, scratch)
                .out;
        std::string name = program;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_NE(page.find(".TH " + name + " \"1\""), std::string::npos) << program << "\n" << page.substr(0, 400);
        EXPECT_NE(page.find("\\-\\-version"), std::string::npos) << program;
    }
}

TEST_F(InstalledTreeTest, UninstallRemovesExactlyWhatWasInstalled) {
    const fs::path foreign[] = {prefix.write("bin/someone-elses-tool", "x"),
                                prefix.write("share/applications/other.desktop", "x"),
                                prefix.write("share/man/man1/other.1", "x")};
    const Outcome uninstall = run({"/bin/bash", std::string(VANTELO_SOURCE_DIR) + "/scripts/uninstall.sh",
                                   std::string(VANTELO_BUILD_DIR) + "/install_manifest.txt"},
                                  scratch);
    EXPECT_EQ(uninstall.status, 0) << uninstall.out;
    for (const std::string& file : installed) EXPECT_FALSE(fs::exists(fs::symlink_status(*this / file))) << file;
    for (const fs::path& file : foreign) EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_FALSE(fs::exists(*this / "libexec/vantelo"));
    EXPECT_TRUE(fs::is_directory(*this / "share/man/man1")) << "shared folders stay";
}

}  // namespace
}  // namespace vantelo
