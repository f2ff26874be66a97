#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>

#include "base/ChildProcess.h"

namespace vantelo {

// What one run of a child may cost us.
struct ChildLimits {
    // Past this the child and everything it started are asked to terminate (SIGTERM) ...
    std::chrono::milliseconds timeLimit{4000};
    // ... and whatever is left this much later is killed.
    std::chrono::milliseconds killGrace{1000};
    // Standard output beyond this many bytes is not kept, and the tree is killed at once.
    std::size_t maxOutput = 1024 * 1024;
};

struct ChildRun {
    std::optional<int> waitStatus;  // as waitpid gives it; absent when it was lost
    std::string output;             // standard output, when it was a pipe: at most maxOutput bytes
    bool timedOut = false;          // the time limit passed and the tree was asked to terminate
    bool outputCut = false;         // it wrote more than maxOutput
    bool stopped = false;           // a stop request ended it
    bool killed = false;            // ended by force: a stop, too much output, or the grace ran out

    // Exited by itself (or on the polite request, when it still exits 0) with status 0, whole.
    bool succeeded() const;
    // Its exit status when it exited rather than died of a signal.
    std::optional<int> exitStatus() const;
};

// Runs a child to its end within the limits and collects its standard output. A stop request
// kills it at once. Throws std::system_error when it cannot be started.
ChildRun runChild(const ChildLaunch& launch, const ChildLimits& limits, std::stop_token stop = {});

}  // namespace vantelo
