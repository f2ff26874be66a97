#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/Commands.h"
#include "cli/TextTable.h"
#include "gauges/Wishes.h"
#include "model/Journal.h"

namespace vantelo::cli {

namespace {

// The processes of the newest journal reading stand in for the panel's selected reading, so a
// wish can name what is running now.
std::vector<ProcRow> latestProcesses(const std::filesystem::path& journal, Date now) {
    std::vector<Reading> recent = readRecentJournal(journal, now);
    if (recent.empty()) return {};
    return recent.back().processes;
}

}  // namespace

int wish(const std::string& text, const std::filesystem::path& journal, Date now, bool json, std::ostream& out,
         std::ostream&) {
    const std::vector<ProcRow> rows = latestProcesses(journal, now);
    std::optional<std::string> process;
    if (!rows.empty()) process = rows.front().name;
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    const auto suggestions = Wishes::suggestions("", process, text, names);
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
