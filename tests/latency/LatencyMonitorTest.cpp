#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>

#include "folders/CoreApplication.h"
#include "latency/FakePing.h"
#include "latency/LatencyMonitor.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using test::processEventsUntil;
using namespace std::chrono_literals;

[[maybe_unused]] auto* const coreApplication =
    ::testing::AddGlobalTestEnvironment(new test::CoreApplicationEnvironment);

const ProbeRoute wired{"eth0", "192.0.2.1"};
const ProbeRoute wireless{"wlan0", "192.168.1.1"};

// The network as the monitor sees it: scripted routes, scripted replies per host, a record of every
// ping, an optional hold on pings, and pauses that only end when the test says so.
class FakeNetwork {
public:
    std::deque<std::optional<ProbeRoute>> routes{wired};  // the last one stays
    std::map<std::string, EchoResult> replies{{"192.0.2.1", EchoResult::reply(1.234)},
                                              {"1.1.1.1", EchoResult::reply(20)}};
    std::vector<std::pair<std::string, std::string>> pings;  // host, interface
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::function<void()>> sleeping;
    int maxConcurrent = 0;
    bool hold = false;

    LatencyMonitor::Environment environment() {
        LatencyMonitor::Environment e;
        e.currentRoute = [this] {
            auto route = routes.front();
            if (routes.size() > 1) routes.pop_front();
            return route;
        };
        e.measure = [this](const std::string& host, const std::string& interface, std::stop_token stop) {
            std::unique_lock lock(mutex_);
            pings.emplace_back(host, interface);
            maxConcurrent = std::max(maxConcurrent, ++concurrent_);
            pingStarted_.notify_all();
            wake_.wait(lock, stop, [this] { return !hold; });
            --concurrent_;
            auto it = replies.find(host);
            return it == replies.end() ? EchoResult::unavailable() : it->second;
        };
        e.now = [] { return Date{800000000}; };
        e.sleep = [this](std::chrono::milliseconds duration, QObject*, std::function<void()> resume) {
            pauses.push_back(duration);
            sleeping.push_back(std::move(resume));
        };
        return e;
    }

    std::size_t pingCount() {
        std::lock_guard lock(mutex_);
        return pings.size();
    }
    void waitForPing(std::size_t count) {
        std::unique_lock lock(mutex_);
        pingStarted_.wait(lock, [&] { return pings.size() >= count; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold = false;
        wake_.notify_all();
    }
    // Ends the newest pause, as its timer would.
    void wakeUp() {
        auto resume = sleeping.back();
        resume();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable pingStarted_;
    int concurrent_ = 0;
};

class LatencyMonitorTest : public ::testing::Test {
protected:
    LatencyMonitorTest() : settings_(QString::fromStdString((dir_ / "Vantelo.ini").string()), QSettings::IniFormat) {
        settings_.setValue(LatencyMonitor::enabledKey, true);
    }

    std::unique_ptr<LatencyMonitor> showing(const std::optional<std::string>& device = "eth0") {
        auto monitor = std::make_unique<LatencyMonitor>(settings_, network_.environment());
        monitor->setDevice(device);
        monitor->setVisible(true);
        return monitor;
    }

    // Runs events until a pass has ended, which is when it asks for its pause.
    bool passEnds(std::size_t pauses = 1) {
        return processEventsUntil([&] { return network_.pauses.size() >= pauses; });
    }

    test::TempDir dir_;
    QSettings settings_;
    FakeNetwork network_;
};

TEST_F(LatencyMonitorTest, PassPingsGatewayThenPublicAddressAndPauses) {
    auto monitor = showing();
    EXPECT_EQ(monitor->gateway(), "Measuring…");
    EXPECT_EQ(monitor->measured(), std::nullopt);
    ASSERT_TRUE(passEnds());

    EXPECT_EQ(monitor->gateway(), "1.2 ms");
    EXPECT_EQ(monitor->remote(), "20.0 ms");
    EXPECT_EQ(monitor->measured(), Date{800000000});
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(monitor->measuredTime(), "06:13:20");  // 2026-05-09 06:13:20 UTC
    EXPECT_EQ(LatencyMonitor::measuredAccessibilityLabel("20:53:20"), "Last measured at 20:53:20");
    using Ping = std::pair<std::string, std::string>;
    EXPECT_EQ(network_.pings, (std::vector<Ping>{{"192.0.2.1", "eth0"}, {"1.1.1.1", "eth0"}}));
    EXPECT_EQ(network_.maxConcurrent, 1);
    EXPECT_EQ(network_.pauses, std::vector<std::chrono::milliseconds>{15s});

    network_.replies["192.0.2.1"] = EchoResult::noReply();
    network_.wakeUp();
    ASSERT_TRUE(passEnds(2));
    EXPECT_EQ(monitor->gateway(), "No reply");
    EXPECT_EQ(network_.pings.size(), 4u);
    EXPECT_EQ(network_.maxConcurrent, 1);
}

TEST_F(LatencyMonitorTest, RouteWithoutGatewayStillMeasuresThePublicAddress) {
    network_.routes = {ProbeRoute{"eth0", std::nullopt}};
    auto monitor = showing();
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(monitor->gateway(), "No IPv4 gateway");
    EXPECT_EQ(monitor->remote(), "20.0 ms");
    EXPECT_TRUE(monitor->measured());
    ASSERT_EQ(network_.pings.size(), 1u);
    EXPECT_EQ(network_.pings[0].first, LatencyMonitor::publicTarget);
}

TEST_F(LatencyMonitorTest, NoRouteThroughTheDeviceMeasuresNothing) {
    for (auto route : {std::optional<ProbeRoute>{}, std::optional<ProbeRoute>{wireless}}) {
        FakeNetwork network;
        network.routes = {route};
        LatencyMonitor monitor(settings_, network.environment());
        monitor.setDevice("eth0");
        monitor.setVisible(true);
        EXPECT_EQ(monitor.gateway(), "No IPv4 route");
        EXPECT_EQ(monitor.remote(), "No IPv4 route");
        EXPECT_EQ(monitor.measured(), std::nullopt);
        EXPECT_EQ(network.pauses.size(), 1u);
        EXPECT_TRUE(network.pings.empty());
    }
}

TEST_F(LatencyMonitorTest, RouteThatMovesDuringAPassDiscardsItsResults) {
    struct Case {
        const char* what;
        ProbeRoute after;
    };
    for (const auto& c : {Case{"other interface", wireless}, Case{"other gateway", ProbeRoute{"eth0", "192.0.2.254"}},
                          Case{"gateway gone", ProbeRoute{"eth0", std::nullopt}}}) {
        FakeNetwork network;
        LatencyMonitor monitor(settings_, network.environment());
        monitor.setDevice("eth0");
        monitor.setVisible(true);
        ASSERT_TRUE(processEventsUntil([&] { return !network.pauses.empty(); }));
        ASSERT_TRUE(monitor.measured());

        network.routes = {wired, c.after};
        network.wakeUp();
        ASSERT_TRUE(processEventsUntil([&] { return network.pauses.size() == 2; }));
        EXPECT_EQ(monitor.gateway(), "Route changed") << c.what;
        EXPECT_EQ(monitor.remote(), "Route changed") << c.what;
        EXPECT_EQ(monitor.measured(), std::nullopt) << c.what;
    }
}

TEST_F(LatencyMonitorTest, SwitchedOffStartsNoPingWhateverChanges) {
    test::TempDir pingDir;
    auto ping = test::fakePing(pingDir, "time=1 ms", 0);
    settings_.setValue(LatencyMonitor::enabledKey, false);
    LatencyMonitor::Environment environment = network_.environment();
    environment.measure = [ping](const std::string& host, const std::string& interface, std::stop_token stop) {
        return EchoResult::measure(host, interface, ping, stop);
    };
    LatencyMonitor monitor(settings_, environment);
    EXPECT_FALSE(monitor.enabled());
    monitor.setVisible(true);
    monitor.setDevice("eth0");
    monitor.setStale(true);
    monitor.setStale(false);
    monitor.setDevice("wlan0");
    monitor.setVisible(false);
    monitor.setVisible(true);
    QCoreApplication::processEvents();

    EXPECT_EQ(monitor.gateway(), "Unavailable");
    EXPECT_EQ(monitor.remote(), "Unavailable");
    EXPECT_TRUE(network_.pauses.empty());
    EXPECT_FALSE(std::filesystem::exists(pingDir / "ping.args"));
}

TEST_F(LatencyMonitorTest, SwitchIsStoredAndStartsMeasuringAtOnce) {
    settings_.remove(LatencyMonitor::enabledKey);
    auto monitor = showing();
    EXPECT_FALSE(monitor->enabled());
    EXPECT_EQ(monitor->gateway(), "Unavailable");

    monitor->setEnabled(true);
    EXPECT_TRUE(settings_.value(LatencyMonitor::enabledKey).toBool());
    EXPECT_EQ(monitor->gateway(), "Measuring…");
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(monitor->gateway(), "1.2 ms");

    monitor->setEnabled(false);
    EXPECT_FALSE(settings_.value(LatencyMonitor::enabledKey).toBool());
    EXPECT_EQ(monitor->gateway(), "Unavailable");
    EXPECT_EQ(monitor->measured(), std::nullopt);
    EXPECT_EQ(monitor->measuredTime(), std::nullopt);
    network_.wakeUp();  // the old pause ends: nothing more happens
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.pings.size(), 2u);

    LatencyMonitor again(settings_, network_.environment());
    EXPECT_FALSE(again.enabled());
}

TEST_F(LatencyMonitorTest, StaleDataCancelsTheRunningPingUntilFreshAgain) {
    network_.hold = true;
    auto monitor = showing();
    network_.waitForPing(1);

    monitor->setStale(true);  // stops the held ping and waits for it
    EXPECT_EQ(monitor->gateway(), "Unavailable");
    EXPECT_EQ(monitor->remote(), "Unavailable");
    EXPECT_EQ(monitor->measured(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.pingCount(), 1u);
    EXPECT_EQ(monitor->gateway(), "Unavailable");

    network_.release();
    monitor->setStale(false);
    EXPECT_EQ(monitor->gateway(), "Measuring…");
    ASSERT_TRUE(passEnds());
    EXPECT_EQ(monitor->gateway(), "1.2 ms");
    EXPECT_EQ(network_.pingCount(), 3u);
}

TEST_F(LatencyMonitorTest, NoDeviceOrAHiddenViewMeasuresNothing) {
    for (auto device : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        FakeNetwork network;
        LatencyMonitor monitor(settings_, network.environment());
        monitor.setDevice(device);
        monitor.setVisible(true);
        EXPECT_EQ(monitor.gateway(), "Unavailable");
        EXPECT_TRUE(network.pauses.empty());
    }
    auto monitor = std::make_unique<LatencyMonitor>(settings_, network_.environment());
    monitor->setDevice("eth0");
    EXPECT_EQ(monitor->gateway(), "Measuring…");
    QCoreApplication::processEvents();
    EXPECT_TRUE(network_.pings.empty());

    monitor->setVisible(true);
    ASSERT_TRUE(passEnds());
    monitor->setVisible(false);
    network_.wakeUp();
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.pings.size(), 2u);
}

TEST_F(LatencyMonitorTest, DeviceChangeRestartsOnTheNewDevice) {
    network_.routes = {wireless};
    network_.replies["192.168.1.1"] = EchoResult::reply(3);
    auto monitor = showing("eth0");
    EXPECT_EQ(monitor->gateway(), "No IPv4 route");
    monitor->setDevice("wlan0");
    ASSERT_TRUE(passEnds(2));
    EXPECT_EQ(monitor->gateway(), "3.0 ms");
    EXPECT_EQ(network_.pings.front().second, "wlan0");
}

TEST_F(LatencyMonitorTest, DestroyedWhilePingingEndsCleanly) {
    network_.hold = true;
    auto monitor = showing();
    network_.waitForPing(1);
    monitor.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(network_.pingCount(), 1u);
}

// The loop with the real spawning code, a stand-in ping executable and a fixture route table.
class LatencyWithFakePing : public ::testing::Test {
protected:
    LatencyWithFakePing() : settings_(QString::fromStdString((dir_ / "Vantelo.ini").string()), QSettings::IniFormat) {
        settings_.setValue(LatencyMonitor::enabledKey, true);
        dir_.write("proc/net/route",
                   "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                   "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    }

    LatencyMonitor::Environment environment(const std::string& script) {
        auto ping = dir_.write("ping", script);
        ::chmod(ping.c_str(), 0755);
        LatencyMonitor::Environment e = network_.environment();
        ProbeRoots roots{(dir_ / "proc").string(), (dir_ / "sys").string()};
        e.currentRoute = [roots] { return ProbeRoute::current(roots); };
        e.measure = [ping](const std::string& host, const std::string& interface, std::stop_token stop) {
            return EchoResult::measure(host, interface, ping, stop);
        };
        return e;
    }

    test::TempDir dir_;
    QSettings settings_;
    FakeNetwork network_;  // only its pauses are used
};

TEST_F(LatencyWithFakePing, GatewayRepliesPublicAddressDoesNot) {
    LatencyMonitor monitor(settings_, environment("#!/bin/sh\n"
                                                  "for last; do :; done\n"
                                                  "case \"$last\" in\n"
                                                  "192.0.2.1) echo '64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 "
                                                  "time=4.56 ms'; exit 0;;\n"
                                                  "*) exit 1;;\n"
                                                  "esac\n"));
    monitor.setDevice("eth0");
    monitor.setVisible(true);
    ASSERT_TRUE(processEventsUntil([&] { return !network_.pauses.empty(); }));
    EXPECT_EQ(monitor.gateway(), "4.6 ms");
    EXPECT_EQ(monitor.remote(), "No reply");
    EXPECT_TRUE(monitor.measured());
}

TEST_F(LatencyWithFakePing, StaleDataKillsAHangingPing) {
    auto fifo = dir_ / "started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LatencyMonitor monitor(settings_,
                           environment("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/started\"\nexec sleep 600\n"));
    monitor.setDevice("eth0");
    monitor.setVisible(true);
    std::string pid;
    {
        std::ifstream started(fifo);
        std::getline(started, pid);
    }
    ASSERT_FALSE(pid.empty());
    monitor.setStale(true);
    EXPECT_EQ(monitor.gateway(), "Unavailable");
    EXPECT_NE(::kill(std::stoi(pid), 0), 0);  // killed and reaped
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.gateway(), "Unavailable");
    EXPECT_TRUE(network_.pauses.empty());
}

TEST(LatencyHelp, NamesThePublicAddress) {
    EXPECT_EQ(LatencyMonitor::helpSentence(), "Pings the IPv4 gateway and 1.1.1.1 while this inspector is open.");
}

}  // namespace
}  // namespace vantelo
