#include "base/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/UniqueFd.h"

namespace vantelo {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool ChildRun::succeeded() const { return !killed && !outputCut && exitStatus() == 0; }

std::optional<int> ChildRun::exitStatus() const {
    if (!waitStatus || !WIFEXITED(*waitStatus)) return std::nullopt;
    return WEXITSTATUS(*waitStatus);
}

ChildRun runChild(const ChildLaunch& launch, const ChildLimits& limits, std::stop_token stop) {
    ChildRun run;
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    ChildProcess child = ChildProcess::start(launch);
    std::stop_callback onStop(stop, [&wake] {
        const std::uint64_t one = 1;
        // A full counter already wakes the loop.
        [[maybe_unused]] const ssize_t written = ::write(wake.get(), &one, sizeof one);
    });

    const auto terminateAt = Clock::now() + limits.timeLimit;
    std::optional<Clock::time_point> killAt;
    auto force = [&] {
        run.killed = true;
        child.kill();
    };
    char buffer[16384];
    while (true) {
        const auto now = Clock::now();
        if (!run.killed && stop.stop_requested()) {
            run.stopped = true;
            force();
        }
        if (!run.timedOut && now >= terminateAt) {
            run.timedOut = true;
            child.terminate();
            killAt = now + limits.killGrace;
        }
        if (!run.killed && killAt && now >= *killAt) force();
        if (child.collect()) {
            if (child.output() < 0) break;
            // The tree has ended, so nothing of it still writes; what is left is read without
            // waiting (a descriptor passed outside the tree must not hold us).
            ::fcntl(child.output(), F_SETFL, ::fcntl(child.output(), F_GETFL) | O_NONBLOCK);
        }

        pollfd watched[3];
        nfds_t count = 0;
        if (child.output() >= 0) watched[count++] = {child.output(), POLLIN, 0};
        if (!child.finished()) watched[count++] = {child.statusFd(), POLLIN, 0};
        if (wake.get() >= 0 && !run.killed) watched[count++] = {wake.get(), POLLIN, 0};
        const auto next = killAt ? *killAt : terminateAt;
        long long wait = std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count(), 0);
        // Once killed, only the end is awaited; without a wake-up descriptor the stop is polled.
        if (run.killed) wait = -1;
        if (wake.get() < 0 && !run.killed) wait = std::min<long long>(wait, 100);
        if (!child.finished()) {
            const int ready = ::poll(watched, count, static_cast<int>(std::clamp(wait, -1LL, 60'000LL)));
            if (ready <= 0 || child.output() < 0) continue;
            if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        }
        const ssize_t got = ::read(child.output(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN && !child.finished()) continue;
        if (got <= 0) {
            child.closeOutput();
            continue;
        }
        const std::size_t room = limits.maxOutput - run.output.size();
        run.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        if (static_cast<std::size_t>(got) > room) {
            run.outputCut = true;
            // Nothing more is wanted; a writer blocked on a full pipe must not hold the end up.
            child.closeOutput();
            if (!run.killed) force();
        }
    }
    run.waitStatus = child.waitStatus();
    return run;
}

}  // namespace vantelo
