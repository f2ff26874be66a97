#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vantelo {

// The program's own error: its description is the one sentence the user sees.
struct Failure : std::exception {
    std::optional<std::string> errorDescription;

    Failure() = default;
    explicit Failure(std::string description) : errorDescription(std::move(description)) {}

    const char* what() const noexcept override { return errorDescription ? errorDescription->c_str() : ""; }
    bool operator==(const Failure& other) const { return errorDescription == other.errorDescription; }
};

}  // namespace vantelo
