// GNOME Shell 43 on X11 with Debian's AppIndicator extension, the desktop most users have. One
// shell serves the whole binary (it takes a while to start); every case launches the application
// afresh on it. Screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// The four built-in items and a gauge: the order of pins is not the order of their names.
const std::string pinSetting = "pins=CPU, Network, Memory, Disk Space, disk-writes\n";
const std::vector<std::string> pinIds{"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space",
                                      "vantelo-gauge-disk-writes"};
constexpr int screenWidth = 1600, screenHeight = 900;
// The top bar is black in light and dark mode alike.
const QRgb bar = qRgb(0, 0, 0);
// The extension draws every icon a little see-through: its icon-opacity setting, 240 by default.
constexpr double iconOpacity = 240.0 / 255;

// The shell on its own display, session bus and system bus (it asks logind for the session
// there and gives up without one), started once for the binary.
struct Shell {
    Shell() : session("GNOME", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24") {
        gui = test::clientOn(session.display, session.dir / "client");
        side = QDBusConnection::connectToBus(session.bus.address(), "gnome-test-side");
        // The calls the shell makes on our items' menus: which item's menu it opened.
        menus = std::make_unique<test::BusCalls>(session.bus.address(), "interface='com.canonical.dbusmenu'");
        start(1);
    }
    // The shell takes its scale at start only (a live change of scaling-factor does nothing
    // under X11 without the settings daemon).
    void start(int factor) {
        shell.reset();
        // The old shell's names gone first, so nothing is mistaken for the new one.
        eventually([this] { return !test::watcherItems(side).has_value(); }, 10s);
        scale = factor;
        barHeight = 0;
        settings("[org/gnome/shell]\n"
                 "enabled-extensions=['ubuntu-appindicators@ubuntu.com']\n"
                 "disable-user-extensions=false\n"
                 "welcome-dialog-last-shown-version='999'\n"
                 "\n[org/gnome/desktop/interface]\n"
                 "color-scheme='default'\n"
                 "scaling-factor=uint32 " + std::to_string(factor) + "\n");
        shell = session.start({"/usr/bin/gnome-shell", "--x11", "--replace"},
                              {"GSETTINGS_BACKEND=keyfile",
                               "DBUS_SYSTEM_BUS_ADDRESS=" + system.address().toStdString()});
    }
    ~Shell() {
        shell.reset();
        QDBusConnection::disconnectFromBus("gnome-test-side");
    }

    // GLib's keyfile backend, which the shell and the application both read and follow.
    void settings(const std::string& keyfile) const {
        const std::filesystem::path folder = session.config() / "glib-2.0/settings";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "keyfile.new") << keyfile;
        std::filesystem::rename(folder / "keyfile.new", folder / "keyfile");
    }
    // As the user's settings do it: through gsettings.
    void set(const std::string& schema, const std::string& key, const std::string& value) const {
        auto gsettings = session.start({"/usr/bin/gsettings", "set", schema, key, value}, {"GSETTINGS_BACKEND=keyfile"});
        gsettings->waitFor(10s);
    }

    test::HostSession session;
    test::PrivateBus system{{}, {}, "system"};
    std::unique_ptr<QGuiApplication> gui;
    QDBusConnection side{QString()};
    std::unique_ptr<test::BusCalls> menus;
    std::unique_ptr<ChildProcess> shell;
    // Our items whose menus the shell has opened and not yet closed, by bus name.
    std::set<std::string> openMenus;
    int scale = 1;
    int barHeight = 0;
    // What the bar shows right of its clock before any item of ours: the system menu.
    int systemWidth = 0;
    int clockRight = 0;
};

class GnomeShellEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host = new Shell();
        if (!host->session.display.running() || !host->session.bus.running() || !host->system.running()) return;
        up();
    }
    // Up once its extension has taken the watcher's name and its bar is painted.
    static bool up() {
        if (!eventually([] { return test::watcherItems(host->side).has_value(); }, 60s)) return false;
        // The shell opens on its overview, where the bar is see-through; the desktop is one
        // Escape away (once the shell takes keys).
        const bool found = eventually(
            [] {
                if (barFound()) return true;
                test::run(host->session.display.name(), "xdotool key Escape");
                return false;
            },
            60s);
        if (!found) test::saveScreen(test::grab(QRect(0, 0, screenWidth, screenHeight)), "gnome-shell-no-bar.png");
        return found;
    }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(host->shell && host->shell->started());
        ASSERT_GT(host->barHeight, 0) << host->session.logText("gnome-shell");
        host->session.saveGauge("disk-writes", R"({"version":1,"title":"Disk writes","sensor":"diskWrite"})");
    }

    // The bar's height and what it shows before our items: found once the shell has painted it.
    static bool barFound() {
        const QImage column = test::grab(QRect(screenWidth * 3 / 4, 0, 1, 80));
        int height = 0;
        while (height < column.height() && column.pixel(0, height) == bar) ++height;
        if (height < 20 || height >= 80) return false;
        const QImage strip = test::grab(QRect(0, 0, screenWidth, height));
        const std::vector<Glyphs> groups = test::iconsIn(strip, bar, 12 * host->scale, 3);
        // "Activities", the clock and the system menu.
        if (groups.size() < 3) return false;
        host->barHeight = height;
        for (const Glyphs& g : groups) {
            if (g.left <= screenWidth / 2 && g.right >= screenWidth / 2 - 60) host->clockRight = g.right;
        }
        host->systemWidth = screenWidth - groups.back().left;
        return host->clockRight > 0;
    }

    // Our items in the bar, left to right: whatever stands between the clock and the system menu.
    static std::vector<Glyphs> items() {
        const int left = host->clockRight + 1;
        const int right = screenWidth - host->systemWidth - 1;
        if (right <= left) return {};
        // An item is its icon and label; items stand apart by the buttons' padding.
        std::vector<Glyphs> found =
            test::iconsIn(test::grab(QRect(left, 0, right - left, host->barHeight)), bar, 12 * host->scale, 3);
        for (Glyphs& g : found) {
            g.left += left;
            g.right += left;
        }
        return found;
    }

    static std::unique_ptr<ChildProcess> launch() { return host->session.vantelo(pinSetting); }

    // The Ids the watcher lists once all of ours are there (and nothing else).
    static bool allListed() {
        std::vector<std::string> ids = test::listedIds(host->side);
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> wanted = pinIds;
        std::sort(wanted.begin(), wanted.end());
        return ids == wanted;
    }

    static void quit(std::unique_ptr<ChildProcess>& app) {
        app->signal(SIGTERM);
        EXPECT_TRUE(app->waitFor(10s));
        app.reset();
        // Gone from the watcher, and from the bar.
        EXPECT_TRUE(eventually([] { return test::listedIds(host->side).empty() && items().empty(); }, 10s));
    }

    static void click(int x, int y, int count = 1) {
        test::run(host->session.display.name(), "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                                    " click --repeat " + std::to_string(count) + " --delay 80 1");
    }

    // Follows the shell's "opened" and "closed" Events on our menus' roots; the items whose menus
    // opened since the last look. (AboutToShow tells nothing here: the extension also sends it
    // when it first builds each menu.)
    static std::vector<std::string> menusOpened() {
        std::vector<std::string> opened;
        for (const test::BusCalls::Call& call : host->menus->take()) {
            if (call.member != "Event" || call.arguments.size() < 2 || call.arguments[0] != "int32 0") continue;
            if (call.arguments[1] == "string \"opened\"") {
                host->openMenus.insert(call.destination);
                opened.push_back(call.destination);
            } else if (call.arguments[1] == "string \"closed\"") {
                host->openMenus.erase(call.destination);
            }
        }
        return opened;
    }

    // The Id of the item whose menu the shell opened after a click at `x` in the bar. The menu
    // opened before must have closed first: its "closed" can come late on a loaded machine, and
    // a click while it is still open only closes it.
    static std::string itemOpenedAt(int x) {
        EXPECT_TRUE(eventually(
            [] {
                menusOpened();
                return host->openMenus.empty();
            },
            5s))
            << "a menu stays open";
        click(x, host->barHeight / 2);
        std::string opened;
        eventually(
            [&] {
                for (const std::string& destination : menusOpened()) opened = destination;
                return !opened.empty();
            },
            5s);
        return opened.empty() ? std::string() : test::idOf(host->side, QString::fromStdString(opened)).toStdString();
    }

    // What lies under the bar around `x`, where the item's menu will hang.
    static QRect menuArea(int x) { return QRect(std::max(0, x - 150), host->barHeight, 300, 160); }

    // `area` once it has stood still over a few frames: a menu unfolds and folds over several,
    // slowly on a loaded machine.
    static QImage settled(const QRect& area) {
        QImage last;
        int still = 0;
        eventually(
            [&] {
                QImage now = test::grab(area);
                still = now == last ? still + 1 : 0;
                last = std::move(now);
                return still >= 3;
            },
            10s);
        return last;
    }

    // Where to click the first entry of the menu hanging from the item at `x`, once the menu
    // stands still (a click before it is there lands on the desktop): the middle of the entry's
    // first line of text. That is the first row with light pixels that `before`, the same area
    // while the menu was closed, did not have, so the shell's own notice banners do not count.
    static std::optional<int> firstEntryBelow(int x, const QImage& before) {
        const QRect area = menuArea(x);
        std::optional<int> row;
        eventually(
            [&] {
                const QImage now = settled(area);
                if (now.size() != before.size()) return false;
                for (int y = 0; y < now.height() && !row; ++y)
                    for (int px = 0; px < now.width() && !row; ++px)
                        if (qGray(now.pixel(px, y)) > 200 && qGray(before.pixel(px, y)) <= 200) row = area.y() + y + 5;
                return row.has_value();
            },
            10s);
        return row;
    }

    // Opens the inspector through the first entry of the item's menu; on a loaded machine a click
    // can still miss the entry, so the menu is opened and clicked once more if nothing shows.
    static std::optional<test::Window> inspectorFromMenu(int x, const std::string& id, bool picture) {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (attempt == 2) {
                std::cerr << "no inspector after the click on the first entry of " << id << "'s menu: once more\n";
                closeMenu();
            }
            EXPECT_TRUE(eventually([] {
                menusOpened();
                return host->openMenus.empty();
            }));
            const QImage before = settled(menuArea(x));
            EXPECT_EQ(itemOpenedAt(x), id) << "attempt " << attempt;
            const std::optional<int> entry = firstEntryBelow(x, before);
            EXPECT_TRUE(entry.has_value()) << "attempt " << attempt;
            if (!entry) continue;
            if (picture) test::saveScreen(test::grab(QRect(0, 0, screenWidth, 240)), "gnome-shell-menu.png");
            click(x, *entry);
            std::optional<test::Window> opened;
            if (eventually([&] { return (opened = popup()).has_value(); }, 10s)) return opened;
        }
        return std::nullopt;
    }

    static std::optional<test::Window> popup() {
        const auto shown = test::windows(host->session.display.name(), "--onlyvisible --name '^Vantelo Inspector$'");
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }

    static void closeMenu() { test::run(host->session.display.name(), "xdotool key Escape"); }

    static Shell* host;
};

Shell* GnomeShellEndToEnd::host = nullptr;

// The extension drops an item whose first answer lacks its Id or Menu, and re-reads both after
// its own name watch fires: each launch must show every item, and keep it.
TEST_F(GnomeShellEndToEnd, EveryItemAppearsOnEveryLaunchAndStays) {
    constexpr int launches = 10;
    for (int launch = 1; launch <= launches; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        auto app = GnomeShellEndToEnd::launch();
        ASSERT_TRUE(eventually([] { return allListed(); }, 30s)) << test::listedIds(host->side).size() << " listed";
        std::vector<Glyphs> shown;
        EXPECT_TRUE(eventually([&] { return (shown = items()).size() == pinIds.size(); }, 15s)) << shown.size();
        // The extension re-reads an item a second after it took it, and drops it then if the
        // Id or the Menu went missing: still all there well after that.
        const auto settled = std::chrono::steady_clock::now() + 2500ms;
        while (std::chrono::steady_clock::now() < settled) {
            ASSERT_TRUE(allListed()) << test::listedIds(host->side).size() << " listed";
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(items().size(), pinIds.size());
        quit(app);
    }
    const std::string log = host->session.logText("gnome-shell");
    EXPECT_EQ(log.find("While initalizing proxy"), std::string::npos) << log;
    EXPECT_EQ(log.find("Impossible to get basic properties"), std::string::npos) << log;
}


// One click on an item opens its menu, the extension's way; the menu's first entry, "Show …",
// opens the inspector beside that item, and a double click opens it directly. The items stand in
// pin order.
TEST_F(GnomeShellEndToEnd, ItemsStandInPinOrderAndTheMenusFirstEntryOrADoubleClickOpensTheInspector) {
    auto app = launch();
    ASSERT_TRUE(eventually([] { return allListed(); }, 30s));
    std::vector<Glyphs> shown;
    ASSERT_TRUE(eventually([&] { return (shown = items()).size() == pinIds.size(); }, 15s)) << shown.size();
    // Menus of an earlier launch are gone with it.
    menusOpened();
    host->openMenus.clear();

    // Which item stands where: the one whose menu a click there opens.
    std::vector<std::string> order;
    for (const Glyphs& item : shown) {
        order.push_back(itemOpenedAt(item.left + 8));
        closeMenu();
    }
    EXPECT_EQ(order, pinIds);

    for (std::size_t i : {std::size_t(0), std::size_t(2)}) {
        SCOPED_TRACE(pinIds[i]);
        const int x = shown[i].left + 8;
        // The menu hangs from the item, its first entry right under the bar.
        const std::optional<test::Window> opened = inspectorFromMenu(x, pinIds[i], i == 0);
        ASSERT_TRUE(opened.has_value());
        if (i == 0) test::saveScreen(test::grab(QRect(0, 0, screenWidth, screenHeight)), "gnome-shell-popup.png");
        // Beside the item: touching the bar, across the item.
        EXPECT_EQ(opened->y, host->barHeight);
        EXPECT_LE(opened->x, x);
        EXPECT_GE(opened->x + opened->width, x);
        closeMenu();
        ASSERT_TRUE(eventually([] { return !popup().has_value(); }));
    }

    // A double click calls Activate where it was: the inspector opens at once.
    const int x = shown.back().left + 8;
    click(x, host->barHeight / 2, 2);
    std::optional<test::Window> opened;
    ASSERT_TRUE(eventually([&] { return (opened = popup()).has_value(); }, 10s));
    EXPECT_EQ(opened->y, host->barHeight);
    EXPECT_LE(opened->x, x);
    EXPECT_GE(opened->x + opened->width, x);
    closeMenu();
    quit(app);
}

// The top bar draws icons at 16 pixels, 32 at twice the scale: each item's own picture of that
// size is what shows, pixel for pixel, its figure clear against the bar in light and dark mode.
TEST_F(GnomeShellEndToEnd, PicturesShowPixelForPixelAtOneAndTwoTimesAndReadInLightAndDarkMode) {
    auto app = launch();
    ASSERT_TRUE(eventually([] { return allListed(); }, 30s));
    ASSERT_TRUE(eventually([] { return items().size() == pinIds.size(); }, 15s));

    // Every item on the bar shows one item's picture of `side` pixels as published. The pictures
    // follow the readings, so screen and pictures are taken together until they agree.
    auto everyPictureAsPublished = [&](int side, std::vector<Glyphs>& shown) {
        return eventually(
            [&] {
                shown = items();
                if (shown.size() != pinIds.size()) return false;
                std::vector<std::map<int, QImage>> published;
                for (const QString& entry : test::watcherItems(host->side).value_or(QStringList{}))
                    published.push_back(test::publishedIcons(host->side, entry));
                const QImage screen = test::grab(QRect(0, 0, screenWidth, host->barHeight));
                for (const Glyphs& item : shown) {
                    const QRect corners(item.left - side + 1, 0, side, host->barHeight - side + 1);
                    bool found = false;
                    for (const auto& icons : published)
                        found |= icons.count(side) && test::shownAsIs(screen, icons.at(side), corners, bar, iconOpacity);
                    if (!found) return false;
                }
                return true;
            },
            20s);
    };

    // An item under the pointer is drawn over a lighter button.
    test::run(host->session.display.name(), "xdotool mousemove " + std::to_string(screenWidth / 2) + " " +
                                                std::to_string(screenHeight / 2));
    for (const char* scheme : {"default", "prefer-dark"}) {
        SCOPED_TRACE(scheme);
        host->set("org.gnome.desktop.interface", "color-scheme", scheme);
        std::vector<Glyphs> shown;
        EXPECT_TRUE(everyPictureAsPublished(16, shown));
        for (const Glyphs& item : shown) {
            // The icon alone, not its label: its first 16 columns.
            const QImage icon = test::grab(QRect(item.left, 0, 16, host->barHeight));
            const std::vector<Glyphs> figure = test::iconsIn(icon, bar, 99, 1);
            ASSERT_EQ(figure.size(), 1u);
            EXPECT_GE(figure.front().bestContrast, 4.5) << "item at x " << item.left;
            EXPECT_GE(figure.front().strongPixels, 20) << "item at x " << item.left;
        }
        const int left = shown.empty() ? 0 : shown.front().left - 12;
        test::saveScreen(test::grab(QRect(left, 0, screenWidth - left, host->barHeight)),
                         std::string("gnome-shell-") + (std::strcmp(scheme, "default") == 0 ? "light" : "dark") + ".png");
    }

    quit(app);

    // Twice the scale.
    const int single = host->barHeight;
    host->start(2);
    ASSERT_TRUE(up());
    EXPECT_EQ(host->barHeight, 2 * single);
    app = launch();
    ASSERT_TRUE(eventually([] { return allListed(); }, 30s));
    std::vector<Glyphs> shown;
    EXPECT_TRUE(everyPictureAsPublished(32, shown));
    const int left = shown.empty() ? 0 : shown.front().left - 24;
    test::saveScreen(test::grab(QRect(left, 0, screenWidth - left, host->barHeight)), "gnome-shell-2x.png");
    quit(app);
    host->start(1);
    EXPECT_TRUE(up());
}

}  // namespace
}  // namespace vantelo
