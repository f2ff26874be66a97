#pragma once

#include <cstdint>

namespace vantelo {

// What the keeper of one child needs, prepared before the fork: the keeper runs in a copy of a
// process that may have other threads, so from the fork on it only makes system calls (no
// allocation, no locks, no stdio).
struct KeeperPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingDirectory = nullptr;  // nullptr keeps ours
    int control = -1;                        // the keeper's end of the socket pair with its owner
    int input = -1;                          // the child's standard input; -1 for the null device
    int output = -1;                         // the child's standard output; -1 for the null device
};

// The reports the keeper sends, each a pair of 32-bit numbers: the kind, then the value.
enum class KeeperReport : std::int32_t {
    started = 1,  // value: the child's process id
    failed = 2,   // value: the errno of the failed start
    ended = 3,    // value: the child's wait status; everything it started has ended too
};

// The commands its owner sends, one byte each. The owner closing its end means kill.
inline constexpr char keeperTerminate = 'T';
inline constexpr char keeperKill = 'K';

// Starts the child, watches it and ends its whole tree; never returns.
[[noreturn]] void runKeeper(const KeeperPlan& plan);

}  // namespace vantelo
