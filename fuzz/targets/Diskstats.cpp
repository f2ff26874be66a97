#include "FuzzTargets.h"
#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/diskstats line by line, as the disk probe walks it, and a zram mm_stat.
void diskstats(std::string_view input) {
    std::string_view rest = input;
    while (!rest.empty()) {
        auto line = parseDiskstatLine(nextLine(rest));
        if (line) require(!line->name.empty(), "a disk has a name");
    }
    (void)parseZramMemUsed(input);
}

}  // namespace vantelo::fuzz
