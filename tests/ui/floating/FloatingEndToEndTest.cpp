// Floating panels as a user meets them: on a private X server with a real window manager
// (openbox), an XEmbed tray (trayer), another program's window (xmessage) and xdotool as the user.
// Screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "e2e/XDisplay.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventually;

using test::Window;

QRect rect(const Window& w) { return {w.x, w.y, w.width, w.height}; }

// Left, right, top, bottom, as the window manager publishes them in _NET_FRAME_EXTENTS.
struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

const char* const gaugeTitle = "Busy cores";

class FloatingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running());
        gui = test::clientOn(display, runtime);

        windowManager = test::startOpenbox(display, dir.path(), dir / "config");
        ASSERT_TRUE(windowManager);
        tray = test::startTrayer(display);
        ASSERT_TRUE(tray);

        // Ten minutes of a busy machine in the journal, so the charts have something to move.
        const std::string journal = "python3 -c \"import sys, time; sys.path.insert(0, '" VANTELO_SOURCE_DIR
                                    "/bench'); from cli_history import write_journal; write_journal('" +
                                    (dir / "data" / "History").string() + "', 300, time.time())\"";
        ASSERT_EQ(std::system(journal.c_str()), 0);
        preparedJournal = newestHour();
        // A saved gauge in the Network view, short enough for its row to show without scrolling.
        std::filesystem::create_directories(dir / "data" / "Gauges");
        std::ofstream(dir / "data" / "Gauges" / "busy.json")
            << R"({"version": 1, "title": ")" << gaugeTitle << R"(", "sensor": "cpu", "chart": "area", "pane": "Network"})";
    }

    void TearDown() override {
        if (app) {
            app->signal(SIGTERM);
            EXPECT_TRUE(app->waitFor(5s));
        }
        other.reset();
        tray.reset();
        windowManager.reset();
    }

    std::string x(const std::string& command) const { return test::run(display.name(), command); }

    void launch() {
        test::ChildProcess::Options o;
        o.arguments = {test::vanteloExecutable()};
        o.environment = {"DISPLAY=" + display.name(),
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                         "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "VANTELO_DATA_DIRECTORY=" + (dir / "data").string(), "VANTELO_NAMED_HANDLES=1",
                         "ASAN_OPTIONS=detect_leaks=0"};
        o.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        app = std::make_unique<test::ChildProcess>(o);
    }

    std::vector<Window> windows(const std::string& search) const { return test::windows(display.name(), search); }
    std::optional<Window> window(const std::string& search) const {
        auto found = windows(search);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    // A top-level window's client area on the screen. xdotool counts a reparented window's offset
    // inside its frame twice; xwininfo does not.
    Window absolute(const Window& w) const {
        Window out = w;
        std::istringstream info(x("xwininfo -id " + w.id));
        for (std::string line; std::getline(info, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const int value = std::atoi(line.c_str() + colon + 1);
            if (line.find("Absolute upper-left X") != std::string::npos) out.x = value;
            if (line.find("Absolute upper-left Y") != std::string::npos) out.y = value;
        }
        return out;
    }

    Extents extents(const Window& w) const {
        Extents e;
        const std::string line = x("xprop -id " + w.id + " _NET_FRAME_EXTENTS");
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            std::sscanf(line.c_str() + eq + 1, " %d, %d, %d, %d", &e.left, &e.right, &e.top, &e.bottom);
        return e;
    }

    // Client windows, bottom to top, as the window manager stacks them.
    std::vector<unsigned long> stacking() const {
        std::vector<unsigned long> out;
        std::string line = x("xprop -root _NET_CLIENT_LIST_STACKING");
        const auto hash = line.find('#');
        if (hash == std::string::npos) return out;
        std::istringstream ids(line.substr(hash + 1));
        for (std::string id; std::getline(ids, id, ',');) out.push_back(std::stoul(id, nullptr, 16));
        return out;
    }
    bool above(const Window& upper, const Window& lower) const {
        const auto order = stacking();
        const auto u = std::find(order.begin(), order.end(), std::stoul(upper.id));
        const auto l = std::find(order.begin(), order.end(), std::stoul(lower.id));
        return u != order.end() && l != order.end() && u > l;
    }
    unsigned long activeWindow() const {
        const std::string id = x("xdotool getactivewindow");
        return id.empty() ? 0 : std::stoul(id);
    }

    QImage grab(const QRect& area = {}) const {
        QImage all = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return area.isNull() ? all : all.copy(area);
    }
    void screenshot(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
        std::filesystem::create_directories(folder);
        grab().save(QString::fromStdString((folder / name).string()));
    }

    // Drags the handle named `handleName` to `to` until `landed` holds: a new reading may move the
    // handle between reading its place and pressing on it, so each try reads the place again.
    template <typename Landed>
    bool dragOut(const std::string& handleName, QPoint to, Landed landed) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<Window> handle = handleNamed(handleName);
            if (!handle) return false;
            drag(rect(*handle).center(), to);
            if (eventually(landed, 5s)) return true;
        }
        return false;
    }

    void click(int px, int py) const { x("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1"); }
    // Presses on `from` and lets go at `to` after a few steps, as a hand does.
    void drag(QPoint from, QPoint to) const {
        x("xdotool mousemove " + std::to_string(from.x()) + " " + std::to_string(from.y()) + " mousedown 1");
        for (int i = 1; i <= 6; ++i) {
            const QPoint at = from + (to - from) * i / 6;
            x("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
        }
        x("xdotool mouseup 1");
    }

    std::vector<Window> trayIcons() const {
        std::vector<Window> icons;
        for (const Window& w : windows("--onlyvisible --class vantelo"))
            if (w.width <= 32 && w.height <= 32 && w.width > 1) icons.push_back(w);
        return icons;
    }
    bool popupShown() const { return !windows("--onlyvisible --name '^Vantelo Inspector$'").empty(); }

    // The newest plain hour file and its size. The recorder compresses the hours it closes, so
    // the journal as a whole shrinks when the prepared minutes span the turn of an hour.
    std::pair<long, std::uintmax_t> newestHour() const {
        std::pair<long, std::uintmax_t> newest{-1, 0};
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "data" / "History", error)) {
            if (entry.path().extension() != ".jsonl") continue;
            const long hour = std::atol(entry.path().stem().c_str());
            if (hour > newest.first) newest = {hour, std::filesystem::file_size(entry.path(), error)};
        }
        return newest;
    }
    // The recorder has added a reading to the prepared journal, so the inspector shows this
    // machine rather than the journal's last moment, and its rows stop changing.
    bool recorded() const { return newestHour() > preparedJournal; }

    // Where the inspector's handle with this accessible name is, as the application publishes it.
    std::optional<Window> handleNamed(const std::string& name) const {
        const auto popup = window("--onlyvisible --name '^Vantelo Inspector$'");
        if (!popup) return std::nullopt;
        std::string property = "_VANTELO_" + name;
        std::replace(property.begin(), property.end(), ' ', '_');
        const std::string line = x("xprop -id " + popup->id + " " + property);
        const auto quote = line.find('"');
        Window w;
        if (quote == std::string::npos ||
            std::sscanf(line.c_str() + quote + 1, "%d %d %d %d", &w.x, &w.y, &w.width, &w.height) != 4)
            return std::nullopt;
        return w;
    }

    // Opens the inspector from the tray icon whose view shows the handle named `handleName`; the
    // tray decides the icons' order.
    std::optional<Window> openPopupWith(const std::string& handleName) {
        if (!eventually([&] { return trayIcons().size() == 2 && recorded(); }, 20s)) return std::nullopt;
        for (const Window& icon : trayIcons()) {
            click(icon.x + icon.width / 2, icon.y + icon.height / 2);
            if (!eventually([&] { return popupShown(); })) return std::nullopt;
            // The first reading to arrive may still move the handle: take its place once it has
            // held still for a moment, as a user's eye would.
            std::optional<Window> handle, before;
            if (eventually(
                    [&] {
                        before = handle;
                        handle = handleNamed(handleName);
                        if (!handle || !before || rect(*handle) != rect(*before)) {
                            std::this_thread::sleep_for(250ms);
                            return false;
                        }
                        return true;
                    },
                    5s))
                return handle;
            x("xdotool key Escape");
            if (!eventually([&] { return !popupShown(); })) return std::nullopt;
        }
        return std::nullopt;
    }

    // What the screen held when a dragged-out panel did not appear.
    std::string dragReport(const Window& handle, const std::string& title) const {
        std::ostringstream out;
        out << "handle was at " << handle.x << "," << handle.y << " " << handle.width << "×" << handle.height;
        if (const auto now = handleNamed(std::string("Float ") + title))
            out << ", is now at " << now->x << "," << now->y;
        out << "; popup shown: " << popupShown() << "; windows named so: " << windows("--name '^" + title + "$'").size()
            << "; visible: " << windows("--onlyvisible --name '^" + title + "$'").size();
        screenshot("floating-drag-failed.png");
        return out.str();
    }

    test::XDisplay display;
    test::TempDir dir;
    std::filesystem::path runtime = dir / "runtime";
    std::unique_ptr<test::ChildProcess> windowManager;
    std::unique_ptr<test::ChildProcess> tray;
    std::unique_ptr<test::ChildProcess> other;
    std::unique_ptr<test::ChildProcess> app;
    std::unique_ptr<QGuiApplication> gui;
    std::pair<long, std::uintmax_t> preparedJournal;
};

TEST_F(FloatingEndToEnd, TheNetworkChartDraggedOutFloatsAboveOtherWindowsKeepsDrawingAndCloses) {
    launch();
    const std::string title = "Network throughput";
    const std::optional<Window> handle = openPopupWith("Float " + title);
    screenshot("floating-popup.png");
    ASSERT_TRUE(handle);

    const QPoint drop(420, 380);
    std::optional<Window> panel;
    const std::string panelName = "--onlyvisible --name '^" + title + "$'";
    const bool appeared = dragOut("Float " + title, drop, [&] {
        panel = window(panelName);
        if (panel) panel = absolute(*panel);
        return panel && extents(*panel).top > 0;
    });
    screenshot("floating-dropped.png");
    ASSERT_TRUE(appeared) << dragReport(*handle, title);
    // The frame's top-left corner 25 points left of and 10 above the pointer.
    const Extents frame = extents(*panel);
    EXPECT_NEAR(panel->x - frame.left, drop.x() - 25, 2);
    EXPECT_NEAR(panel->y - frame.top, drop.y() - 10, 2);
    // It appeared without taking the keyboard.
    EXPECT_NE(activeWindow(), std::stoul(panel->id));

    x("xdotool key Escape");
    ASSERT_TRUE(eventually([&] { return !popupShown(); }));

    // Another program's window raised over the panel's place: the panel stays above it.
    test::ChildProcess::Options message;
    message.arguments = {"/usr/bin/xmessage", "-geometry", "500x300+250+250", "Another program"};
    message.environment = {"DISPLAY=" + display.name()};
    other = std::make_unique<test::ChildProcess>(message);
    std::optional<Window> xmessage;
    ASSERT_TRUE(eventually([&] { return (xmessage = window("--onlyvisible --class Xmessage")).has_value(); }));
    x("xdotool windowactivate --sync " + xmessage->id + " windowraise " + xmessage->id);
    ASSERT_TRUE(eventually([&] { return activeWindow() == std::stoul(xmessage->id); }));
    EXPECT_TRUE(above(*panel, *xmessage));
    screenshot("floating-above-another-window.png");

    // The popup is closed; the panel keeps drawing new readings.
    const QRect area(panel->x, panel->y, panel->width, panel->height);
    const QImage before = grab(area);
    EXPECT_TRUE(eventually([&] { return grab(area) != before; }, 10s));
    screenshot("floating-updated.png");

    // The title bar's close button, at the right end of openbox's title bar.
    click(panel->x + panel->width - 8, panel->y - frame.top / 2);
    EXPECT_TRUE(eventually([&] { return windows(panelName).empty(); }));
    screenshot("floating-closed.png");
}

TEST_F(FloatingEndToEnd, ASavedGaugeDraggedOutFloatsWhereItWasDropped) {
    launch();
    const std::optional<Window> handle = openPopupWith(std::string("Float ") + gaugeTitle);
    ASSERT_TRUE(handle);
    const QPoint drop(300, 420);
    std::optional<Window> panel;
    const std::string panelName = std::string("--onlyvisible --name '^") + gaugeTitle + "$'";
    ASSERT_TRUE(dragOut(std::string("Float ") + gaugeTitle, drop, [&] {
        panel = window(panelName);
        if (panel) panel = absolute(*panel);
        return panel && extents(*panel).top > 0;
    })) << dragReport(*handle, gaugeTitle);
    const Extents frame = extents(*panel);
    EXPECT_NEAR(panel->x - frame.left, drop.x() - 25, 2);
    EXPECT_NEAR(panel->y - frame.top, drop.y() - 10, 2);
    x("xdotool key Escape");
    ASSERT_TRUE(eventually([&] { return !popupShown(); }));
    screenshot("floating-gauge.png");
}

TEST_F(FloatingEndToEnd, TheChipMeterFloatsWithoutAFrameAndClosesFromItsShortcut) {
    launch();
    const std::optional<Window> handle = openPopupWith("Float CPU and GPU");
    ASSERT_TRUE(handle);
    const std::vector<Window> before = windows("--onlyvisible --class vantelo");

    const QPoint drop(300, 200);
    std::optional<Window> panel;
    ASSERT_TRUE(dragOut("Float CPU and GPU", drop, [&] {
        for (const Window& w : windows("--onlyvisible --class vantelo")) {
            const bool old = std::any_of(before.begin(), before.end(), [&](const Window& b) { return b.id == w.id; });
            if (!old && w.width > 100) panel = absolute(w);
        }
        return panel.has_value();
    }));
    // No frame: the window itself sits at the drop point.
    EXPECT_EQ(extents(*panel).top, 0);
    EXPECT_NEAR(panel->x, drop.x() - 25, 2);
    EXPECT_NEAR(panel->y, drop.y() - 10, 2);
    x("xdotool key Escape");
    ASSERT_TRUE(eventually([&] { return !popupShown(); }));
    screenshot("floating-chip.png");

    // It is on every workspace: the user's next desktop shows it too, and so does the first again.
    EXPECT_NE(x("xprop -id " + panel->id + " _NET_WM_DESKTOP").find("= 4294967295"), std::string::npos)
        << x("xprop -id " + panel->id + " _NET_WM_DESKTOP");
    const auto shownHere = [&] {
        const auto visible = windows("--onlyvisible --class vantelo");
        return std::any_of(visible.begin(), visible.end(), [&](const Window& w) { return w.id == panel->id; });
    };
    for (const char* desktop : {"1", "2", "0"}) {
        SCOPED_TRACE(desktop);
        x(std::string("xdotool set_desktop ") + desktop);
        ASSERT_TRUE(eventually([&] { return x("xdotool get_desktop").rfind(desktop, 0) == 0; }));
        EXPECT_TRUE(eventually(shownHere));
    }

    // A click gives it the keyboard; its close shortcut closes it.
    click(panel->x + panel->width / 2, panel->y + panel->height - 6);
    x("xdotool key ctrl+w");
    EXPECT_TRUE(eventually([&] { return windows("--onlyvisible --class vantelo").size() == before.size() - 1; }));
}

}  // namespace
}  // namespace vantelo
