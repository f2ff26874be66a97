#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vantelo {

// One run of a provider tool: started without a shell in a process group of its own, so that
// ending it also ends whatever it started. The destructor ends and reaps a tool still running.
class ProviderProcess {
public:
    struct Launch {
        std::filesystem::path executable;    // absolute
        std::vector<std::string> arguments;  // not including the executable
        std::vector<std::string> environment;
        std::filesystem::path workingDirectory;
        std::optional<int> standardOutput;  // a descriptor; the null device when absent
    };

    struct Outcome {
        enum class Kind { exited, timedOut, stopped };
        Kind kind = Kind::exited;
        int waitStatus = 0;  // for exited, as waitpid reports it

        bool succeeded() const;
    };

    // Throws Failure when the tool cannot be started.
    static ProviderProcess start(const Launch& launch);

    ProviderProcess(ProviderProcess&& other) noexcept;
    ProviderProcess& operator=(ProviderProcess&&) = delete;
    ProviderProcess(const ProviderProcess&) = delete;
    ProviderProcess& operator=(const ProviderProcess&) = delete;
    ~ProviderProcess();

    // Waits until the tool exits, the limit has passed or a stop is requested. In the last two
    // cases the tool is asked to terminate, killed after `grace`, and reaped before returning.
    Outcome wait(std::chrono::milliseconds limit, std::stop_token stop, std::chrono::milliseconds grace);

    pid_t pid() const { return pid_; }

private:
    explicit ProviderProcess(pid_t pid);
    // Waits up to `timeout` (forever when absent) for the exit, or until `wake` is readable.
    std::optional<int> reap(std::optional<std::chrono::milliseconds> timeout, int wake = -1);
    void end(std::chrono::milliseconds grace);

    pid_t pid_ = -1;
    int exitFd_ = -1;  // a pidfd, or -1 where the kernel has none and the exit is polled
    bool reaped_ = false;
};

}  // namespace vantelo
