#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <ostream>
#include <system_error>

#include "cli/Commands.h"
#include "cli/HttpServer.h"
#include "cli/OpenMetrics.h"
#include "record/JournalHour.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"

namespace vantelo::cli {

namespace {

std::atomic<bool> stopRequested = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop(int) { stopRequested = true; }

}  // namespace

std::optional<Reading> latestJournalReading(const std::filesystem::path& journal, Date now) {
    // A line dated ahead of the clock was written before the clock was set back, or planted: it is
    // not the machine's present. The recorder dates its lines by the same clock a moment earlier.
    constexpr double ahead = 10;
    const Date until = now + ahead;
    // The newest hour file is empty for a moment after the hour turns; a damaged one should not
    // hide the one before it. Older than the journal keeps is no longer the recorder's.
    constexpr std::size_t filesTried = 3;
    std::error_code ec;
    std::vector<std::int64_t> hours = journalHours(journal, hourIndex(now) - journalHoursKept, hourIndex(until), ec);
    std::reverse(hours.begin(), hours.end());
    if (hours.size() > filesTried) hours.resize(filesTried);
    // The same few blocks (or the last frame) of each file whatever its length: the newest lines
    // are at its end.
    TailRequest request;
    request.until = until;
    request.maxLines = 8;
    request.budgetBytes = 256 * 1024;
    for (std::int64_t hour : hours) {
        // A line of another hour is not where the recorder puts it.
        request.from = Date::fromUnix(static_cast<double>(hour) * 3600);
        std::vector<OwnedLine> lines = journalHourTail(journal, hour, request);
        std::stable_sort(lines.begin(), lines.end(),
                         [](const OwnedLine& a, const OwnedLine& b) { return b.date < a.date; });
        for (const OwnedLine& line : lines) {
            if (hourIndex(line.date) != hour) continue;
            // The last line may be one the recorder is still writing; the one before it then serves.
            if (auto reading = decodeReading(line.text); reading && reading->date == line.date) return reading;
        }
    }
    return std::nullopt;
}

HttpResponse metricsResponse(const HttpRequest& request, const std::filesystem::path& journal, Date now) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path != "/metrics") return {404, "text/plain; charset=utf-8", "Not found: the metrics are at /metrics.\n", {}};
    if (request.method != "GET")
        return {405, "text/plain; charset=utf-8", "Only GET and HEAD are served.\n", {"Allow: GET, HEAD"}};
    const auto format = OpenMetrics::negotiate(request.accept);
    return {200,
            format == OpenMetrics::Format::openMetrics ? OpenMetrics::openMetricsContentType
                                                       : OpenMetrics::prometheusTextContentType,
            OpenMetrics::scrape(latestJournalReading(journal, now), now, format),
            {}};
}

int exportMetrics(const std::string& listen, const std::filesystem::path& journal, std::ostream& out,
                  std::ostream& err) {
    auto parsed = parseListenAddress(listen);
    if (auto* refusal = std::get_if<std::string>(&parsed)) {
        complain(err, *refusal);
        return exitUsage;
    }
    const auto& address = std::get<ListenAddress>(parsed);
    // Said before binding, so it is said even when the address turns out not to be ours.
    if (!address.loopback())
        complain(err, "warning: " + address.text() +
                          " is open to other machines: anyone who can reach it reads this machine's measures, "
                          "process names included, without a password");
    HttpServer server;
    if (auto failure = server.listen(address)) {
        complain(err, *failure);
        return exitFailure;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(journal, ec))
        complain(err, "no journal at " + journal.string() +
                          " yet; vantelo_reading_stale is 1 until the recorder writes one");
    out << "Serving the latest Reading of " << journal.string() << " at http://" << server.address().text()
        << "/metrics" << std::endl;

    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    server.serve([&](const HttpRequest& request) { return metricsResponse(request, journal, Date::now()); },
                 stopRequested);
    return 0;
}

}  // namespace vantelo::cli
