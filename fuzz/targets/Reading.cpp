#include "FuzzTargets.h"
#include "record/ReadingJson.h"

namespace vantelo::fuzz {

// A datagram or journal line: whatever decodes must survive the trip back to a line unchanged,
// since the journal stores the encoded form of what the application received.
void reading(std::string_view input) {
    auto decoded = decodeReading(input);
    if (!decoded) return;
    auto line = encodeReading(*decoded);
    require(line.has_value(), "a decoded Reading encodes again");
    auto again = decodeReading(*line);
    require(again.has_value(), "an encoded Reading decodes");
    require(*again == *decoded, "a Reading is the same after a trip through its line");
}

}  // namespace vantelo::fuzz
