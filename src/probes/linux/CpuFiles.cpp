#include "probes/linux/CpuFiles.h"

#include <fstream>
#include <iterator>
#include <set>

#include "probes/linux/KernelFiles.h"

namespace vantelo::cpufiles {

namespace {

// No kernel supports more CPUs than this (NR_CPUS is at most 8192); anything larger is garbage.
constexpr std::uint64_t cpuLimit = 65536;

}  // namespace

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<std::vector<int>> parseCpuList(std::string_view text) {
    text = trimmed(text);
    std::set<int> cpus;
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        auto dash = part.find('-');
        auto first = parseUnsigned(part.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parseUnsigned(part.substr(dash + 1));
        if (!first || !last || *last < *first || *last >= cpuLimit) return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu) cpus.insert(static_cast<int>(cpu));
    }
    return std::vector<int>(cpus.begin(), cpus.end());
}

}  // namespace vantelo::cpufiles
