#include "base/ChildKeeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Everything here runs in a forked copy of a process that may have had other threads: only
// system calls, no allocation. The keeper is single-threaded, so its one task id is its pid.

namespace vantelo {

namespace {

// Orphans the child leaves behind are reaped this often while the child runs.
constexpr int reapEveryMs = 500;

int moveAboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

// Closes every descriptor from 3 up except those in keep (at most three, -1 for none).
void closeAllBut(int a, int b, int c) {
    int keep[3] = {a, b, c};
    // Sorted, so the gaps between them can be closed as ranges.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (keep[j] < keep[i]) {
                int t = keep[i];
                keep[i] = keep[j];
                keep[j] = t;
            }
    unsigned first = STDERR_FILENO + 1;
    rlimit limit{};
    const unsigned highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1u << 20
                                 ? static_cast<unsigned>(limit.rlim_cur)
                                 : 1u << 20;
    auto closeRange = [highest](unsigned from, unsigned to) {
        if (from > to) return;
        if (::syscall(SYS_close_range, from, to, 0) == 0) return;
        for (unsigned fd = from; fd <= to && fd < highest; ++fd) ::close(static_cast<int>(fd));
    };
    for (int fd : keep) {
        if (fd < static_cast<int>(first)) continue;
        closeRange(first, static_cast<unsigned>(fd) - 1);
        first = static_cast<unsigned>(fd) + 1;
    }
    closeRange(first, ~0u);
}

char* appendNumber(char* at, long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *at++ = digits[--count];
    *at = '\0';
    return at;
}

char* appendText(char* at, const char* text) {
    while (*text) *at++ = *text++;
    *at = '\0';
    return at;
}

// Calls visit(pid) for every number in what `fd` reads, as the kernel writes lists of pids.
template <typename Visit>
void forEachNumber(int fd, Visit visit) {
    char buffer[1024];
    long value = -1;
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                value = (value < 0 ? 0 : value * 10) + (buffer[i] - '0');
            } else if (value >= 0) {
                visit(static_cast<pid_t>(value));
                value = -1;
            }
        }
    }
    if (value >= 0) visit(static_cast<pid_t>(value));
}

// The parent pid in the text of /proc/<pid>/stat: the field after the state, after the last ')'.
pid_t parentInStat(const char* text, ssize_t length) {
    ssize_t close = -1;
    for (ssize_t i = 0; i < length; ++i)
        if (text[i] == ')') close = i;
    if (close < 0 || close + 4 >= length) return -1;
    long value = 0;
    bool any = false;
    for (ssize_t i = close + 4; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        any = true;
    }
    return any ? static_cast<pid_t>(value) : -1;
}

// Every child of the keeper: the kernel's list of them, or, on kernels built without it, a walk
// over /proc looking for our pid as the parent.
template <typename Visit>
void forEachChild(Visit visit) {
    const pid_t self = static_cast<pid_t>(::syscall(SYS_getpid));
    char path[64];
    char* at = appendNumber(appendText(path, "/proc/"), self);
    appendText(appendNumber(appendText(at, "/task/"), self), "/children");
    if (int list = ::open(path, O_RDONLY | O_CLOEXEC); list >= 0) {
        forEachNumber(list, visit);
        ::close(list);
        return;
    }
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    alignas(8) char entries[4096];
    while (true) {
        const long got = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (got <= 0) break;
        for (long offset = 0; offset < got;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short length;
            std::memcpy(&length, entries + offset + 16, sizeof length);
            const char* name = entries + offset + 19;
            offset += length;
            long pid = 0;
            bool numeric = *name != '\0';
            for (const char* c = name; *c; ++c) {
                if (*c < '0' || *c > '9') numeric = false;
                pid = pid * 10 + (*c - '0');
            }
            if (!numeric || pid == self) continue;
            char stat[64];
            appendText(appendNumber(stat, pid), "/stat");
            const int file = ::openat(proc, stat, O_RDONLY | O_CLOEXEC);
            if (file < 0) continue;
            char text[256];
            const ssize_t read = ::read(file, text, sizeof text);
            ::close(file);
            if (read > 0 && parentInStat(text, read) == self) visit(static_cast<pid_t>(pid));
        }
    }
    ::close(proc);
}

// Sends sig to the child's process group (while its pid is still ours: not yet reaped) and to
// every process re-parented to the keeper, with the groups they lead (setsid() makes one).
void signalTree(pid_t group, int sig) {
    if (group > 0) ::kill(-group, sig);
    forEachChild([sig](pid_t pid) {
        ::kill(pid, sig);
        ::kill(-pid, sig);
    });
}

void report(int control, KeeperReport kind, std::int32_t value) {
    const std::int32_t message[2] = {static_cast<std::int32_t>(kind), value};
    const char* bytes = reinterpret_cast<const char*>(message);
    std::size_t sent = 0;
    while (sent < sizeof message) {
        const ssize_t put = ::send(control, bytes + sent, sizeof message - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // the owner is gone; nobody to tell
        sent += static_cast<std::size_t>(put);
    }
}

// Runs in the child between fork and exec.
[[noreturn]] void becomeChild(const KeeperPlan& plan, int failures) {
    // A group of its own, so one signal reaches whatever it starts without leaving the group.
    ::setpgid(0, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The keeper's own standard streams are the null device already.
    if (plan.input >= 0) ::dup2(plan.input, STDIN_FILENO);
    if (plan.output >= 0) ::dup2(plan.output, STDOUT_FILENO);
    closeAllBut(failures, -1, -1);
    int error = 0;
    if (plan.workingDirectory && ::chdir(plan.workingDirectory) != 0) {
        error = errno;
    } else {
        ::execve(plan.path, plan.argv, plan.envp);
        error = errno;
    }
    while (::write(failures, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

}  // namespace

void runKeeper(const KeeperPlan& given) {
    KeeperPlan plan = given;
    // No handler of the process we were copied from may run here. Stray terminal signals are
    // ignored: the keeper ends when its work is done or its owner goes, never half-way. A
    // SIGCHLD left ignored would reap the child before its status could be read.
    struct sigaction ignore {
    }, standard{};
    ignore.sa_handler = SIG_IGN;
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT ||
                           sig == SIGTRAP || sig == SIGSYS;
        ::sigaction(sig, fault || sig == SIGCHLD ? &standard : &ignore, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_NAME, "vantelo-keeper", 0, 0, 0);

    plan.control = moveAboveStandardStreams(plan.control);
    plan.input = moveAboveStandardStreams(plan.input);
    plan.output = moveAboveStandardStreams(plan.output);
    // Holding our owner's terminal or log open would keep its readers waiting for us.
    if (int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(null, fd);
    }
    closeAllBut(plan.control, plan.input, plan.output);

    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

    int failures[2];
    if (::pipe2(failures, O_CLOEXEC) != 0) {
        report(plan.control, KeeperReport::failed, errno);
        ::_exit(0);
    }
    const pid_t child = ::fork();
    if (child == 0) becomeChild(plan, failures[1]);
    const int forkError = errno;
    ::close(failures[1]);
    if (plan.input >= 0) ::close(plan.input);
    if (plan.output >= 0 && plan.output != plan.input) ::close(plan.output);
    if (child < 0) {
        report(plan.control, KeeperReport::failed, forkError);
        ::_exit(0);
    }
    int startError = 0;
    ssize_t got;
    do {
        got = ::read(failures[0], &startError, sizeof startError);
    } while (got < 0 && errno == EINTR);
    ::close(failures[0]);
    if (got == sizeof startError) {
        int ignored = 0;
        while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
        report(plan.control, KeeperReport::failed, startError);
        ::_exit(0);
    }
    report(plan.control, KeeperReport::started, child);

    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    int control = plan.control;
    while (true) {
        pollfd watched[2] = {{control, POLLIN, 0}, {exited, POLLIN, 0}};
        // Without a pidfd (kernels before 5.3) the end is looked for more often.
        const int wait = exited >= 0 ? reapEveryMs : 20;
        if (::poll(watched, 2, wait) > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char command = 0;
            const ssize_t read = ::recv(control, &command, 1, MSG_DONTWAIT);
            if (read == 1 && command == keeperTerminate) {
                signalTree(child, SIGTERM);
            } else if (read == 1 && command == keeperKill) {
                signalTree(child, SIGKILL);
            } else if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN)) {
                // The owner is gone or closed its end: nothing may outlive it.
                signalTree(child, SIGKILL);
                control = -1;
            }
        }
        // Orphans that ended are reaped as they come so they do not pile up; the child is only
        // looked at, so its pid (and so its group's) stays ours until the group is ended.
        bool childEnded = false;
        while (true) {
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0 || info.si_pid == 0) break;
            if (info.si_pid == child) {
                childEnded = true;
                break;
            }
            int ignored = 0;
            ::waitpid(info.si_pid, &ignored, __WALL);
        }
        if (childEnded) break;
    }
    // The child is gone; whatever it left behind goes too: its group now, then every process
    // re-parented to the keeper, level by level as each one's parent dies.
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, __WALL) < 0 && errno == EINTR) {
    }
    while (true) {
        signalTree(-1, SIGKILL);
        int raw = 0;
        const pid_t reaped = ::waitpid(-1, &raw, __WALL);
        if (reaped < 0 && errno == EINTR) continue;
        if (reaped < 0) break;  // no children left
    }
    if (control >= 0) report(control, KeeperReport::ended, status);
    ::_exit(0);
}

}  // namespace vantelo
