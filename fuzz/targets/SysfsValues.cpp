#include <cmath>

#include "FuzzTargets.h"
#include "probes/linux/KernelFiles.h"

namespace vantelo::fuzz {

// A one-value attribute file (thermal temp and trip points, power_supply charge, net flags) as the
// small-file readers take it: trimmed, then read as a number of each kind.
void sysfsValues(std::string_view input) {
    const std::string_view value = trimmed(input);
    (void)parseUnsigned(value);
    (void)parseSigned(value);
    (void)parseHex(value);
    if (auto number = parseDouble(value)) require(!std::isnan(*number), "a number is a number");
}

}  // namespace vantelo::fuzz
