// Run time of the traffic helper with several hundred TCP sockets on loopback, spread over one
// process or over hundreds. The recorder allows the helper 4 s.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ChildRun.h"

namespace {

const std::string helper = std::string(VANTELO_BINARY_DIR) + "/vantelo-traffic";
constexpr int connectionCount = 300;

struct Connections {
    int listener = -1;
    std::vector<std::pair<int, int>> pairs;  // client, server
    std::vector<pid_t> holders;

    explicit Connections(bool oneProcessEach) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 512) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        for (int i = 0; i < connectionCount; ++i) {
            int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0)
                throw std::runtime_error("cannot connect");
            int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            char byte = 'v';
            if (::send(client, &byte, 1, 0) != 1 || ::recv(server, &byte, 1, 0) != 1)
                throw std::runtime_error("cannot move a byte");
            pairs.emplace_back(client, server);
        }
        if (!oneProcessEach) return;
        for (int i = 0; i < connectionCount; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                for (int j = 0; j < connectionCount; ++j)
                    if (j != i) ::close(pairs[j].first), ::close(pairs[j].second);
                while (true) ::pause();
            }
            if (pid > 0) holders.push_back(pid);
        }
        // Each socket now belongs to its holder alone.
        for (auto [client, server] : pairs) ::close(client), ::close(server);
        pairs.clear();
    }
    ~Connections() {
        for (pid_t pid : holders) ::kill(pid, SIGKILL);
        for (pid_t pid : holders) ::waitpid(pid, nullptr, 0);
        for (auto [client, server] : pairs) ::close(client), ::close(server);
        ::close(listener);
    }
};

void runHelper(benchmark::State& state, bool oneProcessEach, std::vector<std::string> arguments) {
    Connections connections(oneProcessEach);
    std::size_t lines = 0;
    for (auto _ : state) {
        auto result = vantelo::runChild({.executable = helper, .arguments = arguments}, {.maxOutput = 16 << 20});
        if (!result.succeeded()) {
            state.SkipWithError("helper failed");
            return;
        }
        lines = static_cast<std::size_t>(std::count(result.output.begin(), result.output.end(), '\n'));
    }
    state.counters["rows"] = static_cast<double>(lines - 1);
    state.counters["sockets"] = 2 * connectionCount;
}

void BM_HelperLoopbackOneProcess(benchmark::State& state) { runHelper(state, false, {"--include-loopback"}); }
void BM_HelperLoopbackProcessPerConnection(benchmark::State& state) { runHelper(state, true, {"--include-loopback"}); }
void BM_HelperExternalOnlyProcessPerConnection(benchmark::State& state) { runHelper(state, true, {}); }

BENCHMARK(BM_HelperLoopbackOneProcess)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HelperLoopbackProcessPerConnection)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HelperExternalOnlyProcessPerConnection)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
