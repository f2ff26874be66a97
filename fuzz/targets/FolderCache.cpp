#include "FuzzTargets.h"
#include "folders/FolderReportJson.h"

namespace vantelo::fuzz {

// The last folder rankings as the settings keep them: what decodes is written back the same.
void folderCache(std::string_view input) {
    auto reports = decodeFolderReports(input);
    if (!reports) return;
    auto json = encodeFolderReports(*reports);
    require(json.has_value(), "decoded rankings encode again");
    auto again = decodeFolderReports(*json);
    require(again && *again == *reports, "the rankings are the same after a trip through the settings");
}

}  // namespace vantelo::fuzz
