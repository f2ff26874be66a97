/*
 * Two predicates that test a gauge recipe's fields and a file gauge's source against fixed limits,
 * returning false at the first rule that fails.
 */
#include "probes/RecipeRules.h"

#include "base/UserCharacters.h"

namespace vantelo {

bool recipeRulesHold(int version, std::string_view title, std::string_view chart,
                     const std::vector<std::string>& processes, bool sumsProcesses) {
    if (version != 1) return false;
    if (blankText(title) || userCharacterCount(title) > 80) return false;
    if (chart != "area" && chart != "line" && chart != "bars") return false;
    if (processes.size() > 64) return false;
    for (const std::string& name : processes)
        if (name.empty() || userCharacterCount(name) > 128) return false;
    // Only a sensor that sums processes needs names; an empty list passes otherwise.
    return !(processes.empty() && sumsProcesses);
}

bool fileRulesHold(const std::optional<std::string>& file, const std::optional<std::string>& field,
                   const std::optional<std::string>& unit) {
    // A missing file or field fails, and a missing unit is checked as an empty one.
    return file && file->starts_with("/") && field && !field->empty() && userCharacterCount(unit.value_or("")) <= 24;
}

}  // namespace vantelo
