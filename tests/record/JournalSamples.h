#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "record/CompressedHour.h"
#include "record/JournalHour.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"
#include "record/ReadingSamples.h"

namespace vantelo::test {

// 2025-01-02 00:00:00 UTC, the start of hour 482160.
inline constexpr std::int64_t sampleHour = 482160;

inline Date secondOfSampleHour(double second) { return Date::fromUnix(sampleHour * 3600.0 + second); }

// A busy desktop's Reading at `second` into the sample hour, each with its own figures.
inline std::string sampleLine(double second) {
    Reading r = realisticReading();
    r.date = secondOfSampleHour(second);
    r.cpu = second / 36;
    r.processes[3].cpu = second;
    return *encodeReading(r);
}

// `count` lines two seconds apart from `first` on.
inline std::vector<std::string> sampleLines(int count, double first = 0) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(sampleLine(first + 2.0 * i));
    return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Writes `lines` as the recorder compresses a closed hour.
inline void writeCompressed(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    CompressedHourWriter writer(out.get());
    for (const auto& line : lines) EXPECT_FALSE(writer.add(line));
    EXPECT_FALSE(writer.finish());
}

// What a reader of the hour gets, line by line, and what it had to say.
struct HourRead {
    std::vector<std::string> lines;
    std::vector<std::string> problems;
};

inline HourRead readHour(const std::filesystem::path& directory, std::int64_t hour) {
    HourRead read;
    JournalHour source(directory, hour);
    std::vector<DatedLine> block;
    while (source.next(block))
        for (const auto& line : block) read.lines.emplace_back(line.text);
    read.problems = source.problems();
    return read;
}

inline std::vector<std::string> texts(const std::vector<OwnedLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

}  // namespace vantelo::test
