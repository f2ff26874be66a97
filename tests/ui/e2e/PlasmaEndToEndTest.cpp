// KDE Plasma 5.27 as Debian ships it: plasmashell with its bottom panel and System Tray, kded5
// holding the StatusNotifierWatcher, openbox as the window manager; without the settings portal,
// and in a second session with it. Each session serves its fixture's cases. Screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// Pins whose names do not sort in pin order, and a gauge, which goes by its title.
const std::string pinSetting = "pins=CPU, Network, Memory, Disk Space, disk-writes\n";
const std::vector<std::string> pinIds{"vantelo-cpu", "vantelo-network", "vantelo-memory", "vantelo-disk-space",
                                      "vantelo-gauge-disk-writes"};
constexpr int screenWidth = 1024, screenHeight = 768;
// The tray draws its icons at this size on the default panel.
constexpr int iconSide = 22;

// kactivitymanagerd lives in the architecture's own libexec folder.
std::string activityManager() {
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib")) {
        const std::filesystem::path program = entry.path() / "libexec/kactivitymanagerd";
        if (std::filesystem::exists(program)) return program.string();
    }
    return "/usr/libexec/kactivitymanagerd";
}

// The bus services a session may start on demand: with `portal`, the settings portal and its KDE
// backend, as a full Plasma install has them.
std::vector<std::string> services(bool portal) {
    std::vector<std::string> names{"org.kde.kglobalaccel"};
    if (portal)
        names.insert(names.end(), {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.kde",
                                   "org.freedesktop.impl.portal.PermissionStore"});
    return names;
}

struct Plasma {
    explicit Plasma(bool portal)
        : session("KDE", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24", services(portal),
                  {"XDG_SESSION_DESKTOP=KDE", "KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5",
                   "QT_QUICK_BACKEND=software", "LIBGL_ALWAYS_SOFTWARE=1"}) {
        gui = test::clientOn(session.display, session.dir / "client");
        side = QDBusConnection::connectToBus(session.bus.address(), "plasma-test-side");
        activations = std::make_unique<test::BusCalls>(session.bus.address(), "interface='org.kde.StatusNotifierItem'");
        windowManager = session.start({"/usr/bin/openbox"});
        kded = session.start({"/usr/bin/kded5"});
        activities = session.start({activityManager()});
    }
    ~Plasma() {
        shell.reset();
        QDBusConnection::disconnectFromBus("plasma-test-side");
    }

    bool serviceUp(const char* name) const {
        return side.interface() && side.interface()->isServiceRegistered(QString::fromLatin1(name)).value();
    }
    // As the user's Global Theme page does it, live.
    void lookAndFeel(bool dark) const {
        session
            .start({"/usr/bin/plasma-apply-lookandfeel", "-a",
                    dark ? "org.kde.breezedark.desktop" : "org.kde.breeze.desktop"})
            ->waitFor(30s);
    }

    test::HostSession session;
    std::unique_ptr<QGuiApplication> gui;
    QDBusConnection side{QString()};
    std::unique_ptr<test::BusCalls> activations;
    std::unique_ptr<ChildProcess> windowManager;
    std::unique_ptr<ChildProcess> kded;
    std::unique_ptr<ChildProcess> activities;
    std::unique_ptr<ChildProcess> shell;
};

// A window of the test's own along the bottom edge that reserves `height` rows there, as Plasma's
// panel does with more than its height while it sizes itself. Gone with the object.
class Reservation {
public:
    Reservation(const std::string& display, int height) {
        window_.setFlags(Qt::FramelessWindowHint);
        window_.setGeometry(0, 0, 1, 1);
        const std::string id = std::to_string(window_.winId());
        test::run(display, "xprop -id " + id +
                               " -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DOCK");
        test::run(display, "xprop -id " + id + " -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL '0, 0, 0, " +
                               std::to_string(height) + ", 0, 0, 0, 0, 0, 0, 0, " + std::to_string(screenWidth - 1) + "'");
        window_.show();
    }

private:
    QWindow window_;
};

class PlasmaEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start(false); }
    static void start(bool portal) {
        host = new Plasma(portal);
        if (!host->session.display.running() || !host->session.bus.running()) return;
        if (!eventually([] { return host->serviceUp("org.kde.StatusNotifierWatcher") &&
                                    host->serviceUp("org.kde.ActivityManager"); },
                        30s))
            return;
        // Dark from the start, as a user who chose Breeze Dark and logged in again.
        host->lookAndFeel(true);
        host->shell = host->session.start({"/usr/bin/plasmashell", "--no-respawn"});
        // Up once the panel is painted. The work area may still reserve more than the panel for a
        // while; the inspector must sit at the panel all the same.
        if (!eventually([] { return panel().has_value(); }, 60s))
            test::saveScreen(test::grab(QRect(0, 0, screenWidth, screenHeight)), "plasma-no-panel.png");
    }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(host->shell && host->shell->started()) << host->session.logText("kded5");
        ASSERT_TRUE(panel().has_value()) << host->session.logText("plasmashell");
        host->session.saveGauge("disk-writes", R"({"version":1,"title":"Disk writes","sensor":"diskWrite"})");
    }

    // The panel: plasmashell's strip along the bottom edge, once painted.
    static std::optional<test::Window> panel() {
        for (const test::Window& w : test::windows(host->session.display.name(), "--onlyvisible --class plasmashell")) {
            if (w.width != screenWidth || w.y + w.height != screenHeight || w.height > 100) continue;
            // Painted: its bottom row is one colour, which is not the X server's black.
            const QImage row = test::grab(QRect(0, screenHeight - 1, screenWidth, 1));
            if (row.pixel(screenWidth / 2, 0) != qRgb(0, 0, 0)) return w;
        }
        return std::nullopt;
    }
    // Where the window manager's work area ends (one past its last row).
    static int workAreaBottom() {
        const std::string line = test::run(host->session.display.name(), "xprop -root _NET_WORKAREA");
        int x = 0, y = 0, width = 0, height = 0;
        const auto eq = line.find('=');
        if (eq == std::string::npos || std::sscanf(line.c_str() + eq + 1, " %d, %d, %d, %d", &x, &y, &width, &height) != 4)
            return -1;
        return y + height;
    }

    // The panel's colour where nothing is drawn: along its bottom row.
    static QRgb panelColour() { return test::grab(QRect(screenWidth / 2, screenHeight - 1, 1, 1)).pixel(0, 0); }

    // Our items on the panel, left to right: each item's own picture found on the screen pixel
    // for pixel. The pictures follow the readings, so both are taken together.
    struct Shown {
        std::string id;
        QRect place;
    };
    static std::vector<Shown> shownItems() {
        // An item under the pointer is drawn over a lighter plate.
        test::run(host->session.display.name(), "xdotool mousemove " + std::to_string(screenWidth / 2) + " " +
                                                    std::to_string(screenHeight / 2));
        const std::optional<test::Window> strip = panel();
        if (!strip) return {};
        const QImage screen = test::grab(QRect(0, 0, screenWidth, screenHeight));
        const QRgb behind = panelColour();
        std::vector<Shown> shown;
        for (const QString& entry : test::watcherItems(host->side).value_or(QStringList{})) {
            const std::map<int, QImage> pictures = test::publishedIcons(host->side, entry);
            if (!pictures.count(iconSide)) continue;
            const QImage& picture = pictures.at(iconSide);
            // One column at a time, so the first match is the leftmost.
            for (int x = 0; x + iconSide <= screenWidth; ++x) {
                const QRect corners(x, strip->y, 1, strip->height - iconSide + 1);
                if (!test::shownAsIs(screen, picture, corners, behind)) continue;
                int y = strip->y;
                while (y < strip->y + strip->height && !test::shownAsIs(screen, picture, QRect(x, y, 1, 1), behind)) ++y;
                shown.push_back({test::idOf(host->side, entry).toStdString(), QRect(x, y, iconSide, iconSide)});
                break;
            }
        }
        std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.place.x() < b.place.x(); });
        // Two items drawn alike (gauges before their first reading) cannot be told apart.
        for (std::size_t i = 1; i < shown.size(); ++i)
            if (shown[i].place.topLeft() == shown[i - 1].place.topLeft()) return {};
        return shown;
    }
    static std::vector<std::string> idsOf(const std::vector<Shown>& shown) {
        std::vector<std::string> ids;
        for (const Shown& s : shown) ids.push_back(s.id);
        return ids;
    }

    // Every item shown in pin order with a figure that stands out from the panel: pixels at
    // 4.5:1 or more, far more than a symbol's few.
    static bool readableInPinOrder(std::vector<Shown>& shown) {
        shown = shownItems();
        if (idsOf(shown) != pinIds) return false;
        const QRgb behind = panelColour();
        for (const Shown& s : shown) {
            const QImage icon = test::grab(s.place);
            int strong = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x) strong += test::contrast(icon.pixel(x, y), behind) >= 4.5;
            if (strong < 20) return false;
        }
        return true;
    }

    static std::optional<test::Window> popup() {
        const auto shown = test::windows(host->session.display.name(), "--onlyvisible --name '^Vantelo Inspector$'");
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }

    static void quit(std::unique_ptr<ChildProcess>& app) {
        app->signal(SIGTERM);
        EXPECT_TRUE(app->waitFor(10s));
        app.reset();
        EXPECT_TRUE(eventually([] { return test::listedIds(host->side).empty(); }, 10s));
    }

    static void inkFollowsLiveSwitches(const std::string& pictures);

    static Plasma* host;
};

Plasma* PlasmaEndToEnd::host = nullptr;

// Plasma sorts its tray by category, then title, whatever the order items come in: the titles
// carry the pin order (with ten or more, "01" so that "10" does not sort before "2"), a gauge
// goes by its own title, and a click on an item opens the inspector over the panel at that item,
// also while the work area ends well above the panel (the application read it so at its start).
TEST_F(PlasmaEndToEnd, ItemsStandInPinOrderAndAClickOpensTheInspectorAtEach) {
    // Five gauges reading a file of the test's own, titled against the pin order; each shows its
    // own figure, so each picture is found once on the screen.
    const std::filesystem::path values = host->session.dir / "values.json";
    std::ofstream(values) << R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5})";
    const std::vector<std::pair<std::string, std::string>> fileGauges{
        {"zinc", "Zinc"}, {"yarrow", "Yarrow"}, {"xenon", "Xenon"}, {"wolfram", "Wolfram"}, {"vanadium", "Vanadium"}};
    std::string field = "a";
    for (const auto& [id, title] : fileGauges) {
        host->session.saveGauge(id, R"({"version":1,"title":")" + title + R"(","sensor":"fileValue","file":")" +
                                        values.string() + R"(","field":")" + field + R"("})");
        ++field[0];
    }
    const std::map<std::string, std::string> fiveTitles{{"vantelo-cpu", "Vantelo 1 · CPU"},
                                                        {"vantelo-network", "Vantelo 2 · Network"},
                                                        {"vantelo-memory", "Vantelo 3 · Memory"},
                                                        {"vantelo-disk-space", "Vantelo 4 · Disk Space"},
                                                        {"vantelo-gauge-disk-writes", "Vantelo 5 · Disk writes"}};
    const std::vector<std::string> tenIds{"vantelo-cpu",         "vantelo-network",     "vantelo-memory",
                                          "vantelo-disk-space",  "vantelo-gauge-disk-writes",
                                          "vantelo-gauge-zinc",  "vantelo-gauge-yarrow", "vantelo-gauge-xenon",
                                          "vantelo-gauge-wolfram", "vantelo-gauge-vanadium"};
    const std::map<std::string, std::string> tenTitles{
        {"vantelo-cpu", "Vantelo 01 · CPU"},
        {"vantelo-network", "Vantelo 02 · Network"},
        {"vantelo-memory", "Vantelo 03 · Memory"},
        {"vantelo-disk-space", "Vantelo 04 · Disk Space"},
        {"vantelo-gauge-disk-writes", "Vantelo 05 · Disk writes"},
        {"vantelo-gauge-zinc", "Vantelo 06 · Zinc"},
        {"vantelo-gauge-yarrow", "Vantelo 07 · Yarrow"},
        {"vantelo-gauge-xenon", "Vantelo 08 · Xenon"},
        {"vantelo-gauge-wolfram", "Vantelo 09 · Wolfram"},
        {"vantelo-gauge-vanadium", "Vantelo 10 · Vanadium"}};
    struct Case {
        const char* name;
        std::string pins;
        std::vector<std::string> ids;
        std::map<std::string, std::string> titles;
        int reserved;  // rows another window reserves at the bottom edge; 0 for none
    };
    const Case cases[] = {
        {"five pins", pinSetting, pinIds, fiveTitles, 0},
        {"five pins, three panels' height reserved", pinSetting, pinIds, fiveTitles, 132},
        {"ten pins", "pins=CPU, Network, Memory, Disk Space, disk-writes, zinc, yarrow, xenon, wolfram, vanadium\n",
         tenIds, tenTitles, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Reservation> reservation;
        if (c.reserved) {
            reservation.emplace(host->session.display.name(), c.reserved);
            ASSERT_TRUE(eventually([&] { return workAreaBottom() == screenHeight - c.reserved; }));
        }
        auto app = host->session.vantelo(c.pins);
        std::vector<Shown> shown;
        ASSERT_TRUE(eventually([&] { return idsOf(shown = shownItems()) == c.ids; }, 30s))
            << ::testing::PrintToString(idsOf(shown));

        std::map<std::string, std::string> titles;
        for (const QString& entry : test::watcherItems(host->side).value_or(QStringList{}))
            titles[test::idOf(host->side, entry).toStdString()] =
                test::itemProperty(host->side, entry, "Title").toString().toStdString();
        EXPECT_EQ(titles, c.titles);

        const test::Window strip = *panel();
        for (const Shown& item : {shown.front(), shown.back()}) {
            SCOPED_TRACE(item.id);
            const QPoint at = item.place.center();
            EXPECT_EQ(test::activatedBy(host->session.display.name(), *host->activations, host->side, at.x(), at.y()),
                      item.id);
            std::optional<test::Window> opened;
            ASSERT_TRUE(eventually([&] { return (opened = popup()).has_value(); }, 10s));
            if (item.id == c.ids.front() && &c == &cases[0])
                test::saveScreen(test::grab(QRect(0, 0, screenWidth, screenHeight)), "plasma-popup.png");
            // Over the panel, as near as the inspector comes to it, across the item.
            EXPECT_EQ(opened->y + opened->height + test::popupGap, strip.y) << "work area ends at " << workAreaBottom();
            EXPECT_LE(opened->x, at.x());
            EXPECT_GE(opened->x + opened->width, at.x());
            test::run(host->session.display.name(), "xdotool key Escape");
            ASSERT_TRUE(eventually([] { return !popup().has_value(); }));
        }
        quit(app);
        if (reservation) {
            reservation.reset();
            EXPECT_TRUE(eventually([] { return workAreaBottom() == panel()->y; }));
        }
    }
}

// Readable on Breeze Dark from the start, and within two seconds of each live switch of the
// global theme, either way.
void PlasmaEndToEnd::inkFollowsLiveSwitches(const std::string& pictures) {
    auto app = host->session.vantelo(pinSetting);
    std::vector<Shown> shown;
    EXPECT_LT(qGray(panelColour()), 100) << "a dark panel";
    ASSERT_TRUE(eventually([&] { return readableInPinOrder(shown); }, 30s)) << ::testing::PrintToString(idsOf(shown));
    const QRect tray(shown.front().place.left() - 40, panel()->y, screenWidth - shown.front().place.left() + 40,
                     panel()->height);
    if (!pictures.empty()) test::saveScreen(test::grab(tray), pictures + "-dark.png");

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "to dark" : "to light");
        host->lookAndFeel(dark);
        // From the moment the panel itself has turned, the icons follow within two seconds.
        ASSERT_TRUE(eventually([&] { return (qGray(panelColour()) < 100) == dark; }, 15s));
        EXPECT_TRUE(eventually([&] { return readableInPinOrder(shown); }, 2s))
            << ::testing::PrintToString(idsOf(shown)) << " on " << std::hex << panelColour();
        if (!dark && !pictures.empty()) test::saveScreen(test::grab(tray), pictures + "-light.png");
    }
    quit(app);
}

// Without the settings portal the ink follows Plasma's own colour scheme file.
TEST_F(PlasmaEndToEnd, InkReadsOnBreezeDarkAndFollowsALiveSwitchBothWaysWithoutThePortal) {
    ASSERT_FALSE(host->serviceUp("org.freedesktop.portal.Desktop"));
    inkFollowsLiveSwitches("plasma");
    EXPECT_FALSE(host->serviceUp("org.freedesktop.portal.Desktop"));
}

// A full Plasma install answers through xdg-desktop-portal-kde too: the same, with the portal
// started on demand as the application asks it.
class PlasmaWithPortalEndToEnd : public PlasmaEndToEnd {
protected:
    static void SetUpTestSuite() { start(true); }
};

TEST_F(PlasmaWithPortalEndToEnd, InkReadsOnBreezeDarkAndFollowsALiveSwitchBothWaysWithThePortal) {
    inkFollowsLiveSwitches("");
    EXPECT_TRUE(host->serviceUp("org.freedesktop.portal.Desktop"));
}

}  // namespace
}  // namespace vantelo
