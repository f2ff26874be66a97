#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "base/Failure.h"
#include "cli/Commands.h"
#include "cli/TextTable.h"
#include "gauges/GaugeFolder.h"

namespace vantelo::cli {

int gauges(const std::filesystem::path& folder, bool json, std::ostream& out, std::ostream& err) {
    GaugeFolderListing listing;
    std::error_code ec;
    // No folder yet means no gauges were ever saved, not a failure.
    if (std::filesystem::exists(folder, ec) || ec) {
        try {
            listing = readGaugeFolder(folder);
        } catch (const Failure& failure) {
            complain(err, failure.errorDescription.value_or("cannot read " + folder.string()));
            return exitFailure;
        }
    }
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& gauge : listing.gauges) {
            auto recipe = nlohmann::json::parse(gauge.recipe.json(), nullptr, false);
            list.push_back({{"id", gauge.id}, {"recipe", recipe.is_discarded() ? nlohmann::json(nullptr) : recipe}});
        }
        nlohmann::json j{{"gauges", list}, {"invalidFiles", listing.invalidFiles}};
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }
    if (listing.gauges.empty()) {
        out << "No saved gauges in " << escapedControls(folder.string()) << ".\n";
    } else {
        using A = TextTable::Align;
        TextTable table({{"TITLE", A::left}, {"SENSOR", A::left}, {"CHART", A::left}, {"ID", A::left}});
        for (const auto& gauge : listing.gauges)
            table.add({gauge.recipe.title, std::string(sensorName(gauge.recipe.sensor)), gauge.recipe.chart, gauge.id});
        out << table.render();
    }
    if (auto issue = invalidGaugesIssue(listing.invalidFiles)) out << "\n" << escapedControls(*issue) << "\n";
    return 0;
}

}  // namespace vantelo::cli
