#pragma once

#include <cstdlib>
#include <ctime>

#include "base/Date.h"

namespace vantelo::test {

// Times in these tests read as UTC, so "00:01:40" in a case is 100 s after `midnight`.
inline const bool utcClock = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// 2025-01-01 00:00:00 UTC.
inline constexpr Date midnight{757382400};

}  // namespace vantelo::test
