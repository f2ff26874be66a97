#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vantelo::JSONReading {

inline constexpr std::size_t tailSize = 128 * 1024;
inline constexpr std::string_view notRegularFile = "Select a regular JSON or JSON Lines file.";
inline constexpr std::string_view noObject = "No JSON object in the last 128 KiB of the selected file.";

// The newest JSON object of a JSON or JSON Lines file: the last 128 KiB read as one document, else
// its last complete line that holds an object. Throws Failure with one of the two sentences above,
// or the file system's own error (std::filesystem::filesystem_error).
nlohmann::json lastObject(const std::filesystem::path& path);

// The same choice made on the bytes of such a tail; `cut` says the file went on before them, so
// their first line is a fragment. Nothing when no object is found.
std::optional<nlohmann::json> lastObjectIn(std::string_view tail, bool cut);

// The numeric leaves of an object by dotted name ("cpu.temp"); booleans, strings, arrays, nulls
// and non-finite numbers are left out, and so is anything nested more than 64 objects deep.
std::map<std::string, double> fields(const nlohmann::json& object, const std::string& prefix = {});

}  // namespace vantelo::JSONReading
