#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/Date.h"

namespace vantelo {

// Everything the sampling loop asks of the machine, so that tests can run it on a clock of their own.
struct RecorderPlatform {
    std::function<double()> uptime;  // seconds since boot, counting suspend
    std::function<Date()> date;      // wall-clock time
    std::function<void(double seconds)> sleep;
    std::function<std::int32_t()> parentProcess;
    std::function<void(std::string_view datagram)> send;  // never blocks; failures are dropped

    // CLOCK_BOOTTIME, the real-time clock, nanosleep, getppid and a non-blocking send on fd 1.
    static RecorderPlatform system();
};

}  // namespace vantelo
