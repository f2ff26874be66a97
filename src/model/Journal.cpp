#include "model/Journal.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "model/History.h"
#include "record/JournalHour.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"

namespace vantelo {

namespace {

template <typename Decode>
auto decodeAll(std::span<const std::string_view> lines, Decode decode) {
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

}  // namespace

std::vector<std::optional<Reading>> decodeLines(std::span<const std::string_view> lines) {
    return decodeAll(lines, [](std::string_view line) { return decodeReading(line); });
}

std::vector<std::optional<Date>> decodedDates(std::span<const std::string_view> lines) {
    return decodeAll(lines, [](std::string_view line) -> std::optional<Date> {
        auto reading = decodeReading(line);
        if (!reading) return std::nullopt;
        return reading->date;
    });
}

std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff) {
    // Fifteen minutes are 451 lines of a few kilobytes: the end of a plain file holds them many
    // times over in 4 MB, and the last frames of a compressed one; neither a long hour nor a
    // planted huge file costs more than that.
    TailRequest request;
    request.from = cutoff;
    request.maxLines = journalTailLines;
    std::vector<OwnedLine> lines = journalHourTail(historyDirectory, hour, request);
    std::vector<std::string_view> texts;
    texts.reserve(lines.size());
    for (const auto& line : lines) texts.push_back(line.text);
    std::vector<Reading> readings;
    readings.reserve(lines.size());
    for (auto& reading : decodeLines(texts))
        if (reading && !(reading->date < cutoff)) readings.push_back(std::move(*reading));
    return readings;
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
