#include "base/TimeFormat.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantelo {

std::string timeFormat(Date date) {
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

}  // namespace vantelo
