/*
 * Starts a program under a forked keeper and talks to the keeper over a Unix socket pair. start()
 * prepares a KeeperPlan, forks with all signals blocked, and reads the keeper's first report to
 * learn either the program's pid or the errno of its failed start. After that, commands go out as
 * single bytes through order(), and collect() gathers eight-byte reports until the ended one
 * arrives, then reaps the keeper. wait() and end() build on collect() by polling the control
 * socket; release(), shared by the destructor and move assignment, kills an unfinished tree and
 * waits up to killPatience before closing every descriptor.
 */
#include "base/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/ChildKeeper.h"

// The keeper passes this process's own environment to the program when the launch gives none.
extern char** environ;

namespace vantelo {

namespace {

using Clock = std::chrono::steady_clock;

// How long the destructor waits for a killed tree before leaving the keeper to finish alone.
constexpr std::chrono::seconds killPatience{10};

// Builds the null-terminated array of C strings that exec-style calls expect, led by `first` when
// given; the pointers point into the strings passed in, so those must outlive the list. For texts
// {"-a","b"} with first "x", the list is x, -a, b, null.
std::vector<char*> pointers(const std::vector<std::string>& texts, const std::string* first = nullptr) {
    std::vector<char*> list;
    if (first) list.push_back(const_cast<char*>(first->c_str()));
    for (const std::string& text : texts) list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

std::system_error failure(int error, const std::string& program) {
    return std::system_error(error, std::generic_category(), program);
}

struct Pipe {
    UniqueFd read, write;
};

// Both ends are close-on-exec, and each is owned by a UniqueFd, so an exception later in start()
// closes them.
Pipe makePipe(const std::string& program) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw failure(errno, program);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Blocks every signal of the calling thread until the end of the scope, so that nothing lands in
// the keeper between the fork and its own signal set-up.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    // Restores the saved mask in the parent; the forked keeper never reaches this destructor,
    // because runKeeper never returns.
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

}  // namespace

ChildProcess ChildProcess::start(const ChildLaunch& launch) {
    const std::string program = launch.executable.string();
    int sockets[2];
    // A stream socket may deliver a report in pieces, which is why every read of it gathers bytes
    // until a whole pair has arrived.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) throw failure(errno, program);
    UniqueFd ours(sockets[0]), keepers(sockets[1]);

    std::optional<Pipe> input, output;
    // A pipe is made only when the launch asks for one and hands over no descriptor of its own; a
    // handed-over descriptor goes to the keeper as it is.
    if (launch.input == ChildStream::pipe && launch.inputDescriptor < 0) input = makePipe(program);
    if (launch.output == ChildStream::pipe && launch.outputDescriptor < 0) output = makePipe(program);

    // Everything the keeper needs is made now: after the fork it may not allocate.
    const std::vector<char*> argv = pointers(launch.arguments, &program);
    const std::vector<char*> envp = launch.environment ? pointers(*launch.environment) : std::vector<char*>{};
    const std::string directory = launch.workingDirectory.string();
    KeeperPlan plan;
    plan.path = program.c_str();
    plan.argv = argv.data();
    plan.envp = launch.environment ? envp.data() : environ;
    // An empty path becomes nullptr, which tells the keeper to keep our working directory.
    plan.workingDirectory = directory.empty() ? nullptr : directory.c_str();
    plan.control = keepers.get();
    plan.input = input ? input->read.get() : launch.inputDescriptor;
    plan.output = output ? output->write.get() : launch.outputDescriptor;

    pid_t keeper;
    {
        SignalsHeld held;
        keeper = ::fork();
        // The keeper's side of the fork ends inside runKeeper and never unwinds the parent's
        // objects.
        if (keeper == 0) runKeeper(plan);
    }
    if (keeper < 0) throw failure(errno, program);

    ChildProcess child;
    child.keeper_ = keeper;
    child.control_ = std::move(ours);
    // With our copy of the keeper's end closed, recv sees end of file once the keeper exits,
    // instead of blocking forever.
    keepers.reset();
    if (input) child.input_ = std::move(input->write);
    if (output) child.output_ = std::move(output->read);
    // Dropping the program's pipe ends here leaves them only in the keeper's tree, so our reader
    // sees end of file once that tree has closed them.
    input.reset();
    output.reset();

    // The keeper says at once whether the program started.
    std::int32_t first[2] = {0, 0};
    std::size_t got = 0;
    // The first report is two 32-bit numbers (8 bytes); reading stops at 8 bytes, or at an error
    // or end of file.
    while (got < sizeof first) {
        const ssize_t n = ::recv(child.control_.get(), reinterpret_cast<char*>(first) + got, sizeof first - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == sizeof first && first[0] == static_cast<std::int32_t>(KeeperReport::started)) {
        child.pid_ = first[1];
        return child;
    }
    // Anything but a whole failed report, such as end of file after 3 bytes, is reported as
    // ECHILD.
    const int error =
        got == sizeof first && first[0] == static_cast<std::int32_t>(KeeperReport::failed) ? first[1] : ECHILD;
    // Setting finished_ keeps the destructor from ordering a kill and waiting on a tree that never
    // started.
    child.finished_ = true;
    child.reapKeeper();
    throw failure(error, program);
}

// The moved-from object is left with keeper_ at -1 and finished_ true, so its destructor neither
// kills nor waits.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : keeper_(std::exchange(other.keeper_, -1)),
      pid_(std::exchange(other.pid_, -1)),
      control_(std::move(other.control_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      pending_(std::move(other.pending_)),
      status_(std::exchange(other.status_, std::nullopt)),
      finished_(std::exchange(other.finished_, true)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Any tree this object held is ended before it takes over the other's.
        release();
        keeper_ = std::exchange(other.keeper_, -1);
        pid_ = std::exchange(other.pid_, -1);
        control_ = std::move(other.control_);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
        pending_ = std::move(other.pending_);
        status_ = std::exchange(other.status_, std::nullopt);
        finished_ = std::exchange(other.finished_, true);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
    // keeper_ is -1 once the keeper is reaped or moved away, so only a live, unfinished tree is
    // killed; the kill gets up to killPatience (10 seconds) to take effect.
    if (keeper_ > 0 && !finished_) {
        kill();
        wait(std::chrono::duration_cast<std::chrono::milliseconds>(killPatience));
    }
    // Closing our end is itself the order to kill, should the keeper still be at work.
    control_.reset();
    input_.reset();
    output_.reset();
    keeper_ = -1;
}

void ChildProcess::order(char command) {
    // Nothing is sent once finished or after the socket is closed. MSG_NOSIGNAL avoids SIGPIPE
    // when the keeper has closed its end, and with MSG_DONTWAIT a full socket leaves the byte
    // unsent rather than blocking.
    if (finished_ || control_.get() < 0) return;
    // A keeper that is gone has done its work; there is nothing to tell it.
    while (::send(control_.get(), &command, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

void ChildProcess::terminate() { order(keeperTerminate); }

void ChildProcess::kill() { order(keeperKill); }

// Returns false while the socket has nothing more to read. After each recv, one report is taken
// off the front of pending_ if it holds at least 8 bytes, and only an ended report records the
// status. End of file or an error other than EAGAIN ends collection with status_ left absent.
bool ChildProcess::collect() {
    if (finished_) return true;
    char buffer[64];
    while (true) {
        const ssize_t n = ::recv(control_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n <= 0) {
            // The keeper ended without its report (killed from outside): the status is lost.
            finished_ = true;
            break;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
        if (pending_.size() >= 2 * sizeof(std::int32_t)) {
            std::int32_t message[2];
            std::memcpy(message, pending_.data(), sizeof message);
            pending_.erase(0, sizeof message);
            if (message[0] == static_cast<std::int32_t>(KeeperReport::ended)) {
                status_ = message[1];
                finished_ = true;
                break;
            }
        }
    }
    // The keeper is waited for on both ways out of the loop.
    reapKeeper();
    return true;
}

void ChildProcess::reapKeeper() {
    // Blocks until the keeper exits; keeper_ set to -1 afterwards turns later calls into no-ops.
    if (keeper_ <= 0) return;
    // The keeper exits right after its last report.
    int ignored = 0;
    while (::waitpid(keeper_, &ignored, 0) < 0 && errno == EINTR) {
    }
    keeper_ = -1;
}

bool ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
    // Without a timeout the deadline is the clock's maximum, and left stays -1, so poll waits
    // without limit.
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    while (!collect()) {
        int left = -1;
        if (timeout) {
            // Rounding up keeps 0.4 ms left from becoming a 0 ms poll that spins. Each poll is
            // capped at 60,000 ms to fit an int, and the deadline is checked again afterwards:
            // 90,000 ms left polls 60,000 ms, then 30,000 ms.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (remaining <= 0) return false;
            left = static_cast<int>(std::min<long long>(remaining, 60'000));
        }
        // poll's result is not checked; the next collect() decides, and an interrupted poll just
        // repeats the loop.
        pollfd watched{control_.get(), POLLIN, 0};
        ::poll(&watched, 1, left);
    }
    return true;
}

// A grace of zero or less skips SIGTERM and kills at once. Otherwise the tree gets SIGTERM and up
// to `grace` to end before the kill, and then the wait for the keeper's report has no limit.
void ChildProcess::end(std::chrono::milliseconds grace) {
    if (finished_) return;
    if (grace.count() > 0) {
        terminate();
        if (wait(grace)) return;
    }
    kill();
    wait(std::nullopt);
}

}  // namespace vantelo
