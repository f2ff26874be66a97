// The inspector as a user meets it on a private X server: a click on the tray icon, the five
// views, a drag across the CPU chart and the way back to live. Screenshots land in the build
// folder, in e2e-screens/.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>
#include <xcb/xcb.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/XDisplay.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"
#include "support/BusyHistory.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventually;

using test::Window;

// The Phosphor light palette the test's settings choose: the checked segment is filled with the
// trace colour, the charts sit on the well colour.
const QRgb tint = qRgb(0x20, 0x5E, 0x32);
const QRgb well = qRgb(0xF0, 0xF5, 0xEB);

// The segmented control spans the panel less 12 points of padding and 12 of inset on each side.
// Clicks go to a segment's centre; colours are read near its left end, where no label is drawn.
int segmentCentre(int index) { return 24 + int((497.0 / 5) * (index + 0.5)); }
int segmentBlank(int index) { return 24 + int((497.0 / 5) * index) + 6; }

class InspectorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running());
        std::filesystem::create_directories(dir / "config/Vantelo");
        std::ofstream(dir / "config/Vantelo/Vantelo.conf") << "[General]\nappearance=Light\npalette=Phosphor\n";
        // Fifteen minutes already in the journal, ending now, so the charts are full at once.
        test::writeBusyJournal(dir / "data/History", 450, Date::now() + -1.0);
        gui = test::clientOn(display, runtime);
    }

    test::ChildProcess::Options app() const {
        test::ChildProcess::Options o;
        o.arguments = {test::vanteloExecutable()};
        o.environment = {"DISPLAY=" + display.name(),
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                         "XDG_RUNTIME_DIR=" + runtime.string(),
                         "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "VANTELO_DATA_DIRECTORY=" + (dir / "data").string(),
                         "ASAN_OPTIONS=detect_leaks=0"};
        o.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        return o;
    }

    std::vector<Window> windows(const std::string& search) const { return test::windows(display.name(), search); }
    std::optional<Window> popup() const {
        const auto found = windows("--onlyvisible --name '^Vantelo Inspector$'");
        if (found.empty()) return std::nullopt;
        return found.front();
    }

    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // The whole screen, the popup alone as "popup-<name>", and the popup under the tray at the
    // top right with a margin as "desk-<name>".
    void screenshot(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
        std::filesystem::create_directories(folder);
        const QImage screen = grab();
        screen.save(QString::fromStdString((folder / name).string()));
        if (const auto p = popup()) {
            screen.copy(p->x, p->y, p->width, p->height)
                .save(QString::fromStdString((folder / ("popup-" + name)).string()));
            const int left = std::max(0, p->x - 24), bottom = std::min(screen.height(), p->y + p->height + 24);
            screen.copy(left, 0, screen.width() - left, bottom)
                .save(QString::fromStdString((folder / ("desk-" + name)).string()));
        }
    }

    // The top row of the segment of `view` when it is filled with the tint: the first run of ten
    // tinted rows, so the one-pixel border of the past-moment bar above does not count.
    std::optional<int> checkedSegmentRow(const Window& p, int view) const {
        const QImage screen = grab();
        const int x = p.x + segmentBlank(view);
        int run = 0;
        for (int y = p.y; y < p.y + 200; ++y) {
            run = screen.pixel(x, y) == tint ? run + 1 : 0;
            if (run == 10) return y - 9;
        }
        return std::nullopt;
    }
    // Top and bottom of the first run of well colour at least 40 rows tall below `from`.
    std::optional<std::pair<int, int>> wellBelow(const Window& p, int from) const {
        const QImage screen = grab();
        // Left of the plot, where no grid line or trace reaches.
        const int x = p.x + 12 + 1;
        int start = -1;
        for (int y = from; y < p.y + p.height; ++y) {
            if (screen.pixel(x, y) == well) {
                if (start < 0) start = y;
            } else {
                if (start >= 0 && y - start >= 40) return std::pair(start, y - 1);
                start = -1;
            }
        }
        return std::nullopt;
    }
    void xdo(const std::string& command) const { test::run(display.name(), "xdotool " + command); }
    void click(int x, int y) const { xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

    std::unique_ptr<test::ChildProcess> startTray() const {
        auto tray = test::startTrayer(display);
        EXPECT_TRUE(tray);
        return tray;
    }
    // The application's two tray icons, left to right; fewer if they never both docked.
    std::vector<Window> trayIcons() const {
        std::vector<Window> icons;
        eventually(
            [&] {
                icons.clear();
                for (const Window& w : windows("--onlyvisible --class vantelo"))
                    if (w.width <= 32 && w.height <= 32 && w.width > 1) icons.push_back(w);
                return icons.size() == 2;
            },
            20s);
        std::sort(icons.begin(), icons.end(), [](const Window& a, const Window& b) { return a.x < b.x; });
        return icons;
    }
    // A click on the leftmost icon, the first pin (CPU).
    void clickFirstIcon() const {
        const std::vector<Window> icons = trayIcons();
        ASSERT_EQ(icons.size(), 2u);
        click(icons.front().x + icons.front().width / 2, icons.front().y + icons.front().height / 2);
    }

    test::XDisplay display;
    test::TempDir dir;
    std::filesystem::path runtime = dir / "runtime";
    std::unique_ptr<QGuiApplication> gui;
};

TEST_F(InspectorEndToEnd, TrayClickViewsAndADragAcrossTheCpuChart) {
    const auto tray = startTray();
    test::ChildProcess application(app());
    clickFirstIcon();
    // CPU opens first. The popup may be mapped before it is placed beside the tray, so its
    // geometry is read again until the CPU segment shows where that geometry says.
    Window p{};
    std::optional<int> control;
    ASSERT_TRUE(eventually(
        [&] {
            const auto shown = popup();
            if (!shown) return false;
            p = *shown;
            return (control = checkedSegmentRow(p, 1)).has_value();
        },
        20s))
        << windows("--onlyvisible --name '^Vantelo Inspector$'").size() << " popup(s), first at " << p.x << "," << p.y << " " << p.width << "×" << p.height
        << ", checked segment: " << [&] {
               screenshot("inspector-first-click.png");
               for (int view = 0; view < 5; ++view)
                   if (checkedSegmentRow(p, view)) return view;
               return -1;
           }();
    screenshot("inspector-cpu.png");
    // Then every view in turn, each segment taking the tint when chosen.
    const char* views[] = {"overview", "cpu", "network", "memory", "disk-space"};
    for (int view : {0, 2, 3, 4, 1}) {
        SCOPED_TRACE(views[view]);
        click(p.x + segmentCentre(view), *control + 6);
        EXPECT_TRUE(eventually([&] { return checkedSegmentRow(p, view).has_value(); }));
        screenshot(std::string("inspector-") + views[view] + ".png");
    }

    // The CPU chart is the well right under the control. Drag across it from its right end to a
    // quarter of its width: the panel shows that moment, and the bar that says so pushes the
    // control down.
    std::optional<std::pair<int, int>> chart;
    ASSERT_TRUE(eventually([&] { return (chart = wellBelow(p, *control + 20)).has_value(); }));
    const int y = (chart->first + chart->second) / 2;
    const int right = p.x + 545 - 20, quarter = p.x + 12 + 3 + (545 - 24 - 7) / 4;
    xdo("mousemove " + std::to_string(right) + " " + std::to_string(y) + " mousedown 1");
    for (int x = right; x >= quarter; x -= 25) xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    xdo("mousemove " + std::to_string(quarter) + " " + std::to_string(y) + " mouseup 1");
    std::optional<int> scrubbed;
    const bool moved = eventually([&] {
        scrubbed = checkedSegmentRow(p, 1);
        return scrubbed && *scrubbed > *control + 10;
    });
    screenshot("inspector-cpu-scrubbed.png");
    ASSERT_TRUE(moved) << "chart at " << chart->first << "…" << chart->second << ", control at " << *control;

    // "Back to live" sits at the right end of that bar, just above the control.
    click(p.x + 545 - 12 - 40, *scrubbed - 8 - 14);
    EXPECT_TRUE(eventually([&] { return checkedSegmentRow(p, 1) == control; }));
    screenshot("inspector-cpu-live-again.png");

    application.signal(SIGTERM);
    EXPECT_TRUE(application.waitFor(3500ms));
}

// Asks the window manager to maximise `window`, as its title bar's button would.
void askToMaximise(const std::string& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return out;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(std::stoul(window));
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 1;  // a normal application
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

TEST_F(InspectorEndToEnd, TheShortcutsOpenSettingsWhichKeepsItsSizeAndQuit) {
    // A window manager, so that a resize and a maximise go to someone who could grant them.
    const auto wm = test::startOpenbox(display, dir.path(), dir / "wm");
    ASSERT_TRUE(wm);
    const auto tray = startTray();
    test::ChildProcess application(app());
    clickFirstIcon();
    ASSERT_TRUE(eventually([&] { return popup().has_value(); }, 20s));

    xdo("key --clearmodifiers ctrl+comma");
    std::optional<Window> settings;
    ASSERT_TRUE(eventually([&] {
        const auto found = windows("--onlyvisible --name '^Vantelo Settings$'");
        if (!found.empty()) settings = found.front();
        return settings.has_value();
    })) << "ctrl+, opened no Settings window";
    EXPECT_TRUE(eventually([&] { return !popup(); })) << "Settings closes the popup";
    screenshot("shortcut-settings.png");

    // The window manager is told the size is fixed, and holds it against a resize and a maximise.
    const std::string hints = test::run(display.name(), "xprop -id " + settings->id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 490 by 500"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 490 by 500"), std::string::npos) << hints;
    xdo("windowsize " + settings->id + " 800 700");
    askToMaximise(settings->id);
    const bool changed = eventually(
        [&] {
            const auto now = windows("--onlyvisible --name '^Vantelo Settings$'");
            return !now.empty() && (now.front().width != 490 || now.front().height != 500);
        },
        1500ms);
    EXPECT_FALSE(changed) << test::run(display.name(), "xdotool getwindowgeometry " + settings->id);
    const std::string state = test::run(display.name(), "xprop -id " + settings->id + " _NET_WM_STATE _NET_WM_ALLOWED_ACTIONS");
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
    EXPECT_EQ(state.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << state;

    // Quit from the popup opened again, Settings still open behind it.
    clickFirstIcon();
    ASSERT_TRUE(eventually([&] { return popup().has_value(); }, 20s));
    xdo("key --clearmodifiers ctrl+q");
    const auto status = application.waitFor(10s);
    ASSERT_TRUE(status) << "still running after ctrl+q";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace vantelo
