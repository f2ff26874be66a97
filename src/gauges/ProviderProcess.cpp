/*
 * Runs a provider tool with posix_spawn and waits for it under a deadline and a stop token. start
 * connects stdin and stderr to the null device and stdout to the given descriptor or the null
 * device, and closes every higher descriptor. It also puts the child in a new process group with
 * an empty signal mask and default signal actions. Each object holds the pid, a pidfd when the
 * kernel gives one, and whether the child was reaped. wait calls reap in a loop and, on a timeout
 * or a stop, calls end, which signals the whole group. The destructor ends and reaps a child that
 * has not been reaped.
 */
#include "gauges/ProviderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/Failure.h"

namespace vantelo {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd (kernels before 5.3) the exit is looked for this often.
constexpr std::chrono::milliseconds pollStep{10};

// Owns the spawn file actions and attributes; each is destroyed only if its init succeeded.
class SpawnSettings {
public:
    SpawnSettings() {
        actionsReady_ = posix_spawn_file_actions_init(&actions) == 0;
        attributesReady_ = posix_spawnattr_init(&attributes) == 0;
    }
    ~SpawnSettings() {
        if (actionsReady_) posix_spawn_file_actions_destroy(&actions);
        if (attributesReady_) posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool ready() const { return actionsReady_ && attributesReady_; }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

private:
    bool actionsReady_ = false;
    bool attributesReady_ = false;
};

// Builds the null-terminated array that posix_spawn needs, with `first` as argv[0]; the pointers
// point into the strings, so those must outlive the spawn.
std::vector<char*> pointers(const std::vector<std::string>& texts, const std::string* first = nullptr) {
    std::vector<char*> list;
    if (first) list.push_back(const_cast<char*>(first->c_str()));
    for (const std::string& text : texts) list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

// Rounds up, so 0.4 ms left gives 1 rather than a 0 ms busy poll. It clamps to 0..60000 so poll's
// int timeout cannot overflow, and a far deadline just makes the caller poll again.
int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

bool ProviderProcess::Outcome::succeeded() const {
    // Only a normal exit with status 0 succeeds; a death by signal, a timeout or a stop does not.
    return kind == Kind::exited && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

ProviderProcess ProviderProcess::start(const Launch& launch) {
    const std::string program = launch.executable.string();
    auto fail = [&](int error) { return Failure("Could not start " + program + ": " + std::strerror(error) + "."); };

    SpawnSettings settings;
    // The init calls return only an error number, and a failure here is reported as ENOMEM.
    if (!settings.ready()) throw fail(ENOMEM);
    // Each call returns 0 or an error number; OR-ing them only shows whether any failed.
    int failed = posix_spawn_file_actions_addchdir_np(&settings.actions, launch.workingDirectory.c_str());
    failed |= posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.standardOutput) {
        failed |= posix_spawn_file_actions_adddup2(&settings.actions, *launch.standardOutput, STDOUT_FILENO);
    } else {
        failed |= posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    failed |= posix_spawn_file_actions_addopen(&settings.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors the application forgot to mark close-on-exec stay with the application.
    failed |= posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);

    // A blocked or ignored SIGTERM inherited from the application would make the tool unstoppable.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Process group 0 makes the child lead a new group whose id is its pid, which is what end
    // reaches by signalling -pid_.
    failed |= posix_spawnattr_setflags(&settings.attributes,
                                       POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    failed |= posix_spawnattr_setpgroup(&settings.attributes, 0);
    failed |= posix_spawnattr_setsigmask(&settings.attributes, &none);
    failed |= posix_spawnattr_setsigdefault(&settings.attributes, &all);
    if (failed != 0) throw fail(ENOMEM);

    std::vector<char*> argv = pointers(launch.arguments, &program);
    std::vector<char*> envp = pointers(launch.environment);
    pid_t pid = -1;
    // posix_spawn takes the path as given, without a PATH search.
    int error = posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes, argv.data(), envp.data());
    if (error != 0) throw fail(error);
    return ProviderProcess(pid);
}

ProviderProcess::ProviderProcess(pid_t pid) : pid_(pid) {
    // Called through syscall; the result is -1 where the kernel has no pidfd, and reap then polls
    // on a timer.
    exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exitFd_ >= 0) ::fcntl(exitFd_, F_SETFD, FD_CLOEXEC);
}

// The moved-from object gets pid -1 and reaped true, so its destructor neither signals nor waits.
ProviderProcess::ProviderProcess(ProviderProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exitFd_(std::exchange(other.exitFd_, -1)),
      reaped_(std::exchange(other.reaped_, true)) {}

ProviderProcess::~ProviderProcess() {
    // Zero grace means SIGTERM and then SIGKILL at once, followed by a blocking reap.
    if (pid_ > 0 && !reaped_) end(std::chrono::milliseconds(0));
    if (exitFd_ >= 0) ::close(exitFd_);
}

// Returns the raw waitpid status. The WNOHANG check comes before any sleep, so a child that has
// already exited is reported at once.
std::optional<int> ProviderProcess::reap(std::optional<std::chrono::milliseconds> timeout, int wake) {
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    while (true) {
        int status = 0;
        pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            reaped_ = true;
            return status;
        }
        if (result < 0 && errno != EINTR) {
            // Reaped elsewhere (SIGCHLD ignored): the exit status is lost, count it as a failure.
            reaped_ = true;
            // Encodes exit status 255 the way waitpid would, so succeeded() reports a failure.
            return 255 << 8;
        }
        if (timeout && Clock::now() >= deadline) return std::nullopt;

        // With no timeout the wait runs in 60-second slices, and the loop checks waitpid again
        // after each one.
        int wait = timeout ? millisecondsUntil(deadline) : 60'000;
        // Without a pidfd nothing signals the exit, so the loop sleeps at most 10 ms between
        // waitpid checks.
        if (exitFd_ < 0) wait = std::min(wait, static_cast<int>(pollStep.count()));
        pollfd watched[2];
        nfds_t count = 0;
        if (exitFd_ >= 0) watched[count++] = {.fd = exitFd_, .events = POLLIN, .revents = 0};
        if (wake >= 0) watched[count++] = {.fd = wake, .events = POLLIN, .revents = 0};
        int ready = ::poll(watched, count, wait);
        // The wake descriptor is the last one when present; a byte on it ends the reap without a
        // status. When the pidfd becomes readable, the loop returns to waitpid.
        if (ready > 0 && wake >= 0 && (watched[count - 1].revents & POLLIN)) return std::nullopt;
    }
}

void ProviderProcess::end(std::chrono::milliseconds grace) {
    ::kill(-pid_, SIGTERM);
    if (grace.count() > 0 && reap(grace)) {
        // The tool is gone; helpers it left in its group must not outlive the request.
        ::kill(-pid_, SIGKILL);
        return;
    }
    ::kill(-pid_, SIGKILL);
    // After SIGKILL the leader is waited for without a limit, so the object ends up reaped.
    if (!reaped_) reap(std::nullopt);
}

ProviderProcess::Outcome ProviderProcess::wait(std::chrono::milliseconds limit, std::stop_token stop,
                                               std::chrono::milliseconds grace) {
    int wake[2] = {-1, -1};
    // A pipe is made only when a stop can be requested; if it cannot be made, the loop checks the
    // stop every 100 ms.
    if (stop.stop_possible() && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    Outcome outcome;
    {
        // The callback writes one byte to wake the poll inside reap. If a stop was already
        // requested, it runs right here, and the non-blocking pipe keeps that write from blocking.
        std::stop_callback onStop(stop, [&wake] {
            // A full pipe already wakes the waiter; nothing to do when the write fails.
            if (wake[1] >= 0 && ::write(wake[1], "", 1) < 0) return;
        });
        const auto deadline = Clock::now() + limit;
        while (true) {
            if (stop.stop_requested()) {
                outcome.kind = Outcome::Kind::stopped;
                break;
            }
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            // Without a wake-up pipe the stop request is looked at now and then.
            if (wake[0] < 0 && stop.stop_possible()) left = std::min(left, std::chrono::milliseconds(100));
            // A byte on the wake pipe makes reap return nothing, and the next turn of the loop
            // reports the stop.
            if (auto status = reap(std::max(left, std::chrono::milliseconds(0)), wake[0])) {
                outcome.waitStatus = *status;
                break;
            }
            if (Clock::now() >= deadline) {
                outcome.kind = Outcome::Kind::timedOut;
                break;
            }
        }
    }
    // The pipe is closed only after the callback's scope has ended, so the callback cannot write
    // to a closed descriptor.
    if (wake[0] >= 0) ::close(wake[0]);
    if (wake[1] >= 0) ::close(wake[1]);
    // A timeout or a stop leaves the tool running, so its group is ended and reaped before
    // returning.
    if (outcome.kind != Outcome::Kind::exited) end(grace);
    return outcome;
}

}  // namespace vantelo
