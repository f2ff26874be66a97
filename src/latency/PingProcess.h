#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vantelo {

struct PingRun {
    std::string output;             // everything the tool wrote to standard output
    std::optional<int> exitStatus;  // absent when a signal ended it

    bool operator==(const PingRun&) const = default;
};

// Runs executable with arguments, no shell, LC_ALL=C as its whole environment, standard input and
// error on the null device, and collects its standard output until it exits. Nothing when it
// cannot be started, when stop is requested, or when it overruns its time or output limit; the
// tool and everything it started are then ended.
std::optional<PingRun> runPing(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                               std::stop_token stop);

}  // namespace vantelo
