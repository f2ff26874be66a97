#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "latency/EchoResult.h"
#include "latency/FakePing.h"
#include "latency/PingProcess.h"
#include "support/ProcessTree.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using test::TempDir;

TEST(PingMeasure, RunsTheToolWithItsArgumentsAndOnlyTheCLocale) {
    TempDir dir;
    auto ping = test::fakePing(dir, "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.052 ms", 0);
    EXPECT_EQ(EchoResult::measure("127.0.0.1", "lo", ping), EchoResult::reply(0.052));
    EXPECT_EQ(test::fileText(dir / "ping.args"), "-n\n-c\n1\n-w\n2\n-W\n1\n-I\nlo\n127.0.0.1\n");
    // Nothing of the parent's environment is inherited (dash sets a PATH of its own only when
    // none is given, so PATH is left out of the check).
    std::string env = test::fileText(dir / "ping.env");
    EXPECT_EQ(env.substr(0, env.find('|', 2) + 1), "C|unset|");
}

TEST(PingMeasure, MapsTheToolsExitStatus) {
    struct Case {
        int status;
        EchoResult result;
    };
    for (const auto& c : {Case{0, EchoResult::reply(7.5)}, Case{1, EchoResult::noReply()},
                          Case{2, EchoResult::unavailable()}, Case{68, EchoResult::unavailable()}}) {
        TempDir dir;
        auto ping = test::fakePing(dir, "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=7.5 ms", c.status);
        EXPECT_EQ(EchoResult::measure("192.0.2.1", "eth0", ping), c.result) << c.status;
    }
}

TEST(PingMeasure, ToolThatCannotStartIsUnavailable) {
    TempDir dir;
    EXPECT_EQ(EchoResult::measure("127.0.0.1", "lo", dir / "no-such-ping"), EchoResult::unavailable());
    auto notExecutable = dir.write("ping", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(EchoResult::measure("127.0.0.1", "lo", notExecutable), EchoResult::unavailable());
}

TEST(PingMeasure, ToolKilledByASignalIsUnavailable) {
    TempDir dir;
    auto ping = dir.write("ping", "#!/bin/sh\necho time=1.0 ms\nkill -9 $$\n");
    ::chmod(ping.c_str(), 0755);
    EXPECT_EQ(EchoResult::measure("127.0.0.1", "lo", ping), EchoResult::unavailable());
}

TEST(PingMeasure, StopRequestKillsAHangingToolAndReapsIt) {
    TempDir dir;
    auto fifo = dir / "started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opens the fifo to say it runs, then hangs well past any test's patience.
    auto ping = dir.write("ping", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/started\"\nexec sleep 600\n");
    ::chmod(ping.c_str(), 0755);

    std::stop_source source;
    std::optional<EchoResult> result;
    std::jthread measuring([&] { result = EchoResult::measure("127.0.0.1", "lo", ping, source.get_token()); });
    std::string pid;
    {
        std::ifstream started(fifo);
        std::getline(started, pid);
    }
    source.request_stop();
    measuring.join();
    EXPECT_EQ(result, EchoResult::unavailable());
    // Reaped: no such process remains, not even as a zombie.
    EXPECT_FALSE(pid.empty());
    EXPECT_NE(::kill(std::stoi(pid), 0), 0);
}

TEST(PingMeasure, AlreadyStoppedStartsNothing) {
    TempDir dir;
    auto ping = test::fakePing(dir, "time=1 ms", 0);
    std::stop_source source;
    source.request_stop();
    EXPECT_EQ(runPing(ping, {}, source.get_token()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "ping.args"));
}

// A ping first on PATH that floods its output, never ends, or leaves processes behind in sessions
// of their own: each pass ends within its limit, keeps a bounded amount of output, and leaves
// nothing running.
TEST(PingMeasure, AHostilePingOnThePathIsCutOffWithEverythingItStarted) {
    struct Case {
        const char* name;
        std::string script;  // after "#!/bin/sh" and T set to the tree's folder
        EchoResult result;
        std::size_t noted;  // processes that note themselves
    };
    const std::string reply = "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.5 ms";
    const Case cases[] = {
        {"floods and never ends", "exec \"$T/noted\" 1 \"$T/flood\" '" + reply + "'", EchoResult::unavailable(), 1},
        {"hangs", "exec \"$T/noted\" 1 \"$T/sleeper\" 600", EchoResult::unavailable(), 1},
        {"hangs with a helper in a session of its own",
         "setsid \"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; done\n"
         "exec \"$T/noted\" 1 \"$T/sleeper\" 600",
         EchoResult::unavailable(), 2},
        {"answers, leaving a daemon that holds its output",
         "setsid \"$T/noted\" 2 \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.2\" ]; do sleep 0.01; done\n"
         "echo $$ > \"$T/pid.1\"\necho '" +
             reply + "'\nexit 0",
         EchoResult::reply(0.5), 2},
    };
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessTree tree;
        auto ping = tree.dir().write("bin/ping", "#!/bin/sh\nT='" + tree.path() + "'\n" + c.script + "\n");
        ::chmod(ping.c_str(), 0755);
        ::setenv("PATH", (tree.path() + "/bin:/usr/bin:/bin").c_str(), 1);
        const auto executable = defaultPingExecutable();
        ::setenv("PATH", saved.c_str(), 1);
        ASSERT_EQ(executable, ping);

        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(EchoResult::measure("127.0.0.1", "lo", executable), c.result);
        // The pass is bounded by a few seconds; a hang would never get here in time.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        ASSERT_TRUE(tree.noted(c.noted));
        EXPECT_EQ(tree.survivors(), "");
    }
}

// The ping found on PATH wins, as in the user's shell; relative entries, files that cannot be run
// and folders named ping are passed over.
TEST(PingMeasure, ToolIsLookedUpOnThePathFirst) {
    TempDir dir;
    auto runnable = dir.write("bin/ping", "#!/bin/sh\n");
    ::chmod(runnable.c_str(), 0755);
    dir.write("plain/ping", "#!/bin/sh\n");
    std::filesystem::create_directories(dir / "folder/ping");
    const std::string bin = (dir / "bin").string(), plain = (dir / "plain").string(),
                      folder = (dir / "folder").string();
    struct Case {
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {bin, true},
        {"relative:" + plain + "::" + folder + ":" + bin, true},
        {plain + ":" + folder, false},
        {"", false},
    };
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        ::setenv("PATH", c.path.c_str(), 1);
        auto found = defaultPingExecutable();
        if (c.found) {
            EXPECT_EQ(found, runnable) << c.path;
        } else {
            EXPECT_TRUE(found.string().rfind(dir.path().string(), 0) != 0) << c.path << " gave " << found;
        }
    }
    ::setenv("PATH", saved.c_str(), 1);
}

// The real tool, towards this machine only.
TEST(PingMeasure, RealPingToLoopback) {
    auto ping = defaultPingExecutable();
    if (::access(ping.c_str(), X_OK) != 0) GTEST_SKIP() << "no ping installed";
    EchoResult result = EchoResult::measure("127.0.0.1", "lo", ping);
    if (result == EchoResult::unavailable()) GTEST_SKIP() << "ping may not open an ICMP socket here";
    ASSERT_EQ(result.kind, EchoResult::Kind::reply);
    EXPECT_GE(*result.milliseconds, 0);
}

}  // namespace
}  // namespace vantelo
