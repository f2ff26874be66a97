/*
 * Checks that a date formats as zero-padded 24-hour HH:MM:SS in whichever zone TZ selects, with
 * fractional seconds dropped rather than rounded, then restores the default zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/TimeFormat.h"

namespace vantelo {
namespace {

TEST(TimeFormat, TwentyFourHourClockInTheLocalZone) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(timeFormat(Date::fromUnix(1735736709)), "13:05:09");  // 2025-01-01 13:05:09 UTC
    EXPECT_EQ(timeFormat(Date::fromUnix(1735689600.999)), "00:00:00");
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    EXPECT_EQ(timeFormat(Date::fromUnix(1735736709)), "08:05:09");
    ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace vantelo
