#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/Reading.h"

namespace vantelo::OpenMetrics {

// Every family is a gauge: a Reading holds rates and shares measured over its interval, not
// counters a scraper could take the rate of.
enum class Format {
    openMetrics,     // application/openmetrics-text 1.0.0: UNIT lines, ends with "# EOF"
    prometheusText,  // text/plain 0.0.4, for a scraper that asks only for that
};

inline constexpr const char* openMetricsContentType = "application/openmetrics-text; version=1.0.0; charset=utf-8";
inline constexpr const char* prometheusTextContentType = "text/plain; version=0.0.4; charset=utf-8";

// One sample of a family at one Reading: its label set as the text between the braces
// (`core="0"`, empty for none), already escaped, and its value.
struct Sample {
    std::string labels;
    double value = 0;
};

struct Family {
    std::string_view name;  // ends with "_" + unit when there is a unit
    std::string_view unit;  // empty for a plain number (a level, a state)
    std::string_view help;  // no backslash, quote or line feed, so both formats take it as it stands
    void (*collect)(const Reading&, std::vector<Sample>&);
};

// The families drawn from a Reading, in the order they are written.
std::span<const Family> readingFamilies();

// The family's samples at one Reading: non-finite values left out, and of samples with equal
// labels (two links of one name) only the first, since a label set may appear once per moment.
void collectSamples(const Family& family, const Reading& reading, std::vector<Sample>& samples);

// A label value as the formats write it between quotes: backslash, double quote and line feed
// escaped; ill-formed UTF-8 replaced, since both formats are UTF-8 throughout; other control
// characters written out as "\x1B", as the tables show them.
std::string labelValue(std::string_view text);

// The shortest text that reads back as the same double; "NaN", "+Inf", "-Inf" otherwise.
std::string number(double value);

// Seconds since the Unix epoch to the millisecond, without an exponent: "1765612800.125".
std::string timestamp(std::int64_t unixMilliseconds);

// The TYPE, UNIT (OpenMetrics only) and HELP lines of a family.
void appendMetadata(std::string& out, const Family& family, Format format);

// One sample line; the timestamp, in milliseconds since the Unix epoch, only when given.
void appendSample(std::string& out, std::string_view name, const Sample& sample,
                  std::optional<std::int64_t> unixMilliseconds = std::nullopt);

// What a scraper asks for in its Accept header: OpenMetrics unless it names only the 0.0.4 text
// format (or names OpenMetrics with q=0). No header, or "*/*", gets OpenMetrics.
Format negotiate(std::string_view accept);

// A Reading older than this (or dated this far ahead) is the journal of a recorder that stopped:
// its figures would pass for the machine's present, so only its age is served. The recorder
// itself gives up on an interval longer than 15 s.
inline constexpr double freshForSeconds = 15;

// A scrape: the age and staleness of the latest Reading, then every family's samples when the
// Reading is fresh (the families' metadata either way), in `format`.
std::string scrape(const std::optional<Reading>& latest, Date now, Format format);

}  // namespace vantelo::OpenMetrics
