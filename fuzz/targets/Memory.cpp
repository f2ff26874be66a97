#include <cmath>

#include "FuzzTargets.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo::fuzz {

// /proc/meminfo, /proc/vmstat and /proc/pressure/memory: each parser reads the text of all three,
// since a file of one kind must not pass for another.
void memory(std::string_view input) {
    const Meminfo meminfo = parseMeminfo(input);
    (void)parseVmstatValue(input, "pswpout");
    const MemoryPressure pressure = parsePressure(input);
    for (auto avg10 : {pressure.someAvg10, pressure.fullAvg10})
        if (avg10) require(std::isfinite(*avg10), "a pressure figure is a number");
    const int level = pressureLevel(pressure, meminfo);
    require(level == 0 || level == 1 || level == 2 || level == 4, "a pressure level is one of the kernel's");
}

}  // namespace vantelo::fuzz
