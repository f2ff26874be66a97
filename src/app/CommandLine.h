#pragma once

#include <span>
#include <string>

namespace vantelo {

// What the application's own command line asks for, decided before anything else starts.
struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    // The one line to print for an error; the text for help and version.
    std::string text;
    // 0 for help and version, 2 for bad usage.
    int exitStatus = 0;
};

// `--help` (or `-h`) and `--version` print and end; `--sampler <pid>` is the recorder's own
// invocation and runs (an ill-formed one is the application role, as it always was); any other
// argument is bad usage.
CommandLine parseCommandLine(std::span<const char* const> arguments);

}  // namespace vantelo
