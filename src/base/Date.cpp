/*
 * Reads the wall clock and converts it from Unix seconds into a Date.
 */
#include "base/Date.h"

#include <ctime>

namespace vantelo {

Date Date::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

}  // namespace vantelo
