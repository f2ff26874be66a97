#include "latency/PingProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/UniqueFd.h"

namespace vantelo {

namespace {

// posix_spawn's file actions and attributes, destroyed on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::optional<PingRun> runPing(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                               std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (null.get() < 0 || wake.get() < 0) return std::nullopt;

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, null.get(), 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, null.get(), 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
#endif
    // The application blocks or handles some signals itself; the tool starts with the defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string path = executable.string();
    std::vector<char*> argv{path.data()};
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char localeC[] = "LC_ALL=C";
    char* envp[] = {localeC, nullptr};

    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp) != 0) {
        return std::nullopt;
    }
    writeEnd.reset();

    std::stop_callback onStop(stop, [&wake] {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
    });

    PingRun run;
    char buffer[4096];
    bool stopped = false;
    while (true) {
        pollfd fds[2] = {{readEnd.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            stopped = true;
            break;
        }
        if (fds[1].revents) {
            stopped = true;
            break;
        }
        ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (stopped) {
        ::kill(pid, SIGKILL);
        reap(pid);
        return std::nullopt;
    }
    int status = reap(pid);
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

}  // namespace vantelo
