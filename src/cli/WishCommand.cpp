#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/Commands.h"
#include "cli/TextTable.h"
#include "gauges/Wishes.h"
#include "model/Journal.h"

namespace vantelo::cli {

namespace {

// The newest journal reading stands in for the panel's selected reading, so a wish can name what
// is running now.
std::optional<Reading> latestReading(const std::filesystem::path& journal, Date now) {
    std::vector<Reading> recent = readRecentJournal(journal, now);
    if (recent.empty()) return std::nullopt;
    return std::move(recent.back());
}

}  // namespace

int wish(const std::string& text, const std::filesystem::path& journal, Date now, bool json, std::ostream& out,
         std::ostream&) {
    const std::optional<Reading> latest = latestReading(journal, now);
    std::optional<std::string> process;
    std::vector<std::string> names, writers;
    if (latest) {
        if (!latest->processes.empty()) process = latest->processes.front().name;
        for (const auto& row : latest->processes) names.push_back(row.name);
        if (latest->processDisk)
            for (const auto& row : latest->processDisk->rows)
                if (row.write > 0) writers.push_back(row.name);
    }
    for (auto* list : {&names, &writers}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }

    const auto suggestions = Wishes::suggestions("", process, text, names, writers);
    if (json) {
        for (const auto& suggestion : suggestions) {
            auto recipe = nlohmann::json::parse(suggestion.recipe.json(), nullptr, false);
            nlohmann::json j{{"text", suggestion.text}, {"recipe", recipe.is_discarded() ? nlohmann::json() : recipe}};
            out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        return 0;
    }
    if (suggestions.empty()) {
        out << "No local match for \"" << escapedControls(text) << "\".\n";
        return 0;
    }
    using A = TextTable::Align;
    TextTable table({{"SUGGESTION", A::left}, {"TITLE", A::left}, {"SENSOR", A::left}, {"PROCESSES", A::left}});
    for (const auto& suggestion : suggestions) {
        std::string processes;
        for (const auto& name : suggestion.recipe.processes) processes += (processes.empty() ? "" : ", ") + name;
        table.add({suggestion.text, suggestion.recipe.title, std::string(sensorName(suggestion.recipe.sensor)),
                   processes});
    }
    out << table.render();
    return 0;
}

}  // namespace vantelo::cli
