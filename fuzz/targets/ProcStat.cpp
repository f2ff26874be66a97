#include <vector>

#include "FuzzTargets.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/stat into a table of a few processors, so lines past its end are met too; the table sits
// on the heap with nothing after it, where a write past the end shows.
void procStat(std::string_view input) {
    constexpr std::uint32_t processors = 4;
    std::vector<std::uint32_t> ticks(4 * processors);
    const std::int32_t written = parseProcStatTicks(input, ticks.data(), processors);
    require(written >= 0 && static_cast<std::uint32_t>(written) <= processors, "no more processors than room");
}

}  // namespace vantelo::fuzz
