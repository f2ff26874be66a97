#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantelo {

// The recorder role: samples every 2 s while `parent` is our parent process. Returns a failure
// sentence only when the data directories cannot be prepared.
std::optional<std::string> runSampler(std::int32_t parent);

}  // namespace vantelo
