#pragma once

#include <optional>
#include <string>

namespace vantelo {

// The one formatter for byte counts and byte rates, in decimal units ("999 B", "1.0 KB",
// "123 MB"); an em dash for an absent value. Callers append their own "/s".
std::string bytes(std::optional<double> value);

// Bytes per second as "12.3 MB/s", at most three significant digits; an em dash when absent,
// not finite or negative.
std::string rate(std::optional<double> bytesPerSecond);

}  // namespace vantelo
