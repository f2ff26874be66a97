// The real exporter under attack: many clients that connect and say nothing, or drip a request a
// byte at a time, from one address or from many; a scraper meanwhile must be answered at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "base/UniqueFd.h"
#include "cli/ExportRun.h"
#include "support/HttpClient.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection to 127.0.0.1:port from the loopback address `source` (all of 127/8 is this
// machine); not connected when the connect did not finish within a second.
UniqueFd connectFrom(in_addr_t source, std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(source);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return UniqueFd();
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)
        return UniqueFd();
    pollfd p{fd.get(), POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&p, 1, 1000) != 1 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return UniqueFd();
    return fd;
}

// Holds `idle` connections that never send a byte and `dripping` ones that send a request head
// one byte every 100 ms, never finishing it. Whatever the server closes is opened again.
class Attack {
public:
    Attack(std::uint16_t port, int idle, int dripping, std::function<in_addr_t(int)> source)
        : port_(port), source_(std::move(source)), idle_(idle) {
        sockets_.resize(static_cast<std::size_t>(idle + dripping));
        sent_.resize(sockets_.size(), 0);
        reopen();
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(100ms);
                drip();
                reopen();
            }
        });
    }
    ~Attack() { thread_ = {}; }

    std::atomic<int> reopened = 0;

private:
    void reopen() {
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            if (sockets_[i].get() >= 0) {
                // The server answered (408, 503) or closed: that connection is over.
                pollfd p{sockets_[i].get(), POLLIN | POLLRDHUP, 0};
                if (::poll(&p, 1, 0) == 0) continue;
                ++reopened;
            }
            sockets_[i] = connectFrom(source_(static_cast<int>(i)), port_);
            sent_[i] = 0;
        }
    }
    void drip() {
        static const std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(8000, 'a');
        for (std::size_t i = static_cast<std::size_t>(idle_); i < sockets_.size(); ++i) {
            if (sockets_[i].get() < 0) continue;
            if (::send(sockets_[i].get(), head.data() + sent_[i] % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                ++sent_[i];
        }
    }

    std::uint16_t port_;
    std::function<in_addr_t(int)> source_;
    int idle_;
    std::vector<UniqueFd> sockets_;
    std::vector<std::size_t> sent_;
    std::jthread thread_;
};

std::size_t openDescriptors(pid_t pid) {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++count;
    return count;
}

TEST(ExportAbuse, ScrapesAreAnsweredWithinASecondWhileManyHoldIdleOrDrippingConnections) {
    struct Case {
        const char* name;
        int idle, dripping;
        std::function<in_addr_t(int)> source;
    };
    const Case cases[] = {
        {"from this machine's one address", 100, 50, [](int) { return INADDR_LOOPBACK; }},
        {"each from an address of its own", 100, 50, [](int i) { return (127u << 24) | (1u << 8) | (i + 1u); }},
        {"more than the exporter holds, each from its own address", 400, 0,
         [](int i) { return (127u << 24) | ((2u + i / 200u) << 8) | (i % 200 + 1u); }},
    };
    test::JournalData data;
    test::ExportProcess exporter(data);
    ASSERT_NE(exporter.port(), 0) << exporter.err();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attack attack(exporter.port(), c.idle, c.dripping, c.source);
        // Long enough for the dripping clients to be dropped and come back at least once.
        std::this_thread::sleep_for(2500ms);
        // A Reading of now, as the recorder would have written meanwhile.
        data.append(test::JournalData::reading(Date::now(), 10));
        std::chrono::milliseconds slowest{0};
        for (int scrape = 0; scrape < 10; ++scrape) {
            const auto started = Clock::now();
            const auto reply = test::httpGet(exporter.port(), "/metrics");
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            slowest = std::max(slowest, took);
            EXPECT_EQ(reply.status, 200) << "scrape " << scrape;
            EXPECT_NE(reply.body.find("\nvantelo_cpu_busy_ratio 0.1\n"), std::string::npos) << reply.body;
            EXPECT_LT(took, 1000ms) << "scrape " << scrape;
            std::this_thread::sleep_for(100ms);
        }
        RecordProperty(std::string("slowest scrape, ") + c.name, std::to_string(slowest.count()) + " ms");
        if (c.dripping > 0) {
            EXPECT_GT(attack.reopened.load(), 0) << "no dripping client was ever dropped";
        }
        // The exporter holds a bounded number of clients, however many come.
        EXPECT_LE(openDescriptors(exporter.child().pid()), 256u + 32u);
    }
    EXPECT_EQ(test::httpGet(exporter.port(), "/metrics").status, 200);
}

}  // namespace
}  // namespace vantelo
