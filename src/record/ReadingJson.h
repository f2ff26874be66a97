#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record/Reading.h"

namespace vantelo {

// The one compact line that is both a live datagram and a journal line (without its line feed).
// Nothing when a double is infinite or not a number.
std::optional<std::string> encodeReading(const Reading& reading);

// Decodes one JSON object. Members are found by name in any order; a missing or mistyped
// mandatory member, a mistyped optional one, or a value out of its range (ReadingRanges) fails
// the whole object. Null optionals are absent.
std::optional<Reading> decodeReading(std::string_view json, std::string* error = nullptr);

// The same by simdjson's On-Demand parser alone, which decodeReading leaves every line to that its
// faster tree parser does not take whole: what tests hold the faster way to.
std::optional<Reading> decodeReadingOnDemand(std::string_view json, std::string* error = nullptr);

}  // namespace vantelo
