#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File helpers of the processor topology and cpufreq readers, beside those of KernelFiles.h.
namespace vantelo::cpufiles {

// The whole file, or nothing when it cannot be opened or read or is not a regular file. Used for
// files that may exceed a page, such as /proc/cpuinfo; sysfs reports a size of 4096 or 0, so the
// size is never trusted.
std::optional<std::string> readText(const std::filesystem::path& file);

// A kernel cpu list, ascending and without duplicates; an empty list is valid. Nothing when any
// part is malformed. Two forms exist: ranges such as "0-3,8,10-11" for the topology masks
// (Documentation/admin-guide/cputopology.rst, printed with "%*pbl"), and the space-separated
// "0 1 2 3" that cpufreq_show_cpus() in drivers/cpufreq/cpufreq.c prints for a policy's
// related_cpus and affected_cpus.
std::optional<std::vector<int>> parseCpuList(std::string_view text);

}  // namespace vantelo::cpufiles
