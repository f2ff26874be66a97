#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <system_error>
#include <vector>

#include "base/TimeFormat.h"
#include "cli/Commands.h"
#include "cli/OpenMetricsHistory.h"
#include "cli/PeriodLines.h"
#include "cli/ProcessShares.h"
#include "cli/ReadingLines.h"
#include "cli/TimeArguments.h"
#include "findings/ProcessTable.h"
#include "model/Journal.h"
#include "probes/Bytes.h"
#include "record/JournalNames.h"

namespace vantelo::cli {

namespace {

bool within(Date date, Date from, Date until) { return !(date < from) && !(until < date); }

// Calls `visit` with the lines of the period in date order, a batch at a time, and says each
// problem with a file once.
template <typename Visit>
void visitPeriod(const std::filesystem::path& journal, Date from, Date until, std::ostream& err, Visit visit) {
    PeriodLines period(journal, from, until);
    PeriodLines::Batch batch;
    while (period.next(batch)) {
        if (!batch.lines.empty()) visit(std::span<const std::string_view>(batch.lines));
        for (const auto& problem : batch.problems) complain(err, problem);
    }
}

// Every Reading of the period in date order, decoded.
template <typename Visit>
void visitReadings(const std::filesystem::path& journal, Date from, Date until, std::ostream& err, Visit visit) {
    visitPeriod(journal, from, until, err, [&](std::span<const std::string_view> lines) {
        for (auto& reading : decodeLines(lines))
            if (reading && within(reading->date, from, until)) visit(*reading);
    });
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
            return nlohmann::json{{"read", share.read},
                                  {"write", share.write},
                                  {"peakRead", share.peakRead},
                                  {"peakWrite", share.peakWrite},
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
        complain(err, std::string("--since: expected ") + timePointForms + ", not " + quotedArgument(options.since));
        return exitUsage;
    }
    Date until = now;
    if (options.until) {
        auto parsed = parseTimePoint(*options.until, now);
        if (!parsed) {
            complain(err,
                     std::string("--until: expected ") + timePointForms + ", not " + quotedArgument(*options.until));
            return exitUsage;
        }
        until = *parsed;
    }
    if (until < *from) {
        complain(err, "--until " + (options.until ? quotedArgument(*options.until) : "now") +
                          " is before the start of the period (--since " + quotedArgument(options.since) + ")");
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
        visitPeriod(journal, *from, until, err, [&](std::span<const std::string_view> lines) {
            const std::vector<std::optional<Date>> dates = decodedDates(lines);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (!dates[i] || !within(*dates[i], *from, until)) continue;
                out.write(lines[i].data(), static_cast<std::streamsize>(lines[i].size()));
                out.put('\n');
            }
        });
        return 0;
    }
    if (options.openMetrics) {
        OpenMetrics::History exposition;
        visitReadings(journal, *from, until, err, [&](const Reading& reading) { exposition.add(reading); });
        if (auto failure = exposition.write(out)) {
            complain(err, *failure);
            return exitFailure;
        }
        return 0;
    }
    if (options.csv) {
        out << csvRecord(ReadingLines::historyCsvHeader());
        visitReadings(journal, *from, until, err,
                      [&](const Reading& reading) { out << csvRecord(ReadingLines::historyCsvFields(reading)); });
        return 0;
    }
    const TextTable table = ReadingLines::historyTable();
    bool any = false;
    visitReadings(journal, *from, until, err, [&](const Reading& reading) {
        if (!any) out << table.headingLine();
        any = true;
        out << table.rowLine(ReadingLines::historyRow(reading));
    });
    if (!any) {
        out << "No readings from " << ReadingLines::dayFormat(*from) << " " << timeFormat(*from) << " to "
            << ReadingLines::dayFormat(until) << " " << timeFormat(until) << ".\n";
    }
    return 0;
}

}  // namespace vantelo::cli
