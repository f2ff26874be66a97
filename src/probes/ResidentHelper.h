#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/ChildProcess.h"
#include "base/UniqueFd.h"

namespace vantelo {

// A helper process started once and asked for one answer at a time: a line on its standard input,
// answered on its standard output with lines ending in an empty one. Starting a process costs far
// more than a collection, so the helper stays. One that dies, overruns its time limit or floods its
// output is ended with its whole process tree (base/ChildProcess) and started afresh at the next
// question.
class ResidentHelper {
public:
    struct Options {
        std::string executable;              // run directly, never through a shell
        std::vector<std::string> arguments;  // not including the executable
        std::chrono::milliseconds timeLimit{4000};
        std::size_t maxOutput = 16 * 1024 * 1024;
    };

    explicit ResidentHelper(Options options);
    ~ResidentHelper();
    ResidentHelper(const ResidentHelper&) = delete;
    ResidentHelper& operator=(const ResidentHelper&) = delete;

    // The answer without its closing empty line, or nothing when the helper could not be started,
    // died, went past its time limit or its output limit, or when `stop` was requested.
    std::optional<std::string> ask(std::stop_token stop = {});

    // The running helper's process id; 0 when none runs.
    pid_t pid() const { return pid_; }
    // Helpers started so far.
    std::size_t starts() const { return starts_; }

private:
    bool start();
    void end();

    Options options_;
    std::optional<ChildProcess> child_;
    pid_t pid_ = 0;
    UniqueFd channel_;  // our end of the socket pair that is the helper's standard input and output
    std::size_t starts_ = 0;
};

}  // namespace vantelo
