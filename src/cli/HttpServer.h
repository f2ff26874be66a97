#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/UniqueFd.h"

namespace vantelo {

struct ListenAddress {
    std::string host;  // a numeric IPv4 or IPv6 address, without brackets
    std::uint16_t port = 0;

    // 127.0.0.0/8, ::1 and IPv4-mapped 127.x: reachable from this machine only.
    bool loopback() const;
    // "127.0.0.1:9464", "[::1]:9464"
    std::string text() const;
};

inline constexpr std::uint16_t defaultMetricsPort = 9464;

// "127.0.0.1:9464", "[::1]:9464", "localhost:9464", an address without a port (the default
// one), or a port alone ("9464", on 127.0.0.1). Port 0 asks the kernel for a free one. ":9464"
// and host names other than localhost are refused: any address beyond this machine must be
// written out, and none is looked up. The refusal as a sentence.
std::variant<ListenAddress, std::string> parseListenAddress(std::string_view text);

struct HttpRequest {
    std::string method;
    std::string target;
    std::string accept;  // every Accept header, joined by commas
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::string> headers;  // more "Name: value" lines
};

// The status line's words for the statuses this server gives.
std::string_view reasonPhrase(int status);

// What one client may cost, and how many are held. A client that has not sent its whole request
// head within headTimeout is dropped, however slowly it drips bytes; when all places are taken,
// or when one address holds its share of them, a newcomer takes the place of the oldest client
// not yet answered, so idle sockets cannot shut scrapers out for longer than an accept.
struct HttpLimits {
    std::size_t requestBytes = 8 * 1024;
    std::chrono::milliseconds headTimeout{2000};  // from accept to the end of the request head
    std::chrono::milliseconds timeout{5000};      // from accept to the end of the answer
    std::size_t connections = 256;
    std::size_t connectionsPerAddress = 32;
};

// One request per connection, answered with "Connection: close". Built to stay up whatever a
// client does: a head over the limit gets 431, a slow or silent client 408 at its deadline, a
// client put out for a newcomer 503, and a peer that leaves never raises SIGPIPE.
class HttpServer {
public:
    using Limits = HttpLimits;
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Limits limits = {}) : limits_(limits) {}

    // Binds and listens; the failure as a sentence.
    std::optional<std::string> listen(const ListenAddress& address);
    // The address as bound, with the port the kernel chose for port 0.
    const ListenAddress& address() const { return bound_; }

    // Answers requests until `stop` is set (a lock-free atomic, so a signal handler may set it).
    // HEAD is answered as GET without the body; a request that does not parse gets 400.
    void serve(const Handler& handler, const std::atomic<bool>& stop);

private:
    Limits limits_;
    UniqueFd listener_;
    ListenAddress bound_;
};

}  // namespace vantelo
