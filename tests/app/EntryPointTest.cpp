// The real executable, started in each role.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

TEST(EntryPoint, RecorderThatCannotPrepareItsFoldersExitsWithOneLineAndStatusOne) {
    test::TempDir tmp;
    tmp.write("blocker", "a file where the data root should be");
    int err = ::open((tmp / "stderr").c_str(), O_CREAT | O_WRONLY, 0600);
    test::ChildProcess child({.arguments = {test::vanteloExecutable(), "--sampler", std::to_string(::getpid())},
                              .environment = {"VANTELO_DATA_DIRECTORY=" + (tmp / "blocker/root").string()},
                              .stderrFd = err});
    ::close(err);
    auto status = child.waitFor(20s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    std::string text = test::fileText(tmp / "stderr");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_NE(text.find("blocker"), std::string::npos) << text;
}

TEST(EntryPoint, ApplicationRunsItsEventLoopAndQuitsCleanlyOnSigterm) {
    test::TempDir tmp;
    // An ill-formed recorder invocation is the application role.
    test::ChildProcess child({.arguments = {test::vanteloExecutable(), "--sampler", "12x"},
                              .environment = {"QT_QPA_PLATFORM=offscreen", "VANTELO_DATA_DIRECTORY=" + tmp.path().string(),
                                              "XDG_RUNTIME_DIR=" + tmp.path().string(), "HOME=" + tmp.path().string()}});
    ASSERT_TRUE(child.started());
    EXPECT_FALSE(child.waitFor(1500ms)) << "the application must keep running";
    child.signal(SIGTERM);
    auto status = child.waitFor(20s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Answered before any display or single-instance work: no DISPLAY, no runtime folder, and a
// running copy's lock would not matter.
TEST(EntryPoint, HelpAndVersionPrintAndExitZeroAndAnUnknownOptionIsOneLineAndStatusTwo) {
    struct Case {
        std::vector<std::string> words;
        int status;
        bool onStdout;
        std::string contains;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, true, "Usage: "},
        {{"-h"}, 0, true, "--version"},
        {{"--version"}, 0, true, "vantelo 0."},
        {{"--frobnicate"}, 2, false, "unknown option '--frobnicate'"},
        {{"--help", "--bogus"}, 0, true, "Usage: "},
        {{"--bogus", "--help"}, 2, false, "'--bogus'"},
        {{"plain"}, 2, false, "'plain'"},
    };
    for (const Case& c : cases) {
        test::TempDir tmp;
        int out = ::open((tmp / "out").c_str(), O_CREAT | O_WRONLY, 0600);
        int err = ::open((tmp / "err").c_str(), O_CREAT | O_WRONLY, 0600);
        test::ChildProcess::Options options{.arguments = {test::vanteloExecutable()},
                                            .environment = {"HOME=" + tmp.path().string()},
                                            .stdoutFd = out,
                                            .stderrFd = err};
        options.arguments.insert(options.arguments.end(), c.words.begin(), c.words.end());
        options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
        test::ChildProcess child(options);
        ::close(out);
        ::close(err);
        const auto status = child.waitFor(20s);
        ASSERT_TRUE(status) << c.words.front();
        ASSERT_TRUE(WIFEXITED(*status)) << c.words.front();
        EXPECT_EQ(WEXITSTATUS(*status), c.status) << c.words.front();
        const std::string printed = test::fileText(tmp / (c.onStdout ? "out" : "err"));
        const std::string silent = test::fileText(tmp / (c.onStdout ? "err" : "out"));
        EXPECT_NE(printed.find(c.contains), std::string::npos) << printed;
        EXPECT_TRUE(silent.empty()) << silent;
        if (!c.onStdout) {
            EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
        }
    }
}

}  // namespace
}  // namespace vantelo
