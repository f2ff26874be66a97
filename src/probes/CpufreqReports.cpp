/*
 * Implements the cluster reports over Linux cpufreq. The constructor maps each bank's CPUs to
 * policy directories. Banks with readable time_in_state statistics become residency channels;
 * others with a nonzero scaling_cur_freq become present-clock channels. Every frequency seen goes
 * into sorted efficiency or performance tables. sample reads cumulative times under "policy kHz"
 * keys, and delta subtracts two samples per table frequency into V<i>P<i> states that the probe
 * matches against those same tables.
 */
#include "probes/CpufreqReports.h"

#include <algorithm>
#include <limits>
#include <set>

#include "probes/linux/CpuFiles.h"
#include "probes/linux/KernelFiles.h"

namespace vantelo {

namespace {

namespace fs = std::filesystem;

using Residencies = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

std::optional<Residencies> readTimeInState(const fs::path& policy) {
    auto text = cpufiles::readText(policy / "stats/time_in_state");
    if (!text) return std::nullopt;
    return parseTimeInState(*text);
}

// E.g. "policy0 1800000", so counters of different policies never collide within one sample.
std::string counterKey(const std::string& policy, std::uint32_t kHz) { return policy + " " + std::to_string(kHz); }

// State i always carries P number i, e.g. 3 gives "V3P3", which is what the probe's state check
// demands.
std::string stateName(std::size_t i) {
    std::string index = std::to_string(i);
    return std::string("V").append(index).append("P").append(index);
}

// Every policy directory and the CPUs it governs.
std::map<int, std::string> policyOfCpu(const fs::path& cpufreq) {
    std::map<int, std::string> policies;
    std::error_code ec;
    for (fs::directory_iterator it(cpufreq, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with("policy")) continue;
        auto text = cpufiles::readText(it->path() / "related_cpus");
        if (!text) text = cpufiles::readText(it->path() / "affected_cpus");
        if (!text) continue;
        auto cpus = cpufiles::parseCpuList(*text);
        if (!cpus) continue;
        // A CPU listed by two policies keeps whichever the directory scan met first.
        for (int cpu : *cpus) policies.try_emplace(cpu, name);
    }
    return policies;
}

}  // namespace

std::optional<Residencies> parseTimeInState(std::string_view text) {
    Residencies rows;
    // Each non-blank line must be "<kHz> <time>" split at its first space; e.g. "1800000 52345"
    // gives (1800000, 52345), while a line without a space, a non-number or a frequency beyond 32
    // bits rejects the whole text.
    while (!text.empty()) {
        auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        line = trimmed(line);
        if (line.empty()) continue;
        auto space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        auto kHz = parseUnsigned(line.substr(0, space));
        auto time = parseUnsigned(line.substr(space + 1));
        if (!kHz || *kHz > std::numeric_limits<std::uint32_t>::max() || !time) return std::nullopt;
        rows.emplace_back(static_cast<std::uint32_t>(*kHz), *time);
    }
    return rows;
}

CpufreqReports::CpufreqReports(fs::path sysfs, const std::vector<CoreBank>& banks)
    : cpufreq_(std::move(sysfs) / "devices/system/cpu/cpufreq") {
    auto policyOf = policyOfCpu(cpufreq_);
    std::set<std::uint32_t> efficiency, performance;
    for (const auto& bank : banks) {
        if (!bank.channel) continue;
        Channel withStats{*bank.channel, {}};
        Channel withClock{*bank.channel, {}};
        // withClock gets the policy of every CPU, repeats included; withStats keeps each policy
        // once, and only when its statistics parse non-empty.
        for (int cpu : bank.ids) {
            auto policy = policyOf.find(cpu);
            if (policy == policyOf.end()) continue;
            withClock.policies.push_back(policy->second);
            if (std::find(withStats.policies.begin(), withStats.policies.end(), policy->second) !=
                withStats.policies.end()) {
                continue;
            }
            auto residencies = readTimeInState(cpufreq_ / policy->second);
            if (!residencies || residencies->empty()) continue;
            withStats.policies.push_back(policy->second);
            // All E banks share one set and all others the performance set; std::set sorts and
            // deduplicates, so each table lists every distinct frequency ascending.
            auto& table = bank.channel->front() == 'E' ? efficiency : performance;
            for (const auto& [kHz, time] : *residencies) table.insert(kHz);
        }
        // A bank with statistics never also becomes a present-clock channel.
        if (!withStats.policies.empty()) {
            residencyChannels_.push_back(std::move(withStats));
        } else if (!withClock.policies.empty()) {
            // A bank whose CPUs report no clock either has nothing to offer.
            if (meanCurrentClock(withClock)) currentChannels_.push_back(std::move(withClock));
        }
    }
    efficiencyKHz_.assign(efficiency.begin(), efficiency.end());
    performanceKHz_.assign(performance.begin(), performance.end());
}

std::vector<std::string> CpufreqReports::channels() const {
    std::vector<std::string> names;
    for (const auto& channel : residencyChannels_) names.push_back(channel.name);
    return names;
}

std::optional<FrequencyTable> CpufreqReports::efficiencyTable() const {
    if (efficiencyKHz_.empty()) return std::nullopt;
    return encodeFrequencyTable(efficiencyKHz_);
}

std::optional<FrequencyTable> CpufreqReports::performanceTable() const {
    if (performanceKHz_.empty()) return std::nullopt;
    return encodeFrequencyTable(performanceKHz_);
}

const std::vector<std::uint32_t>& CpufreqReports::tableFor(const std::string& channel) const {
    return channel.front() == 'E' ? efficiencyKHz_ : performanceKHz_;
}

std::optional<ReportSample> CpufreqReports::sample(const std::vector<std::string>& channels) {
    ReportSample sample;
    bool wanted = false, read = false;
    for (const auto& channel : residencyChannels_) {
        if (std::find(channels.begin(), channels.end(), channel.name) == channels.end()) continue;
        wanted = true;
        for (const auto& policy : channel.policies) {
            auto residencies = readTimeInState(cpufreq_ / policy);
            if (!residencies) continue;
            read = true;
            for (const auto& [kHz, time] : *residencies) sample.counters[counterKey(policy, kHz)] = time;
        }
    }
    // Fails only when some requested channel exists but none of its policies could be read;
    // requesting no known channel yields an empty sample.
    if (wanted && !read) return std::nullopt;
    return sample;
}

std::optional<std::vector<ReportChannel>> CpufreqReports::delta(const ReportSample& earlier,
                                                                const ReportSample& later) const {
    // Every frequency of the shared table becomes a state, even those this channel's policies
    // never list; their keys are absent, so those states get residency 0.
    constexpr auto int64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::vector<ReportChannel> channels;
    for (const auto& channel : residencyChannels_) {
        ReportChannel report{channel.name, {}};
        const auto& table = tableFor(channel.name);
        for (std::size_t i = 0; i < table.size(); ++i) {
            std::int64_t residency = 0;
            // A policy missing from either sample (CPU hot-plugged, file unreadable) adds nothing.
            for (const auto& policy : channel.policies) {
                auto key = counterKey(policy, table[i]);
                auto before = earlier.counters.find(key);
                auto after = later.counters.find(key);
                if (before == earlier.counters.end() || after == later.counters.end()) continue;
                // Statistics reset by a write to stats/reset run backwards; the negative residency
                // makes the probe leave the channel out for this interval.
                std::uint64_t a = before->second, b = after->second;
                // Differences are clamped to the int64 range; e.g. 500 then 800 gives 300, and 800
                // then 500 gives −300.
                std::int64_t change = b >= a ? static_cast<std::int64_t>(std::min(b - a, int64Max))
                                             : -static_cast<std::int64_t>(std::min(a - b, int64Max));
                // Once any policy goes negative the state stays negative, holding the most
                // negative change, so growth in another policy cannot mask a reset.
                if (change < 0 || residency < 0) {
                    residency = std::min(residency, change);
                } else if (__builtin_add_overflow(residency, change, &residency)) {
                    residency = std::numeric_limits<std::int64_t>::max();
                }
            }
            report.states.push_back({stateName(i), residency});
        }
        channels.push_back(std::move(report));
    }
    return channels;
}

std::vector<std::string> CpufreqReports::currentChannels() const {
    std::vector<std::string> names;
    for (const auto& channel : currentChannels_) names.push_back(channel.name);
    return names;
}

// Averages scaling_cur_freq in MHz over the listed policies, skipping unreadable or zero values;
// since policies repeat once per CPU, 3 CPUs at 2000 MHz and 1 at 1000 MHz give 1750.
std::optional<double> CpufreqReports::meanCurrentClock(const Channel& channel) const {
    double sum = 0;
    int count = 0;
    for (const auto& policy : channel.policies) {
        auto kHz = readUnsignedFile((cpufreq_ / policy / "scaling_cur_freq").string());
        if (!kHz || *kHz == 0) continue;
        sum += static_cast<double>(*kHz) / 1000;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

// Re-reads the files on each call; a channel whose clock cannot be read this time is left out.
std::map<std::string, double> CpufreqReports::currentClocks() {
    std::map<std::string, double> clocks;
    for (const auto& channel : currentChannels_) {
        if (auto mhz = meanCurrentClock(channel)) clocks[channel.name] = *mhz;
    }
    return clocks;
}

}  // namespace vantelo
