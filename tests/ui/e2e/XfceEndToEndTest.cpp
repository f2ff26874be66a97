// XFCE 4.18 as Debian ships it: xfce4-panel with its systray plugin, xfwm4 and xfsettingsd, the
// settings in xfconf. One session serves the whole binary. Screenshots land in the build folder,
// in e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/BusCalls.h"
#include "e2e/HostSession.h"
#include "e2e/TrayScreen.h"
#include "e2e/XDisplay.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::eventually;
using test::Glyphs;

const std::string pinSetting = "pins=CPU, Network, Memory, Disk Space\n";
const std::vector<std::string> pinIds{"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space"};
constexpr int panelHeight = 28;

// A top panel holding only the systray, which already knows three of our items from earlier
// launches, in the order the panel gave them then: the item pinned last stands first.
const char* panelChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="false"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
      <property name="known-items" type="array">
        <value type="string" value="vantelo-memory"/>
        <value type="string" value="vantelo-cpu"/>
        <value type="string" value="vantelo-network"/>
      </property>
    </property>
  </property>
</channel>
)";

const char* settingsChannel = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xsettings" version="1.0">
  <property name="Net" type="empty">
    <property name="ThemeName" type="string" value="Adwaita"/>
    <property name="IconThemeName" type="string" value="Adwaita"/>
  </property>
</channel>
)";

struct Xfce {
    Xfce() : session("XFCE", "1024x768x24", {"org.xfce.Xfconf"}) {
        const std::filesystem::path channels = session.config() / "xfce4/xfconf/xfce-perchannel-xml";
        std::filesystem::create_directories(channels);
        std::ofstream(channels / "xfce4-panel.xml") << panelChannel;
        std::ofstream(channels / "xsettings.xml") << settingsChannel;
        gui = test::clientOn(session.display, session.dir / "client");
        side = QDBusConnection::connectToBus(session.bus.address(), "xfce-test-side");
        activations = std::make_unique<test::BusCalls>(session.bus.address(), "interface='org.kde.StatusNotifierItem'");
        settings = session.start({"/usr/bin/xfsettingsd", "--no-daemon", "--replace"});
        windowManager = session.start({"/usr/bin/xfwm4", "--compositor=off", "--replace"});
        startPanel();
    }
    ~Xfce() {
        panel.reset();
        QDBusConnection::disconnectFromBus("xfce-test-side");
    }

    void startPanel() { panel = session.start({"/usr/bin/xfce4-panel"}); }

    // As the Appearance dialog does it: the theme, then the panel's own dark mode.
    void switchTo(bool dark) const {
        query({"-c", "xsettings", "-p", "/Net/ThemeName", "-s", dark ? "Adwaita-dark" : "Adwaita"});
        query({"-c", "xfce4-panel", "-p", "/panels/dark-mode", "-s", dark ? "true" : "false"});
    }
    void query(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "/usr/bin/xfconf-query");
        session.start(std::move(arguments))->waitFor(10s);
    }

    test::HostSession session;
    std::unique_ptr<QGuiApplication> gui;
    QDBusConnection side{QString()};
    std::unique_ptr<test::BusCalls> activations;
    std::unique_ptr<ChildProcess> settings;
    std::unique_ptr<ChildProcess> windowManager;
    std::unique_ptr<ChildProcess> panel;
};

class XfceEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host = new Xfce(); }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(host->session.display.running());
        ASSERT_TRUE(host->session.bus.running());
        ASSERT_TRUE(eventually([] { return test::watcherItems(host->side).has_value(); }, 30s))
            << host->session.logText("xfce4-panel");
    }

    // The panel's window along the top edge: its frame line below the icons' strip included.
    static test::Window panelWindow() {
        for (const test::Window& w : test::windows(host->session.display.name(), "--onlyvisible --class xfce4-panel"))
            if (w.y == 0 && w.width == 1024 && w.height < 100) return w;
        return {};
    }

    // The panel from its left edge to a little past the last icon, for the pictures.
    static QRect traySpan(const std::vector<Glyphs>& icons) {
        return QRect(0, 0, icons.empty() ? 1024 : icons.back().right + 9, panelHeight);
    }

    // The panel's colour where no icon is: its far left.
    static QRgb panelColour() { return test::grab(QRect(4, panelHeight / 2, 1, 1)).pixel(0, 0); }

    // The icons in the panel, left to right.
    static std::vector<Glyphs> icons(QRgb background) {
        return test::iconsIn(test::grab(QRect(0, 1, 1024, panelHeight - 2)), background);
    }

    // Every item there, each with its figure clear against the panel.
    static bool readable(std::vector<Glyphs>& found, QRgb& background) {
        background = panelColour();
        found = icons(background);
        if (found.size() != pinIds.size()) return false;
        for (const Glyphs& g : found)
            if (g.bestContrast < 4.5 || g.strongPixels < 40) return false;
        return true;
    }

    // The colour most of an image is: a window's background.
    static QRgb mostOf(const QImage& image) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
        return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }

    // Under "System", the inspector a click opens takes the desktop's light or dark look.
    static void expectInspectorLook(const Glyphs& icon, bool dark) {
        test::run(host->session.display.name(), "xdotool mousemove " + std::to_string(icon.centre()) + " " +
                                                    std::to_string(panelHeight / 2) + " click 1");
        std::optional<test::Window> opened;
        ASSERT_TRUE(eventually([&] { return (opened = popup()).has_value(); }, 10s));
        QRgb background = 0;
        EXPECT_TRUE(eventually(
            [&] {
                background = mostOf(test::grab(QRect(opened->x, opened->y, opened->width, opened->height)));
                return dark ? qGray(background) < 80 : qGray(background) > 200;
            },
            2s))
            << std::hex << background;
        test::saveScreen(test::grab(QRect(0, 0, 1024, 768)), dark ? "xfce4-popup-dark.png" : "xfce4-popup-light.png");
        test::run(host->session.display.name(), "xdotool key Escape");
        ASSERT_TRUE(eventually([] { return !popup().has_value(); }));
    }

    static std::optional<test::Window> popup() {
        const auto shown = test::windows(host->session.display.name(), "--onlyvisible --name '^Vantelo Inspector$'");
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }

    static Xfce* host;
};

Xfce* XfceEndToEnd::host = nullptr;

// Pin order through the panel's own list of items; a click on each opens the inspector under it,
// at the panel, also with the application at twice the scale (click points and the panel's
// place come in screen pixels, Qt places windows in its own).
TEST_F(XfceEndToEnd, ItemsStandInPinOrderAndAClickOpensTheInspectorUnderEachAtOneAndTwoTimes) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        auto app = host->session.vantelo(pinSetting, {"QT_SCALE_FACTOR=" + std::to_string(scale)});
        ASSERT_TRUE(eventually([] { return test::listedIds(host->side).size() == pinIds.size(); }, 30s));
        std::vector<Glyphs> shown;
        QRgb background = 0;
        ASSERT_TRUE(eventually([&] { return readable(shown, background); }, 20s)) << shown.size() << " icons";
        if (scale == 1) test::saveScreen(test::grab(traySpan(shown)), "xfce4-panel-light.png");

        const test::Window strip = panelWindow();
        std::vector<std::string> order;
        for (const Glyphs& icon : shown) {
            const std::string id =
                test::activatedBy(host->session.display.name(), *host->activations, host->side, icon.centre(), panelHeight / 2);
            order.push_back(id);
            std::optional<test::Window> opened;
            ASSERT_TRUE(eventually([&] { return (opened = popup()).has_value(); }, 10s)) << id;
            const int below = strip.y + strip.height;
            if (scale == 1) {
                EXPECT_EQ(opened->y, below + test::popupGap) << id;
            } else {
                // At twice the scale this screen is shorter than the inspector, which then keeps
                // to the top of the work area: the panel's edge, rounded up to a whole point.
                EXPECT_GE(opened->y, below) << id;
                EXPECT_LE(opened->y, below + test::popupGap * scale + 1) << id;
            }
            EXPECT_LE(opened->x, icon.centre()) << id;
            EXPECT_GE(opened->x + opened->width, icon.centre()) << id;
            test::run(host->session.display.name(), "xdotool key Escape");
            ASSERT_TRUE(eventually([] { return !popup().has_value(); })) << id;
        }
        EXPECT_EQ(order, pinIds);

        app->signal(SIGTERM);
        EXPECT_TRUE(app->waitFor(10s));
        ASSERT_TRUE(eventually([] { return test::listedIds(host->side).empty(); }, 10s));
    }
}

// The panel declares its tray colours once, at start, and keeps them through a theme switch:
// the icons follow the desktop's switch (XSETTINGS) within two seconds either way, and on a
// panel started dark. The "System" appearance follows the same switch.
TEST_F(XfceEndToEnd, IconsFollowALiveSwitchBothWaysAndAPanelStartedDark) {
    auto app = host->session.vantelo(pinSetting + "appearance=System\n");
    std::vector<Glyphs> shown;
    QRgb background = 0;
    ASSERT_TRUE(eventually([&] { return readable(shown, background); }, 30s)) << shown.size() << " icons";
    EXPECT_GT(qGray(background), 170) << "a light panel";

    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "to dark" : "to light");
        host->switchTo(dark);
        // From the moment the panel itself has turned, the icons follow within two seconds.
        ASSERT_TRUE(eventually([&] { return (qGray(panelColour()) < 100) == dark; }, 10s));
        EXPECT_TRUE(eventually([&] { return readable(shown, background); }, 2s))
            << shown.size() << " icons on " << std::hex << background;
        if (dark) test::saveScreen(test::grab(traySpan(shown)), "xfce4-panel-dark-switched.png");
        expectInspectorLook(shown.front(), dark);
    }

    // Dark from the start: the panel restarted while the desktop is dark declares dark colours.
    host->switchTo(true);
    app->signal(SIGTERM);
    ASSERT_TRUE(app->waitFor(10s));
    host->panel.reset();
    host->startPanel();
    ASSERT_TRUE(eventually([] { return test::watcherItems(host->side).has_value() && qGray(panelColour()) < 100; }, 30s));
    app = host->session.vantelo(pinSetting);
    EXPECT_TRUE(eventually([&] { return readable(shown, background); }, 30s)) << shown.size() << " icons";
    test::saveScreen(test::grab(traySpan(shown)), "xfce4-panel-dark.png");
    app->signal(SIGTERM);
    EXPECT_TRUE(app->waitFor(10s));
    host->switchTo(false);
}

}  // namespace
}  // namespace vantelo
