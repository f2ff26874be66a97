// The application as a user meets it, on a private X server: with an XEmbed tray (trayer) and
// without any tray. Screenshots land in the build folder, in e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "e2e/XDisplay.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::eventually;

using test::Window;

class TrayEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running());
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // Screenshots need a client of our own on the private display.
        static int argc = 1;
        static char name[] = "tray_e2e_tests";
        static char* argv[] = {name, nullptr};
        qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }

    test::ChildProcess::Options app() const {
        test::ChildProcess::Options o;
        o.arguments = {test::vanteloExecutable()};
        o.environment = {"DISPLAY=" + display.name(),
                         // A bus where nobody listens: no StatusNotifierWatcher, so the XEmbed path.
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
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
            if (w.width <= 32 && w.height <= 32 && w.width > 1) icons.push_back(w);
        return icons;
    }
    bool popupShown() const { return !windows("--onlyvisible --name '^Vantelo Inspector$'").empty(); }

    void screenshot(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
        std::filesystem::create_directories(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((folder / name).string()));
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
    test::ChildProcess::Options trayer;
    trayer.arguments = {"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                        "240", "--heighttype", "pixel", "--height", "24"};
    trayer.environment = {"DISPLAY=" + display.name()};
    test::ChildProcess tray(trayer);
    ASSERT_TRUE(eventually([&] { return !windows("--name '^panel$'").empty(); }));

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

    test::ChildProcess::Options trayer;
    trayer.arguments = {"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                        "240", "--heighttype", "pixel", "--height", "24"};
    trayer.environment = {"DISPLAY=" + display.name()};
    test::ChildProcess tray(trayer);
    ASSERT_TRUE(eventually([&] { return trayIcons().size() == 2; }, 20s));
    EXPECT_TRUE(eventually([&] { return windows("--onlyvisible --name '^Vantelo$'").empty(); }));
    screenshot("dashboard-to-tray.png");

    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitFor(3500ms));
}

}  // namespace
}  // namespace vantelo
