#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vantelo {

struct ToolResult {
    int waitStatus = 0;       // as waitpid reports it
    std::string output;       // standard output, read to its end (or to the cut-off)
    bool incomplete = false;  // cut off (stop request, output limit, kill after the grace) or exit status lost

    bool succeeded() const;
    bool operator==(const ToolResult&) const = default;
};

struct ToolRequest {
    std::string executable;              // run directly, never through a shell
    std::vector<std::string> arguments;  // not including the executable
    std::chrono::milliseconds timeLimit{4000};
    // After the time limit the tool gets SIGTERM; whatever still runs this much later gets SIGKILL.
    std::chrono::milliseconds killGrace{1000};
    std::size_t maxOutput = 16 * 1024 * 1024;
};

// Starts `executable` with `arguments`, never through a shell, with standard input and output on
// the given descriptors (input -1: /dev/null) and standard error on /dev/null, in a process group of
// its own and with no signal blocked or ignored. Absent when it cannot be started.
std::optional<pid_t> spawnTool(const std::string& executable, const std::vector<std::string>& arguments, int inputFd,
                               int outputFd);

// Runs a helper with its standard output on a pipe and its standard input and error on /dev/null, in a
// process group of its own so that the time limit also reaches anything it started (which could
// otherwise hold the pipe open). Absent when the tool cannot be launched. A stop request ends the
// tool at once. Output beyond maxOutput ends the tool too. A run succeeds when it was not cut off
// and the tool exited with status 0 (a tool that handles SIGTERM and exits 0 still succeeds).
std::optional<ToolResult> runTool(const ToolRequest& request, std::stop_token stop = {});

}  // namespace vantelo
