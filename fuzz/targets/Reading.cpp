#include "FuzzTargets.h"
#include "record/ReadingJson.h"

namespace vantelo::fuzz {

// A datagram or journal line: whatever decodes must survive the trip back to a line unchanged,
// since the journal stores the encoded form of what the application received.
void reading(std::string_view input) {
    std::string error, onDemandError;
    auto decoded = decodeReading(input, &error);
    auto onDemand = decodeReadingOnDemand(input, &onDemandError);
    require(decoded.has_value() == onDemand.has_value() && error == onDemandError,
            "the tree and On-Demand give the same verdict");
    if (!decoded) return;
    require(*decoded == *onDemand, "the tree and On-Demand give the same Reading");
    auto line = encodeReading(*decoded);
    require(line.has_value(), "a decoded Reading encodes again");
    auto again = decodeReading(*line);
    require(again.has_value(), "an encoded Reading decodes");
    require(*again == *decoded, "a Reading is the same after a trip through its line");
}

}  // namespace vantelo::fuzz
