#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/Date.h"
#include "cli/HttpServer.h"
#include "record/Reading.h"

namespace vantelo::cli {

// Exit statuses: 0 done, 1 the machine or a file failed us, 2 the command line was wrong.
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

struct HistoryOptions {
    std::string since = "1h";
    std::optional<std::string> until;
    bool json = false;
    bool csv = false;
    bool openMetrics = false;
    std::optional<std::size_t> top;
};

// Each command writes its result to `out` and one-line complaints, prefixed with the program's
// name, to `err`, and returns the exit status.
int history(const HistoryOptions& options, const std::filesystem::path& journal, Date now, std::ostream& out,
            std::ostream& err);
// Serves the journal's latest Reading to Prometheus at `listen` until SIGINT or SIGTERM.
int exportMetrics(const std::string& listen, const std::filesystem::path& journal, std::ostream& out,
                  std::ostream& err);
// The Reading of the journal dated latest, not after `now` (give or take a few seconds), from the
// ends of the newest hour files.
std::optional<Reading> latestJournalReading(const std::filesystem::path& journal, Date now);
// The answer to one request: the scrape at GET /metrics, 404 elsewhere, 405 for other methods.
HttpResponse metricsResponse(const HttpRequest& request, const std::filesystem::path& journal, Date now);
int now(bool json, std::ostream& out, std::ostream& err);
int chip(bool json, std::ostream& out, std::ostream& err);
int folders(const std::string& target, bool json, bool fast, std::ostream& out, std::ostream& err);
// The folder `folders WHERE` ranks: "startup" is /, "home" the user's home folder (also as the
// app's labels "Startup data" and "Home"); anything else is a path, so ./home names a folder
// called home.
std::filesystem::path folderTarget(const std::string& where);
int gauges(const std::filesystem::path& folder, bool json, std::ostream& out, std::ostream& err);
int wish(const std::string& text, const std::filesystem::path& journal, Date now, bool json, std::ostream& out,
         std::ostream& err);

// The exit status once `out` is flushed: a failed write turns success into failure, with one line
// on `err` unless the reader simply went away. `writeError` is the errno of the first failed
// write when the stream's buffer kept it (OutputBuffer).
int finished(int status, std::ostream& out, std::ostream& err, int writeError = 0);

// "vantelo-cli: " and the message, one line.
void complain(std::ostream& err, const std::string& message);

}  // namespace vantelo::cli
