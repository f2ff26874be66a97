#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <ostream>
#include <system_error>

#include "base/RegularFile.h"
#include "cli/Commands.h"
#include "cli/HttpServer.h"
#include "cli/OpenMetrics.h"
#include "model/Journal.h"
#include "record/JournalNames.h"

namespace vantelo::cli {

namespace {

std::atomic<bool> stopRequested = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop(int) { stopRequested = true; }

}  // namespace

std::optional<Reading> latestJournalReading(const std::filesystem::path& journal, Date now) {
    // A file dated ahead of the clock is not the recorder's (it writes by this clock), so it
    // cannot pin the answer to a planted moment.
    const std::int64_t newest = hourIndex(now) + 1;
    std::vector<std::int64_t> hours;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journal, ec)) {
        auto hour = journalHour(entry.path().filename().string());
        if (hour && *hour <= newest) hours.push_back(*hour);
    }
    std::sort(hours.rbegin(), hours.rend());
    // The newest hour file is empty for a moment after the hour turns; a damaged one should not
    // hide the one before it.
    constexpr std::size_t filesTried = 3;
    // The end of a file holds its last lines many times over, however long the hour.
    constexpr std::size_t tailBytes = 1024 * 1024;
    constexpr std::size_t linesTried = 8;
    const Date earliest{-std::numeric_limits<double>::infinity()}, latest{std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < hours.size() && i < filesTried; ++i) {
        auto file = readRegularFileTail((journal / journalFileName(hours[i])).c_str(), tailBytes);
        if (!file.text) continue;
        // The last line may be one the recorder is still writing; the one before it then serves.
        auto lines = journalLines(*file.text, earliest, latest, linesTried);
        if (!lines.empty()) return std::move(lines.back().reading);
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
