#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "folders/FolderReport.h"

namespace vantelo {

// Last finished report per root path, as the settings store keeps them.
using FolderReports = std::map<std::string, FolderReport>;

// {"<root path>":{"date":<seconds since 2001>,"largest":[{"name":…,"allocated":…}],"visited":…,"skipped":…}}
// Nothing when a value cannot be written (a non-finite date).
std::optional<std::string> encodeFolderReports(const FolderReports& reports);

// Nothing unless the whole document decodes: every report needs all four keys with the right types.
std::optional<FolderReports> decodeFolderReports(std::string_view json);

}  // namespace vantelo
