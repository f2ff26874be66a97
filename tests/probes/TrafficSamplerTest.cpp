#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "probes/CallCounter.h"
#include "probes/TrafficSampler.h"
#include "support/ProcessTree.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// A fake traffic tool: run n prints outN when present; when hangN is present it then waits for
// SIGTERM with hangN's text as its trap ("" keeps the default: die), recording its helper's pid.
constexpr const char* fakeTool = R"(#!/bin/sh
d=$(dirname "$0")
n=$(( $(cat "$d/count" 2>/dev/null || echo 0) + 1 ))
echo $n > "$d/count"
[ -f "$d/out$n" ] && cat "$d/out$n"
if [ -f "$d/hang$n" ]; then
  action=$(cat "$d/hang$n")
  [ -n "$action" ] && trap "$action" TERM
  sleep 30 >/dev/null &
  echo $! > "$d/helper$n"
  wait
fi
exit 0
)";

struct FakeTool {
    test::TempDir dir;
    std::string path = (dir / "traffic-tool").string();

    FakeTool() {
        dir.write("traffic-tool", fakeTool);
        ::chmod(path.c_str(), 0755);
    }
    void output(int run, std::string_view text) const { dir.write("out" + std::to_string(run), text); }
    void hang(int run, std::string_view trapAction) const { dir.write("hang" + std::to_string(run), trapAction); }
    int runs() const {
        std::ifstream in(dir / "count");
        int n = 0;
        in >> n;
        return n;
    }
};

// Wall-clock dates 8 s apart, one per successful collection (and one at creation).
struct SteppingClock {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::function<Date()> function() const {
        return [calls = calls] { return Date{1000.0 + 8.0 * calls->fetch_add(1)}; };
    }
};

TrafficSampler::Options fastOptions(const FakeTool& tool, test::CallCounter& counter) {
    return {.tool = tool.path,
            .interval = 20ms,
            .timeLimit = 300ms,
            .clock = SteppingClock().function(),
            .collected = counter.callback()};
}

bool goneOrZombie(pid_t pid) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (!stat || close == std::string::npos || text.substr(close + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(TrafficSampler, FirstRunOnlyEstablishesTotalsAndTheSecondPublishesRates) {
    FakeTool tool;
    tool.output(1, ",bytes_in,bytes_out,socket,\ncurl.42,1000,0,11,\nsshd.7,0,0,12,\n");
    tool.output(2, ",bytes_in,bytes_out,socket,\ncurl.42,9000,4000,11,\nsshd.7,0,0,12,\n");
    test::CallCounter counter;
    TrafficSampler sampler(fastOptions(tool, counter));
    ASSERT_TRUE(counter.waitFor(2));
    auto sample = sampler.cached();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->date, Date{1016});
    EXPECT_EQ(sample->rows, (std::vector<TrafficRow>{{"curl.42", 1000, 500}, {"sshd.7", 0, 0}}));
}

TEST(TrafficSampler, NothingPublishedWhileTheToolIsMissing) {
    test::CallCounter counter;
    TrafficSampler sampler({.tool = "/nonexistent/vantelo-traffic", .interval = 20ms, .collected = counter.callback()});
    ASSERT_TRUE(counter.waitFor(3));
    EXPECT_FALSE(sampler.cached());
}

// The helper is our own, but what runs under its name may not be: one that floods or leaves
// daemons behind costs a bounded run and nothing after it.
TEST(TrafficSampler, AHelperThatFloodsOrLeavesDaemonsCostsOneBoundedRun) {
    struct Case {
        const char* name;
        std::string script;  // after T is set to the tree's folder
    };
    const Case cases[] = {
        {"floods", "exec \"$T/noted\" \"r$$\" \"$T/flood\" 'x.1,1,1,'"},
        {"leaves a daemon holding its output",
         "setsid \"$T/noted\" \"d$$\" \"$T/sleeper\" 600 &\nwhile [ ! -s \"$T/pid.d$$\" ]; do sleep 0.01; done\n"
         "echo $$ > \"$T/pid.r$$\"\necho h\necho x.1,1,1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessTree tree;
        auto tool = tree.dir().write("tool", "#!/bin/sh\nT='" + tree.path() + "'\n" + c.script + "\n");
        ::chmod(tool.c_str(), 0755);
        test::CallCounter counter;
        {
            TrafficSampler sampler({.tool = tool.string(),
                                    .interval = 20ms,
                                    .timeLimit = 60s,
                                    .clock = SteppingClock().function(),
                                    .collected = counter.callback()});
            // A run that flooded or waited on its daemon would hold the second run up for a minute.
            ASSERT_TRUE(counter.waitFor(2, 30s));
        }
        EXPECT_EQ(tree.survivors(), "");
        EXPECT_GE(tree.pids().size(), 2u);
    }
}

struct TimeLimitCase {
    const char* name;
    const char* trapAction;
    double expectedDown;  // of the sample after the third run
};

void PrintTo(const TimeLimitCase& c, std::ostream* out) { *out << c.name; }

class TrafficSamplerTimeLimit : public testing::TestWithParam<TimeLimitCase> {};

TEST_P(TrafficSamplerTimeLimit, OverrunningToolIsTerminatedAndCountsOnlyWhenItStillExitsZero) {
    FakeTool tool;
    tool.output(1, "h\nx.1,0,0,5,\n");
    tool.output(2, "h\nx.1,8000,0,5,\n");
    tool.hang(2, GetParam().trapAction);
    tool.output(3, "h\nx.1,16000,0,5,\n");
    test::CallCounter counter;
    TrafficSampler sampler(fastOptions(tool, counter));
    ASSERT_TRUE(counter.waitFor(3));

    auto sample = sampler.cached();
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->rows.size(), 1u);
    EXPECT_EQ(sample->rows[0].down, GetParam().expectedDown);

    std::ifstream helperPid(tool.dir / "helper2");
    pid_t helper = 0;
    ASSERT_TRUE(helperPid >> helper);
    EXPECT_TRUE(goneOrZombie(helper)) << "the tool's own child outlived the time limit";
}

INSTANTIATE_TEST_SUITE_P(TrafficSampler, TrafficSamplerTimeLimit,
                         testing::Values(
                             // Killed: the run is discarded and the third run rates its growth against the first.
                             TimeLimitCase{"KilledRunIsDiscarded", "", 16000.0 / 8},
                             TimeLimitCase{"RunThatExitsZeroOnTerminationCounts", "exit 0", 8000.0 / 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrafficSampler, ReleasingTheSamplerEndsARunningTool) {
    FakeTool tool;
    tool.output(1, "h\n");
    tool.hang(1, "");
    auto started = std::chrono::steady_clock::now();
    {
        TrafficSampler sampler({.tool = tool.path, .interval = 20ms, .timeLimit = 60s});
        while (!std::filesystem::exists(tool.dir / "helper1") && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(std::filesystem::exists(tool.dir / "helper1"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(tool.runs(), 1);
    std::ifstream helperPid(tool.dir / "helper1");
    pid_t helper = 0;
    ASSERT_TRUE(helperPid >> helper);
    EXPECT_TRUE(goneOrZombie(helper));
}

}  // namespace
}  // namespace vantelo
