/*
 * Dates a journal line, first by reading only a leading "date" number, then, for other member
 * orders, by decoding the whole line as a Reading.
 */
#include "record/JournalLine.h"

#include <charconv>
#include <cmath>

#include "record/ReadingJson.h"

namespace vantelo {

std::optional<Date> leadingDate(std::string_view line) {
    constexpr std::string_view prefix = "{\"date\":";
    if (!line.starts_with(prefix)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(line.data() + prefix.size(), line.data() + line.size(), value);
    // The number must end at a comma, and from_chars also takes "inf" and "nan", which isfinite
    // turns away; "{\"date\":12.5," gives 12.5.
    if (error != std::errc{} || end == line.data() + line.size() || *end != ',' || !std::isfinite(value))
        return std::nullopt;
    return Date{value};
}

std::optional<Date> lineDate(std::string_view line) {
    if (auto date = leadingDate(line)) return date;
    // A member order the recorder never writes still decodes.
    if (line.empty() || line.front() != '{') return std::nullopt;
    auto reading = decodeReading(line);
    if (!reading) return std::nullopt;
    return reading->date;
}

}  // namespace vantelo
