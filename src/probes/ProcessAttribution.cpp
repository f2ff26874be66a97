#include "probes/ProcessAttribution.h"

#include <algorithm>

namespace vantelo {

namespace {

// No process tree is deeper than this; it also ends a loop of parents that a pid reused between
// two listings could make.
constexpr int deepestAncestry = 256;

double difference(std::uint64_t later, std::uint64_t earlier) {
    return later > earlier ? static_cast<double>(later - earlier) : 0.0;
}

}  // namespace

ProcessCounter processorTime(const VLProcess& p) { return {p.time_ns, p.children_ns, true}; }
ProcessCounter bytesRead(const VLProcess& p) { return {0, p.read_bytes, p.io_known == 1}; }
ProcessCounter bytesWritten(const VLProcess& p) { return {0, p.written_bytes, p.io_known == 1}; }

const ProcessAttribution::Known* ProcessAttribution::known(std::int32_t pid) const {
    auto it = std::lower_bound(previous_.begin(), previous_.end(), pid,
                               [](const Known& k, std::int32_t id) { return k.pid < id; });
    return it != previous_.end() && it->pid == pid ? &*it : nullptr;
}

std::int64_t ProcessAttribution::survivingAncestor(std::size_t knownIndex) const {
    std::int32_t pid = previous_[knownIndex].ppid;
    for (int depth = 0; depth < deepestAncestry && pid > 0; ++depth) {
        const Known* ancestor = known(pid);
        if (!ancestor) return -1;
        const std::int64_t now = survivor_[static_cast<std::size_t>(ancestor - previous_.data())];
        if (now >= 0) return now;
        pid = ancestor->ppid;
    }
    return -1;
}

void ProcessAttribution::update(std::span<const VLProcess> records, std::uint64_t sampledAt, bool valid,
                                double capacity) {
    const std::size_t n = records.size();
    used_.assign(n, std::nullopt);
    reaped_.assign(n, 0.0);
    growth_.assign(n, 0.0);
    debt_.assign(n, 0.0);
    survivor_.assign(previous_.size(), -1);

    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const VLProcess& record = records[i];
        const ProcessCounter now = counterOf_(record);
        while (j < previous_.size() && previous_[j].pid < record.pid) ++j;
        const bool same = j < previous_.size() && previous_[j].pid == record.pid && previous_[j].start == record.start;
        if (same) survivor_[j] = static_cast<std::int64_t>(i);
        if (!valid || !now.known) continue;
        if (same && previous_[j].counter.known) {
            const ProcessCounter& before = previous_[j].counter;
            if (now.own < before.own) continue;
            used_[i] = difference(now.own, before.own);
            growth_[i] = difference(now.children, before.children);
        } else if (previousSample_ && record.start >= *previousSample_) {
            // Born after the previous listing: everything it and its children did is new.
            used_[i] = static_cast<double>(now.own);
            growth_[i] = static_cast<double>(now.children);
        }
    }

    if (valid) {
        // A process that ended was counted up to the previous listing, its own part and its
        // children's; that much of its final total, now in some ancestor's children part, is old.
        double unplaced = 0;
        for (std::size_t k = 0; k < previous_.size(); ++k) {
            if (survivor_[k] >= 0 || !previous_[k].counter.known) continue;
            const double counted =
                static_cast<double>(previous_[k].counter.own) + static_cast<double>(previous_[k].counter.children);
            const std::int64_t ancestor = survivingAncestor(k);
            if (ancestor >= 0 && used_[static_cast<std::size_t>(ancestor)]) {
                debt_[static_cast<std::size_t>(ancestor)] += counted;
            } else {
                unplaced += counted;
            }
        }
        // An ancestor that grew less than it owes did not wait for them all: an orphan went to
        // a reaper elsewhere, or the parent let the kernel reap. What was counted before may sit
        // in any other growth, so it comes off the largest ones: unexplained rather than given
        // to the wrong process.
        for (std::size_t i = 0; i < n; ++i) {
            growth_[i] -= debt_[i];
            if (growth_[i] < 0) {
                unplaced -= growth_[i];
                growth_[i] = 0;
            }
        }
        if (unplaced > 0) {
            growing_.clear();
            for (std::size_t i = 0; i < n; ++i)
                if (growth_[i] > 0) growing_.push_back(i);
            std::sort(growing_.begin(), growing_.end(),
                      [this](std::size_t a, std::size_t b) { return growth_[a] > growth_[b]; });
            for (std::size_t i : growing_) {
                const double taken = std::min(unplaced, growth_[i]);
                growth_[i] -= taken;
                unplaced -= taken;
                if (!(unplaced > 0)) break;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!used_[i]) continue;
            // More than the whole machine could do in the interval holds what was counted before.
            const double fresh = growth_[i] <= capacity ? growth_[i] : 0.0;
            reaped_[i] = fresh;
            *used_[i] += fresh;
        }
    }

    next_.clear();
    for (const VLProcess& record : records)
        next_.push_back({record.pid, record.ppid, record.start, counterOf_(record)});
    std::swap(previous_, next_);
    previousSample_ = sampledAt;
}

}  // namespace vantelo
