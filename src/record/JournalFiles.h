#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "record/JournalNames.h"

namespace vantelo {

// Appends `line` and one line feed to the hour file of `date` in `directory`, creating the file
// with mode 0600. The file is opened and closed here. A failed write leaves the file as it was, so
// it stays whole lines. Returns the failure as a sentence.
std::optional<std::string> appendJournalLine(const std::filesystem::path& directory, Date date, std::string_view line);

// Deletes the journal files of `directory` older than `cutoff`; every failure is ignored.
void pruneJournal(const std::filesystem::path& directory, std::int64_t cutoff);

}  // namespace vantelo
