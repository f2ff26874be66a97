#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File helpers of the processor topology and cpufreq readers, beside those of KernelFiles.h.
namespace vantelo::cpufiles {

// The whole file, or nothing when it cannot be opened or read. Used for files that may exceed a
// page, such as /proc/cpuinfo; sysfs reports a size of 4096 or 0, so the size is never trusted.
std::optional<std::string> readText(const std::filesystem::path& file);

// A kernel cpu list such as "0-3,8,10-11" (Documentation/admin-guide/cputopology.rst), ascending
// and without duplicates; an empty list is valid. Nothing when any part is malformed.
std::optional<std::vector<int>> parseCpuList(std::string_view text);

}  // namespace vantelo::cpufiles
