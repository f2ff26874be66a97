#pragma once

#include <sys/types.h>

#include <filesystem>

namespace vantelo {

// A recorder child process. Its death is noticed by polling (running), which also reaps it.
class RecorderProcess {
public:
    // Starts `executable --sampler <parent>` with `output` as its standard output; everything
    // else (environment, working directory, standard error) is inherited. Throws Failure.
    static RecorderProcess launch(const std::filesystem::path& executable, pid_t parent, int output);

    RecorderProcess(RecorderProcess&& other) noexcept;
    RecorderProcess& operator=(RecorderProcess&& other) noexcept;
    RecorderProcess(const RecorderProcess&) = delete;
    RecorderProcess& operator=(const RecorderProcess&) = delete;
    // Still running: asks it to end and reaps it, so no recorder outlives its owner.
    ~RecorderProcess();

    pid_t pid() const { return pid_; }
    bool running();
    // The polite termination request; nothing waits.
    void terminate();

private:
    explicit RecorderProcess(pid_t pid) : pid_(pid) {}
    void release();

    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace vantelo
