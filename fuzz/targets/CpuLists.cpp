#include <algorithm>

#include "FuzzTargets.h"
#include "probes/CpufreqReports.h"
#include "probes/linux/CpuFiles.h"
#include "probes/linux/CpuTopology.h"

namespace vantelo::fuzz {

// The processor files read as text: cpu lists, cpufreq's time_in_state and /proc/cpuinfo.
void cpuLists(std::string_view input) {
    if (auto cpus = cpufiles::parseCpuList(input))
        require(std::adjacent_find(cpus->begin(), cpus->end(), std::greater_equal<>()) == cpus->end(),
                "a cpu list is ascending without duplicates");
    (void)parseTimeInState(input);
    if (auto name = processorNameFromCpuinfo(input)) require(!name->empty(), "a processor name is not empty");
}

}  // namespace vantelo::fuzz
