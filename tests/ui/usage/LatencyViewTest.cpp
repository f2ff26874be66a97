#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <cstdlib>

#include "FakeNetworkTools.h"
#include "ViewProbe.h"
#include "support/TempDir.h"
#include "ui/latency/LatencyView.h"

namespace vantelo {
namespace {

using test::FakeNetworkTools;
using test::eventsUntil;
using test::line;
using test::part;
using Hosts = std::vector<std::string>;
using Rows = std::pair<std::string, std::string>;

const Hosts onePass{FakeNetworkTools::gateway, "1.1.1.1"};

// Each view reads and writes the switch in the user's settings, here a temporary folder.
class LatencyViewTest : public ::testing::Test {
protected:
    LatencyViewTest() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config_.path()));
        net().forgetPings();
        net().setRoute(FakeNetworkTools::device, "010200C0");
        for (const char* host : {FakeNetworkTools::gateway, "1.1.1.1"})
            net().answer(host, "64 bytes from x: icmp_seq=1 ttl=64 time=12.345 ms", 0);
    }
    ~LatencyViewTest() override { net().forgetPings(); }

    static FakeNetworkTools& net() { return test::fakeNetwork(); }
    static void storeSwitch(bool on) { QSettings("Vantelo", "Vantelo").setValue("networkLatencyEnabled", on); }

    static std::pair<std::string, std::string> shownRows(const LatencyView& view) {
        return {line(view, "latencyGateway").value_or("(hidden)"), line(view, "latencyRemote").value_or("(hidden)")};
    }
    // Shown, on the fixture route's device and fresh data, as the network view places it.
    static void place(LatencyView& view) {
        view.measureFor(FakeNetworkTools::device, false);
        view.show();
    }
    static bool passEnds(const LatencyView& view) {
        return eventsUntil(
            [&] { return view.monitor().measured().has_value() || view.monitor().gateway() != "Measuring…"; });
    }

    test::TempDir config_;
};

TEST_F(LatencyViewTest, OffByDefaultShowsTheHelpSentenceAndPingsNothing) {
    LatencyView view;
    place(view);
    QApplication::processEvents();
    EXPECT_FALSE(part<QCheckBox>(view, "latencySwitch")->isChecked());
    EXPECT_EQ(part<QCheckBox>(view, "latencySwitch")->text(), "Measure latency");
    EXPECT_EQ(line(view, "latencyHelp"), "Pings the IPv4 gateway and 1.1.1.1 while this inspector is open.");
    EXPECT_FALSE(part<QWidget>(view, "latencyRows")->isVisibleTo(&view));
    EXPECT_EQ(line(view, "latencyTime"), std::nullopt);

    // Switching on measures once, through the fixture route's device; nothing ran before.
    part<QCheckBox>(view, "latencySwitch")->click();
    EXPECT_TRUE(QSettings("Vantelo", "Vantelo").value("networkLatencyEnabled").toBool());
    EXPECT_EQ(line(view, "latencyHelp"), std::nullopt);
    ASSERT_TRUE(passEnds(view));
    EXPECT_EQ(shownRows(view), (Rows{"12.3 ms", "12.3 ms"}));
    EXPECT_EQ(net().pings(), onePass);

    const auto time = line(view, "latencyTime");
    ASSERT_TRUE(time);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(QString::fromStdString(*time)).hasMatch()) << *time;
    EXPECT_EQ(part<QLabel>(view, "latencyTime")->accessibleName().toStdString(), "Last measured at " + *time);
    EXPECT_EQ(part<QLabel>(view, "latencyRemoteLabel")->text(), "1.1.1.1");

    // Off again: stored at once, the help sentence is back and the time goes.
    part<QCheckBox>(view, "latencySwitch")->click();
    EXPECT_FALSE(QSettings("Vantelo", "Vantelo").value("networkLatencyEnabled").toBool());
    EXPECT_TRUE(line(view, "latencyHelp"));
    EXPECT_EQ(line(view, "latencyTime"), std::nullopt);
}

TEST_F(LatencyViewTest, SwitchIsReadBackByTheNextView) {
    storeSwitch(true);
    LatencyView view;
    EXPECT_TRUE(part<QCheckBox>(view, "latencySwitch")->isChecked());
    EXPECT_TRUE(part<QWidget>(view, "latencyRows")->isVisibleTo(&view));
    EXPECT_EQ(line(view, "latencyHelp"), std::nullopt);
}

TEST_F(LatencyViewTest, EveryAnswerBecomesItsRowText) {
    struct Case {
        const char* what;
        std::string gatewayHex;  // of the route table; 00000000 is no gateway
        std::string interface;
        std::string gatewayOutput;
        int gatewayStatus;
        std::pair<std::string, std::string> rows;
        Hosts pinged;
    };
    const std::string reply = "64 bytes from x: icmp_seq=1 ttl=64 time=12.345 ms";
    const Case cases[] = {
        {"replies", "010200C0", "vt0", reply, 0, {"12.3 ms", "12.3 ms"}, onePass},
        {"no reply", "010200C0", "vt0", "", 1, {"No reply", "12.3 ms"}, onePass},
        {"ping error", "010200C0", "vt0", "", 2, {"Unavailable", "12.3 ms"}, onePass},
        {"no time", "010200C0", "vt0", "PING 192.0.2.1", 0, {"Unavailable", "12.3 ms"}, onePass},
        {"no gateway", "00000000", "vt0", reply, 0, {"No IPv4 gateway", "12.3 ms"}, {"1.1.1.1"}},
        {"route elsewhere", "010200C0", "vt9", reply, 0, {"No IPv4 route", "No IPv4 route"}, {}},
    };
    storeSwitch(true);
    for (const Case& c : cases) {
        net().forgetPings();
        net().setRoute(c.interface, c.gatewayHex);
        net().answer(FakeNetworkTools::gateway, c.gatewayOutput, c.gatewayStatus);
        LatencyView view;
        place(view);
        ASSERT_TRUE(passEnds(view)) << c.what;
        EXPECT_EQ(shownRows(view), c.rows) << c.what;
        EXPECT_EQ(line(view, "latencyTime").has_value(), c.interface == "vt0") << c.what;
        EXPECT_EQ(net().pings(), c.pinged) << c.what;
    }
}

TEST_F(LatencyViewTest, NoPingWhileHiddenOrStale) {
    storeSwitch(true);
    LatencyView view;
    view.measureFor(FakeNetworkTools::device, false);
    // Never shown: nothing measures, whatever changes.
    view.measureFor(FakeNetworkTools::device, true);
    view.measureFor(FakeNetworkTools::device, false);
    view.measureFor("vt1", false);
    view.measureFor(FakeNetworkTools::device, false);

    view.show();
    ASSERT_TRUE(passEnds(view));
    EXPECT_EQ(net().pings(), onePass);

    // Stale data stops the measuring and says so on both rows; so does a stale moment that also
    // names another device.
    view.measureFor("vt1", true);
    EXPECT_EQ(shownRows(view), (Rows{"Unavailable", "Unavailable"}));
    EXPECT_EQ(line(view, "latencyTime"), std::nullopt);

    // Hidden (the panel closed): fresh data and a new device start nothing.
    view.hide();
    view.measureFor(FakeNetworkTools::device, false);
    view.measureFor("vt1", false);
    view.measureFor(FakeNetworkTools::device, false);
    // No pass began: one would have said "Measuring…" at once.
    EXPECT_EQ(view.monitor().gateway(), "Unavailable");

    // Shown again: one new pass, so the count proves nothing ran in between.
    view.show();
    ASSERT_TRUE(eventsUntil([&] { return net().pings().size() >= 4; }));
    ASSERT_TRUE(passEnds(view));
    QApplication::processEvents();
    EXPECT_EQ(net().pings(), (Hosts{onePass[0], onePass[1], onePass[0], onePass[1]}));
}

}  // namespace
}  // namespace vantelo
