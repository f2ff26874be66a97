#pragma once

#include <optional>
#include <string_view>

#include "base/Date.h"

namespace vantelo {

// One line of a journal hour, without its line feed, with the date of its Reading. A line that is
// no Reading carries the date of the line before it, so it keeps its place when an hour is put in
// date order; its readers skip it as they always did.
struct DatedLine {
    std::string_view text;
    Date date;
};

// The recorder writes "date" first: reading that number alone dates a line without decoding it.
// Nothing for any other shape.
std::optional<Date> leadingDate(std::string_view line);

// leadingDate, else the date of the whole line decoded as a Reading; nothing for a line that is
// no Reading.
std::optional<Date> lineDate(std::string_view line);

}  // namespace vantelo
