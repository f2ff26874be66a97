#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantelo::test {

// A child process started for a test and always reaped: the destructor kills and waits for it.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;           // arguments[0] is the program path
        std::vector<std::string> environment;         // NAME=value entries added to ours
        std::vector<std::string> unsetEnvironment;    // names removed from ours
        int stdinFd = -1, stdoutFd = -1, stderrFd = -1;  // -1 inherits
        // A process group of its own, ended whole: for programs that start helpers of their own
        // (a desktop shell, a bus daemon that activates services).
        bool ownGroup = false;
    };

    explicit ChildProcess(const Options& options) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('='));
            bool drop = false;
            for (const auto& n : options.unsetEnvironment) drop |= n == name;
            for (const auto& add : options.environment) drop |= add.substr(0, add.find('=')) == name;
            if (!drop) env.push_back(entry);
        }
        for (const auto& add : options.environment) env.push_back(add);

        std::vector<char*> argv, envp;
        for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (options.ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        group_ = options.ownGroup;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
        if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
        if (options.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stderrFd, 2);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    ~ChildProcess() {
        // The group's helpers too, even when the leader has ended.
        if (pid_ > 0 && group_) ::kill(-pid_, SIGKILL);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // The raw wait status once the child has ended within the timeout.
    std::optional<int> waitFor(std::chrono::milliseconds timeout) {
        if (status_) return status_;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            int status = 0;
            rusage usage{};
            pid_t r = ::wait4(pid_, &status, WNOHANG, &usage);
            if (r == pid_) {
                status_ = status;
                peakResidentKb_ = usage.ru_maxrss;
                return status_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void signal(int sig) const { ::kill(pid_, sig); }
    // The child's largest resident set, once waitFor has seen it end.
    long peakResidentKb() const { return peakResidentKb_; }

private:
    pid_t pid_ = -1;
    bool group_ = false;
    std::optional<int> status_;
    long peakResidentKb_ = 0;
};

inline std::string vanteloExecutable() { return std::string(VANTELO_BINARY_DIR) + "/vantelo"; }

}  // namespace vantelo::test
