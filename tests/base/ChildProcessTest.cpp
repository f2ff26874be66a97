// Children we start, against children that misbehave: flood us, never end, ignore SIGTERM, or
// leave processes behind in sessions of their own. Real processes; every one they make is checked
// gone, and killed by the test itself should the code under test have let it live.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/ChildProcess.h"
#include "base/ChildRun.h"
#include "support/ProcessTree.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// sh -c script with a plain PATH and the tree's folder as its whole environment.
ChildLaunch shell(const test::ProcessTree& tree, const std::string& script) {
    return {.executable = "/bin/sh",
            .arguments = {"-c", script},
            .environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "T=" + tree.path()}};
}

TEST(ChildRun, CollectsOutputAndStatusOfAWellBehavedChild) {
    struct Case {
        const char* script;
        std::string output;
        std::optional<int> exitStatus;
        bool succeeded;
    };
    const Case cases[] = {
        {"printf 'a b\\n'; exit 0", "a b\n", 0, true},
        {"printf x; exit 3", "x", 3, false},
        {"printf y; kill -KILL $$", "y", std::nullopt, false},
        // Only the usual three descriptors reach the child, whatever we hold open.
        {"ls /proc/$$/fd; true", "0\n1\n2\n", 0, true},
        {"printf '%s|%s' \"${T:+set}\" \"${HOME-unset}\"", "set|unset", 0, true},
    };
    test::ProcessTree tree;
    for (const Case& c : cases) {
        const ChildRun run = runChild(shell(tree, c.script), {});
        EXPECT_EQ(run.output, c.output) << c.script;
        EXPECT_EQ(run.exitStatus(), c.exitStatus) << c.script;
        EXPECT_EQ(run.succeeded(), c.succeeded) << c.script;
        EXPECT_FALSE(run.timedOut || run.killed || run.outputCut) << c.script;
    }
}

TEST(ChildRun, RunsInItsWorkingDirectoryWithTheNullDeviceForInput) {
    test::ProcessTree tree;
    ChildLaunch launch = shell(tree, "pwd; cat; readlink /proc/$$/fd/0 /proc/$$/fd/2");
    launch.workingDirectory = tree.path();
    EXPECT_EQ(runChild(launch, {}).output, tree.path() + "\n/dev/null\n/dev/null\n");
}

TEST(ChildRun, SaysWhyAChildCannotStart) {
    test::TempDir dir;
    dir.write("plain", "#!/bin/sh\n");
    auto noInterpreter = dir.write("garbage", "not a program\n");
    ::chmod(noInterpreter.c_str(), 0755);
    struct Case {
        ChildLaunch launch;
        int error;
    };
    const Case cases[] = {
        {{.executable = dir / "missing"}, ENOENT},
        {{.executable = dir / "plain"}, EACCES},
        {{.executable = noInterpreter}, ENOEXEC},
        {{.executable = "/bin/true", .workingDirectory = dir / "no-such-folder"}, ENOENT},
    };
    for (const Case& c : cases) {
        try {
            runChild(c.launch, {});
            ADD_FAILURE() << c.launch.executable << " started";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error) << c.launch.executable;
        }
    }
}

// The attacks: each row is a child that misbehaves; every process it makes notes its pid.
TEST(ChildRun, EndsTheWholeTreeOfAChildThatMisbehaves) {
    struct Case {
        const char* name;
        const char* script;
        std::size_t noted;
        ChildLimits limits;
        bool timedOut, killed, outputCut;
    };
    const ChildLimits brief{.timeLimit = 300ms, .killGrace = 300ms};
    const Case cases[] = {
        {"floods its output",
         R"(exec "$T/noted" 1 "$T/flood")",
         1,
         {.timeLimit = 60s, .maxOutput = 100000},
         false,
         true,
         true},
        {"never ends", R"(exec "$T/noted" 1 "$T/sleeper" 600)", 1, brief, true, false, false},
        {"ignores SIGTERM", R"(trap '' TERM; exec "$T/noted" 1 "$T/sleeper" 600)", 1, brief, true, true, false},
        {"leaves a helper in its group",
         R"("$T/noted" 2 "$T/sleeper" 600 & while [ ! -s "$T/pid.2" ]; do sleep 0.01; done; exec "$T/noted" 1 "$T/sleeper" 600)",
         2, brief, true, false, false},
        // setsid() leaves the process group, which a group-wide kill would miss.
        {"leaves a helper in a session of its own",
         R"(setsid "$T/noted" 2 "$T/sleeper" 600 & while [ ! -s "$T/pid.2" ]; do sleep 0.01; done; exec "$T/noted" 1 "$T/sleeper" 600)",
         2, brief, true, false, false},
        {"forks a chain of sessions",
         R"(setsid "$T/noted" 2 sh -c 'setsid "$T/noted" 3 "$T/sleeper" 600 & exec "$T/sleeper" 600' &
            while [ ! -s "$T/pid.3" ]; do sleep 0.01; done; exec "$T/noted" 1 "$T/sleeper" 600)",
         3, brief, true, false, false},
        // Its end is the end of the run: what it leaves holding the output must not keep us reading.
        {"exits at once, leaving a daemon that holds its output",
         R"(setsid "$T/noted" 2 sh -c "trap '' TERM; exec '$T/sleeper' 600" &
            while [ ! -s "$T/pid.2" ]; do sleep 0.01; done; exec "$T/noted" 1 true)",
         2,
         {.timeLimit = 60s},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessTree tree;
        const auto started = Clock::now();
        const ChildRun run = runChild(shell(tree, c.script), c.limits);
        // Far beyond the limits, yet a run that waited on the tree would never get here in time.
        EXPECT_LT(Clock::now() - started, 30s);
        EXPECT_EQ(run.timedOut, c.timedOut);
        EXPECT_EQ(run.killed, c.killed);
        EXPECT_EQ(run.outputCut, c.outputCut);
        EXPECT_LE(run.output.size(), c.limits.maxOutput);
        if (c.outputCut) {
            EXPECT_EQ(run.output.size(), c.limits.maxOutput);
        }
        ASSERT_TRUE(tree.noted(c.noted));
        EXPECT_EQ(tree.survivors(), "");
    }
}

TEST(ChildRun, AStopRequestEndsTheTreeAtOnce) {
    test::ProcessTree tree;
    std::stop_source stop;
    std::jthread stopper([&] {
        if (tree.noted(2)) stop.request_stop();
    });
    const ChildRun run =
        runChild(shell(tree, R"(setsid "$T/noted" 2 "$T/sleeper" 600 & exec "$T/noted" 1 "$T/sleeper" 600)"),
                 {.timeLimit = 60s}, stop.get_token());
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.killed);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(tree.survivors(), "");
}

// A resident child: requests on its input, answers on its output, ended on demand.
TEST(ChildProcess, ServesRequestsUntilEndedWithEverythingItStarted) {
    test::ProcessTree tree;
    ChildLaunch launch =
        shell(tree, R"(setsid "$T/noted" 2 "$T/sleeper" 600 & while [ ! -s "$T/pid.2" ]; do sleep 0.01; done;
        while read line; do echo "got $line"; done)");
    launch.input = ChildStream::pipe;
    ChildProcess child = ChildProcess::start(launch);
    ASSERT_GT(child.pid(), 0);
    ASSERT_GE(child.input(), 0);
    ASSERT_GE(child.output(), 0);
    ASSERT_EQ(::write(child.input(), "one\n", 4), 4);
    std::string answer;
    char c;
    while (answer.find('\n') == std::string::npos && ::read(child.output(), &c, 1) == 1) answer += c;
    EXPECT_EQ(answer, "got one\n");
    EXPECT_FALSE(child.collect());
    ASSERT_TRUE(tree.noted(1));

    child.end(2s);
    EXPECT_TRUE(child.finished());
    ASSERT_TRUE(child.waitStatus());
    EXPECT_TRUE(WIFSIGNALED(*child.waitStatus()));
    EXPECT_EQ(WTERMSIG(*child.waitStatus()), SIGTERM);
    EXPECT_EQ(tree.survivors(), "");
}

TEST(ChildProcess, ReleasingItOrLosingItsOwnerEndsTheTree) {
    const char* script = R"(setsid "$T/noted" "$0.2" "$T/sleeper" 600 &
        while [ ! -s "$T/pid.$0.2" ]; do sleep 0.01; done; exec "$T/noted" "$0.1" "$T/sleeper" 600)";
    test::ProcessTree tree;
    {
        ChildLaunch launch = shell(tree, script);
        launch.arguments.push_back("released");
        ChildProcess child = ChildProcess::start(launch);
        ASSERT_TRUE(tree.noted(2));
    }
    EXPECT_EQ(tree.survivors(), "");

    // The owner killed outright: its keeper sees the owner's end of their socket close.
    const pid_t owner = ::fork();
    if (owner == 0) {
        try {
            ChildLaunch launch = shell(tree, script);
            launch.arguments.push_back("orphaned");
            ChildProcess child = ChildProcess::start(launch);
            while (true) ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ASSERT_GT(owner, 0);
    const bool noted = tree.noted(4);
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    ASSERT_TRUE(noted);
    EXPECT_EQ(tree.survivors(), "");
}

}  // namespace
}  // namespace vantelo
