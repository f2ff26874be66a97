#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/TrayScreen.h"
#include "e2e/XDisplay.h"
#include "support/ChildProcess.h"

namespace vantelo::test {

// The method calls on a bus that match a rule, as dbus-monitor prints them: which of our items a
// tray called, and what with. The monitor ends with this object.
class BusCalls {
public:
    struct Call {
        std::string destination;
        std::string member;
        // As printed, one a line: `int32 0`, `string "opened"`, `variant       int32 0`.
        std::vector<std::string> arguments;
    };

    // `match`: a match rule's conditions besides the message type, such as
    // "interface='com.canonical.dbusmenu'".
    BusCalls(const QString& address, const std::string& match) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ChildProcess::Options o;
        o.arguments = {"/usr/bin/dbus-monitor", "--address", address.toStdString(), "type='method_call'," + match};
        o.stdoutFd = fds[1];
        monitor_ = std::make_unique<ChildProcess>(o);
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~BusCalls() {
        if (fd_ >= 0) ::close(fd_);
    }
    BusCalls(const BusCalls&) = delete;
    BusCalls& operator=(const BusCalls&) = delete;

    // Every call printed since the last look, with its arguments.
    std::vector<Call> take() {
        char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, std::size_t(n));
        static const QRegularExpression call(QStringLiteral("^method call .* destination=(\\S+) .* member=(\\w+)"));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
            const std::string line = pending_.substr(0, end);
            if (line.starts_with(' ')) {
                // An argument of the message above (the monitor's own signals have some too).
                if (inCall_ && !parsed_.empty()) parsed_.back().arguments.push_back(line.substr(line.find_first_not_of(' ')));
                continue;
            }
            const auto match = call.match(QString::fromStdString(line));
            inCall_ = match.hasMatch();
            if (inCall_) parsed_.push_back({match.captured(1).toStdString(), match.captured(2).toStdString(), {}});
        }
        // The monitor writes each message whole: with no line left half read, the last call has
        // all its arguments; otherwise it waits for the next look.
        std::vector<Call> calls = std::move(parsed_);
        parsed_.clear();
        if (!pending_.empty() && inCall_ && !calls.empty()) {
            parsed_.push_back(std::move(calls.back()));
            calls.pop_back();
        } else {
            inCall_ = false;
        }
        return calls;
    }

private:
    std::unique_ptr<ChildProcess> monitor_;
    int fd_ = -1;
    std::string pending_;
    std::vector<Call> parsed_;
    bool inCall_ = false;
};

// Clicks at `x`, `y` and returns the Id of the item the tray then called Activate on, as
// `calls` (watching org.kde.StatusNotifierItem) saw it; empty when none was within 5 s.
inline std::string activatedBy(const std::string& display, BusCalls& calls, const QDBusConnection& bus, int x, int y) {
    calls.take();
    run(display, "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    std::string id;
    eventually(
        [&] {
            for (const BusCalls::Call& call : calls.take())
                if (call.member == "Activate") id = idOf(bus, QString::fromStdString(call.destination)).toStdString();
            return !id.empty();
        },
        std::chrono::seconds(5));
    return id;
}

}  // namespace vantelo::test
