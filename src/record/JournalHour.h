#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/Date.h"
#include "record/JournalLine.h"

namespace vantelo {

class JournalHourFile;

// One hour of the journal as every reader sees it: the hour's compressed file and its plain file,
// read as one list of lines in date order. Both are there for a moment while an hour is being
// compressed, and when the clock was set back into a closed hour; a line found in both is read
// once. Files are opened as the safe opener allows (regular files within the caps), and each
// problem is kept as a sentence naming the file, while the rest of the hour is still read.
class JournalHour {
public:
    // `flags` are added to O_RDONLY: O_NOFOLLOW where the recorder reads its own files.
    JournalHour(const std::filesystem::path& directory, std::int64_t hour, int flags = 0);
    ~JournalHour();
    JournalHour(const JournalHour&) = delete;
    JournalHour& operator=(const JournalHour&) = delete;

    // The next lines in date order, a block at a time; the views stay valid until the next call.
    // False at the end of the hour.
    bool next(std::vector<DatedLine>& lines);

    // "cannot read <file>: <reason>" and "<file>: damaged frame ... skipped" sentences.
    std::vector<std::string> problems() const;

private:
    std::unique_ptr<JournalHourFile> compressed_, plain_;
    std::vector<std::string> openProblems_;
    std::vector<DatedLine> compressedLines_, plainLines_;
    std::size_t compressedAt_ = 0, plainAt_ = 0;
    bool compressedDone_ = false, plainDone_ = false;
};

// A line copied out of its file, for readers that keep a few.
struct OwnedLine {
    std::string text;
    Date date;
    bool operator==(const OwnedLine&) const = default;
};

// What to take from the end of an hour: the newest `maxLines` lines dated no later than `until`,
// going back no further than the first line dated before `from`, and looking at no more than
// `budgetBytes` of text in each file, however long the hour.
struct TailRequest {
    Date from{-std::numeric_limits<double>::infinity()};
    Date until{std::numeric_limits<double>::infinity()};
    std::size_t maxLines = 0;
    std::size_t budgetBytes = 4 * 1024 * 1024;
};

// Those lines of one hour in date order, from both of its forms, read from the end: the last
// frames of a compressed file, the last blocks of a plain one. Lines that are no Reading are left
// out. Problems are added to `problems` when given.
std::vector<OwnedLine> journalHourTail(const std::filesystem::path& directory, std::int64_t hour,
                                       const TailRequest& request, std::vector<std::string>* problems = nullptr);

// The hours from `first` to `last` that have a file to read, in either form, ascending.
std::vector<std::int64_t> journalHours(const std::filesystem::path& directory, std::int64_t first, std::int64_t last,
                                       std::error_code& ec);

}  // namespace vantelo
