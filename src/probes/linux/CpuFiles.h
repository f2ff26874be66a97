#pragma once

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Small file helpers shared by the processor topology and cpufreq readers.
namespace vantelo::cpufiles {

// VANTELO_PROCFS and VANTELO_SYSFS (default /proc and /sys), read once per process.
const std::filesystem::path& procfsRoot();
const std::filesystem::path& sysfsRoot();

// The whole file, or nothing when it cannot be opened or read. Sysfs and procfs files are small
// and report a size of 4096 or 0, so the reader never trusts the size.
std::optional<std::string> readText(const std::filesystem::path& file);

// Leading and trailing ASCII white space (and the NUL bytes device-tree strings end with) removed.
std::string_view trimmed(std::string_view text);

// A decimal integer that fills the whole (trimmed) text, else nothing.
template <typename Integer>
std::optional<Integer> parseInteger(std::string_view text) {
    text = trimmed(text);
    Integer value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

template <typename Integer>
std::optional<Integer> readInteger(const std::filesystem::path& file) {
    auto text = readText(file);
    if (!text) return std::nullopt;
    return parseInteger<Integer>(*text);
}

// A kernel cpu list such as "0-3,8,10-11" (Documentation/admin-guide/cputopology.rst), ascending
// and without duplicates; an empty list is valid. Nothing when any part is malformed.
std::optional<std::vector<int>> parseCpuList(std::string_view text);

}  // namespace vantelo::cpufiles
