#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo::test {

struct CliResult {
    int status = -1;  // exit status; -1 when it did not exit normally in time
    std::string out;
    std::string err;
    long peakResidentKb = 0;  // the run's largest resident set

    // Lines of out without their line feeds.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs build/<preset>/bin/vantelo-cli with arguments and extra environment in UTC, output
// captured through files so a long answer cannot block on a pipe. A given `stdoutFd` replaces
// the captured standard output, which then reads as empty.
inline CliResult runCli(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(60), int stdoutFd = -1) {
    TempDir capture;
    const auto outPath = capture / "out", errPath = capture / "err";
    int outFd = stdoutFd >= 0 ? ::dup(stdoutFd)
                              : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    arguments.insert(arguments.begin(), std::string(VANTELO_BINARY_DIR) + "/vantelo-cli");
    environment.push_back("TZ=UTC");
    CliResult result;
    {
        ChildProcess child({.arguments = arguments, .environment = environment, .stdoutFd = outFd, .stderrFd = errFd});
        auto status = child.waitFor(timeout);
        if (status && WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
        result.peakResidentKb = child.peakResidentKb();
    }
    ::close(outFd);
    ::close(errFd);
    if (stdoutFd < 0) result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

}  // namespace vantelo::test
