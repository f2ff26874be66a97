#include "probes/NetworkLinks.h"

#include <gtest/gtest.h>

#include "probes/Bytes.h"
#include "probes/FakeMachine.h"
#include "probes/LinkRates.h"
#include "probes/NetworkViews.h"
#include "probes/linux/NetDevices.h"
#include "probes/linux/Probes.h"
#include "support/DecimalCommaLocale.h"

namespace vantelo::test {
namespace {

using std::nullopt;
using Opt = std::optional<double>;

struct RateCase {
    const char* what;
    LinkCounter before;
    LinkCounter now;
    double elapsed;
    Opt down, up;
};

TEST(LinkRates, EachDirectionIsJudgedByItself) {
    const LinkCounter base{"en0", "Wi-Fi", 4, 1000, 2000};
    auto with = [&](std::uint32_t index, std::uint64_t rx, std::uint64_t tx) {
        return LinkCounter{"en0", "Wi-Fi", index, rx, tx};
    };
    const RateCase cases[] = {
        {"two seconds", base, with(4, 3000, 2400), 2, 1000.0, 200.0},
        {"just under 15 s", base, with(4, 3980, 2000), 14.9, 200.0, 0.0},
        {"exactly 15 s", base, with(4, 3000, 2400), 15, nullopt, nullopt},
        {"no time at all", base, with(4, 3000, 2400), 0, nullopt, nullopt},
        {"clock went back", base, with(4, 3000, 2400), -2, nullopt, nullopt},
        {"received reset", base, with(4, 10, 2400), 2, nullopt, 200.0},
        {"sent reset", base, with(4, 3000, 10), 2, 1000.0, nullopt},
        {"replugged with a new index", base, with(9, 3000, 2400), 2, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        LinkRates rates;
        rates.update({c.before}, 2);
        auto readings = rates.update({c.now}, c.elapsed);
        ASSERT_EQ(readings.size(), 1u) << c.what;
        EXPECT_EQ(readings[0].down, c.down) << c.what;
        EXPECT_EQ(readings[0].up, c.up) << c.what;
        EXPECT_EQ(readings[0].received, c.now.received) << c.what;
        EXPECT_EQ(rates.previous.at("en0"), c.now) << c.what << ": the new counter is kept for next time";
    }
}

TEST(LinkRates, SortsByNameAndForgetsLinksThatWereNotSeen) {
    LinkRates rates;
    auto counter = [](const char* name, std::uint64_t bytes) { return LinkCounter{name, "Ethernet", 1, bytes, bytes}; };
    auto first = rates.update({counter("en2", 0), counter("en10", 0), counter("en0", 0), counter("en1", 0)}, 2);
    std::vector<std::string> order;
    for (const auto& link : first) order.push_back(link.device);
    EXPECT_EQ(order, (std::vector<std::string>{"en0", "en1", "en10", "en2"}));
    EXPECT_FALSE(first[0].down) << "no previous counter on the first tick";

    rates.update({counter("en0", 100)}, 2);  // en1 skipped this tick
    auto third = rates.update({counter("en0", 300), counter("en1", 500)}, 2);
    EXPECT_EQ(third[0].down, 100.0);
    EXPECT_FALSE(third[1].down) << "a link missing last tick has no previous counter";
    EXPECT_EQ(rates.update({}, 2), std::vector<LinkReading>{});
    EXPECT_TRUE(rates.previous.empty());
}

TEST(NetworkLinks, ClassifiesLinksFromSysfs) {
    FakeMachine machine;
    machine.setLink("wlp2s0", {.index = 3, .device = "pci0000:00/0000:00:14.3", .wireless = true});
    machine.setLink("enx00e04c", {.index = 7, .device = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0"});
    machine.setLink("enp0s31f6", {.index = 2, .device = "pci0000:00/0000:00:1f.6"});
    machine.setLink("bnep0", {.index = 8, .device = "pci0000:00/0000:00:14.0/usb1/1-10/1-10:1.0/bluetooth/hci0"});
    machine.setLink("ppp0", {.type = "512", .index = 9, .device = "pci0000:00/modem"});
    machine.setLink("fw0", {.type = "24", .index = 10, .device = "pci0000:00/firewire"});
    machine.setLink("lo", {.type = "772", .index = 1});
    machine.setLink("docker0", {.index = 11});  // a bridge: Ethernet type but no hardware
    machine.setLink("veth12", {.index = 12});
    machine.setLink("wwan0", {.type = "65534", .index = 13, .device = "pci0000:00/wwan"});
    machine.dir().write("sys/class/net/wwan0/uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n");
    auto links = discoverLinks(machine.roots());
    EXPECT_EQ(links, (std::map<std::string, std::string>{{"bnep0", "Bluetooth"},
                                                          {"enp0s31f6", "Ethernet"},
                                                          {"enx00e04c", "USB Ethernet"},
                                                          {"fw0", "FireWire"},
                                                          {"ppp0", "Cellular"},
                                                          {"wlp2s0", "Wi-Fi"},
                                                          {"wwan0", "Cellular"}}));
}

TEST(NetworkLinks, ReadsActiveLinksSortedAndTurnsCountersIntoRates) {
    FakeMachine machine;
    FakeMachine::Link wifi{.index = 3, .rx = 1000, .tx = 100, .device = "pci0000:00/0000:00:14.3", .wireless = true};
    FakeMachine::Link usb{.index = 7, .rx = 5000, .tx = 500, .device = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0"};
    machine.setLink("en2", wifi);
    machine.setLink("en10", usb);
    machine.setLink("en1", {.carrier = "0", .index = 4, .device = "pci0000:00/a"});   // cable out
    machine.setLink("en0", {.operstate = "dormant", .index = 5, .device = "pci0000:00/b"});
    machine.setLink("en3", {.flags = "0x1002", .index = 6, .device = "pci0000:00/c"});  // administratively down
    machine.setDefaultRoute("en2");
    NetworkLinks network(machine.roots());

    auto first = network.sample(100, 2);
    ASSERT_EQ(first.links.size(), 2u);
    EXPECT_EQ(first.links[0].device, "en10");
    EXPECT_EQ(first.links[0].transport, "USB Ethernet");
    EXPECT_EQ(first.links[1].device, "en2");
    EXPECT_EQ(first.links[1].transport, "Wi-Fi");
    EXPECT_FALSE(first.links[0].down);
    EXPECT_EQ(first.defaultDevice, "en2");

    wifi.rx += 4000;
    usb.rx += 600;
    usb.tx += 200;
    usb.index = 8;  // replugged
    machine.setLink("en2", wifi);
    machine.setLink("en10", usb);
    machine.setLink("en1", {.carrier = "1", .index = 4, .device = "pci0000:00/a"});
    auto second = network.sample(102, 2);
    ASSERT_EQ(second.links.size(), 3u);
    EXPECT_EQ(second.links[0].device, "en1");
    EXPECT_FALSE(second.links[0].down) << "was inactive last tick";
    EXPECT_FALSE(second.links[1].down) << "new index";
    EXPECT_EQ(second.links[2].down, 2000.0);
    EXPECT_EQ(second.links[2].up, 0.0);
}

TEST(NetworkLinks, NewInterfacesAppearOnlyAtTheNextDiscovery) {
    FakeMachine machine;
    machine.setLink("eth0", {.index = 2, .device = "pci0000:00/a"});
    NetworkLinks network(machine.roots());
    EXPECT_EQ(network.sample(100, 2).links.size(), 1u);
    machine.setLink("eth1", {.index = 3, .device = "pci0000:00/b"});
    EXPECT_EQ(network.sample(107.9, 7.9).links.size(), 1u);
    EXPECT_EQ(network.sample(108, 0.1).links.size(), 2u);
    std::filesystem::remove_all(machine.dir() / "sys/class/net/eth0");
    EXPECT_EQ(network.sample(110, 2).links.size(), 1u) << "a removed interface drops out at once";
}

TEST(NetworkLinks, DefaultDeviceFallsBackToIpv6AndIgnoresLoopback) {
    FakeMachine machine;
    NetworkLinks network(machine.roots());
    EXPECT_FALSE(network.sample(100, 2).defaultDevice);
    machine.dir().write("proc/net/ipv6_route",
                        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
                        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                        "fe800000000000000000000000000001 00000400 00000002 00000000 00000003   wlan0\n");
    EXPECT_EQ(network.sample(102, 2).defaultDevice, "wlan0");
}

TEST(VlNetwork, ReturnsCountersOnlyForAnUpAndRunningInterface) {
    FakeMachine machine;
    machine.setLink("eth0", {.index = 4, .rx = 123, .tx = 456});
    machine.setLink("eth1", {.operstate = "down", .index = 5, .rx = 1, .tx = 1});
    machine.setLink("tun0", {.operstate = "unknown", .index = 6, .rx = 7, .tx = 8});
    machine.setLink("eth2", {.flags = "0x1002", .index = 9, .rx = 1, .tx = 1});
    struct Case {
        const char* name;
        std::int32_t index;
        std::uint64_t received, sent;
    } cases[] = {{"eth0", 4, 123, 456}, {"tun0", 6, 7, 8}, {"eth1", 0, 11, 22}, {"eth2", 0, 11, 22},
                 {"missing", 0, 11, 22}, {"..", 0, 11, 22}, {"../eth0", 0, 11, 22}, {"", 0, 11, 22}};
    for (const auto& c : cases) {
        std::uint64_t received = 11, sent = 22;
        EXPECT_EQ(vl_network(machine.roots(), c.name, &received, &sent), c.index) << c.name;
        EXPECT_EQ(received, c.received) << c.name;
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

TEST(Bytes, DecimalUnitsWithOneDecimalBelowAHundred) {
    const std::pair<Opt, const char*> cases[] = {
        {nullopt, "\u2014"},    {0.0, "0 B"},          {999.0, "999 B"},       {999.6, "1000 B"},
        {1000.0, "1.0 KB"},     {99949.0, "99.9 KB"},  {99950.0, "100.0 KB"},  {123456789.0, "123 MB"},
        {1e9, "1.0 GB"},        {2.5e12, "2.5 TB"},    {-5.0, "-5 B"},         {4.2e15, "4200 TB"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(bytes(value), text) << value.value_or(-1);
    // Qt sets LC_NUMERIC from the user's settings; the texts must not change with it.
    test::DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << test::DecimalCommaLocale::missing;
    for (const auto& [value, text] : cases) EXPECT_EQ(bytes(value), text) << comma.name() << " " << value.value_or(-1);
    EXPECT_EQ(rate(1500.0), "1.50 KB/s") << comma.name();
}

Reading withLinks(std::optional<std::vector<LinkReading>> links, std::optional<std::string> defaultDevice,
                  std::string interface = "") {
    Reading reading;
    reading.links = std::move(links);
    reading.defaultDevice = std::move(defaultDevice);
    reading.interface = std::move(interface);
    return reading;
}

TEST(NetworkViews, SymbolAndLabelsFollowTheRoutedLink) {
    const LinkReading wifi{"en0", "Wi-Fi", 1, 1, 10.0, nullopt};
    const LinkReading usb{"en5", "USB Ethernet", 1, 1, nullopt, 4.0};
    const LinkReading cell{"ppp0", "Cellular", 1, 1, 2.0, 3.0};
    struct Case {
        const char* what;
        Reading reading;
        std::optional<std::string> symbol, route;
        std::string label;
    };
    const Case cases[] = {
        {"Wi-Fi routed", withLinks(std::vector{wifi, usb}, "en0"), "wifi", "Wi-Fi (en0)",
         "Wi-Fi (en0) + USB Ethernet (en5)"},
        {"USB Ethernet routed", withLinks(std::vector{usb}, "en5"), "cable.connector.horizontal",
         "USB Ethernet (en5)", "USB Ethernet (en5)"},
        {"cellular routed", withLinks(std::vector{cell}, "ppp0"), "network", "Cellular (ppp0)", "Cellular (ppp0)"},
        {"route through a link we do not list", withLinks(std::vector{wifi}, "en9"), "network", "en9", "Wi-Fi (en0)"},
        {"no default route", withLinks(std::vector<LinkReading>{}, ""), nullopt, "No default route",
         "No active links"},
        {"nothing known", withLinks(nullopt, nullopt), nullopt, nullopt, "Unavailable"},
        {"old reading with interface only", withLinks(nullopt, "en0", "en0 + en1"), "network", "en0", "en0 + en1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkSymbol(c.reading), c.symbol) << c.what;
        EXPECT_EQ(routeLabel(c.reading), c.route) << c.what;
        EXPECT_EQ(networkLabel(c.reading), c.label) << c.what;
    }
    EXPECT_EQ(combined({wifi, usb, cell}, &LinkReading::down), 12.0);
    EXPECT_EQ(combined({wifi, usb}, &LinkReading::up), 4.0);
    EXPECT_EQ(combined({wifi}, &LinkReading::up), nullopt);
    EXPECT_EQ(combined({}, &LinkReading::down), nullopt);
}

}  // namespace
}  // namespace vantelo::test
