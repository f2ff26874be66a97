#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "record/Date.h"

namespace vantelo::cli {

// Exit statuses: 0 done, 1 the machine or a file failed us, 2 the command line was wrong.
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

struct HistoryOptions {
    std::string since = "1h";
    std::optional<std::string> until;
    bool json = false;
    bool csv = false;
    std::optional<std::size_t> top;
};

// Each command writes its result to `out` and one-line complaints, prefixed with the program's
// name, to `err`, and returns the exit status.
int history(const HistoryOptions& options, const std::filesystem::path& journal, Date now, std::ostream& out,
            std::ostream& err);
int now(bool json, std::ostream& out, std::ostream& err);
int chip(bool json, std::ostream& out, std::ostream& err);
int folders(const std::string& target, bool json, bool fast, std::ostream& out, std::ostream& err);
int gauges(const std::filesystem::path& folder, bool json, std::ostream& out, std::ostream& err);
int wish(const std::string& text, const std::filesystem::path& journal, Date now, bool json, std::ostream& out,
         std::ostream& err);

// The exit status once `out` is flushed: a failed write turns success into failure, with one line
// on `err` unless the reader simply went away.
int finished(int status, std::ostream& out, std::ostream& err);

// "vantelo-cli: " and the message, one line.
void complain(std::ostream& err, const std::string& message);

}  // namespace vantelo::cli
