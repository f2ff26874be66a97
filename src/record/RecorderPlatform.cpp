#include "record/RecorderPlatform.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>

namespace vantelo {

namespace {

double bootUptime() {
    // CLOCK_BOOTTIME keeps counting through suspend, so a suspended machine shows up as a late tick.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void sleepFor(double seconds) {
    if (!(seconds > 0)) return;
    double whole = std::floor(seconds);
    timespec rest{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void sendDatagram(std::string_view datagram) {
    // MSG_NOSIGNAL: a vanished reader must not kill the recorder, which installs no handlers.
    (void)::send(STDOUT_FILENO, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

RecorderPlatform RecorderPlatform::system() {
    return {
        .uptime = bootUptime,
        .date = Date::now,
        .sleep = sleepFor,
        .parentProcess = [] { return static_cast<std::int32_t>(::getppid()); },
        .send = sendDatagram,
    };
}

}  // namespace vantelo
