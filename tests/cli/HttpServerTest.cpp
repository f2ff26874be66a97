// The exporter's HTTP server against raw sockets: what it answers, and that no client can stop it.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "cli/HttpServer.h"
#include "support/HttpClient.h"

namespace vantelo {
namespace {

using namespace std::chrono_literals;
using test::httpExchange;
using test::LoopbackSocket;

TEST(ListenAddress, TakesLoopbackByDefaultAndOtherAddressesOnlyWrittenOut) {
    struct Case {
        const char* text;
        const char* bound;  // nullptr when refused
        bool loopback = false;
    };
    const Case cases[] = {
        {"127.0.0.1:9464", "127.0.0.1:9464", true},
        {"localhost:80", "127.0.0.1:80", true},
        {"9100", "127.0.0.1:9100", true},
        {"127.0.0.1", "127.0.0.1:9464", true},
        {"127.8.0.1:0", "127.8.0.1:0", true},
        {"[::1]:9000", "[::1]:9000", true},
        {"[::ffff:127.0.0.1]:1", "[::ffff:127.0.0.1]:1", true},
        {"0.0.0.0:9464", "0.0.0.0:9464", false},
        {"[::]:9464", "[::]:9464", false},
        {"192.168.1.5:9464", "192.168.1.5:9464", false},
        {":9464", nullptr},             // every address, without saying so
        {"example.com:9464", nullptr},  // never looked up
        {"127.0.0.1:", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:9x", nullptr},
        {"::1:9464", nullptr},
        {"[::1", nullptr},
        {"[127.0.0.1]:1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parseListenAddress(c.text);
        if (!c.bound) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
            EXPECT_EQ(std::get<std::string>(parsed).rfind(std::string("--listen ") + c.text + ": ", 0), 0u) << c.text;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ListenAddress>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<ListenAddress>(parsed).text(), c.bound) << c.text;
        EXPECT_EQ(std::get<ListenAddress>(parsed).loopback(), c.loopback) << c.text;
    }
}

// A server on its own thread with small limits, answering every request with what it understood.
class ServerFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.listen({"127.0.0.1", 0}));
        port = server.address().port;
        thread = std::thread([this] {
            server.serve(
                [](const HttpRequest& r) {
                    return HttpResponse{200, "text/plain", r.method + " " + r.target + " " + r.accept, {}};
                },
                stop);
        });
    }
    void TearDown() override {
        stop = true;
        LoopbackSocket wake(port);  // so the server looks at `stop` now rather than at its next tick
        if (thread.joinable()) thread.join();
    }

    HttpServer server{HttpLimits{.requestBytes = 1024, .timeout = 400ms, .connections = 2}};
    std::atomic<bool> stop = false;
    std::thread thread;
    std::uint16_t port = 0;
};

TEST_F(ServerFixture, AnswersEachRequestOrSaysWhatIsWrongWithIt) {
    struct Case {
        std::string request;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"GET /metrics?x=1 HTTP/1.1\r\nHost: h\r\nAccept: text/plain\r\naccept:  a/b;q=0.5 \r\n\r\n", 200,
         "GET /metrics?x=1 text/plain,a/b;q=0.5"},
        {"GET /a HTTP/1.0\n\n", 200, "GET /a "},  // bare line feeds, as some tools send
        {"POST /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 200, "POST /a "},
        {"hello\r\n\r\n", 400, "Bad request.\n"},
        {"GET /a HTTP/2.0\r\n\r\n", 400, "Bad request.\n"},
        {"GET  /a HTTP/1.1\r\n\r\n", 400, "Bad request.\n"},
        {"GET /a HTTP/1.1\r\nno colon\r\n\r\n", 400, "Bad request.\n"},
        {"GET /a HTTP/1.1\r\nAccept: a\r\n folded\r\n\r\n", 400, "Bad request.\n"},
        {"GET /a HTTP/1.1\r\nX: " + std::string(2000, 'x') + "\r\n\r\n", 431, "Request too large.\n"},
    };
    for (const auto& c : cases) {
        auto reply = httpExchange(port, c.request);
        EXPECT_EQ(reply.status, c.status) << c.request;
        EXPECT_EQ(reply.body, c.body) << c.request;
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size())) << c.request;
        EXPECT_EQ(reply.header("Connection"), "close") << c.request;
    }
}

TEST_F(ServerFixture, HeadGetsTheHeadersOfGetWithoutTheBody) {
    auto get = httpExchange(port, "GET /a HTTP/1.1\r\n\r\n");
    auto head = httpExchange(port, "HEAD /a HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.header("Content-Length"), get.header("Content-Length"));
}

TEST_F(ServerFixture, AClientThatSendsAndClosesItsSideIsStillAnswered) {
    LoopbackSocket socket(port);
    ASSERT_TRUE(socket.send("GET /a HTTP/1.1\r\n\r\n"));
    ::shutdown(socket.fd(), SHUT_WR);
    EXPECT_EQ(test::parseHttpReply(socket.receiveAll()).status, 200);
}

TEST_F(ServerFixture, AClientDrippingItsRequestIsDroppedAtItsDeadline) {
    LoopbackSocket drip(port);
    const std::string head = "GET /a HTTP/1.1\r\nX: " + std::string(900, 'x');
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    // A byte every 20 ms keeps the connection busy, but the whole head never comes in time.
    while (sent < head.size() && std::chrono::steady_clock::now() - start < 10s) {
        pollfd p{drip.fd(), POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) break;  // the server has answered
        if (!drip.send(head.substr(sent++, 1))) break;
    }
    EXPECT_EQ(test::parseHttpReply(drip.receiveAll()).status, 408);
    EXPECT_LT(sent, head.size());
}

TEST_F(ServerFixture, SilentClientsGiveWayToNewcomersAndTimeOut) {
    // Both places taken by clients that never finish their request.
    LoopbackSocket silent(port), slow(port);
    ASSERT_TRUE(slow.send("GET /a HTTP/1.1\r\nHost:"));
    const auto start = std::chrono::steady_clock::now();
    // A third takes the place of the oldest, which is told so, and is answered at once.
    EXPECT_EQ(httpExchange(port, "GET /b HTTP/1.1\r\n\r\n").body, "GET /b ");
    EXPECT_EQ(test::parseHttpReply(silent.receiveAll()).status, 503);
    // The other is dropped at its deadline.
    EXPECT_EQ(test::parseHttpReply(slow.receiveAll()).status, 408);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

    // Clients that leave at once, or reset, cost nothing.
    for (int i = 0; i < 5; ++i) {
        LoopbackSocket gone(port);
        linger reset{1, 0};
        ::setsockopt(gone.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    EXPECT_EQ(httpExchange(port, "GET /c HTTP/1.1\r\n\r\n").status, 200);
}

}  // namespace
}  // namespace vantelo
