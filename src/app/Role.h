#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vantelo {

// The parent pid when the arguments ask for the recorder role (exactly: program, "--sampler",
// a signed 32-bit decimal); nothing for the application role.
std::optional<std::int32_t> samplerParent(std::span<const char* const> arguments);

// A signed 32-bit decimal: optional single sign, one or more ASCII digits, nothing else.
std::optional<std::int32_t> parseInt32(std::string_view text);

}  // namespace vantelo
