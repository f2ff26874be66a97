/*
 * Starts the recorder with posix_spawn and tracks it by pid. running polls waitpid without
 * blocking and marks the child reaped once it has ended or cannot be waited on, so later calls
 * skip waitpid. release, used by move assignment and the destructor, sends SIGTERM, polls for
 * about a second, then kills the child and waits for it. A move leaves the source with pid -1, so
 * only one object releases a given child.
 */
#include "model/RecorderProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "base/Failure.h"

extern char** environ;

namespace vantelo {

RecorderProcess RecorderProcess::launch(const std::filesystem::path& executable, pid_t parent, int output) {
    std::string program = executable.string();
    std::string parentText = std::to_string(parent);
    // The program, the --sampler switch and the parent pid as decimal text; the strings outlive
    // the spawn call.
    char* argv[] = {program.data(), const_cast<char*>("--sampler"), parentText.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy onto standard output has no close-on-exec flag, so it survives the exec while the
    // original descriptor does not.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);

    // Signals the application blocks or ignores must not leak into the recorder: it has to end
    // on the ordinary termination request.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // With every signal reset to its default and none blocked, SIGTERM from release or terminate
    // ends the recorder.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A failed spawn throws, and no process object is made.
    if (error != 0) throw Failure("The recorder " + program + " could not be started: " + std::strerror(error) + ".");
    return RecorderProcess(pid);
}

RecorderProcess::RecorderProcess(RecorderProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), reaped_(std::exchange(other.reaped_, false)) {}

RecorderProcess& RecorderProcess::operator=(RecorderProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        reaped_ = std::exchange(other.reaped_, false);
    }
    return *this;
}

RecorderProcess::~RecorderProcess() { release(); }

bool RecorderProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Zero means still running; a reaped pid or a waitpid error, such as ECHILD, both count as
    // ended.
    if (result == 0) return true;
    reaped_ = true;
    return false;
}

void RecorderProcess::terminate() {
    if (running()) ::kill(pid_, SIGTERM);
}

void RecorderProcess::release() {
    if (pid_ <= 0 || !running()) return;
    ::kill(pid_, SIGTERM);
    // The recorder ends on the request at once; give it a moment before forcing it.
    for (int i = 0; i < 200 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
}

}  // namespace vantelo
