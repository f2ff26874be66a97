#include "probes/ResidentHelper.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vantelo {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the answer looks at the stop token.
constexpr std::chrono::milliseconds stopCheck{100};
constexpr std::string_view answerEnd = "\n\n";

}  // namespace

ResidentHelper::ResidentHelper(Options options) : options_(std::move(options)) {}

ResidentHelper::~ResidentHelper() { end(); }

bool ResidentHelper::start() {
    // A stream socket rather than pipes: a helper gone cannot raise SIGPIPE in the recorder.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    UniqueFd ours(pair[0]), theirs(pair[1]);
    try {
        child_.emplace(ChildProcess::start({.executable = options_.executable,
                                            .arguments = options_.arguments,
                                            .inputDescriptor = theirs.get(),
                                            .outputDescriptor = theirs.get()}));
    } catch (const std::system_error&) {
        return false;
    }
    pid_ = child_->pid();
    channel_ = std::move(ours);
    ++starts_;
    return true;
}

void ResidentHelper::end() {
    if (!child_) return;
    channel_.reset();
    // Whatever the helper started goes with it, also what left its process group.
    child_->kill();
    child_.reset();
    pid_ = 0;
}

std::optional<std::string> ResidentHelper::ask(std::stop_token stop) {
    if (!child_ && !start()) return std::nullopt;
    const char request = '\n';
    if (::send(channel_.get(), &request, 1, MSG_NOSIGNAL) != 1) {
        end();
        return std::nullopt;
    }
    std::string answer;
    const auto deadline = Clock::now() + options_.timeLimit;
    char buffer[16384];
    while (true) {
        const auto now = Clock::now();
        if (stop.stop_requested() || now >= deadline) break;
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), stopCheck);
        pollfd readable{channel_.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t got = ::recv(channel_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;  // the helper is gone
        const std::size_t searchFrom = answer.size() >= 1 ? answer.size() - 1 : 0;
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.size() > options_.maxOutput) break;
        const std::size_t done = answer.find(answerEnd, searchFrom);
        if (done == std::string::npos) continue;
        // Anything after the empty line means the helper and we no longer agree on what is asked.
        if (done + answerEnd.size() != answer.size()) break;
        answer.resize(done + 1);
        return answer;
    }
    end();
    return std::nullopt;
}

}  // namespace vantelo
