#pragma once

#include <optional>
#include <string>

namespace vantelo {

// Byte counts and byte rates in decimal units ("1.5 KB"); an em dash when absent. Callers
// append their own "/s".
std::string bytes(std::optional<double> value);

}  // namespace vantelo
