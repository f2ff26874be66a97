#include "probes/linux/CpuFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace vantelo::cpufiles {

namespace {

std::filesystem::path rootFromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

}  // namespace

const std::filesystem::path& procfsRoot() {
    static const std::filesystem::path root = rootFromEnvironment("VANTELO_PROCFS", "/proc");
    return root;
}

const std::filesystem::path& sysfsRoot() {
    static const std::filesystem::path root = rootFromEnvironment("VANTELO_SYSFS", "/sys");
    return root;
}

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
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
        auto first = parseInteger<int>(part.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : parseInteger<int>(part.substr(dash + 1));
        if (!first || !last || *first < 0 || *last < *first) return std::nullopt;
        // A cpu list never spans more than the kernel's limit of CPUs; refuse absurd ranges.
        if (*last - *first > 65536) return std::nullopt;
        for (int cpu = *first; cpu <= *last; ++cpu) cpus.insert(cpu);
    }
    return std::vector<int>(cpus.begin(), cpus.end());
}

}  // namespace vantelo::cpufiles
