#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/UniqueFd.h"

namespace vantelo {

// Where a child's standard input or output goes. Standard error is always the null device.
enum class ChildStream { null, pipe };

struct ChildLaunch {
    std::filesystem::path executable;                     // run as given: no shell, no PATH search
    std::vector<std::string> arguments;                   // not including the executable
    std::optional<std::vector<std::string>> environment;  // NAME=value entries; ours when absent
    std::filesystem::path workingDirectory;               // ours when empty
    ChildStream input = ChildStream::null;
    ChildStream output = ChildStream::pipe;
    // Descriptors of ours handed over as standard input or output instead (a file the child
    // writes into; one end of a socket pair that is both).
    int inputDescriptor = -1;
    int outputDescriptor = -1;
};

// A program we start, whose whole process tree we end. A process group is not enough: a child
// that calls setsid() leaves it and would outlive the deadline. So each child runs under a
// keeper, a small forked process of ours that is a child subreaper (prctl PR_SET_CHILD_SUBREAPER):
// whatever the program starts and leaves behind is re-parented to the keeper, not to init. When
// the program exits, or when we ask, the keeper ends everything below it and only then reports
// the program's wait status. Nothing of the tree outlives that report.
//
// One thread uses an object at a time. The destructor kills the tree and waits for it.
class ChildProcess {
public:
    // Throws std::system_error with the reason when the program cannot be started (missing, not
    // executable, a working directory that cannot be entered, no processes left).
    static ChildProcess start(const ChildLaunch& launch);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The program itself (not its keeper).
    pid_t pid() const { return pid_; }
    // The read end of its standard output, the write end of its standard input: -1 unless pipes.
    int output() const { return output_.get(); }
    int input() const { return input_.get(); }
    void closeOutput() { output_.reset(); }
    void closeInput() { input_.reset(); }

    // Readable (poll POLLIN) when there is news of the end; call collect() then.
    int statusFd() const { return control_.get(); }
    // Takes in what the keeper reported, without waiting. True once the whole tree has ended.
    bool collect();
    bool finished() const { return finished_; }
    // The program's wait status (as waitpid gives it) once finished; absent when it was lost.
    std::optional<int> waitStatus() const { return status_; }

    // SIGTERM, or SIGKILL, to the program and everything it started, setsid() or not.
    void terminate();
    void kill();
    // Waits up to `timeout` (forever when absent) for the tree to end. True when it has.
    bool wait(std::optional<std::chrono::milliseconds> timeout);
    // terminate, up to `grace` for the tree to go, then kill; returns when it is gone.
    void end(std::chrono::milliseconds grace);

private:
    ChildProcess() = default;
    void order(char command);
    void reapKeeper();
    void release();

    pid_t keeper_ = -1;
    pid_t pid_ = -1;
    UniqueFd control_;
    UniqueFd input_;
    UniqueFd output_;
    std::string pending_;  // a report not yet whole
    std::optional<int> status_;
    bool finished_ = false;
};

}  // namespace vantelo
