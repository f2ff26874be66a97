#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <vector>

#include "app/TimeFormat.h"
#include "cli/Commands.h"
#include "cli/ProcessShares.h"
#include "cli/ReadingLines.h"
#include "cli/TimeArguments.h"
#include "model/Journal.h"
#include "record/JournalFiles.h"

namespace vantelo::cli {

namespace {

// The bytes of the hour files that cover a period; the lines point into them.
struct JournalPeriod {
    std::vector<std::string> files;
    std::vector<JournalLine> lines;
};

// Nothing, with a complaint, when the file cannot be read.
std::optional<std::string> readWhole(const std::filesystem::path& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        complain(err, "cannot read " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        complain(err, "cannot read " + path.string());
        return std::nullopt;
    }
    return bytes;
}

JournalPeriod readPeriod(const std::filesystem::path& journal, Date from, Date until, std::ostream& err) {
    const std::int64_t first = hourIndex(from), last = hourIndex(until);
    std::vector<std::int64_t> hours;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journal, ec)) {
        auto hour = journalHour(entry.path().filename().string());
        if (hour && *hour >= first && *hour <= last) hours.push_back(*hour);
    }
    if (ec) complain(err, "cannot list " + journal.string() + ": " + ec.message());
    std::sort(hours.begin(), hours.end());

    JournalPeriod period;
    // Reserved up front so the strings, and the views into them, stay where they are.
    period.files.reserve(hours.size());
    for (std::int64_t hour : hours) {
        auto bytes = readWhole(journal / journalFileName(hour), err);
        if (!bytes) continue;
        period.files.push_back(std::move(*bytes));
        auto lines = journalLines(period.files.back(), from, until);
        std::move(lines.begin(), lines.end(), std::back_inserter(period.lines));
    }
    std::stable_sort(period.lines.begin(), period.lines.end(),
                     [](const JournalLine& a, const JournalLine& b) { return a.reading.date < b.reading.date; });
    return period;
}

void printTop(const std::vector<JournalLine>& lines, std::size_t count, bool json, std::ostream& out) {
    std::vector<Reading> readings;
    readings.reserve(lines.size());
    for (const auto& line : lines) readings.push_back(line.reading);
    const auto shares = rankProcessShares(readings, count);
    if (json) {
        for (const auto& share : shares) {
            nlohmann::json j{{"name", share.name}, {"cpu", share.mean}, {"peak", share.peak}, {"readings", share.seen}};
            out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        return;
    }
    using A = TextTable::Align;
    TextTable table({{"CPU", A::right}, {"PEAK", A::right}, {"READINGS", A::right}, {"PROCESS", A::left}});
    for (const auto& share : shares)
        table.add({ReadingLines::percent(share.mean), ReadingLines::percent(share.peak), std::to_string(share.seen),
                   share.name});
    out << table.render();
}

}  // namespace

int history(const HistoryOptions& options, const std::filesystem::path& journal, Date now, std::ostream& out,
            std::ostream& err) {
    const auto span = parseDuration(options.since);
    if (!span) {
        complain(err, "--since: expected a duration such as 30m, 2h or 1h30m, not \"" + options.since + "\"");
        return exitUsage;
    }
    Date until = now;
    if (options.until) {
        auto parsed = parseClockTime(*options.until, now);
        if (!parsed) {
            complain(err, "--until: expected a time such as 03:00, 03:00:30 or 2025-01-31 03:00, not \"" +
                              *options.until + "\"");
            return exitUsage;
        }
        until = *parsed;
    }
    const Date from = now + -*span;
    if (until < from) {
        complain(err, "--until " + *options.until + " is before the start of the period (" + options.since + " ago)");
        return exitUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(journal, ec)) {
        complain(err, "no journal at " + journal.string() + " (has the recorder run with this data directory?)");
        return exitFailure;
    }

    const JournalPeriod period = readPeriod(journal, from, until, err);
    if (options.top) {
        printTop(period.lines, *options.top, options.json, out);
        return 0;
    }
    if (options.json) {
        for (const auto& line : period.lines) {
            out.write(line.text.data(), static_cast<std::streamsize>(line.text.size()));
            out.put('\n');
        }
        return 0;
    }
    if (period.lines.empty()) {
        out << "No readings from " << ReadingLines::dayFormat(from) << " " << timeFormat(from) << " to "
            << ReadingLines::dayFormat(until) << " " << timeFormat(until) << ".\n";
        return 0;
    }
    TextTable table = ReadingLines::historyTable();
    std::string day;
    for (const auto& line : period.lines) {
        std::string lineDay = ReadingLines::dayFormat(line.reading.date);
        if (lineDay != day) {
            day = lineDay;
            table.addLine(day);
        }
        table.add(ReadingLines::historyRow(line.reading));
    }
    out << table.render();
    return 0;
}

}  // namespace vantelo::cli
