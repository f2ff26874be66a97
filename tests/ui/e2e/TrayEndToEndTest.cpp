// The application as a user meets it, on a private X server: with an XEmbed tray (trayer) and
// without any tray. Screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

#include "e2e/TrayScreen.h"
#include "e2e/XDisplay.h"
#include "support/TempDir.h"
#include "tray/PrivateBus.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventually;

using test::Window;

// The default pins and two more, so the order is more than a coin toss.
const std::vector<std::string> pinIds{"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space"};

using test::contrast;
using test::Glyphs;
using test::grab;
using test::iconsIn;
using test::screens;

class TrayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running());
        gui = test::clientOn(display, runtime);
    }

    // On `bus`, or by default on a bus where nobody listens: no StatusNotifierWatcher, so the
    // XEmbed path.
    test::ChildProcess::Options app(const std::string& bus = {}, const std::string& desktop = {}) const {
        test::ChildProcess::Options o;
        o.arguments = {test::vanteloExecutable()};
        o.environment = {"DISPLAY=" + display.name(), "XDG_CURRENT_DESKTOP=" + desktop,
                         "DBUS_SESSION_BUS_ADDRESS=" + (bus.empty() ? "unix:path=" + (dir / "no-bus").string() : bus),
                         "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "VANTELO_DATA_DIRECTORY=" + (dir / "data").string(),
                         // Qt's own X11 allocations would fail the exit status of the sanitized build.
                         "ASAN_OPTIONS=detect_leaks=0"};
        o.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        return o;
    }

    std::vector<Window> windows(const std::string& search) const { return test::windows(display.name(), search); }

    std::vector<Window> trayIcons() const {
        std::vector<Window> icons;
        for (const Window& w : windows("--onlyvisible --class vantelo"))
            if (w.width <= 48 && w.height <= 48 && w.width > 1) icons.push_back(w);
        return icons;
    }
    bool popupShown() const { return !windows("--onlyvisible --name '^Vantelo Inspector$'").empty(); }
    std::optional<Window> popup() const {
        const auto shown = windows("--onlyvisible --name '^Vantelo Inspector$'");
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }

    void screenshot(const std::string& name) const {
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((screens() / name).string()));
    }
    static void click(const std::string& display, int x, int y) {
        test::run(display, "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // The application's settings file, written before it starts.
    void writeSettings(const std::string& lines) const {
        std::filesystem::create_directories(dir / "config" / "Vantelo");
        std::ofstream(dir / "config" / "Vantelo" / "Vantelo.conf") << "[General]\n" << lines;
    }

    // Checks a panel strip: the items in pin order, each with its figure inked clearly against
    // the panel. Returns the icons found.
    std::vector<Glyphs> readableIcons(const QRect& strip, QRgb panel, std::size_t count) const {
        std::vector<Glyphs> icons;
        const bool seen = eventually(
            [&] {
                icons = iconsIn(grab(strip), panel);
                if (icons.size() != count) return false;
                // A figure is drawn: far more than a symbol's few strong pixels.
                for (const Glyphs& g : icons)
                    if (g.strongPixels < 40 || g.bestContrast < 4.5) return false;
                return true;
            },
            30s);
        EXPECT_TRUE(seen) << icons.size() << " icons";
        for (const Glyphs& g : icons) {
            EXPECT_GE(g.bestContrast, 4.5) << "icon at x " << strip.x() + g.left;
            EXPECT_LE(g.right - g.left, 24) << "icon at x " << strip.x() + g.left;
        }
        return icons;
    }

    // The recorder: the child of `parent` (field 4 of /proc/<pid>/stat is the parent's pid).
    static std::optional<pid_t> childOf(pid_t parent) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            pid_t ppid = 0;
            if (rest >> state >> ppid && ppid == parent) return pid_t(std::stoi(name));
        }
        return std::nullopt;
    }
    static bool gone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

    test::XDisplay display;
    test::TempDir dir;
    std::filesystem::path runtime = dir / "runtime";
    // Last, so it leaves the display before the display goes.
    std::unique_ptr<QGuiApplication> gui;
};

TEST_F(TrayEndToEnd, IconsInAnXEmbedTrayOpenThePopupAndASecondLaunchReopensIt) {
    const auto tray = test::startTrayer(display);
    ASSERT_TRUE(tray);

    test::ChildProcess first(app());
    // The default pins: CPU and Network.
    ASSERT_TRUE(eventually([&] { return trayIcons().size() == 2; }, 20s));
    std::optional<pid_t> recorder;
    ASSERT_TRUE(eventually([&] { return (recorder = childOf(first.pid())).has_value(); }));
    screenshot("xembed-tray.png");

    const Window icon = trayIcons().front();
    test::run(display.name(), "xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
                                  std::to_string(icon.y + icon.height / 2) + " click 1");
    ASSERT_TRUE(eventually([&] { return popupShown(); }));
    const Window popup = windows("--onlyvisible --name '^Vantelo Inspector$'").front();
    EXPECT_EQ(popup.width, 545);
    EXPECT_EQ(popup.height, 610);
    EXPECT_GT(popup.y, icon.y);  // below the top panel
    screenshot("xembed-popup.png");

    test::run(display.name(), "xdotool key Escape");
    ASSERT_TRUE(eventually([&] { return !popupShown(); }));

    test::ChildProcess second(app());
    const auto status = second.waitFor(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(eventually([&] { return popupShown(); }));
    EXPECT_EQ(childOf(second.pid()), std::nullopt);
    screenshot("second-launch.png");

    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitFor(3500ms));
    EXPECT_TRUE(eventually([&] { return gone(*recorder); }, 3500ms));
}

// lxqt-panel from Debian, with its StatusNotifierItem host, on a bus of the test's own.
class LxqtPanelEndToEnd : public TrayEndToEnd {
protected:
    // A short panel in the middle of the top edge, so a popup for each icon has its own place.
    static constexpr int panelLeft = 362, panelWidth = 300, panelHeight = 28;

    void runOn(bool dark) {
        ASSERT_TRUE(bus.running());
        const std::filesystem::path config = dir / "config";
        std::filesystem::create_directories(config / "lxqt");
        // The theme alone colours the panel, as on a desktop the user set to "dark" and left.
        std::ofstream(config / "lxqt" / "panel.conf")
            << "[General]\n__userfile__=true\n\n[panel1]\nplugins=statusnotifier\nposition=Top\nalignment=0\n"
            << "width=" << panelWidth << "\nwidth-percent=false\npanelSize=" << panelHeight
            << "\niconSize=22\nlineCount=1\ndesktop=0\nopacity=100\n\n[statusnotifier]\ntype=statusnotifier\n";
        std::ofstream(config / "lxqt" / "lxqt.conf")
            << "[General]\n__userfile__=true\ntheme=" << (dark ? "dark" : "light") << "\n";
        writeSettings("pins=CPU, Network, Memory, Disk Space\n");
        // LXQt on Debian has no settings portal and declares no tray colours: nothing on the bus
        // answers for the desktop's look.
        const QString sideName = QStringLiteral("watcher-%1").arg(dark ? "dark" : "light");
        QDBusConnection side = QDBusConnection::connectToBus(bus.address(), sideName);
        struct Disconnect {
            QString name;
            ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
        } disconnect{sideName};

        test::ChildProcess::Options panelOptions;
        panelOptions.arguments = {"/usr/bin/lxqt-panel"};
        panelOptions.environment = {"DISPLAY=" + display.name(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString(),
                                    "XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "XDG_CURRENT_DESKTOP=LXQt", "HOME=" + dir.path().string()};
        panelOptions.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        test::ChildProcess panel(panelOptions);
        ASSERT_TRUE(eventually([&] { return !windows("--onlyvisible --name '^LXQt Panel$'").empty(); }, 20s));
        ASSERT_TRUE(eventually([&] { return test::watcherItems(side).has_value(); }, 20s));

        test::ChildProcess vantelo(app(bus.address().toStdString(), "LXQt"));
        // Registered one at a time in pin order; lxqt-panel places them in that order.
        std::vector<std::string> ids;
        ASSERT_TRUE(eventually(
            [&] {
                ids = test::listedIds(side);
                return ids.size() == pinIds.size();
            },
            30s));
        for (std::size_t i = 0; i < pinIds.size(); ++i) EXPECT_EQ(ids[i], pinIds[i]) << i;

        // Inside the panel's frame.
        const QRect strip(panelLeft + 2, 2, panelWidth - 6, panelHeight - 5);
        const QRgb background = grab(QRect(panelLeft + panelWidth - 12, panelHeight / 2, 1, 1)).pixel(0, 0);
        if (dark) {
            EXPECT_LT(qGray(background), 80) << "the dark theme's panel";
        } else {
            EXPECT_GT(qGray(background), 170) << "the light theme's panel";
        }
        const std::vector<Glyphs> icons = readableIcons(strip, background, pinIds.size());
        const std::string name = dark ? "lxqt-panel-dark.png" : "lxqt-panel-light.png";
        grab(strip).save(QString::fromStdString((screens() / name).string()));
        ASSERT_EQ(icons.size(), pinIds.size());

        // A click opens the popup under the icon, clear of the panel although it reserved no space
        // (there is no window manager here to reserve it).
        const int y = panelHeight / 2;
        click(display.name(), strip.x() + icons[0].centre(), y);
        std::optional<Window> first;
        ASSERT_TRUE(eventually([&] { return (first = popup()).has_value(); }));
        EXPECT_GE(first->y, panelHeight);
        EXPECT_LE(first->y, panelHeight + 8);
        EXPECT_LE(first->x, strip.x() + icons[0].centre());
        EXPECT_GE(first->x + first->width, strip.x() + icons[0].centre());
        screenshot(dark ? "lxqt-popup-dark.png" : "lxqt-popup-light.png");

        // One click on another item moves the popup there.
        click(display.name(), strip.x() + icons[2].centre(), y);
        std::optional<Window> moved;
        EXPECT_TRUE(eventually([&] {
            moved = popup();
            return moved && moved->x == first->x + (icons[2].centre() - icons[0].centre());
        })) << (moved ? moved->x : -1);

        // And one on that item again closes it.
        click(display.name(), strip.x() + icons[2].centre(), y);
        EXPECT_TRUE(eventually([&] { return !popupShown(); }));

        vantelo.signal(SIGTERM);
        EXPECT_TRUE(vantelo.waitFor(5s));
    }

    test::PrivateBus bus;
};

TEST_F(LxqtPanelEndToEnd, ItemsInPinOrderWithTheirFiguresReadableOnALightPanelAndClicksMoveThePopup) { runOn(false); }

TEST_F(LxqtPanelEndToEnd, OnADarkThemesPanelTheIconsFollowTheThemeThoughNothingIsDeclared) { runOn(true); }

// trayer, an XEmbed tray, tinted light and dark. trayer says nothing of its colours: what is
// behind the icons is all there is to go by.
class XEmbedTrayEndToEnd : public TrayEndToEnd {
protected:
    static constexpr int trayHeight = 24;

    // trayer at the top, tinted, up once its panel shows.
    std::unique_ptr<test::ChildProcess> startTrayer(bool dark, int height) const {
        test::ChildProcess::Options trayer;
        // Centred, so the popup of each icon has a place of its own rather than the screen's edge.
        trayer.arguments = {"/usr/bin/trayer", "--edge", "top", "--align", "center", "--widthtype", "pixel", "--width",
                            "240", "--heighttype", "pixel", "--height", std::to_string(height), "--tint",
                            dark ? "0x2b2b2b" : "0xeeeeec", "--transparent", "true", "--alpha", "0"};
        trayer.environment = {"DISPLAY=" + display.name()};
        auto tray = std::make_unique<test::ChildProcess>(trayer);
        EXPECT_TRUE(eventually([&] { return !windows("--onlyvisible --name '^panel$'").empty(); }));
        return tray;
    }

    // Whether every icon shows its figure clearly against the tray's `background` within 30 s.
    static bool everyFigureClear(const std::vector<Window>& icons, QRgb background) {
        return eventually(
            [&] {
                for (const Window& w : icons) {
                    const std::vector<Glyphs> seen = iconsIn(grab(QRect(w.x, w.y, w.width, w.height)), background);
                    if (seen.empty() || seen.front().strongPixels < 40 || seen.front().bestContrast < 4.5) return false;
                }
                return true;
            },
            30s);
    }

    void runOn(bool dark) {
        const auto tray = startTrayer(dark, trayHeight);
        writeSettings("pins=CPU, Network, Memory, Disk Space\n");
        test::ChildProcess vantelo(app());
        std::vector<Window> icons;
        ASSERT_TRUE(eventually([&] { return (icons = trayIcons()).size() == pinIds.size(); }, 20s));
        // The items are made right to left, so window ids rise from Disk Space to CPU: the
        // leftmost icon must be the last one made.
        std::sort(icons.begin(), icons.end(), [](const Window& a, const Window& b) { return a.x < b.x; });
        for (std::size_t i = 1; i < icons.size(); ++i)
            EXPECT_GT(std::stoul(icons[i - 1].id), std::stoul(icons[i].id)) << "icon " << i << " is out of pin order";

        const QRect strip(icons.front().x, icons.front().y, icons.back().x + icons.back().width - icons.front().x,
                          icons.front().height);
        const Window panel = windows("--onlyvisible --name '^panel$'").front();
        const QRgb background = grab(QRect(panel.x + 3, trayHeight / 2, 1, 1)).pixel(0, 0);
        EXPECT_LT(std::abs(qGray(background) - (dark ? 0x2b : 0xee)), 12) << "the tray took its tint";
        ASSERT_TRUE(everyFigureClear(icons, background))
            << "every icon shows its figure clearly";
        grab(QRect(panel.x, panel.y, panel.width, panel.height))
            .save(QString::fromStdString((screens() / (dark ? "trayer-dark.png" : "trayer-light.png")).string()));

        click(display.name(), icons[0].x + icons[0].width / 2, icons[0].y + icons[0].height / 2);
        std::optional<Window> first;
        ASSERT_TRUE(eventually([&] { return (first = popup()).has_value(); }));
        EXPECT_GE(first->y, trayHeight);
        EXPECT_LE(first->y, trayHeight + 8);
        EXPECT_LE(first->x, icons[0].x + icons[0].width / 2);
        EXPECT_GE(first->x + first->width, icons[0].x + icons[0].width / 2);

        click(display.name(), icons[2].x + icons[2].width / 2, icons[2].y + icons[2].height / 2);
        std::optional<Window> moved;
        EXPECT_TRUE(eventually([&] {
            moved = popup();
            return moved && moved->x == first->x + (icons[2].x - icons[0].x);
        })) << (moved ? moved->x : -1) << " after " << first->x;
        screenshot(dark ? "trayer-popup-dark.png" : "trayer-popup-light.png");

        vantelo.signal(SIGTERM);
        EXPECT_TRUE(vantelo.waitFor(5s));
    }
};

TEST_F(XEmbedTrayEndToEnd, IconsInPinOrderWithTheirFiguresReadableOnALightTrayAndClicksMoveThePopup) { runOn(false); }

TEST_F(XEmbedTrayEndToEnd, OnADarkTrayThatDeclaresNothingTheIconsFollowWhatIsBehindThem) { runOn(true); }

// Of the pixels bordering a figure's full-strength ink, the share drawn in a grey between ink and
// panel (the well's own faint tone aside): few where strokes stand on whole pixels, most where a
// picture was scaled to fit.
struct EdgeCount {
    int edges = 0, soft = 0;
    double share() const { return edges ? double(soft) / edges : 1; }
};

EdgeCount edgesOf(const QImage& icon, QRgb panel) {
    const int w = icon.width(), h = icon.height();
    // Strength from the panel (0) to the icon's strongest ink (1), which may be lighter or darker
    // than the panel; a stale readout is fainter as a whole.
    int strongest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = qGray(icon.pixel(x, y)) - qGray(panel);
            if (std::abs(d) > std::abs(strongest)) strongest = d;
        }
    EdgeCount count;
    if (std::abs(strongest) < 64) return count;
    std::vector<double> strength(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            strength[std::size_t(y * w + x)] =
                std::clamp(double(qGray(icon.pixel(x, y)) - qGray(panel)) / strongest, 0.0, 1.0);
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : strength[std::size_t(y * w + x)]; };
    constexpr double full = 0.85;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double s = at(x, y);
            if (s >= full) continue;
            if (std::max({at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)}) < full) continue;
            ++count.edges;
            // Panel and well (ink at a fifth of its strength) are whole tones; what lies between
            // them and the ink is a stroke smeared across pixels.
            if (s > 0.35) ++count.soft;
        }
    return count;
}

// trayer gives each icon a slot as high as the tray and, at twice the scale, twice the width Qt
// asks for (44 x 24 pixels under a 26-pixel tray). The figures must stand on whole pixels there
// as at 1x: a 16- or 22-point design scaled to the slot's 24 pixels smears every stroke.
TEST_F(XEmbedTrayEndToEnd, AtTwiceTheScaleTheFiguresStayAsSharpAsAtOneTimes) {
    constexpr int height = 26;
    std::map<int, EdgeCount> measured;
    for (int scale : {1, 2}) {
        SCOPED_TRACE(std::to_string(scale) + "x");
        const auto tray = startTrayer(true, height);
        writeSettings("pins=CPU, Network, Memory, Disk Space\n");
        test::ChildProcess::Options options = app();
        options.environment.push_back("QT_SCALE_FACTOR=" + std::to_string(scale));
        test::ChildProcess vantelo(options);
        std::vector<Window> icons;
        ASSERT_TRUE(eventually([&] { return (icons = trayIcons()).size() == pinIds.size(); }, 20s));
        for (const Window& icon : icons) EXPECT_EQ(icon.width, 22 * scale);
        const Window panel = windows("--onlyvisible --name '^panel$'").front();
        const QRgb background = grab(QRect(panel.x + 3, panel.y + height / 2, 1, 1)).pixel(0, 0);
        // Once the ink follows the dark tray, every icon shows its figure.
        EXPECT_TRUE(everyFigureClear(icons, background));
        EdgeCount& all = measured[scale];
        for (const Window& w : icons) {
            const EdgeCount one = edgesOf(grab(QRect(w.x, w.y, w.width, w.height)), background);
            all.edges += one.edges;
            all.soft += one.soft;
        }
        grab(QRect(panel.x, panel.y, panel.width, panel.height))
            .save(QString::fromStdString((screens() / ("trayer-" + std::to_string(scale) + "x.png")).string()));
        vantelo.signal(SIGTERM);
        EXPECT_TRUE(vantelo.waitFor(5s));
    }
    // Enough edge to measure: four figures' worth.
    EXPECT_GE(measured[1].edges, 100);
    EXPECT_GE(measured[2].edges, 100);
    EXPECT_LE(measured[2].share(), measured[1].share() + 0.05)
        << "soft edge pixels: " << measured[2].soft << " of " << measured[2].edges << " at 2x, " << measured[1].soft
        << " of " << measured[1].edges << " at 1x";
}

TEST_F(TrayEndToEnd, WithoutATrayTheDashboardOpens) {
    test::ChildProcess first(app());
    std::vector<Window> dashboard;
    ASSERT_TRUE(eventually(
        [&] {
            dashboard = windows("--onlyvisible --name '^Vantelo$'");
            return !dashboard.empty() && dashboard.front().width > 100;
        },
        20s));
    screenshot("dashboard.png");
    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitFor(3500ms));
}

TEST_F(TrayEndToEnd, ATrayStartedLaterTakesTheItemsFromTheDashboard) {
    test::ChildProcess first(app());
    ASSERT_TRUE(eventually([&] { return !windows("--onlyvisible --name '^Vantelo$'").empty(); }, 20s));
    EXPECT_TRUE(trayIcons().empty());

    const auto tray = test::startTrayer(display);
    ASSERT_TRUE(tray);
    ASSERT_TRUE(eventually([&] { return trayIcons().size() == 2; }, 20s));
    EXPECT_TRUE(eventually([&] { return windows("--onlyvisible --name '^Vantelo$'").empty(); }));
    screenshot("dashboard-to-tray.png");

    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitFor(3500ms));
}

}  // namespace
}  // namespace vantelo
