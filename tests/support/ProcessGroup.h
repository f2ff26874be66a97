#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantelo::test {

// A workload that starts more processes of its own (a shell loop, make, a crowd of sleepers): the
// command runs in a new process group, and the destructor kills the whole group and reaps every
// member, the children it left behind included. For that the test process becomes the reaper of
// its orphans.
class ProcessGroup {
public:
    // `stdoutFd` -1 inherits ours.
    explicit ProcessGroup(const std::vector<std::string>& arguments, int stdoutFd = -1) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    ~ProcessGroup() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        // Every member, wherever it was in the tree, is now ours to wait for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t reaped = ::waitpid(-pid_, &status, WNOHANG);
            if (reaped < 0 && errno == ECHILD) break;
            if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

inline std::string workloadExecutable() { return std::string(VANTELO_BINARY_DIR) + "/workload"; }

}  // namespace vantelo::test
