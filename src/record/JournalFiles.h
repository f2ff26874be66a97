#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Date.h"
#include "base/UniqueFd.h"
#include "record/JournalNames.h"

namespace vantelo {

// The journal folder opened for writing into, never through a link put in its place: refused
// when it is a link, not a folder, or not the user's own and closed to others' writes; with
// `create`, made again (mode 0700) when it has gone. Its parent is followed as it stands (a data
// root may be a link).
struct JournalFolder {
    UniqueFd fd;
    bool recreated = false;
    std::string problem;  // why it was refused, in words; empty when open
};
JournalFolder openJournalFolder(const std::filesystem::path& directory, bool create);

// Appends `line` and one line feed to the hour file of `date` in `directory` (opened as above,
// not created), creating the file with mode 0600. The file is opened and closed here. A failed write leaves the
// file as it was, so it stays whole lines. Returns the failure as a sentence.
std::optional<std::string> appendJournalLine(const std::filesystem::path& directory, Date date, std::string_view line);

// Deletes the journal files of `directory` older than `cutoff`; every failure is ignored.
void pruneJournal(const std::filesystem::path& directory, std::int64_t cutoff);

}  // namespace vantelo
