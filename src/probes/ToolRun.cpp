/*
 * Starts an external tool in its own process group with default signal handling and reads its
 * standard output under a time limit, an output limit and a stop token. runTool spawns it through
 * spawnTool onto a pipe, then loops: it reads output, watches for exit through a pidfd or short
 * polls, sends SIGTERM to the group at the time limit and SIGKILL after the grace period, or at
 * once on stop or overflow. The result carries the output, the wait status and whether the run was
 * cut short.
 */
#include "probes/ToolRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace vantelo {
namespace {

using Clock = std::chrono::steady_clock;

// How often a blocked read looks at the stop token.
constexpr std::chrono::milliseconds stopCheck{100};

// Gives -1 where the kernel lacks pidfd_open.
int openPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::optional<pid_t> spawnTool(const std::string& executable, const std::vector<std::string>& arguments, int inputFd,
                               int outputFd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    // The child must not inherit a blocked or ignored SIGTERM from a recorder thread.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Without an input descriptor the tool reads /dev/null; standard error is discarded.
    int failed = inputFd >= 0 ? posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO)
                              : posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    failed |= posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    failed |= posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    failed |=
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child lead a new group whose id is its pid, so kill(-pid) reaches whatever
    // it starts.
    failed |= posix_spawnattr_setpgroup(&attributes, 0);
    failed |= posix_spawnattr_setsigmask(&attributes, &none);
    failed |= posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t pid = -1;
    // The error codes are ORed together, so any failed setup step skips the spawn.
    if (failed == 0 && posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0 || pid <= 0) return std::nullopt;
    return pid;
}

bool ToolResult::succeeded() const { return !incomplete && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0; }

std::optional<ToolResult> runTool(const ToolRequest& request, std::stop_token stop) {
    int pipeFds[2];
    // O_CLOEXEC keeps the read end out of the child, and dup2 gives the child its own copy of the
    // write end, so the parent closes its copy at once and sees end of file when the writers are
    // gone.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    auto pid = spawnTool(request.executable, request.arguments, -1, pipeFds[1]);
    ::close(pipeFds[1]);
    if (!pid) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    int outputFd = pipeFds[0];
    // Without a pidfd (kernels before 5.3) the exit is polled.
    int exitFd = openPidFd(*pid);

    ToolResult result;
    std::optional<int> status;
    auto terminateAt = Clock::now() + request.timeLimit;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    char buffer[16384];
    // Continues until the exit status is known and the output is closed.
    while (!status || outputFd >= 0) {
        auto now = Clock::now();
        // A stop request, overflowing output or the end of the grace period each send one SIGKILL
        // to the whole group.
        if (!killed && (stop.stop_requested() || result.incomplete || (killAt && now >= *killAt))) {
            ::kill(-*pid, SIGKILL);
            killed = true;
        }
        if (killed && outputFd >= 0) {
            // Something in the group may still hold the pipe open; stop reading.
            ::close(outputFd);
            outputFd = -1;
        }
        if (!killAt && now >= terminateAt) {
            ::kill(-*pid, SIGTERM);
            killAt = now + request.killGrace;
        }
        if (!status) {
            int raw = 0;
            // Before the kill it only checks; after it, it blocks until the exit.
            pid_t reaped = ::waitpid(*pid, &raw, killed ? 0 : WNOHANG);
            if (reaped == *pid) {
                status = raw;
                continue;
            }
            if (reaped < 0 && errno != EINTR) {
                // Reaped elsewhere (SIGCHLD ignored): its exit status is unknown.
                status = raw;
                result.incomplete = true;
            }
            if (killed) continue;
        }

        auto next = killAt ? *killAt : terminateAt;
        auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(next - now), stopCheck);
        // Without a pidfd the exit is checked at least every 10 ms.
        if (!status && exitFd < 0) wait = std::min(wait, std::chrono::milliseconds(10));
        pollfd pollers[2];
        nfds_t count = 0;
        if (outputFd >= 0) pollers[count++] = {.fd = outputFd, .events = POLLIN};
        if (!status && exitFd >= 0) pollers[count++] = {.fd = exitFd, .events = POLLIN};
        // A passed deadline makes the wait negative, so it is clamped to zero.
        int ready = ::poll(pollers, count, static_cast<int>(std::max<long long>(wait.count(), 0)));
        // When the output is open it is always the first poller.
        if (ready <= 0 || outputFd < 0 || !(pollers[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t got = ::read(outputFd, buffer, sizeof(buffer));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            ::close(outputFd);
            outputFd = -1;
            continue;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
        // Set here, it triggers the kill at the next pass.
        result.incomplete = result.output.size() > request.maxOutput;
    }
    if (exitFd >= 0) ::close(exitFd);
    // A timed-out tool that exited on SIGTERM may have left helpers behind in its group.
    if (killAt && !killed) ::kill(-*pid, SIGKILL);
    if (killed) result.incomplete = true;
    result.waitStatus = *status;
    return result;
}

}  // namespace vantelo
