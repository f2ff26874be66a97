#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

// Appends `line` and one line feed to the hour file of `date` in `directory` (opened as above, not
// made again), creating the file with mode 0600. The file is opened and closed here. A failed write
// leaves the file as it was, so it stays whole lines; a file that would grow past what the readers
// accept is not written to. Returns the failure as a sentence.
std::optional<std::string> appendJournalLine(const std::filesystem::path& directory, Date date, std::string_view line);

// Deletes the journal files of `directory` older than `cutoff`, in every form; every failure is
// ignored.
void pruneJournal(const std::filesystem::path& directory, std::int64_t cutoff);

// The steps of compressing an hour, in the order they happen, so a test can stop the process at
// each and see that no line is lost or read twice.
enum class CompressionStep { partialCreated, partialWritten, partialSynced, renamed, plainRemoved };

// Compresses the plain file of a closed `hour`, with any compressed file the hour already has,
// into its compressed file: a partial file is written and synced, renamed into place, and only
// then is the plain file removed. Readers take an hour's two forms together and read a line found
// in both once, so killed at any step the hour reads the same; the next run finishes the work.
// Nothing when done or when there is no plain file; else the failure as a sentence, with the plain
// file left as it was.
std::optional<std::string> compressJournalHour(const std::filesystem::path& directory, std::int64_t hour,
                                               const std::function<void(CompressionStep)>& reached = {});

// The hours from `cutoff` up to, not including, `current` that still have a plain file.
std::vector<std::int64_t> plainHoursBefore(const std::filesystem::path& directory, std::int64_t current,
                                           std::int64_t cutoff);

}  // namespace vantelo
