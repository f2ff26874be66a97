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

}  // namespace
}  // namespace vantelo
