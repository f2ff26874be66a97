#include "probes/linux/CpuFiles.h"

#include <set>

#include "base/RegularFile.h"
#include "probes/linux/KernelFiles.h"

namespace vantelo::cpufiles {

namespace {

// No kernel supports more CPUs than this (NR_CPUS is at most 8192); anything larger is garbage.
constexpr std::uint64_t cpuLimit = 65536;

}  // namespace

std::optional<std::string> readText(const std::filesystem::path& file) {
    // /proc/cpuinfo takes about 1.5 KB per CPU, so this holds the largest machines.
    constexpr std::size_t maxBytes = 16 * 1024 * 1024;
    return readRegularFile(file.c_str(), maxBytes).text;
}

std::optional<std::vector<int>> parseCpuList(std::string_view text) {
    text = trimmed(text);
    std::set<int> cpus;
    while (!text.empty()) {
        auto separator = text.find_first_of(", ");
        std::string_view part = text.substr(0, separator);
        text = separator == std::string_view::npos ? std::string_view{} : trimmed(text.substr(separator + 1));
        auto dash = part.find('-');
        auto first = parseUnsigned(part.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parseUnsigned(part.substr(dash + 1));
        if (!first || !last || *last < *first || *last >= cpuLimit) return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu) cpus.insert(static_cast<int>(cpu));
    }
    return std::vector<int>(cpus.begin(), cpus.end());
}

}  // namespace vantelo::cpufiles
