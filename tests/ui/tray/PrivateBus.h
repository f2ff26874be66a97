#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QString>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo::test {

// A session bus of our own: dbus-daemon listening in a temporary folder, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        ChildProcess::Options options;
        options.arguments = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                             "--address=unix:dir=" + dir_.path().string()};
        options.stdoutFd = fds[1];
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
