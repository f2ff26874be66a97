#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "probes/CallCounter.h"
#include "probes/TrafficSampler.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

// A fake resident traffic helper: each process appends its pid to "pids"; each request (a line on
// its input) is collection n, counted across restarts: it prints outN when present and the empty
// line that ends an answer. When hangN is present it instead leaves a child of its own in its
// place (recording the child's pid) and never answers; sessionN does the same with a child that
// has left the process group by setsid(); floodN makes it print without end; dieN makes it exit
// before answering.
constexpr const char* fakeTool = R"(#!/bin/sh
d=$(dirname "$0")
echo $$ >> "$d/pids"
while read -r request; do
  n=$(( $(cat "$d/count" 2>/dev/null || echo 0) + 1 ))
  echo $n > "$d/count"
  [ -f "$d/die$n" ] && exit 3
  if [ -f "$d/hang$n" ]; then
    sleep 30 >/dev/null &
    echo $! > "$d/helper$n"
    wait
  fi
  if [ -f "$d/session$n" ]; then
    setsid sleep 30 >/dev/null &
    echo $! > "$d/helper$n"
    wait
  fi
  if [ -f "$d/flood$n" ]; then
    while :; do echo "x.1,0,0,5,"; done
  fi
  [ -f "$d/out$n" ] && cat "$d/out$n"
  echo
done
)";

struct FakeTool {
    test::TempDir dir;
    std::string path = (dir / "traffic-tool").string();

    FakeTool() {
        dir.write("traffic-tool", fakeTool);
        ::chmod(path.c_str(), 0755);
    }
    void output(int run, std::string_view text) const { dir.write("out" + std::to_string(run), text); }
    void mark(std::string_view what, int run) const { dir.write(std::string(what) + std::to_string(run), ""); }
    int runs() const {
        std::ifstream in(dir / "count");
        int n = 0;
        in >> n;
        return n;
    }
    std::vector<pid_t> pids() const {
        std::ifstream in(dir / "pids");
        std::vector<pid_t> all;
        for (pid_t pid; in >> pid;) all.push_back(pid);
        return all;
    }
    pid_t helperOf(int run) const {
        std::ifstream in(dir / ("helper" + std::to_string(run)));
        pid_t pid = 0;
        in >> pid;
        return pid;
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
            .arguments = {},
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

TEST(TrafficSampler, OneHelperAnswersEveryCollectionAndTheSecondPublishesRates) {
    FakeTool tool;
    tool.output(1, ",bytes_in,bytes_out,socket,\ncurl.42,1000,0,11,\nsshd.7,0,0,12,\n");
    tool.output(2, ",bytes_in,bytes_out,socket,\ncurl.42,9000,4000,11,\nsshd.7,0,0,12,\n");
    tool.output(3, ",bytes_in,bytes_out,socket,\ncurl.42,9000,4000,11,\n");
    test::CallCounter counter;
    TrafficSampler sampler(fastOptions(tool, counter));
    ASSERT_TRUE(counter.waitFor(2));
    auto sample = sampler.cached();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->date, Date{1016});
    EXPECT_EQ(sample->rows, (std::vector<TrafficRow>{{"curl.42", 1000, 500}, {"sshd.7", 0, 0}}));
    ASSERT_TRUE(counter.waitFor(4));
    EXPECT_EQ(tool.pids().size(), 1u) << "started once, whatever the number of collections";
    EXPECT_EQ(sampler.helperStarts(), 1u);
}

TEST(TrafficSampler, NothingPublishedWhileTheToolIsMissing) {
    test::CallCounter counter;
    TrafficSampler sampler({.tool = "/nonexistent/vantelo-traffic", .interval = 20ms, .collected = counter.callback()});
    ASSERT_TRUE(counter.waitFor(3));
    EXPECT_FALSE(sampler.cached());
    EXPECT_EQ(sampler.helperPid(), 0);
}

// A helper that stops answering, floods its output, dies, or is killed from outside: the collection
// it owed is lost, the helper and anything it started are ended, and a new one answers the next.
struct BrokenCollection {
    const char* name;
    const char* mark;  // what the fake does at collection 2; empty: killed from outside instead
};

void PrintTo(const BrokenCollection& c, std::ostream* out) { *out << c.name; }

class TrafficSamplerBrokenHelper : public testing::TestWithParam<BrokenCollection> {};

TEST_P(TrafficSamplerBrokenHelper, IsEndedAndStartedAfreshAndRatesGoOnFromTheLastGoodCollection) {
    FakeTool tool;
    tool.output(1, "h\nx.1,0,0,5,\n");
    tool.output(2, "h\nx.1,8000,0,5,\n");
    tool.output(3, "h\nx.1,16000,0,5,\n");
    tool.output(4, "h\nx.1,24000,0,5,\n");
    const std::string mark = GetParam().mark;
    if (!mark.empty()) tool.mark(mark, 2);
    test::CallCounter counter;
    std::atomic<bool> killed = false;
    auto options = fastOptions(tool, counter);
    options.collected = [&, count = counter.callback()] {
        count();
        // Killed from outside between the first and the second collection, by its pid.
        if (mark.empty() && !killed.exchange(true)) ::kill(tool.pids().at(0), SIGKILL);
    };
    TrafficSampler sampler(options);
    ASSERT_TRUE(counter.waitFor(4));

    auto sample = sampler.cached();
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->rows.size(), 1u);
    // Collection 2 was lost; the helper started afresh answered 3 and 4, and 4 rates against 3.
    EXPECT_EQ(sample->rows[0].down, 8000.0 / 8);
    const auto pids = tool.pids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(goneOrZombie(pids[0])) << "the broken helper still runs";
    EXPECT_EQ(sampler.helperPid(), pids[1]);
    if (mark == "hang" || mark == "session") {
        EXPECT_TRUE(goneOrZombie(tool.helperOf(2))) << "the helper's own child outlived it";
    }
}

INSTANTIATE_TEST_SUITE_P(TrafficSampler, TrafficSamplerBrokenHelper,
                         testing::Values(BrokenCollection{"StopsAnswering", "hang"},
                                         BrokenCollection{"StopsAnsweringWithADaemonOfItsOwn", "session"},
                                         BrokenCollection{"FloodsItsOutput", "flood"}, BrokenCollection{"Dies", "die"},
                                         BrokenCollection{"KilledFromOutside", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrafficSampler, ReleasingTheSamplerEndsAHelperStillAtWork) {
    FakeTool tool;
    tool.mark("hang", 1);
    auto started = std::chrono::steady_clock::now();
    pid_t helperChild = 0;
    {
        TrafficSampler sampler({.tool = tool.path, .arguments = {}, .interval = 20ms, .timeLimit = 60s});
        while (!std::filesystem::exists(tool.dir / "helper1") && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(std::filesystem::exists(tool.dir / "helper1"));
        helperChild = tool.helperOf(1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(tool.runs(), 1);
    ASSERT_EQ(tool.pids().size(), 1u);
    EXPECT_TRUE(goneOrZombie(tool.pids()[0]));
    EXPECT_TRUE(goneOrZombie(helperChild));
}

}  // namespace
}  // namespace vantelo
