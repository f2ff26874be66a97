#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace vantelo::test {

// A private X server (Xvfb) for one test, on the first free display number, unix socket only.
class XDisplay {
public:
    explicit XDisplay(const std::string& screen = "1024x768x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ChildProcess::Options options;
        options.arguments = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                             "-nolisten", "tcp"};
        server_ = std::make_unique<ChildProcess>(options);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }

    const std::string& name() const { return name_; }
    bool running() const { return !name_.empty(); }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

// Runs a command line (fixed words only, never user input) on a display; its standard output.
inline std::string run(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string out;
    std::array<char, 512> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

// A window and where it is on the screen.
struct Window {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The windows `xdotool search <search>` finds, each once, with their place on the screen. From
// xwininfo: xdotool counts a window manager's frame offset twice.
inline std::vector<Window> windows(const std::string& display, const std::string& search) {
    std::vector<Window> out;
    std::istringstream ids(run(display, "xdotool search " + search));
    for (std::string id; ids >> id;) {
        // A window reparented while xdotool walks the tree (an icon docking into a tray) can be
        // listed twice.
        if (std::any_of(out.begin(), out.end(), [&](const Window& seen) { return seen.id == id; })) continue;
        Window w{id};
        std::istringstream geometry(run(display, "xwininfo -id " + id));
        for (std::string line; std::getline(geometry, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
            const int value = std::atoi(line.c_str() + colon + 1);
            if (key == "Absolute upper-left X") w.x = value;
            if (key == "Absolute upper-left Y") w.y = value;
            if (key == "Width") w.width = value;
            if (key == "Height") w.height = value;
        }
        out.push_back(w);
    }
    return out;
}

// Polls `done` until it holds or the time is up, answering the test's own D-Bus objects meanwhile.
template <typename Predicate>
bool eventually(Predicate done, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// openbox on `display`, once it has claimed the screen; null when it never does. Its settings stay
// under `configHome`, never the user's.
inline std::unique_ptr<ChildProcess> startOpenbox(const XDisplay& display, const std::filesystem::path& home,
                                                  const std::filesystem::path& configHome) {
    ChildProcess::Options options;
    options.arguments = {"/usr/bin/openbox", "--sm-disable"};
    options.environment = {"DISPLAY=" + display.name(), "HOME=" + home.string(), "XDG_CONFIG_HOME=" + configHome.string()};
    auto wm = std::make_unique<ChildProcess>(options);
    const bool up = eventually(
        [&] { return run(display.name(), "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; });
    return up ? std::move(wm) : nullptr;
}

// trayer at the top right, 240 x 24 px and untinted, once its panel window exists; null when it never
// does. An XEmbed tray that declares no colours of its own.
inline std::unique_ptr<ChildProcess> startTrayer(const XDisplay& display) {
    ChildProcess::Options options;
    options.arguments = {"/usr/bin/trayer", "--edge", "top",   "--align",      "right", "--widthtype",
                         "pixel",           "--width", "240", "--heighttype", "pixel", "--height", "24"};
    options.environment = {"DISPLAY=" + display.name()};
    auto tray = std::make_unique<ChildProcess>(options);
    const bool up = eventually([&] { return !windows(display.name(), "--name '^panel$'").empty(); });
    return up ? std::move(tray) : nullptr;
}

// The application's private runtime folder, and a client of the test's own on the private display
// so that it can take screenshots there.
inline std::unique_ptr<QGuiApplication> clientOn(const XDisplay& display, const std::filesystem::path& runtime) {
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char* argv[] = {name, nullptr};
    qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vantelo::test
