#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantelo {

// The checks every gauge passes, in one place: the app's Recipe validates with them, and the
// recorder reads no gauge file that fails them (it cannot link the recipe library).

// Version 1, a title that is not blank and of at most 80 characters, a known chart style, at most
// 64 process names of 1 to 128 characters each, and process names when the sensor needs them.
bool recipeRulesHold(int version, std::string_view title, std::string_view chart,
                     const std::vector<std::string>& processes, bool sumsProcesses);

// For a file gauge: an absolute file, a field, and a unit of at most 24 characters.
bool fileRulesHold(const std::optional<std::string>& file, const std::optional<std::string>& field,
                   const std::optional<std::string>& unit);

}  // namespace vantelo
