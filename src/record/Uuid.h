#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A version 4 (random) identifier.
    static Uuid random();
    // Accepts the canonical 8-4-4-4-12 form in either case.
    static std::optional<Uuid> parse(std::string_view text);
    // The canonical form in upper case, as stored.
    std::string string() const;

    bool operator==(const Uuid&) const = default;
};

}  // namespace vantelo
