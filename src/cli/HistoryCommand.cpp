#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <vector>

#include "base/RegularFile.h"
#include "base/TimeFormat.h"
#include "cli/Commands.h"
#include "cli/OpenMetricsHistory.h"
#include "cli/ProcessShares.h"
#include "cli/ReadingLines.h"
#include "cli/TimeArguments.h"
#include "findings/ProcessTable.h"
#include "model/Journal.h"
#include "probes/Bytes.h"
#include "record/JournalFiles.h"

namespace vantelo::cli {

namespace {

// Nothing, with a complaint, when the file cannot be read.
std::optional<std::string> readHour(const std::filesystem::path& path, std::ostream& err) {
    auto file = readJournalFile(path.c_str());
    if (!file.text) complain(err, "cannot read " + path.string() + ": " + file.reason);
    return std::move(file.text);
}

Date dateOf(const JournalLine& line) { return line.reading.date; }
Date dateOf(const DatedLine& line) { return line.date; }

// Calls `visit` with every line `linesOf` finds in an hour file of the period, in date order, one
// hour file at a time, so a day's journal is never held at once.
template <typename LinesOf, typename Visit>
void visitPeriod(const std::filesystem::path& journal, Date from, Date until, std::ostream& err, LinesOf linesOf,
                 Visit visit) {
    const std::int64_t first = hourIndex(from), last = hourIndex(until);
    std::vector<std::int64_t> hours;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journal, ec)) {
        auto hour = journalHour(entry.path().filename().string());
        if (hour && *hour >= first && *hour <= last) hours.push_back(*hour);
    }
    if (ec) complain(err, "cannot list " + journal.string() + ": " + ec.message());
    std::sort(hours.begin(), hours.end());

    for (std::int64_t hour : hours) {
        auto bytes = readHour(journal / journalFileName(hour), err);
        if (!bytes) continue;
        auto lines = linesOf(*bytes, from, until);
        // An hour file only holds that hour's Readings, so ordering within each file orders them all.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return dateOf(a) < dateOf(b); });
        for (const auto& line : lines) visit(line);
    }
}

// Every Reading of the period in date order, decoded.
template <typename Visit>
void visitReadings(const std::filesystem::path& journal, Date from, Date until, std::ostream& err, Visit visit) {
    visitPeriod(
        journal, from, until, err,
        [](std::string_view bytes, Date from, Date until) { return journalLines(bytes, from, until); },
        [&](const JournalLine& line) { visit(line.reading); });
}

// The CPU ranking, then, when the period measured disk traffic by process, the disk ranking and
// the share no readable process explained. JSON: one object per line, "cpu" ones first, then
// "read"/"write" ones; the other share has "other": true instead of a name.
void printTop(const ProcessShareTally& tally, std::size_t count, bool json, std::ostream& out) {
    const auto shares = tally.ranked(count);
    const auto disk = tally.rankedDisk(count);
    const auto other = tally.otherDisk();
    const bool otherShown = other && (other->read > 0 || other->write > 0);
    if (json) {
        auto line = [&out](const nlohmann::json& j) {
            out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        };
        for (const auto& share : shares)
            line({{"name", share.name}, {"cpu", share.mean}, {"peak", share.peak}, {"readings", share.seen}});
        auto diskLine = [](const DiskShare& share) {
            return nlohmann::json{{"read", share.read},         {"write", share.write},
                                  {"peakRead", share.peakRead}, {"peakWrite", share.peakWrite},
                                  {"readings", share.seen}};
        };
        for (const auto& share : disk) {
            nlohmann::json j = diskLine(share);
            j["name"] = share.name;
            line(j);
        }
        if (otherShown) {
            nlohmann::json j = diskLine(*other);
            j["other"] = true;
            line(j);
        }
        return;
    }
    using A = TextTable::Align;
    TextTable table({{"CPU", A::right}, {"PEAK", A::right}, {"READINGS", A::right}, {"PROCESS", A::left}});
    for (const auto& share : shares)
        table.add({ReadingLines::percent(share.mean), ReadingLines::percent(share.peak), std::to_string(share.seen),
                   share.name});
    out << table.render();
    if (disk.empty() && !otherShown) return;
    TextTable diskTable({{"READ", A::right},
                         {"WRITE", A::right},
                         {"PEAK WRITE", A::right},
                         {"READINGS", A::right},
                         {"PROCESS", A::left}});
    auto add = [&](const DiskShare& share, const std::string& name) {
        diskTable.add({rate(share.read), rate(share.write), rate(share.peakWrite), std::to_string(share.seen), name});
    };
    for (const auto& share : disk) add(share, share.name);
    if (otherShown) add(*other, otherDiskTraffic);
    out << '\n' << diskTable.render();
}

}  // namespace

int history(const HistoryOptions& options, const std::filesystem::path& journal, Date now, std::ostream& out,
            std::ostream& err) {
    const auto from = parseTimePoint(options.since, now);
    if (!from) {
        complain(err, std::string("--since: expected ") + timePointForms + ", not \"" + options.since + "\"");
        return exitUsage;
    }
    Date until = now;
    if (options.until) {
        auto parsed = parseTimePoint(*options.until, now);
        if (!parsed) {
            complain(err, std::string("--until: expected ") + timePointForms + ", not \"" + *options.until + "\"");
            return exitUsage;
        }
        until = *parsed;
    }
    if (until < *from) {
        complain(err, "--until " + options.until.value_or("now") + " is before the start of the period (--since " +
                          options.since + ")");
        return exitUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(journal, ec)) {
        complain(err, "no journal at " + journal.string() + " (has the recorder run with this data directory?)");
        return exitFailure;
    }

    if (options.top) {
        ProcessShareTally tally;
        visitReadings(journal, *from, until, err, [&](const Reading& reading) { tally.add(reading); });
        printTop(tally, *options.top, options.json, out);
        return 0;
    }
    if (options.json) {
        // The lines as they stand: only whether each decodes and its date matter.
        visitPeriod(journal, *from, until, err, journalLineDates, [&](const DatedLine& line) {
            out.write(line.text.data(), static_cast<std::streamsize>(line.text.size()));
            out.put('\n');
        });
        return 0;
    }
    if (options.openMetrics) {
        OpenMetrics::History exposition;
        visitReadings(journal, *from, until, err, [&](const Reading& reading) { exposition.add(reading); });
        exposition.write(out);
        return 0;
    }
    if (options.csv) {
        out << csvRecord(ReadingLines::historyCsvHeader());
        visitReadings(journal, *from, until, err,
                      [&](const Reading& reading) { out << csvRecord(ReadingLines::historyCsvFields(reading)); });
        return 0;
    }
    TextTable table = ReadingLines::historyTable();
    visitReadings(journal, *from, until, err,
                  [&](const Reading& reading) { table.add(ReadingLines::historyRow(reading)); });
    if (table.empty()) {
        out << "No readings from " << ReadingLines::dayFormat(*from) << " " << timeFormat(*from) << " to "
            << ReadingLines::dayFormat(until) << " " << timeFormat(until) << ".\n";
        return 0;
    }
    out << table.render();
    return 0;
}

}  // namespace vantelo::cli
