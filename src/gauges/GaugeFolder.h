#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gauges/SavedGauge.h"

namespace vantelo {

struct GaugeFolderListing {
    std::vector<SavedGauge> gauges;         // sorted by title, ties in listing order
    std::vector<std::string> invalidFiles;  // file names, in listing order

    bool operator==(const GaugeFolderListing&) const = default;
};

// Reads every "*.json" entry of the folder (hidden ones too). Throws Failure when the folder
// cannot be listed; files that cannot be read, decoded or validated are named in invalidFiles.
GaugeFolderListing readGaugeFolder(const std::filesystem::path& folder);

// "Invalid gauge files: a.json, b.json", or nothing when every file was valid.
std::optional<std::string> invalidGaugesIssue(const std::vector<std::string>& invalidFiles);

// A fresh random id in upper-case UUID form.
std::string newGaugeId();

// Replaces <id>.json atomically with the recipe's JSON text. Throws Failure.
void writeGaugeFile(const std::filesystem::path& folder, const std::string& id, const Recipe& recipe);

// Deletes <id>.json. Throws Failure, also when the file is already gone.
void removeGaugeFile(const std::filesystem::path& folder, const std::string& id);

}  // namespace vantelo
