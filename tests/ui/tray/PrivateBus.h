#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo::test {

// A session bus of our own: dbus-daemon listening in a temporary folder, ended with the test,
// with every service it started. It starts on demand only the services named (files of
// /usr/share/dbus-1/services, such as "org.xfce.Xfconf"), never whatever else the machine has
// installed: a portal backend of another desktop would otherwise answer for this one. Activated
// services get `environment`. `type` "system" makes the system bus a desktop shell asks for.
class PrivateBus {
public:
    explicit PrivateBus(const std::vector<std::string>& services = {}, std::vector<std::string> environment = {},
                        const std::string& type = "session") {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const std::filesystem::path activatable = dir_ / "services";
        std::filesystem::create_directories(activatable);
        for (const std::string& service : services) {
            std::error_code ignored;
            std::filesystem::create_symlink("/usr/share/dbus-1/services/" + service + ".service",
                                            activatable / (service + ".service"), ignored);
        }
        std::ofstream(dir_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            << "<busconfig><type>" << type << "</type><keep_umask/><listen>unix:dir=" << dir_.path().string() << "</listen>"
            << "<auth>EXTERNAL</auth><servicedir>" << activatable.string() << "</servicedir>"
            << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        ChildProcess::Options options;
        options.arguments = {"/usr/bin/dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(), "--nofork",
                             "--nopidfile", "--print-address=1"};
        options.environment = std::move(environment);
        options.stdoutFd = fds[1];
        options.ownGroup = true;
        daemon_ = std::make_unique<ChildProcess>(options);
        ::close(fds[1]);
        std::string text;
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 5000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') text += c;
        ::close(fds[0]);
        address_ = QString::fromStdString(text);
    }

    const QString& address() const { return address_; }
    bool running() const { return daemon_ && daemon_->started() && !address_.isEmpty(); }

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> daemon_;
    QString address_;
};

}  // namespace vantelo::test
