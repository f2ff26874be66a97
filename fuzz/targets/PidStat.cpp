#include "FuzzTargets.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/<pid>/stat, whose comm the process itself chooses.
void pidStat(std::string_view input) {
    auto stat = parsePidStat(input);
    if (!stat) return;
    require(stat->comm.empty() ||
                (stat->comm.data() >= input.data() && stat->comm.data() + stat->comm.size() <= input.data() + input.size()),
            "comm lies within the text");
}

}  // namespace vantelo::fuzz
