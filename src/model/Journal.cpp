#include "model/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "base/RegularFile.h"
#include "model/History.h"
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

// Each line through `decode`; decoding dominates a restore at start-up and a day's history, so a
// second thread shares it on two cores. Both take blocks of lines as they go, so neither waits
// on the other when the machine is busy with something else too.
template <typename Decode>
auto decodeAll(const std::vector<std::string_view>& lines, Decode decode) {
    std::vector<decltype(decode(std::string_view()))> decoded(lines.size());
    constexpr std::size_t block = 32;
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t begin = next.fetch_add(block); begin < lines.size(); begin = next.fetch_add(block))
            for (std::size_t i = begin; i < std::min(begin + block, lines.size()); ++i) decoded[i] = decode(lines[i]);
    };
    constexpr std::size_t parallelFrom = 64;
    if (lines.size() < parallelFrom || std::thread::hardware_concurrency() < 2) {
        work();
        return decoded;
    }
    std::thread helper(work);
    work();
    helper.join();
    return decoded;
}

// The last `maxLines` non-empty lines of the bytes, in file order, leaving out lines longer than
// any Reading and lines whose leading date is outside from..until.
std::vector<std::string_view> candidateLines(std::string_view bytes, Date from, Date until, std::size_t maxLines) {
    // Walk back from the end to find where the last maxLines lines start; only those are decoded.
    std::vector<std::string_view> lines;
    std::size_t end = bytes.size();
    while (end > 0 && lines.size() < maxLines) {
        const void* found = ::memrchr(bytes.data(), '\n', end);
        const std::size_t begin = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1 : 0;
        // A line far longer than any Reading is damage; decoding it would cost many times its size.
        if (begin < end && end - begin <= journalLineMaxBytes) lines.push_back(bytes.substr(begin, end - begin));
        if (begin == 0) break;
        end = begin - 1;
    }
    std::reverse(lines.begin(), lines.end());
    std::erase_if(lines, [&](std::string_view line) {
        auto date = leadingDate(line);
        return date && (Date{*date} < from || until < Date{*date});
    });
    return lines;
}

bool within(Date date, Date from, Date until) { return !(date < from) && !(until < date); }

}  // namespace

std::vector<JournalLine> journalLines(std::string_view bytes, Date from, Date until, std::size_t maxLines) {
    std::vector<std::string_view> lines = candidateLines(bytes, from, until, maxLines);
    std::vector<std::optional<Reading>> decoded = decodeAll(lines, [](std::string_view line) { return decodeReading(line); });
    std::vector<JournalLine> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& reading = decoded[i];
        if (reading && within(reading->date, from, until)) kept.push_back({lines[i], std::move(*reading)});
    }
    return kept;
}

std::vector<DatedLine> journalLineDates(std::string_view bytes, Date from, Date until) {
    std::vector<std::string_view> lines = candidateLines(bytes, from, until, std::numeric_limits<std::size_t>::max());
    // Each Reading is dropped where it was decoded, so its memory is freed on that thread too.
    std::vector<std::optional<Date>> dates = decodeAll(lines, [](std::string_view line) -> std::optional<Date> {
        auto reading = decodeReading(line);
        if (!reading) return std::nullopt;
        return reading->date;
    });
    std::vector<DatedLine> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (dates[i] && within(*dates[i], from, until)) kept.push_back({lines[i], *dates[i]});
    return kept;
}

FileText readJournalFile(const char* path) {
    RegularFile file = openRegularFile(path, O_RDONLY);
    FileText result;
    auto failed = [&](int error, std::string reason) {
        result.text.reset();
        result.error = error;
        result.reason = std::move(reason);
        return std::move(result);
    };
    if (!file) return failed(file.error, std::move(file.reason));
    auto tooLarge = [&] { return failed(EFBIG, "larger than " + capText(journalFileMaxBytes)); };
    if (file.size > journalFileMaxBytes) return tooLarge();
    std::string kept;
    kept.reserve(static_cast<std::size_t>(file.size));
    constexpr std::size_t pieceBytes = 1024 * 1024;
    std::string piece(pieceBytes, '\0');
    std::size_t lineStart = 0;  // where the line being read starts in `kept`
    bool skipping = false;      // inside a line already longer than the cap
    std::uint64_t total = 0;
    while (true) {
        const ssize_t n = ::read(file.fd.get(), piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno, std::strerror(errno));
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > journalFileMaxBytes) return tooLarge();  // it grew while we read
        std::string_view rest(piece.data(), static_cast<std::size_t>(n));
        while (!rest.empty()) {
            const std::size_t newline = rest.find('\n');
            const bool ends = newline != std::string_view::npos;
            if (!skipping) {
                kept.append(rest.substr(0, ends ? newline + 1 : rest.size()));
                if (kept.size() - lineStart > journalLineMaxBytes + 1) {
                    kept.resize(lineStart);
                    skipping = !ends;
                }
            }
            if (!ends) break;
            skipping = false;
            lineStart = kept.size();
            rest.remove_prefix(newline + 1);
        }
    }
    if (skipping) kept.resize(lineStart);
    result.text = std::move(kept);
    return result;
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
