#include "latency/ProbeRoute.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vantelo {

namespace {

constexpr unsigned routeUp = 0x0001;       // RTF_UP
constexpr unsigned routeGateway = 0x0002;  // RTF_GATEWAY
constexpr unsigned routeReject = 0x0200;   // RTF_REJECT: an "unreachable" route leads nowhere

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

template <typename T>
std::optional<T> number(std::string_view text, int base) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints each address as the host-order integer of its network-order bytes, so on a
// little-endian machine the first octet is the lowest byte.
std::string dottedAddress(std::uint32_t value) {
    return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "." +
           std::to_string((value >> 16) & 0xFF) + "." + std::to_string(value >> 24);
}

}  // namespace

const std::filesystem::path& procfsRoot() {
    static const std::filesystem::path root = [] {
        const char* set = std::getenv("VANTELO_PROCFS");
        return std::filesystem::path(set && *set ? set : "/proc");
    }();
    return root;
}

std::optional<ProbeRoute> ProbeRoute::parse(std::string_view table) {
    // Columns (net/ipv4/fib_trie.c, fib_route_seq_show): Iface Destination Gateway Flags RefCnt
    // Use Metric Mask MTU Window IRTT; addresses and flags in hex, the metric in decimal.
    std::optional<ProbeRoute> best;
    std::uint32_t bestMetric = 0;
    bool header = true;
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        std::string_view line = table.substr(start, end - start);
        start = end + 1;
        if (header) {
            header = false;
            continue;
        }
        auto f = fields(line);
        if (f.size() < 8 || f[0] == "*") continue;
        auto destination = number<std::uint32_t>(f[1], 16);
        auto gateway = number<std::uint32_t>(f[2], 16);
        auto flags = number<unsigned>(f[3], 16);
        auto metric = number<std::uint32_t>(f[6], 10);
        auto mask = number<std::uint32_t>(f[7], 16);
        if (!destination || !gateway || !flags || !metric || !mask) continue;
        if (*destination != 0 || *mask != 0 || !(*flags & routeUp) || (*flags & routeReject)) continue;
        if (best && *metric >= bestMetric) continue;
        ProbeRoute route{std::string(f[0]), std::nullopt};
        if ((*flags & routeGateway) && *gateway != 0) {
            std::string dotted = dottedAddress(*gateway);
            in_addr parsed{};
            if (::inet_pton(AF_INET, dotted.c_str(), &parsed) == 1) route.gateway = dotted;
        }
        best = std::move(route);
        bestMetric = *metric;
    }
    return best;
}

std::optional<ProbeRoute> ProbeRoute::current(const std::filesystem::path& procfs) {
    std::ifstream file(procfs / "net/route", std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return parse(text.str());
}

std::optional<ProbeRoute> ProbeRoute::current() { return current(procfsRoot()); }

}  // namespace vantelo
