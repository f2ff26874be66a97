// The inspector in daily use, as a user and a screen reader meet it: the whole application on a
// private X server with openbox and an XEmbed tray, xdotool as the hands, and the accessibility
// bus of at-spi2-core as the screen reader's eyes. Screenshots land in the build folder, in
// e2e-screens/.
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/AtSpi.h"
#include "e2e/XDisplay.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"
#include "support/BusyHistory.h"
#include "support/TempDir.h"
#include "ui/tray/PrivateBus.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::Accessible;
using test::eventually;
using test::State;
using test::Window;

// Roles a user operates; everything else is read.
const std::set<QString> controlRoles = {"push button", "toggle button", "check box", "radio button", "combo box",
                                        "slider",      "text",          "spin button", "page tab",  "link",
                                        "entry",       "password text", "menu item"};

// Roles that show figures: each says them in words in its description.
const std::set<QString> readoutRoles = {"chart", "table", "progress bar"};

// A line in the description of every object, for failure messages.
std::string describe(const Accessible& a) {
    return "[" + a.role().toStdString() + "] \"" + a.name().toStdString() + "\" (" + a.description().toStdString() + ")";
}

// A screen reader's command on a control: "Press" for a button, "Toggle" for one that keeps a state.
bool press(const Accessible& a) { return a.act(QStringLiteral("Press")) || a.act(QStringLiteral("Toggle")); }

class PanelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.running());
        ASSERT_TRUE(session.running());
        gui = test::clientOn(display, runtime);

        windowManager = test::startOpenbox(display, dir.path(), dir / "wm");
        ASSERT_TRUE(windowManager);
        tray = test::startTrayer(display);
        ASSERT_TRUE(tray);

        accessibility = std::make_unique<test::AccessibilityBus>(display.name(), session.address());
        ASSERT_TRUE(accessibility->running());
        bus = QDBusConnection::connectToBus(QString::fromStdString(accessibility->address()), QStringLiteral("a11y"));
        ASSERT_TRUE(bus.isConnected());

        std::filesystem::create_directories(dir / "config/Vantelo");
        std::ofstream(dir / "config/Vantelo/Vantelo.conf") << "[General]\nappearance=Light\npalette=Phosphor\n";
        // Fifteen minutes already in the journal, ending now, so every chart is full at once.
        test::writeBusyJournal(dir / "data/History", 450, Date::now() + -1.0);
        // Enough saved gauges in the CPU view that the column scrolls well past its height.
        std::filesystem::create_directories(dir / "data/Gauges");
        for (int i = 1; i <= 6; ++i)
            std::ofstream(dir / "data/Gauges" / ("load" + std::to_string(i) + ".json"))
                << R"({"version": 1, "title": "Load )" << i << R"(", "sensor": "cpu", "chart": "area", "pane": "CPU"})";
    }

    void TearDown() override {
        if (app && !exited) {
            app->signal(SIGTERM);
            EXPECT_TRUE(app->waitFor(10s));
        }
        app.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        accessibility.reset();
        tray.reset();
        windowManager.reset();
    }

    void launch() {
        test::ChildProcess::Options o;
        o.arguments = {test::vanteloExecutable()};
        o.environment = {"DISPLAY=" + display.name(),
                         "DBUS_SESSION_BUS_ADDRESS=" + session.address().toStdString(),
                         "XDG_RUNTIME_DIR=" + runtime.string(),
                         "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "VANTELO_DATA_DIRECTORY=" + (dir / "data").string(),
                         "ASAN_OPTIONS=detect_leaks=0"};
        o.unsetEnvironment = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
        app = std::make_unique<test::ChildProcess>(o);
    }

    std::string x(const std::string& command) const { return test::run(display.name(), command); }
    std::vector<Window> windows(const std::string& search) const { return test::windows(display.name(), search); }
    std::optional<Window> window(const std::string& search) const {
        auto found = windows(search);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    std::string unreachedByTab(const Accessible& window, std::size_t atLeast) const;
    std::string paneTabFaults(const Accessible& window, std::size_t atLeast) const;
    bool popupShown() const { return window("--onlyvisible --name '^Vantelo Inspector$'").has_value(); }

    QImage grab() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    void screenshot(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::path(VANTELO_BINARY_DIR).parent_path() / "e2e-screens";
        std::filesystem::create_directories(folder);
        grab().save(QString::fromStdString((folder / name).string()));
    }
    void click(QPoint at) const {
        x("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
    }
    void key(const std::string& keys) const { x("xdotool key --clearmodifiers " + keys); }

    // The application as the registry lists it.
    std::optional<Accessible> application() const {
        for (const Accessible& a : test::desktop(bus).children())
            if (a.name() == QLatin1String("Vantelo")) return a;
        return std::nullopt;
    }
    // A window of the application by its name.
    std::optional<Accessible> accessibleWindow(const QString& name) const {
        const auto root = application();
        if (!root) return std::nullopt;
        for (const Accessible& w : root->children())
            if (w.name() == name) return w;
        return std::nullopt;
    }
    std::optional<Accessible> popup() const { return accessibleWindow(QStringLiteral("Vantelo Inspector")); }
    static std::optional<Accessible> named(const Accessible& root, const QString& role, const QString& name) {
        return root.find([&](const Accessible& a) { return a.name() == name && a.role() == role; });
    }

    // Opens the inspector from the leftmost tray icon, the first pin (CPU), and waits until a
    // screen reader can reach it.
    std::optional<Accessible> openPopup() {
        std::vector<Window> icons;
        if (!eventually(
                [&] {
                    icons.clear();
                    for (const Window& w : windows("--onlyvisible --class vantelo"))
                        if (w.width <= 32 && w.height <= 32 && w.width > 1) icons.push_back(w);
                    return icons.size() == 2;
                },
                20s))
            return std::nullopt;
        std::sort(icons.begin(), icons.end(), [](const Window& a, const Window& b) { return a.x < b.x; });
        click(QPoint(icons.front().x + icons.front().width / 2, icons.front().y + icons.front().height / 2));
        std::optional<Accessible> found;
        eventually([&] { return popupShown() && (found = popup()).has_value(); }, 20s);
        if (!found) {
            std::string seen;
            for (const Accessible& a : test::desktop(bus).children()) {
                seen += " [" + a.name().toStdString() + ":";
                for (const Accessible& w : a.children()) seen += " " + w.name().toStdString();
                seen += "]";
            }
            ADD_FAILURE() << "popup shown: " << popupShown() << "; the registry lists" << seen;
        }
        return found;
    }

    test::XDisplay display;
    test::PrivateBus session;
    test::TempDir dir;
    std::filesystem::path runtime = dir / "runtime";
    std::unique_ptr<QGuiApplication> gui;
    std::unique_ptr<test::ChildProcess> windowManager;
    std::unique_ptr<test::ChildProcess> tray;
    std::unique_ptr<test::AccessibilityBus> accessibility;
    QDBusConnection bus{QString()};
    std::unique_ptr<test::ChildProcess> app;
    bool exited = false;
};

// What a screen reader finds in one window: the objects it lists, each with a role and, for a
// control, a name; nothing hidden from sight; no label without words.
struct WindowReading {
    std::vector<Accessible> objects;
    std::vector<std::string> faults;
};

WindowReading readWindow(const Accessible& window) {
    WindowReading out;
    std::function<void(const Accessible&)> visit = [&](const Accessible& a) {
        out.objects.push_back(a);
        const QString role = a.role();
        const auto states = a.states();
        if (role.isEmpty() || role == QLatin1String("invalid") || role == QLatin1String("unknown"))
            out.faults.push_back("no role: " + describe(a));
        if (!states.count(int(State::visible))) out.faults.push_back("hidden from sight: " + describe(a));
        if (controlRoles.count(role) && a.name().trimmed().isEmpty()) out.faults.push_back("control without a name: " + describe(a));
        if (role == QLatin1String("label") && a.name().trimmed().isEmpty()) out.faults.push_back("empty label: " + describe(a));
        if (readoutRoles.count(role) && a.description().trimmed().isEmpty())
            out.faults.push_back("readout without its value: " + describe(a));
        // A drop-down's list is read when it opens, not as part of the window.
        if (role == QLatin1String("combo box")) return;
        for (const Accessible& child : a.children()) {
            // A tab bar lists its scroll arrows even while they are hidden; readers skip them.
            if (role == QLatin1String("page tab list") && child.role() != QLatin1String("page tab")) continue;
            visit(child);
        }
    };
    visit(window);
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

// Presses Tab `presses` times; the objects among `candidates` that took the focus, in order.
std::vector<Accessible> tabRound(const std::vector<Accessible>& candidates, int presses,
                                 const std::function<void(const std::string&)>& key) {
    std::vector<Accessible> reached;
    for (int i = 0; i < presses; ++i) {
        key("Tab");
        std::optional<Accessible> focused;
        eventually([&] {
            for (const Accessible& a : candidates)
                if (a.has(State::focused)) focused = a;
            return focused && std::find(reached.begin(), reached.end(), *focused) == reached.end();
        }, 1s);
        if (focused && std::find(reached.begin(), reached.end(), *focused) == reached.end()) reached.push_back(*focused);
    }
    return reached;
}

// The tree under `root`, one object a line, for failure messages.
std::string tree(const Accessible& root) {
    std::string out;
    root.walk([&](const Accessible& a, int depth) { out += "\n" + std::string(std::size_t(depth) * 2, ' ') + describe(a); });
    return out;
}

// The controls of `window` a user can operate that Tab never reaches, with the order it took;
// empty when Tab reaches them all. Fewer than `atLeast` controls is a fault of its own.
std::string PanelEndToEnd::unreachedByTab(const Accessible& window, std::size_t atLeast) const {
    const std::vector<Accessible> objects = readWindow(window).objects;
    std::set<Accessible> wanted;
    std::vector<Accessible> focusable;
    for (const Accessible& a : objects) {
        const auto states = a.states();
        if (!states.count(int(State::focusable))) continue;
        focusable.push_back(a);
        // A radio group is one stop: its chosen member stands for it.
        if (a.role() == QLatin1String("radio button") && !states.count(int(State::checked))) continue;
        if (controlRoles.count(a.role()) && states.count(int(State::sensitive)) && states.count(int(State::showing)))
            wanted.insert(a);
    }
    // A tab bar is one stop too; arrows move between its tabs.
    std::vector<Accessible> tabs;
    for (auto it = wanted.begin(); it != wanted.end();)
        if (it->role() == QLatin1String("page tab")) {
            tabs.push_back(*it);
            it = wanted.erase(it);
        } else {
            ++it;
        }
    if (wanted.size() < atLeast) return "only " + std::to_string(wanted.size()) + " controls:" + tree(window);
    const std::vector<Accessible> reached =
        tabRound(focusable, int(focusable.size()) + 4, [&](const std::string& k) { key(k); });
    std::vector<std::string> missed, order;
    for (const Accessible& a : wanted)
        if (std::find(reached.begin(), reached.end(), a) == reached.end()) missed.push_back(describe(a));
    for (const Accessible& a : reached) order.push_back(describe(a));
    const bool tabBarReached = tabs.empty() || std::any_of(tabs.begin(), tabs.end(), [&](const Accessible& t) {
        return std::find(reached.begin(), reached.end(), t) != reached.end();
    });
    if (!tabBarReached) missed.push_back("the tab bar");
    if (missed.empty()) return "";
    return "not reached by Tab:" + joined(missed) + "\nreached, in order:" + joined(order) +
           "\nX focus: " + x("xdotool getwindowfocus getwindowname");
}

// The object among `candidates` holding the focus. A tab bar and the tab widget it stands in for
// both say so; the bar comes later in the tree and wins.
std::optional<Accessible> focusedAmong(const std::vector<Accessible>& candidates) {
    std::optional<Accessible> focused;
    for (const Accessible& a : candidates)
        if (a.has(State::focused)) focused = a;
    return focused;
}

// Tab from the tab bar round the pane it shows and back to the bar: what a keyboard user meets
// amiss, empty when every control of the pane is a stop and every stop is a named control.
std::string PanelEndToEnd::paneTabFaults(const Accessible& window, std::size_t atLeast) const {
    std::vector<Accessible> candidates;
    std::set<Accessible> wanted;
    for (const Accessible& a : readWindow(window).objects) {
        const auto states = a.states();
        // Qt marks the current page tab focused whatever holds the focus: the bar is the stop.
        if (!states.count(int(State::focusable)) || a.role() == QLatin1String("page tab")) continue;
        candidates.push_back(a);
        if (a.role() == QLatin1String("radio button") && !states.count(int(State::checked))) continue;
        if (controlRoles.count(a.role()) && states.count(int(State::sensitive)) && states.count(int(State::showing)))
            wanted.insert(a);
    }
    if (wanted.size() < atLeast) return "only " + std::to_string(wanted.size()) + " controls:" + tree(window);
    const auto isBar = [](const std::optional<Accessible>& a) { return a && a->role() == QLatin1String("page tab list"); };
    std::optional<Accessible> at = focusedAmong(candidates);
    const auto tab = [&] {
        const std::optional<Accessible> before = at;
        key("Tab");
        eventually([&] { return (at = focusedAmong(candidates)) && !(before && *at == *before); }, 2s);
    };
    const int limit = int(candidates.size()) + 4;
    for (int i = 0; i < limit && !isBar(at); ++i) tab();
    if (!isBar(at)) return "Tab never reaches the tab bar:" + tree(window);
    std::vector<Accessible> reached;
    for (int i = 0; i < limit; ++i) {
        tab();
        if (!at || isBar(at)) break;
        reached.push_back(*at);
    }
    std::vector<std::string> faults, order;
    if (!isBar(at)) faults.push_back("Tab never comes back to the tab bar");
    for (const Accessible& a : reached) {
        order.push_back(describe(a));
        if (!controlRoles.count(a.role()) || a.name().trimmed().isEmpty()) faults.push_back("a stop that is no named control: " + describe(a));
    }
    for (const Accessible& a : wanted)
        if (std::find(reached.begin(), reached.end(), a) == reached.end()) faults.push_back("not reached by Tab: " + describe(a));
    if (faults.empty()) return "";
    return joined(faults) + "\nreached, in order:" + joined(order) + "\nX focus: " + x("xdotool getwindowfocus getwindowname");
}

TEST_F(PanelEndToEnd, AScreenReaderReachesNamesAndReadsEveryControl) {
    launch();
    std::optional<Accessible> inspector = openPopup();
    ASSERT_TRUE(inspector) << "the popup is not among the application's windows";
    screenshot("a11y-popup.png");
    // Qt reads every top-level window as a frame.
    EXPECT_EQ(inspector->role(), "frame");

    // The views are one radio group named "Signal": the shown view is the checked one.
    const std::optional<Accessible> views = named(*inspector, QStringLiteral("panel"), QStringLiteral("Signal"));
    ASSERT_TRUE(views);
    std::vector<std::string> segments;
    int checked = 0;
    for (const Accessible& segment : views->children()) {
        segments.push_back(segment.role().toStdString() + " " + segment.name().toStdString());
        checked += segment.has(State::checked);
    }
    EXPECT_EQ(segments, (std::vector<std::string>{"radio button Overview", "radio button CPU", "radio button Network",
                                                   "radio button Memory", "radio button Disk Space"}));
    EXPECT_EQ(checked, 1);

    // Every view: what is shown is read, and only that. Each view has a readout no other shows.
    const std::map<std::string, QString> ownReadout = {{"Overview", "Thermal"},
                                                       {"CPU", "Load 1 history"},
                                                       {"Network", "Measure latency"},
                                                       {"Memory", "Used memory history"},
                                                       {"Disk Space", "Largest folders"}};
    for (const auto& [view, own] : ownReadout) {
        SCOPED_TRACE(view);
        const auto segment = named(*views, QStringLiteral("radio button"), QString::fromStdString(view));
        ASSERT_TRUE(segment);
        ASSERT_TRUE(press(*segment));
        ASSERT_TRUE(eventually([&] { return segment->has(State::checked); }));
        ASSERT_TRUE(eventually([&] {
            return inspector->find([&](const Accessible& a) { return a.name() == own; }).has_value();
        })) << "the view's own readout " << own.toStdString() << " is not read";
        const WindowReading reading = readWindow(*inspector);
        EXPECT_TRUE(reading.faults.empty()) << joined(reading.faults);
        for (const auto& [other, theirs] : ownReadout) {
            if (other == view) continue;
            for (const Accessible& a : reading.objects)
                EXPECT_NE(a.name(), theirs) << "the hidden " << other << " view is read: " << describe(a);
        }
    }

    // The CPU view's readouts speak their figures.
    ASSERT_TRUE(press(*named(*views, QStringLiteral("radio button"), QStringLiteral("CPU"))));
    std::optional<Accessible> minute;
    ASSERT_TRUE(eventually([&] { return (minute = named(*inspector, QStringLiteral("check box"), QStringLiteral("What happened just now?"))).has_value(); }));
    ASSERT_TRUE(press(*minute));
    std::optional<Accessible> slider;
    ASSERT_TRUE(eventually([&] { return (slider = named(*inspector, QStringLiteral("slider"), QStringLiteral("Inspect sample"))).has_value(); }));
    // The slider says the moment at its cursor, never its slot number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(slider->description()).hasMatch())
        << slider->description().toStdString();
    EXPECT_FALSE(slider->interfaces().contains(QStringLiteral("org.a11y.atspi.Value")));
    const std::optional<Accessible> core = inspector->find([](const Accessible& a) {
        return a.name().startsWith(QLatin1String("CPU core ")) && a.description().endsWith(QLatin1Char('%'));
    });
    EXPECT_TRUE(core) << "no per-core readout";
    const std::optional<Accessible> chart = inspector->find([](const Accessible& a) {
        return a.role() == QLatin1String("chart") && a.description().contains(QRegularExpression(QStringLiteral("\\d")));
    });
    EXPECT_TRUE(chart) << "no chart reading out its figures";
    // The chip's GPU strip reads the minute it draws (the journal's last minute carries GPU load).
    const auto strip = named(*inspector, QStringLiteral("label"), QStringLiteral("GPU load history"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d%, latest; lowest \\d+\\.\\d%, highest \\d+\\.\\d%$"))
                    .match(strip->description())
                    .hasMatch())
        << strip->description().toStdString();
    screenshot("a11y-cpu-minute.png");

    // Every control the popup shows is reached with Tab alone.
    EXPECT_EQ(unreachedByTab(*inspector, 8), "");

    // Settings, opened by its shortcut, reads the same way.
    key("ctrl+comma");
    std::optional<Accessible> settings;
    ASSERT_TRUE(eventually([&] { return (settings = accessibleWindow(QStringLiteral("Vantelo Settings"))).has_value(); }, 10s));
    screenshot("a11y-settings.png");
    for (const char* pane : {"Appearance", "Menu Bar", "Wishes"}) {
        SCOPED_TRACE(pane);
        const auto tab = named(*settings, QStringLiteral("page tab"), QString::fromUtf8(pane));
        ASSERT_TRUE(tab) << tree(*settings);
        ASSERT_TRUE(press(*tab));
        // The tab list is read by the name of the pane it shows.
        ASSERT_TRUE(eventually([&] { return named(*settings, QStringLiteral("page tab list"), QString::fromUtf8(pane)).has_value(); }));
        const WindowReading reading = readWindow(*settings);
        EXPECT_TRUE(reading.faults.empty()) << joined(reading.faults);
        if (std::string(pane) != "Appearance") continue;
        // Light, dark or the desktop's: one choice of three; the palettes, one of four.
        const auto appearance = named(*settings, QStringLiteral("panel"), QStringLiteral("Appearance"));
        ASSERT_TRUE(appearance) << tree(*settings);
        int choices = 0;
        for (const Accessible& segment : appearance->children()) choices += segment.role() == QLatin1String("radio button");
        EXPECT_EQ(choices, 3);
        for (const char* palette : {"Graphite", "Phosphor", "Cobalt", "Ember"}) {
            const auto tile = named(*settings, QStringLiteral("radio button"), QString::fromUtf8(palette));
            ASSERT_TRUE(tile) << palette;
            EXPECT_EQ(tile->has(State::checked), std::string(palette) == "Phosphor") << palette;
        }
    }

    // Every pane by keyboard alone: Tab round the pane shown, Right on the tab bar to the next.
    ASSERT_TRUE(press(*named(*settings, QStringLiteral("page tab"), QStringLiteral("Appearance"))));
    const std::vector<std::pair<QString, std::size_t>> panes = {
        {QStringLiteral("Appearance"), 2}, {QStringLiteral("Menu Bar"), 7}, {QStringLiteral("Wishes"), 3}};
    for (std::size_t i = 0; i < panes.size(); ++i) {
        SCOPED_TRACE(panes[i].first.toStdString());
        ASSERT_TRUE(eventually([&] { return named(*settings, QStringLiteral("page tab list"), panes[i].first).has_value(); }));
        EXPECT_EQ(paneTabFaults(*settings, panes[i].second), "");
        if (i + 1 < panes.size()) key("Right");
    }

    // Settings closed by the window manager. The application turns inactive a moment later and Qt
    // closes any popup then: a click on the tray before that would open one only to lose it.
    const std::optional<Window> settingsFrame = window("--onlyvisible --name '^Vantelo Settings$'");
    ASSERT_TRUE(settingsFrame);
    x("xdotool windowclose " + settingsFrame->id);
    ASSERT_TRUE(eventually([&] {
        const auto states = settings->states();
        return !states.empty() && !states.count(int(State::active));
    })) << "Settings stays the active window";

    // The floating meters read as the popup does: a role, a name, and their figures in words.
    std::set<QString> known = {QStringLiteral("Vantelo Inspector"), QStringLiteral("Vantelo Settings")};
    for (const QString& handle : {QStringLiteral("Float CPU and GPU"), QStringLiteral("Float Load 1")}) {
        SCOPED_TRACE(handle.toStdString());
        inspector = popupShown() ? popup() : openPopup();
        ASSERT_TRUE(inspector);
        std::optional<Accessible> button;
        ASSERT_TRUE(eventually([&] { return (button = named(*inspector, QStringLiteral("push button"), handle)).has_value(); }))
            << tree(*inspector);
        ASSERT_TRUE(press(*button));
        std::optional<Accessible> meter;
        ASSERT_TRUE(eventually([&] {
            const auto root = application();
            if (!root) return false;
            for (const Accessible& w : root->children())
                if (!known.count(w.name()) && w.has(State::showing)) meter = w;
            return meter.has_value();
        })) << "no meter window appeared";
        known.insert(meter->name());
        EXPECT_FALSE(meter->name().trimmed().isEmpty()) << describe(*meter);
        EXPECT_TRUE(meter->role() == QLatin1String("frame") || meter->role() == QLatin1String("window")) << describe(*meter);
        if (handle.endsWith(QLatin1String("Load 1"))) {
            EXPECT_EQ(meter->name(), "Load 1");
        }
        const WindowReading reading = readWindow(*meter);
        EXPECT_TRUE(reading.faults.empty()) << joined(reading.faults);
        EXPECT_TRUE(meter->find([](const Accessible& a) {
            return (readoutRoles.count(a.role()) || a.role() == QLatin1String("label")) &&
                   a.description().contains(QRegularExpression(QStringLiteral("\\d")));
        })) << "no figures in words:" << tree(*meter);
    }
    screenshot("a11y-meters.png");
}

QPoint centre(const QRect& r) { return r.center(); }

TEST_F(PanelEndToEnd, TheWishAreaTheEditorAndTheMinuteStayWhereTheUsersHandsAre) {
    launch();
    std::optional<Accessible> inspector = openPopup();
    ASSERT_TRUE(inspector);
    const std::optional<Window> frame = window("--onlyvisible --name '^Vantelo Inspector$'");
    ASSERT_TRUE(frame);
    const QRect popupArea(frame->x, frame->y, frame->width, frame->height);

    // The wish area shows on opening, below a column of six gauges.
    const auto field = named(*inspector, QStringLiteral("text"), QStringLiteral("What do you wish you could see?"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(popupArea.contains(field->extents())) << "wish field off screen";
    const auto ideas = named(*inspector, QStringLiteral("push button"), QStringLiteral("Ideas"));
    ASSERT_TRUE(ideas);
    EXPECT_TRUE(popupArea.contains(ideas->extents()));

    // Typing opens the ideas right there, and Down walks the highlight without losing it.
    click(centre(field->extents()));
    x("xdotool type --delay 30 load");
    std::optional<Accessible> list;
    ASSERT_TRUE(eventually([&] { return (list = named(*inspector, QStringLiteral("list"), QStringLiteral("Ideas"))).has_value(); }));
    const QRect shownRows = list->extents().intersected(popupArea);
    EXPECT_FALSE(shownRows.isEmpty());
    const QRgb trace = qRgb(0x20, 0x5E, 0x32);  // Phosphor light: the highlight
    auto highlightShown = [&] {
        const QImage screen = grab();
        int run = 0;
        for (int y = std::max(shownRows.top(), popupArea.top()); y < std::min(shownRows.bottom(), popupArea.bottom()); ++y) {
            run = screen.pixel(shownRows.left() + 2, y) == trace ? run + 1 : 0;
            if (run >= 6) return true;
        }
        return false;
    };
    EXPECT_TRUE(eventually(highlightShown));
    std::vector<QString> walked;
    for (int i = 0; i < 8; ++i) {
        key("Down");
        eventually([&] { return walked.empty() || list->description() != walked.back(); }, 2s);
        walked.push_back(list->description());
        EXPECT_TRUE(eventually(highlightShown)) << "highlight lost after " << i + 1 << " × Down";
        EXPECT_TRUE(popupArea.contains(field->extents()));
    }
    // The reader follows the highlight from idea to idea.
    EXPECT_GE(std::set<QString>(walked.begin(), walked.end()).size(), 2u) << walked.front().toStdString();
    screenshot("wish-list-walked.png");
    key("Escape");

    // "Edit recipe" on the lowest gauge opens the editor where the user can see it.
    const auto edit = inspector->find([](const Accessible& a) {
        return a.name() == QLatin1String("Edit recipe") && a.description().endsWith(QLatin1String("Load 6"));
    });
    ASSERT_TRUE(edit);
    ASSERT_TRUE(press(*edit));
    std::optional<Accessible> heading;
    ASSERT_TRUE(eventually([&] {
        heading = named(*inspector, QStringLiteral("label"), QStringLiteral("Edit gauge"));
        return heading && popupArea.contains(heading->extents());
    })) << "editor heading at " << (heading ? heading->extents().y() : -1);
    screenshot("editor-in-view.png");
    ASSERT_TRUE(press(*named(*inspector, QStringLiteral("push button"), QStringLiteral("Discard"))));

    // Open the last minute and bring its slider into view with the wheel over the page.
    const auto minute = named(*inspector, QStringLiteral("check box"), QStringLiteral("What happened just now?"));
    ASSERT_TRUE(minute);
    ASSERT_TRUE(press(*minute));
    std::optional<Accessible> slider;
    ASSERT_TRUE(eventually([&] { return (slider = named(*inspector, QStringLiteral("slider"), QStringLiteral("Inspect sample"))).has_value(); }));
    const QPoint page(popupArea.left() + 40, popupArea.top() + popupArea.height() / 2);
    for (int i = 0; i < 30 && !popupArea.adjusted(0, 120, 0, -160).contains(slider->extents()); ++i) {
        const bool below = slider->extents().top() > page.y();
        x("xdotool mousemove " + std::to_string(page.x()) + " " + std::to_string(page.y()) + " click " + (below ? "5" : "4"));
    }
    ASSERT_TRUE(popupArea.contains(slider->extents())) << "slider at " << slider->extents().y();
    // A wheel turned over the slider scrolls the page on: the minute stays live.
    const int before = slider->extents().top();
    const QPoint over = centre(slider->extents());
    x("xdotool mousemove " + std::to_string(over.x()) + " " + std::to_string(over.y()) + " click 5 click 5 click 5");
    EXPECT_TRUE(eventually([&] { return slider->extents().top() < before; })) << "the page did not scroll";
    EXPECT_FALSE(named(*inspector, QStringLiteral("push button"), QStringLiteral("Resume"))) << "the minute froze";
    EXPECT_TRUE(named(*inspector, QStringLiteral("label"), QStringLiteral("Live")));
    screenshot("minute-wheel.png");
}

}  // namespace
}  // namespace vantelo
