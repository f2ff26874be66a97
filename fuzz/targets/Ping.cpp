#include <cmath>

#include "FuzzTargets.h"
#include "latency/EchoResult.h"

namespace vantelo::fuzz {

// ping's output; the exit status that came with it is tried as each of iputils' outcomes.
void ping(std::string_view input) {
    for (int status : {0, 1, 2}) {
        EchoResult result = EchoResult::parse(input, status);
        require(result.milliseconds.has_value() == (result.kind == EchoResult::Kind::reply),
                "a time exactly for a reply");
        if (result.milliseconds)
            require(std::isfinite(*result.milliseconds) && *result.milliseconds >= 0, "a time is finite and positive");
        require(!result.text().empty(), "every outcome has its words");
    }
}

}  // namespace vantelo::fuzz
