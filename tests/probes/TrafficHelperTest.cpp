#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "probes/CallCounter.h"
#include "probes/TrafficSampler.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;

const std::string helper = std::string(VANTELO_BINARY_DIR) + "/vantelo-traffic";

struct Counts {
    std::uint64_t in = 0, out = 0;
    bool operator==(const Counts&) const = default;
};

// The helper's per-socket lines summed by key; the header must be there.
std::map<std::string, Counts> rowsOf(const std::string& output) {
    std::map<std::string, Counts> rows;
    std::istringstream lines(output);
    std::string line;
    EXPECT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, ",bytes_in,bytes_out,socket,");
    while (std::getline(lines, line)) {
        auto inode = line.rfind(',', line.size() - 2);
        auto last = line.rfind(',', inode - 1);
        auto middle = line.rfind(',', last - 1);
        EXPECT_EQ(line.back(), ',');
        EXPECT_GT(std::stoull(line.substr(inode + 1)), 0u);
        auto& row = rows[line.substr(0, middle)];
        row.in += std::stoull(line.substr(middle + 1, last - middle - 1));
        row.out += std::stoull(line.substr(last + 1, inode - last - 1));
    }
    return rows;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A TCP connection on 127.0.0.1 (or ::1) that has moved a known number of bytes each way.
struct LoopbackConnection {
    Fd listener, client, server;

    LoopbackConnection(std::size_t toServer, std::size_t toClient, int family = AF_INET) {
        listener.reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        }
        if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener.get(), 1) != 0 ||
            ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        client.reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::connect(client.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
            throw std::runtime_error("cannot connect on loopback");
        server.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        move(client.get(), server.get(), toServer);
        move(server.get(), client.get(), toClient);
        waitUntilAcked(client.get());
        waitUntilAcked(server.get());
    }

    static void move(int from, int to, std::size_t count) {
        std::string data(count, 'v');
        std::size_t sent = 0, received = 0;
        char buffer[65536];
        while (received < count) {
            if (sent < count) {
                ssize_t n = ::send(from, data.data() + sent, count - sent, MSG_DONTWAIT);
                if (n > 0) sent += static_cast<std::size_t>(n);
            }
            ssize_t n = ::recv(to, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0) received += static_cast<std::size_t>(n);
        }
    }

    // The peer's acknowledgement can trail the data by a delayed-ACK interval.
    static void waitUntilAcked(int fd) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            tcp_info info{};
            socklen_t length = sizeof(info);
            ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length);
            if (info.tcpi_unacked == 0) return;
            std::this_thread::sleep_for(2ms);
        }
    }

    static std::uint64_t inode(int fd) {
        struct stat status {};
        ::fstat(fd, &status);
        return status.st_ino;
    }
};

std::string runHelper(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    arguments.insert(arguments.begin(), helper);
    test::ChildProcess child({.arguments = arguments, .environment = environment, .stdoutFd = pipeFds[1]});
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0) output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    auto status = child.waitFor(20s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "helper failed";
    return output;
}

std::string ownKey() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name + "." + std::to_string(::getpid());
}

TEST(TrafficHelper, AttributesLoopbackBytesToTheOwningProcessOnlyWhenAskedTo) {
    constexpr std::size_t toServer = 300000, toClient = 70000;
    LoopbackConnection connection(toServer, toClient);

    auto withLoopback = rowsOf(runHelper({"--include-loopback"}));
    ASSERT_TRUE(withLoopback.count(ownKey())) << "no row for " << ownKey();
    auto counts = withLoopback[ownKey()];
    // Both ends are ours: every byte is received once and sent once. Acknowledged counts may
    // include one sequence number per handshake.
    EXPECT_EQ(counts.in, toServer + toClient);
    EXPECT_GE(counts.out, toServer + toClient);
    EXPECT_LE(counts.out, toServer + toClient + 2);

    EXPECT_FALSE(rowsOf(runHelper({})).count(ownKey()));
}

// Both families come from one dump of the kernel's tables; an IPv6 connection must be in it.
TEST(TrafficHelper, CountsIpv4AndIpv6ConnectionsAlike) {
    std::optional<LoopbackConnection> v6;
    try {
        v6.emplace(40000, 9000, AF_INET6);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    LoopbackConnection v4(20000, 1000, AF_INET);
    auto rows = rowsOf(runHelper({"--include-loopback"}));
    ASSERT_TRUE(rows.count(ownKey())) << "no row for " << ownKey();
    EXPECT_EQ(rows[ownKey()].in, 40000u + 9000u + 20000u + 1000u);
}

TEST(TrafficHelper, ReadsProcessesFromTheProcfsRootAndCountsASharedSocketOnce) {
    LoopbackConnection connection(5000, 3000);
    LoopbackConnection other(0, 1000);
    test::TempDir procfs;
    auto socketLink = [](int fd) { return "socket:[" + std::to_string(LoopbackConnection::inode(fd)) + "]"; };
    auto process = [&](int pid, std::string_view stat, std::vector<std::pair<int, int>> fds) {
        auto dir = procfs / std::to_string(pid);
        procfs.write(std::to_string(pid) + "/stat", stat);
        std::filesystem::create_directories(dir / "fd");
        for (auto [number, socket] : fds)
            std::filesystem::create_symlink(socket < 0 ? "/dev/null" : socketLink(socket),
                                            dir / "fd" / std::to_string(number));
    };
    // The client socket is inherited by 310 from 300 (a fork): counted for 300 only.
    process(300, "300 (relay, one) S 1 1", {{0, -1}, {7, connection.client.get()}});
    process(310, "310 (odd\nname) S 300 1", {{3, connection.server.get()}, {4, connection.client.get()}});
    // A 15-byte name is the kernel's cut; argv[0] has the rest. Listening sockets carry no bytes.
    process(320, "320 (abcdefghijklmno) S 1 1", {{5, other.listener.get()}, {6, other.server.get()}});
    procfs.write("320/cmdline", std::string("/opt/abcdefghijklmnopq\0--flag", 29));
    process(330, "330 (idle) S 1 1", {{0, -1}, {1, other.listener.get()}});
    procfs.write("self/stat", "not a process");

    auto rows = rowsOf(runHelper({"--include-loopback"}, {"VANTELO_PROCFS=" + procfs.path().string()}));
    std::map<std::string, std::uint64_t> received;
    for (const auto& [key, counts] : rows) received[key] = counts.in;
    EXPECT_EQ(received, (std::map<std::string, std::uint64_t>{
                            {"relay, one.300", 3000}, {"odd?name.310", 5000}, {"abcdefghijklmnopq.320", 0}}));
    EXPECT_GE(rows["relay, one.300"].out, 5000u);
    EXPECT_GE(rows["odd?name.310"].out, 3000u);
    EXPECT_GE(rows["abcdefghijklmnopq.320"].out, 1000u);
}

TEST(TrafficHelper, SamplerFindsTheHelperBesideItselfAndRatesThisProcess) {
    LoopbackConnection connection(1000, 0);
    test::CallCounter collections;
    std::atomic<bool> moved = false;
    auto release = [&] {
        moved = true;
        moved.notify_all();
    };
    auto count = collections.callback();
    std::atomic<int> runs = 0;
    auto steps = std::make_shared<std::atomic<int>>(0);
    TrafficSampler sampler({.arguments = {"--serve", "--include-loopback"},
                            .interval = 20ms,
                            .clock = [steps] { return Date{8.0 * steps->fetch_add(1)}; },
                            .collected =
                                [&] {
                                    count();
                                    // Hold the second run back until the bytes have moved.
                                    if (runs++ == 0) moved.wait(false);
                                }});
    // Released however the test ends, so the sampler's thread can be joined.
    std::unique_ptr<void, std::function<void(void*)>> releaseAtEnd(&moved, [&](void*) { release(); });
    ASSERT_TRUE(collections.waitFor(1));
    LoopbackConnection::move(connection.client.get(), connection.server.get(), 80000);
    LoopbackConnection::waitUntilAcked(connection.client.get());
    release();
    ASSERT_TRUE(collections.waitFor(2));

    auto sample = sampler.cached();
    ASSERT_TRUE(sample);
    // The helper sees the whole machine: other programs, and other copies of this test binary that
    // ctest runs alongside, hold loopback sockets of their own. Only this process's rows count.
    const std::string pid = "." + std::to_string(::getpid());
    std::vector<TrafficRow> ours;
    for (const TrafficRow& row : sample->rows)
        if (row.name.size() > pid.size() && row.name.ends_with(pid)) ours.push_back(row);
    EXPECT_EQ(ours, (std::vector<TrafficRow>{{ownKey(), 10000, 10000}}));
}

TEST(TrafficHelper, FailsWhenTheProcfsRootCannotBeListed) {
    test::ChildProcess child(
        {.arguments = {helper, "--include-loopback"}, .environment = {"VANTELO_PROCFS=/nonexistent/procfs"}});
    auto status = child.waitFor(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

// Asks a serving helper on `fd` once: everything up to and including the empty line that ends its
// answer.
std::string answerTo(int fd) {
    EXPECT_EQ(::send(fd, "\n", 1, MSG_NOSIGNAL), 1);
    std::string answer;
    char buffer[4096];
    while (answer.find("\n\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// The resident helper over a socket pair, as the sampler runs it.
class ServingHelper {
public:
    explicit ServingHelper(std::vector<std::string> environment = {}) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
        child_.emplace(test::ChildProcess::Options{.arguments = {helper, "--serve", "--include-loopback"},
                                                   .environment = std::move(environment),
                                                   .stdinFd = ends_[1],
                                                   .stdoutFd = ends_[1]});
        ::close(ends_[1]);
    }
    ~ServingHelper() { ::close(ends_[0]); }

    std::string ask() { return answerTo(ends_[0]); }
    void closeInput() { ::shutdown(ends_[0], SHUT_WR); }
    test::ChildProcess& child() { return *child_; }

private:
    int ends_[2] = {-1, -1};
    std::optional<test::ChildProcess> child_;
};

TEST(TrafficHelper, ServesACollectionForEveryRequestUntilItsInputEnds) {
    LoopbackConnection connection(2000, 0);
    ServingHelper serving;
    std::string first = serving.ask();
    ASSERT_TRUE(first.ends_with("\n\n")) << first;
    first.pop_back();
    ASSERT_TRUE(rowsOf(first).count(ownKey())) << first;
    EXPECT_EQ(rowsOf(first)[ownKey()].in, 2000u);

    LoopbackConnection::move(connection.client.get(), connection.server.get(), 5000);
    LoopbackConnection::waitUntilAcked(connection.client.get());
    std::string second = serving.ask();
    ASSERT_TRUE(second.ends_with("\n\n")) << second;
    second.pop_back();
    EXPECT_EQ(rowsOf(second)[ownKey()].in, 7000u) << "each answer is a collection of its own";

    serving.closeInput();
    auto status = serving.child().waitFor(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(TrafficHelper, ServingSaysWhenItCannotCollectAndStays) {
    ServingHelper serving({"VANTELO_PROCFS=/nonexistent/procfs"});
    EXPECT_EQ(serving.ask(), "!vantelo-traffic: cannot list /nonexistent/procfs\n\n");
    EXPECT_EQ(serving.ask(), "!vantelo-traffic: cannot list /nonexistent/procfs\n\n");
    EXPECT_FALSE(serving.child().waitFor(0ms)) << "it ended instead of staying";
}

// A recorder killed outright never reads the end of its helper's input: the helper must not
// outlive it.
TEST(TrafficHelper, AServingHelperEndsWithTheProcessThatStartedIt) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    test::TempDir dir;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Its parent is a shell the test kills; the helper's input stays open on our side. (A background
    // command's input is /dev/null unless redirected from another descriptor.)
    test::ChildProcess parent({.arguments = {"/bin/sh", "-c", "exec 3<&0; \"$1\" --serve <&3 & echo $! > \"$2\"; wait",
                                             "sh", helper, (dir / "helper.pid").string()},
                               .stdinFd = ends[1],
                               .stdoutFd = ends[1]});
    ::close(ends[1]);
    pid_t served = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
        std::ifstream in(dir / "helper.pid");
        if (in >> served && served > 0) break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(served, 0);
    // It serves first: the question is answered.
    const std::string answer = answerTo(ends[0]);
    EXPECT_TRUE(answer.starts_with(",bytes_in,bytes_out,socket,\n")) << answer;
    parent.signal(SIGKILL);
    ASSERT_TRUE(parent.waitFor(20s));
    // Adopted by this process as a subreaper once its parent is gone: reaped here.
    int status = 0;
    bool ended = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !ended && std::chrono::steady_clock::now() < deadline;) {
        ended = ::waitpid(served, &status, WNOHANG) == served;
        if (!ended) std::this_thread::sleep_for(5ms);
    }
    ::close(ends[0]);
    if (!ended) {
        ::kill(served, SIGKILL);
        ::waitpid(served, &status, 0);
    }
    EXPECT_TRUE(ended) << "the helper outlived the process that started it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

}  // namespace
}  // namespace vantelo
