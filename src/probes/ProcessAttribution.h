#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probes/linux/Probes.h"

namespace vantelo {

// One cumulative counter of a process as an attribution reads it: the process's own part and the
// part of the children it has waited for, which the kernel adds when it reaps them.
struct ProcessCounter {
    std::uint64_t own = 0;
    std::uint64_t children = 0;
    bool known = true;  // false when it could not be read (another user's process)
};
using CounterOf = ProcessCounter (*)(const VLProcess&);

// The counters the Sampler attributes: processor time in nanoseconds, and bytes read from and
// written to storage, where the kernel folds reaped children into the process's own figures.
ProcessCounter processorTime(const VLProcess& process);
ProcessCounter bytesRead(const VLProcess& process);
ProcessCounter bytesWritten(const VLProcess& process);

// Turns two successive process listings into how much of one counter each listed process accounts
// for in the interval between them, so that short-lived work is explained as well as long-lived:
// - a process seen both times counts the growth of its counter;
// - a process born after the previous listing counts all of it;
// - children that ended and were waited for show in their parent's children part, and that growth
//   counts for the parent, less what those children had already counted while they were listed;
// - what cannot be told apart from what was counted before is left unexplained, never guessed.
// Used from one thread only; allocates only when the machine has more processes than ever before.
class ProcessAttribution {
public:
    explicit ProcessAttribution(CounterOf counterOf) : counterOf_(counterOf) {}

    // `records` in ascending pid order; `sampledAt` is this listing's moment in the units of
    // VLProcess::start; `capacity` the most the whole machine could have done in the interval.
    // When `valid` is false nothing is attributed, but the listing is remembered all the same.
    void update(std::span<const VLProcess> records, std::uint64_t sampledAt, bool valid, double capacity);

    // Per record of the last update: its share of the counter in the interval, own and reaped
    // together, or nothing when there is no honest figure (it predates the previous listing unseen,
    // was replaced under the same pid, could not be read, or its counter went backwards).
    std::span<const std::optional<double>> used() const { return used_; }
    // Per record of the last update: the part of used() that came from children it waited for.
    std::span<const double> reaped() const { return reaped_; }

private:
    struct Known {
        std::int32_t pid;
        std::int32_t ppid;
        std::uint64_t start;
        ProcessCounter counter;
    };

    const Known* known(std::int32_t pid) const;
    // The record index of the nearest ancestor, by the previous listing's parents, that is still
    // the same process now; -1 when the line ends without one.
    std::int64_t survivingAncestor(std::size_t knownIndex) const;

    CounterOf counterOf_;
    std::vector<Known> previous_;  // ascending pid
    std::optional<std::uint64_t> previousSample_;

    // Scratch kept between updates so a steady machine allocates nothing.
    std::vector<Known> next_;
    std::vector<std::int64_t> survivor_;  // per previous entry: its record index now, or -1
    std::vector<double> growth_, debt_;
    std::vector<std::size_t> growing_;
    std::vector<std::optional<double>> used_;
    std::vector<double> reaped_;
};

}  // namespace vantelo
