#pragma once

// What every real desktop host under test shares: its own X server, a fresh home, a private
// session bus, the programs of the session started against them (each ended with its helpers,
// each with a log in the run's folder) and the application itself.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/XDisplay.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "tray/PrivateBus.h"

namespace vantelo::test {

class HostSession {
public:
    // `desktop` is XDG_CURRENT_DESKTOP; `services` the D-Bus services the session bus may start
    // on demand (see PrivateBus); `extra` more of the environment every program of the session
    // gets, those services too.
    explicit HostSession(std::string desktopName, const std::string& screen = "1024x768x24",
                         const std::vector<std::string>& services = {}, std::vector<std::string> extra = {})
        : extra_(std::move(extra)), desktop(std::move(desktopName)), display(screen), bus(services, places()) {
        for (const auto& folder : {home(), config(), data(), runtime()}) std::filesystem::create_directories(folder);
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path home() const { return dir / "home"; }
    std::filesystem::path config() const { return home() / ".config"; }
    std::filesystem::path runtime() const { return dir / "run"; }
    // The application's own data (journal, gauge files).
    std::filesystem::path data() const { return dir / "data"; }
    std::filesystem::path log(const std::string& program) const { return dir / (program + ".log"); }

    // The environment every program of the session gets.
    std::vector<std::string> environment() const {
        return join(places(), {"DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString()});
    }

    // Starts a program of the session in a process group of its own, its output in
    // log(<program's name>).
    std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments, std::vector<std::string> extra = {}) const {
        ChildProcess::Options o;
        o.environment = join(environment(), std::move(extra));
        o.unsetEnvironment = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SYSTEM_BUS_ADDRESS", "SESSION_MANAGER"};
        o.ownGroup = true;
        const std::string name = std::filesystem::path(arguments.front()).filename().string();
        const int fd = ::open(log(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        o.stdoutFd = fd;
        o.stderrFd = fd;
        o.arguments = std::move(arguments);
        auto child = std::make_unique<ChildProcess>(o);
        if (fd >= 0) ::close(fd);
        return child;
    }

    // The application on this session, with its settings file written first; `extra` more of
    // its environment.
    std::unique_ptr<ChildProcess> vantelo(const std::string& settings, std::vector<std::string> extra = {}) const {
        std::filesystem::create_directories(config() / "Vantelo");
        std::ofstream(config() / "Vantelo" / "Vantelo.conf") << "[General]\n" << settings;
        // Qt's own X11 allocations would fail the exit status of the sanitized build.
        return start({vanteloExecutable()},
                     join({"VANTELO_DATA_DIRECTORY=" + data().string(), "ASAN_OPTIONS=detect_leaks=0"}, std::move(extra)));
    }

    // A saved gauge file in the application's data.
    void saveGauge(const std::string& id, const std::string& json) const {
        std::filesystem::create_directories(data() / "Gauges");
        std::ofstream(data() / "Gauges" / (id + ".json")) << json;
    }

    // The whole text of a program's log.
    std::string logText(const std::string& program) const { return fileText(log(program)); }

private:
    static std::vector<std::string> join(std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
        return a;
    }
    // Everything but the bus, which is not there yet when the bus itself is started.
    std::vector<std::string> places() const {
        return join(extra_, {"DISPLAY=" + display.name(),
                "HOME=" + home().string(),
                "XDG_CONFIG_HOME=" + config().string(),
                "XDG_DATA_HOME=" + (home() / ".local/share").string(),
                "XDG_CACHE_HOME=" + (home() / ".cache").string(),
                "XDG_RUNTIME_DIR=" + runtime().string(),
                "XDG_CURRENT_DESKTOP=" + desktop,
                "XDG_SESSION_TYPE=x11"});
    }

    std::vector<std::string> extra_;

public:
    // In this order: the bus is told the display and the folders when it starts.
    TempDir dir;
    const std::string desktop;
    XDisplay display;
    PrivateBus bus;
};

}  // namespace vantelo::test
