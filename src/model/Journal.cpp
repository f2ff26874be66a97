#include "model/Journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "model/History.h"
#include "probes/linux/RegularFile.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"

namespace vantelo {

namespace {

// The recorder writes "date" first. Reading just that number lets lines older than the cutoff be
// skipped without decoding them; any other shape is left to the full decoder.
std::optional<double> leadingDate(std::string_view line) {
    constexpr std::string_view prefix = "{\"date\":";
    if (!line.starts_with(prefix)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(line.data() + prefix.size(), line.data() + line.size(), value);
    if (error != std::errc{} || end == line.data() + line.size() || *end != ',') return std::nullopt;
    return value;
}

std::vector<std::optional<Reading>> decodeAll(const std::vector<std::string_view>& lines) {
    std::vector<std::optional<Reading>> decoded(lines.size());
    auto decodeRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) decoded[i] = decodeReading(lines[i]);
    };
    // Decoding dominates a restore at start-up; a second thread halves the wait on two cores.
    constexpr std::size_t parallelFrom = 64;
    if (lines.size() < parallelFrom || std::thread::hardware_concurrency() < 2) {
        decodeRange(0, lines.size());
        return decoded;
    }
    const std::size_t half = lines.size() / 2;
    std::thread helper(decodeRange, half, lines.size());
    decodeRange(0, half);
    helper.join();
    return decoded;
}

}  // namespace

std::vector<JournalLine> journalLines(std::string_view bytes, Date from, Date until, std::size_t maxLines) {
    // Walk back from the end to find where the last maxLines lines start; only those are decoded.
    std::vector<std::string_view> lines;
    std::size_t end = bytes.size();
    while (end > 0 && lines.size() < maxLines) {
        std::size_t newline = bytes.rfind('\n', end - 1);
        std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        // A line far longer than any Reading is damage; decoding it would cost many times its size.
        if (begin < end && end - begin <= journalLineMaxBytes) lines.push_back(bytes.substr(begin, end - begin));
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    std::reverse(lines.begin(), lines.end());
    std::erase_if(lines, [&](std::string_view line) {
        auto date = leadingDate(line);
        return date && (Date{*date} < from || until < Date{*date});
    });
    std::vector<JournalLine> kept;
    kept.reserve(lines.size());
    std::vector<std::optional<Reading>> decoded = decodeAll(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& reading = decoded[i];
        if (reading && !(reading->date < from) && !(until < reading->date))
            kept.push_back({lines[i], std::move(*reading)});
    }
    return kept;
}

std::vector<Reading> journalTail(std::string_view bytes, Date cutoff, std::size_t maxLines) {
    std::vector<Reading> readings;
    const Date latest{std::numeric_limits<double>::infinity()};
    for (auto& line : journalLines(bytes, cutoff, latest, maxLines)) readings.push_back(std::move(line.reading));
    return readings;
}

std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff) {
    // Fifteen minutes are 451 lines of a few kilobytes: the file's end holds them many times over,
    // so neither a long hour nor a planted huge file costs more than this.
    constexpr std::size_t tailBytes = 4 * 1024 * 1024;
    auto file = readRegularFileTail((historyDirectory / journalFileName(hour)).c_str(), tailBytes);
    if (!file.text) return {};
    return journalTail(*file.text, cutoff);
}

std::vector<Reading> readRecentJournal(const std::filesystem::path& historyDirectory, Date now) {
    const Date cutoff = now + -historySpan;
    const std::int64_t hour = hourIndex(now);
    std::vector<Reading> readings = readJournalHour(historyDirectory, hour - 1, cutoff);
    std::vector<Reading> current = readJournalHour(historyDirectory, hour, cutoff);
    readings.insert(readings.end(), std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
    return readings;
}

}  // namespace vantelo
