#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace vantelo::test {

// Alive, and not a zombie waiting for whoever adopted it.
inline bool processAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return !text.empty() && close != std::string::npos && text.substr(close + 2, 1) != "Z";
}

// Gone within a generous deadline: a loaded machine may take a moment to deliver a kill.
inline bool processGoneSoon(pid_t pid, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (processAlive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !processAlive(pid);
}

// A folder for the processes a hostile child makes, so that every one of them can be checked
// gone. Its script "noted" (noted NAME COMMAND...) writes the pid of the process it becomes to
// pid.NAME beside itself; "sleeper" and "flood" are sleep and yes under names of the folder, so
// a process left behind is recognised by its command line. Whatever the code under test let
// live is killed here, by pid, once its command line shows it is still one of these.
class ProcessTree {
public:
    ProcessTree() {
        auto noted = dir_.write("noted", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid.$1\"\nshift\nexec \"$@\"\n");
        ::chmod(noted.c_str(), 0755);
        std::filesystem::create_symlink("/bin/sleep", dir_ / "sleeper");
        std::filesystem::create_symlink("/usr/bin/yes", dir_ / "flood");
    }
    ~ProcessTree() {
        for (pid_t pid : pids())
            if (processAlive(pid) && commandLine(pid).starts_with(path())) ::kill(pid, SIGKILL);
    }
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    std::string path() const { return dir_.path().string(); }
    std::string noted() const { return path() + "/noted"; }
    std::string sleeper() const { return path() + "/sleeper"; }
    std::string flood() const { return path() + "/flood"; }
    const TempDir& dir() const { return dir_; }

    std::vector<pid_t> pids() const {
        std::vector<pid_t> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            if (!entry.path().filename().string().starts_with("pid.")) continue;
            std::ifstream in(entry.path());
            pid_t pid = 0;
            if (in >> pid && pid > 0) found.push_back(pid);
        }
        return found;
    }
    // Waits until `count` processes have noted themselves.
    bool noted(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pids().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pids().size() >= count;
    }
    // Every noted process is gone; the ones still alive, as text for a failure message.
    std::string survivors() const {
        std::string alive;
        for (pid_t pid : pids())
            if (!processGoneSoon(pid)) alive += std::to_string(pid) + " (" + commandLine(pid) + ") ";
        return alive;
    }

private:
    static std::string commandLine(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char& c : text)
            if (c == '\0') c = ' ';
        return text;
    }
    TempDir dir_;
};

}  // namespace vantelo::test
