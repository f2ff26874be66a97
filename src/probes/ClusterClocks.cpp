/*
 * Implements the cluster-clock probe. Opening reads the source's channel list and frequency tables
 * once. Each sample takes the source's cumulative counters and differences them against the
 * previous sample. It then turns each channel's active-state residencies into a residency-weighted
 * mean clock. Present-clock channels are added afterwards without replacing a mean.
 */
#include "probes/ClusterClocks.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "probes/ChipHardware.h"
#include "probes/CpufreqReports.h"
#include "probes/linux/ProbeRoots.h"

namespace vantelo {

namespace {

constexpr std::size_t maxTableEntries = 128;
constexpr std::size_t channelNameLimit = 23;  // a 24-byte buffer with its terminating zero
constexpr std::size_t stateNameLimit = 31;

// "ECPU" or "PCPU" followed by zero or more decimal digits and nothing else.
bool isClusterChannel(std::string_view name) {
    if (name.size() > channelNameLimit) return false;
    if (!name.starts_with("ECPU") && !name.starts_with("PCPU")) return false;
    for (char c : name.substr(4)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// One "%d" conversion: optional white space and sign, then at least one digit.
std::optional<int> scanInteger(std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    return negative ? -value : value;
}

// The P number of an active state named "V<v>P<p>" with nothing after it.
std::optional<int> performanceIndex(std::string_view name) {
    if (name.size() > stateNameLimit) return std::nullopt;
    for (char c : name) {
        if (c == '\0' || static_cast<unsigned char>(c) > 0x7f) return std::nullopt;
    }
    if (!name.starts_with('V')) return std::nullopt;
    name.remove_prefix(1);
    // The V number is parsed and discarded; e.g. "V2P2" yields 2, while "VP2" or "V2P2x" yields
    // nothing.
    if (!scanInteger(name) || !name.starts_with('P')) return std::nullopt;
    name.remove_prefix(1);
    auto p = scanInteger(name);
    if (!p || !name.empty()) return std::nullopt;
    return p;
}

std::optional<double> channelMean(const ReportChannel& channel, const FrequencyTable& table) {
    // Entries are 8 bytes, so a 24-byte table has 3; an empty table, a length not a multiple of 8,
    // or over maxTableEntries entries rejects the channel.
    std::size_t entries = table.size() / 8;
    if (entries < 1 || entries > maxTableEntries || table.size() != entries * 8 || channel.states.empty()) {
        return std::nullopt;
    }
    std::size_t i = 0;
    double residencySum = 0;
    double weightedSum = 0;
    for (const auto& state : channel.states) {
        if (!state.name) return std::nullopt;
        const std::string& name = *state.name;
        // Inactive states are skipped; the rest must run P0, P1, … in order, one per table entry,
        // so the i-th active state is priced at the i-th table frequency.
        if (name == "DOWN" || name == "IDLE" || name == "OFF") continue;
        if (i >= entries) return std::nullopt;
        auto p = performanceIndex(name);
        if (!p || *p < 0 || static_cast<std::size_t>(*p) != i) return std::nullopt;
        double f = frequencyTableMHz(table, i);
        // A frequency outside 100–10000 MHz or a negative residency, as after a counter reset,
        // drops the whole channel for this interval.
        if (f < 100 || f > 10000 || state.residency < 0) return std::nullopt;
        residencySum += static_cast<double>(state.residency);
        weightedSum += static_cast<double>(state.residency) * f;
        ++i;
    }
    // Example: residencies 3 and 1 at 1000 and 2000 MHz give (3000 + 2000) / 4 = 1250 MHz; a zero
    // total, a cluster that stayed inactive, gives nothing.
    if (i != entries || !(residencySum > 0)) return std::nullopt;
    double mean = weightedSum / residencySum;
    if (!(mean > 0)) return std::nullopt;
    return mean;
}

}  // namespace

VLClocks* vl_clocks_open() {
    std::filesystem::path sysfs = ProbeRoots::fromEnvironment().sysfs;
    return vl_clocks_open(std::make_unique<CpufreqReports>(sysfs, ChipHardware::current().banks));
}

VLClocks* vl_clocks_open(const std::filesystem::path& sysfs) {
    auto banks = ChipHardware::banksOf(readCpuPlacements(sysfs));
    return vl_clocks_open(std::make_unique<CpufreqReports>(sysfs, banks));
}

VLClocks* vl_clocks_open(std::unique_ptr<ClusterReports> reports) {
    if (!reports) return nullptr;
    auto clocks = std::make_unique<VLClocks>();
    clocks->efficiencyTable = reports->efficiencyTable();
    clocks->performanceTable = reports->performanceTable();
    clocks->channels = reports->channels();
    // Usable with residency channels and at least one table, or with present-clock channels;
    // otherwise the source is destroyed with its unique_ptr and nothing is returned.
    bool residencies = !clocks->channels.empty() && (clocks->efficiencyTable || clocks->performanceTable);
    if (!residencies && reports->currentChannels().empty()) return nullptr;
    clocks->subscription = std::move(reports);
    return clocks.release();
}

std::optional<std::map<std::string, double>> vl_clocks_sample(VLClocks* clocks) {
    if (!clocks) return std::nullopt;
    // A failed read drops the baseline, so the next good read only primes it and no delta spans
    // the gap.
    auto raw = clocks->subscription->sample(clocks->channels);
    if (!raw) {
        clocks->previous.reset();
        return std::nullopt;
    }
    if (!clocks->previous) {
        clocks->previous = std::move(raw);
        return std::nullopt;
    }
    // The new sample becomes the baseline even when the comparison fails, so one bad delta costs
    // only this interval.
    auto delta = clocks->subscription->delta(*clocks->previous, *raw);
    clocks->previous = std::move(raw);
    if (!delta) return std::nullopt;

    std::map<std::string, double> result;
    for (const auto& channel : *delta) {
        if (!channel.name || !isClusterChannel(*channel.name)) continue;
        // The first letter picks the table, matching the ECPU/PCPU split of names that
        // isClusterChannel accepts.
        const auto& table = channel.name->front() == 'E' ? clocks->efficiencyTable : clocks->performanceTable;
        if (!table || table->empty()) continue;
        if (auto mean = channelMean(channel, *table)) result[*channel.name] = *mean;
    }
    // try_emplace keeps a residency mean when a channel has both; present clocks only fill
    // channels that have none.
    for (const auto& [channel, mhz] : clocks->subscription->currentClocks()) {
        if (isClusterChannel(channel) && std::isfinite(mhz) && mhz > 0) result.try_emplace(channel, mhz);
    }
    return result;
}

void vl_clocks_close(VLClocks* clocks) { delete clocks; }

}  // namespace vantelo
