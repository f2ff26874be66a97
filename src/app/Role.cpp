#include "app/Role.h"

#include <cstdint>

namespace vantelo {

std::optional<std::int32_t> parseInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : text) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> samplerParent(std::span<const char* const> arguments) {
    if (arguments.size() != 3) return std::nullopt;
    if (std::string_view(arguments[1]) != "--sampler") return std::nullopt;
    return parseInt32(arguments[2]);
}

}  // namespace vantelo
