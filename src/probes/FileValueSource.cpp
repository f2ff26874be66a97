#include "probes/FileValueSource.h"

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "probes/RecipeRules.h"

namespace vantelo {
namespace {

constexpr std::array sensors = {"cpu",      "processCPU", "download",  "upload", "memory",  "swap",
                                "diskFree", "diskRead",   "diskWrite", "gpu",    "battery", "fileValue"};

bool isIntVersion(const nlohmann::json& value) {
    if (!value.is_number_integer()) return false;
    auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// Optional members may be missing or null; any other type fails the whole recipe.
bool optionalOfType(const nlohmann::json& object, const char* name, bool (nlohmann::json::*isType)() const noexcept) {
    auto member = object.find(name);
    return member == object.end() || member->is_null() || ((*member).*isType)();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

std::optional<FileValueSource> fileValueSource(std::string_view recipeJson) {
    auto recipe = nlohmann::json::parse(recipeJson.begin(), recipeJson.end(), nullptr, false);
    if (recipe.is_discarded() || !recipe.is_object()) return std::nullopt;

    auto version = recipe.find("version");
    auto title = recipe.find("title");
    auto sensor = recipe.find("sensor");
    if (version == recipe.end() || !isIntVersion(*version)) return std::nullopt;
    if (title == recipe.end() || !title->is_string()) return std::nullopt;
    if (sensor == recipe.end() || !sensor->is_string()) return std::nullopt;
    auto sensorName = sensor->get<std::string>();
    bool known = false;
    for (const char* name : sensors) known |= sensorName == name;
    if (!known) return std::nullopt;

    if (!optionalOfType(recipe, "processes", &nlohmann::json::is_array)) return std::nullopt;
    if (auto processes = recipe.find("processes"); processes != recipe.end() && processes->is_array())
        for (const auto& name : *processes)
            if (!name.is_string()) return std::nullopt;
    for (const char* name : {"chart", "file", "field", "unit", "pane"})
        if (!optionalOfType(recipe, name, &nlohmann::json::is_string)) return std::nullopt;

    auto file = optionalString(recipe, "file");
    auto field = optionalString(recipe, "field");
    if (sensorName != "fileValue" || !file || !field) return std::nullopt;
    // The app lists a gauge that fails these as invalid; its file is not read either.
    std::vector<std::string> processes;
    if (auto names = recipe.find("processes"); names != recipe.end() && names->is_array())
        for (const auto& name : *names) processes.push_back(name.get<std::string>());
    if (!recipeRulesHold(version->get<int>(), title->get<std::string>(),
                         optionalString(recipe, "chart").value_or("line"), processes, false) ||
        !fileRulesHold(file, field, optionalString(recipe, "unit")))
        return std::nullopt;
    return FileValueSource{std::move(*file), std::move(*field)};
}

}  // namespace vantelo
