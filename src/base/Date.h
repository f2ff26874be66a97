#pragma once

#include <compare>

namespace vantelo {

// A point in wall-clock time kept the way every stored file and datagram writes it:
// seconds, with fraction, since 2001-01-01 00:00:00 UTC.
struct Date {
    static constexpr double unixEpochOffset = 978307200.0;

    double sinceReference = 0;

    static Date now();
    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixEpochOffset}; }
    constexpr double unixSeconds() const { return sinceReference + unixEpochOffset; }

    constexpr double operator-(Date other) const { return sinceReference - other.sinceReference; }
    constexpr Date operator+(double seconds) const { return Date{sinceReference + seconds}; }
    auto operator<=>(const Date&) const = default;
};

}  // namespace vantelo
