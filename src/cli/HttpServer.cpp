/*
 * Parses the --listen argument into a numeric address, binds a non-blocking listening socket, and
 * runs a single-threaded poll loop that answers one HTTP request per connection. serve keeps its
 * clients as Connection records, each moving from reading through writing and draining to done.
 * Every round polls the listener and all clients, services those with events, times out late ones,
 * accepts a bounded number of newcomers, then removes finished records. listen must have succeeded
 * first, since serve polls and accepts on the socket it stored. When places run short, makeRoom
 * evicts the client keepRank values least, and giveUp sends it a best-effort status.
 */
#include "cli/HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <list>

#include "cli/TextTable.h"

namespace vantelo {

namespace {

// Goes through unsigned char so bytes above 127 never reach tolower as negative values; used to
// compare header names without regard to case.
std::string lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips spaces and tabs from both ends but a carriage return only from the end, which is where
// one is left on a header value.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// True only when inet_pton accepts the whole text for that family; the buffer is sized for IPv6,
// the larger of the two address types.
bool numericHost(const std::string& host, int family) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(family, host.c_str(), buffer) == 1;
}

}  // namespace

bool ListenAddress::loopback() const {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string ListenAddress::text() const {
    // A host with a colon can only be IPv6, so it is bracketed to keep the port separable: ::1
    // with port 9464 gives [::1]:9464.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

// Tries the forms in order: bracketed IPv6, a bare port, host:port, and otherwise the whole text
// as a host with the default port. Only then is the host checked as numeric, for the family its
// form implies.
std::variant<ListenAddress, std::string> parseListenAddress(std::string_view text) {
    const std::string example = "an address and port such as 127.0.0.1:9464, [::1]:9464 or 0.0.0.0:9464";
    auto refuse = [&](const std::string& why) { return "--listen " + shortened(text) + ": " + why; };
    ListenAddress address;
    address.port = defaultMetricsPort;
    std::string_view host = text, port;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return refuse("expected " + example);
        // For [::1]:80 close is 4, so the host is the three bytes between the brackets.
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) return refuse("expected " + example);
            port = rest.substr(1);
            if (port.empty()) return refuse("expected a port after the colon");
        }
    } else if (text.find_first_not_of("0123456789") == std::string_view::npos && !text.empty()) {
        // All digits, such as 9464, is a port alone, bound to IPv4 loopback.
        host = "127.0.0.1";
        port = text;
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // A second colon means an unbracketed IPv6 address, whose last group could not be told
        // apart from a port.
        if (text.find(':', colon + 1) != std::string_view::npos)
            return refuse("an IPv6 address goes in brackets, as in [::1]:9464");
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) return refuse("expected a port after the colon");
    }
    // Reached by :9464, whose colon is at 0, and by []:9464 alike.
    if (host.empty())
        return refuse("give the address to listen on: 127.0.0.1 for this machine only, 0.0.0.0 to let others reach it");
    if (!port.empty()) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars reports out_of_range past the unsigned range, the end check refuses trailing
        // text such as 80x, and 70000 parses but exceeds 65535.
        if (error != std::errc{} || end != port.data() + port.size() || value > 65535)
            return refuse("the port must be a number from 0 to 65535");
        address.port = static_cast<std::uint16_t>(value);
    }
    // localhost is the one name mapped, and always to IPv4, so [localhost] then fails the IPv6
    // check below.
    address.host = host == "localhost" ? "127.0.0.1" : std::string(host);
    const bool bracketed = text.starts_with('[');
    if (!(bracketed ? numericHost(address.host, AF_INET6) : numericHost(address.host, AF_INET)))
        return refuse(bracketed ? "not an IPv6 address"
                                : "not a numeric IPv4 address (names other than localhost are not looked up)");
    return address;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
    }
}

// Resolves the numeric host and port without lookups and creates, binds and listens on a socket
// for the first result only. On success listener_ and bound_ hold the new socket and the address
// as bound; on failure neither changes and a sentence naming the address comes back.
std::optional<std::string> HttpServer::listen(const ListenAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With the numeric flags a host that is not an address fails here instead of being looked up;
    // AI_PASSIVE suits a socket meant for bind.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (int error = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); error != 0)
        return "cannot listen on " + address.text() + ": " + ::gai_strerror(error);
    // Non-blocking so that serve's accept4, run after poll reports the listener ready, cannot hang
    // once the queue is empty; close-on-exec keeps it out of child processes.
    UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    std::string failure;
    if (fd.get() < 0) {
        failure = std::strerror(errno);
    } else {
        const int on = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The backlog of 64 is the kernel queue in which newcomers wait while serve pauses
        // accepting.
        if (::bind(fd.get(), found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd.get(), 64) != 0)
            failure = std::strerror(errno);
    }
    ::freeaddrinfo(found);
    if (!failure.empty()) return "cannot listen on " + address.text() + ": " + failure;

    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // Copied before getsockname, so the requested port survives if that call fails; for port 0 the
    // kernel's choice replaces it, read from the family's own port field in network order.
    bound_ = address;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) == 0)
        bound_.port = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                                        : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    listener_ = std::move(fd);
    return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

// One client's state. phase goes from reading to writing once handle answers, from writing to
// draining once the answer is sent, and to done on close, error, timeout or eviction. deadline
// bounds first the head, then the whole answer, then the drain.
struct Connection {
    enum class Phase { reading, writing, draining, done };
    UniqueFd fd;
    std::string address;  // the peer's address bytes: clients are counted per address
    Clock::time_point accepted;
    Clock::time_point deadline;
    Phase phase = Phase::reading;
    std::string input;
    std::string output;
    // How much of output the socket has taken; a partial send resumes from here at the next
    // POLLOUT.
    std::size_t sent = 0;
};

// The peer's address without its port, as bytes; empty when unknown.
std::string peerAddress(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        return std::string(reinterpret_cast<const char*>(&v4.sin_addr), sizeof v4.sin_addr);
    }
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
        return std::string(reinterpret_cast<const char*>(&v6.sin6_addr), sizeof v6.sin6_addr);
    }
    return {};
}

// How much a connection is worth keeping: one that only waits for its client to close is given
// up first, then one whose request has not arrived, and an answer being written last.
int keepRank(const Connection& c) {
    switch (c.phase) {
        case Connection::Phase::draining:
        case Connection::Phase::done:
            return 0;
        case Connection::Phase::reading:
            return 1;
        case Connection::Phase::writing:
            return 2;
    }
    return 2;
}

// Never more places than descriptors: each client takes one, and a few are kept for the journal.
std::size_t placesWithin(std::size_t wanted) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return wanted;
    constexpr rlim_t reserved = 32;
    // Keeps 32 descriptors back: a limit of 1024 allows 992 clients, while a limit of 33 or less
    // still allows one.
    const rlim_t available = files.rlim_cur > reserved + 1 ? files.rlim_cur - reserved : 1;
    return std::min<std::size_t>(wanted, static_cast<std::size_t>(available));
}

// Every answer says Connection: close, as each connection carries one request. With withBody
// false, as for HEAD, Content-Length still gives the body's size while the body itself is left
// out.
std::string responseText(const HttpResponse& response, bool withBody) {
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reasonPhrase(response.status)) + "\r\n";
    text += "Content-Type: " + response.contentType + "\r\n";
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& header : response.headers) text += header + "\r\n";
    text += "Connection: close\r\n\r\n";
    if (withBody) text += response.body;
    return text;
}

HttpResponse plain(int status, std::string body) { return {status, "text/plain; charset=utf-8", std::move(body), {}}; }

// The request line and headers up to the blank line; nothing when they do not parse.
std::optional<HttpRequest> parseHead(std::string_view head) {
    HttpRequest request;
    bool first = true;
    while (!head.empty()) {
        const auto end = head.find('\n');
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (first) {
            first = false;
            // The method runs to the first space and the version follows the last, so GET /metrics
            // HTTP/1.1 gives a=3, b=12 and target /metrics; a line with one space has a==b and is
            // refused.
            const auto a = line.find(' '), b = line.rfind(' ');
            if (a == std::string_view::npos || a == b || a == 0) return std::nullopt;
            request.method = line.substr(0, a);
            request.target = line.substr(a + 1, b - a - 1);
            // A space inside the target means more than three words, as in GET / HTTP/1.1 x, whose
            // last word is not the version either.
            if (request.target.empty() || request.target.find(' ') != std::string::npos ||
                !line.substr(b + 1).starts_with("HTTP/1."))
                return std::nullopt;
            continue;
        }
        if (line.empty()) break;
        // A folded header line (a leading blank) is obsolete and refused, as RFC 9112 allows.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t')
            return std::nullopt;
        // Only Accept is kept; other header lines are just checked for a name and colon. Repeated
        // Accept lines are joined so negotiation sees one list.
        if (lowercase(line.substr(0, colon)) == "accept") {
            if (!request.accept.empty()) request.accept += ",";
            request.accept += trimmed(line.substr(colon + 1));
        }
    }
    // An empty head has no request line.
    if (first) return std::nullopt;
    return request;
}

}  // namespace

void HttpServer::serve(const Handler& handler, const std::atomic<bool>& stop) {
    // At least one place, and no more than the descriptor limit allows.
    const std::size_t places = placesWithin(std::max<std::size_t>(limits_.connections, 1));
    // The per-address share runs from 1 to all places: 0 becomes 1, and the default 32 stays 32
    // with 256 places.
    const std::size_t perAddress = std::clamp<std::size_t>(limits_.connectionsPerAddress, 1, places);
    // Accepts per round: fewer than one address may hold, so a newcomer is always read (at its
    // accept, and again at the next round) before a burst of others from its address could push
    // it out; and a flood of connections cannot keep the others from being served.
    const int acceptsPerRound = static_cast<int>(std::clamp<std::size_t>(perAddress - 1, 1, 16));
    std::list<Connection> connections;
    // The whole-answer deadline replaces the head deadline; both count from accept, so time spent
    // sending the head is taken from the answer's budget.
    auto respond = [&](Connection& c, const HttpResponse& response, bool withBody) {
        c.output = responseText(response, withBody);
        c.sent = 0;
        c.phase = Connection::Phase::writing;
        c.deadline = c.accepted + limits_.timeout;
    };
    // The earlier of a CRLF or bare LF blank line ends the head, npos being the largest value when
    // neither is found. With requestBytes 8192, 8193 bytes without a blank line, or a head ending
    // past byte 8192, get 431; fewer bytes without one wait for more.
    auto handle = [&](Connection& c) {
        const auto end = c.input.find("\r\n\r\n");
        const auto bare = c.input.find("\n\n");
        const auto headEnd = std::min(end, bare);
        if (headEnd == std::string::npos ? c.input.size() > limits_.requestBytes : headEnd > limits_.requestBytes) {
            respond(c, plain(431, "Request too large.\n"), true);
            return;
        }
        if (headEnd == std::string::npos) return;
        // Bytes after the head are ignored. The handler runs inside the loop, so every other
        // client waits while it works.
        auto request = parseHead(std::string_view(c.input).substr(0, headEnd));
        if (!request) {
            respond(c, plain(400, "Bad request.\n"), true);
            return;
        }
        // HEAD reaches the handler as GET and only the body is withheld, so both report the same
        // headers.
        const bool head = request->method == "HEAD";
        if (head) request->method = "GET";
        respond(c, handler(*request), !head);
    };
    // One try at a last word without waiting; a client too slow to take it is simply dropped.
    auto giveUp = [&](Connection& c, int status, const char* why) {
        // Only a client still sending its request is told why; one being answered or draining is
        // just marked done.
        if (c.phase == Connection::Phase::reading) {
            const std::string text = responseText(plain(status, why), true);
            [[maybe_unused]] ssize_t put = ::send(c.fd.get(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        c.phase = Connection::Phase::done;
    };
    // Makes room for a newcomer from `address`: gives up the least worth keeping of that address's
    // clients when it holds its share, else of all when every place is taken (or when `address`
    // is absent: the descriptors ran out). False when there is no room and none can go.
    auto makeRoom = [&](const std::string* address) {
        std::size_t live = 0, fromAddress = 0;
        for (const auto& c : connections) {
            if (c.phase == Connection::Phase::done) continue;
            ++live;
            if (address && c.address == *address) ++fromAddress;
        }
        // The share is full at perAddress live clients from that address: with 32 allowed, a 33rd
        // arrival displaces one of those 32 rather than a client from elsewhere.
        const bool addressFull = address && fromAddress >= perAddress;
        // With nullptr this never returns early, so a client is given up whenever any is live.
        if (address && !addressFull && live < places) return true;
        Connection* chosen = nullptr;
        for (auto& c : connections) {
            if (c.phase == Connection::Phase::done || (addressFull && c.address != *address)) continue;
            // Lowest rank goes first and among equals the oldest, so of two clients still reading
            // the one accepted earlier is evicted.
            if (!chosen || keepRank(c) < keepRank(*chosen) ||
                (keepRank(c) == keepRank(*chosen) && c.accepted < chosen->accepted))
                chosen = &c;
        }
        if (!chosen) return false;
        // The evicted record stays listed as done until the round ends; done records are not
        // counted as live.
        giveUp(*chosen, 503, "Too many connections.\n");
        return true;
    };
    // Reads what the client sent, answers a whole request, and writes what the socket takes.
    auto service = [&](Connection& c, Clock::time_point now) {
        // Reads until the socket would block, except that a reading client stops once input passes
        // requestBytes + 1, enough for handle to see the head is too large without buffering more.
        if (c.phase == Connection::Phase::reading || c.phase == Connection::Phase::draining) {
            char buffer[4096];
            bool ended = false;  // the peer closed its side, or the connection failed
            while (true) {
                const ssize_t got = ::recv(c.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0 && c.phase == Connection::Phase::reading) {
                    c.input.append(buffer, static_cast<std::size_t>(got));
                    if (c.input.size() > limits_.requestBytes + 1) break;
                    continue;
                }
                if (got > 0) continue;  // draining: what a client sends after its request is dropped
                if (got < 0 && errno == EINTR) continue;
                // got is 0 when the peer closed and negative on a real error; EAGAIN only means
                // the data is used up for now.
                ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            // A client may send its request and close its side at once; it is still answered.
            if (c.phase == Connection::Phase::reading) handle(c);
            // A drain ends here when the client closes, and so does an unfinished request whose
            // client left; one handle just answered keeps writing.
            if (ended && c.phase != Connection::Phase::writing) c.phase = Connection::Phase::done;
        }
        if (c.phase == Connection::Phase::writing) {
            // Sends until all is out or the socket is full; on EAGAIN the connection stays writing
            // and is polled for POLLOUT next round. MSG_NOSIGNAL turns a vanished peer into EPIPE
            // instead of SIGPIPE.
            while (c.sent < c.output.size()) {
                const ssize_t put =
                    ::send(c.fd.get(), c.output.data() + c.sent, c.output.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (put > 0) {
                    c.sent += static_cast<std::size_t>(put);
                } else if (put < 0 && errno == EINTR) {
                    continue;
                } else {
                    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.phase = Connection::Phase::done;
                    break;
                }
            }
            if (c.phase == Connection::Phase::writing && c.sent == c.output.size()) {
                // Closing with unread bytes would reset the connection and could take the answer
                // with it; the client's close ends the drain instead.
                ::shutdown(c.fd.get(), SHUT_WR);
                c.phase = Connection::Phase::draining;
                // The drain gets at most one more second, and never past the answer's deadline.
                c.deadline = std::min(c.deadline, now + std::chrono::seconds(1));
            }
        }
    };

    bool acceptPaused = false;  // out of descriptors: the listener waits a round
    while (!stop) {
        std::vector<pollfd> polled;
        // A paused listener is polled for no events, so pending connections cannot wake the loop.
        polled.push_back({listener_.get(), static_cast<short>(acceptPaused ? 0 : POLLIN), 0});
        // Sleeps at most a second, 100 ms while accepting is paused so the queued newcomer is
        // retried soon, and less when a client's deadline comes first.
        auto soonest = Clock::now() + std::chrono::seconds(1);
        if (acceptPaused) soonest = Clock::now() + std::chrono::milliseconds(100);
        acceptPaused = false;
        for (auto& c : connections) {
            polled.push_back(
                {c.fd.get(), static_cast<short>(c.phase == Connection::Phase::writing ? POLLOUT : POLLIN), 0});
            soonest = std::min(soonest, c.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        // wait + 1 makes up for duration_cast truncating: 2.4 ms left becomes 2, then 3, so poll
        // wakes after the deadline rather than just before it; a past deadline gives 0.
        const int ready =
            ::poll(polled.data(), polled.size(), static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000)));
        // On EINTR the round goes on without events, so a signal that sets stop ends the loop at
        // the next check.
        if (ready < 0 && errno != EINTR) break;
        const auto now = Clock::now();

        // polled[0] is the listener and polled[i] the i-th connection in list order; nothing is
        // added or removed before this pass.
        std::size_t i = 1;
        for (auto& c : connections) {
            const short events = ready > 0 ? polled[i++].revents : 0;
            // Any event, POLLHUP and POLLERR included, leads to service, where recv or send meets
            // the close or error.
            if (events != 0) service(c, now);
        }

        for (auto& c : connections) {
            // A client past its deadline gets 408 only if still reading; a writing or draining one
            // is dropped without a word.
            if (c.phase == Connection::Phase::done || now < c.deadline) continue;
            giveUp(c, 408, "Request timed out.\n");
        }

        if (ready > 0 && (polled[0].revents & POLLIN)) {
            for (int accepted = 0; accepted < acceptsPerRound; ++accepted) {
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                UniqueFd client(::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                          SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (client.get() < 0) {
                    const int error = errno;
                    // These retries still count toward the round's accepts, so a run of aborted
                    // connections cannot spin the loop.
                    if (error == EINTR || error == ECONNABORTED) continue;
                    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                        // Out of descriptors: give up the least needed client; the newcomer waits
                        // in the kernel's queue for the next round.
                        makeRoom(nullptr);
                        acceptPaused = true;
                    }
                    // EAGAIN and any other error end this round's accepting.
                    break;
                }
                std::string address = peerAddress(peer);
                if (!makeRoom(&address)) {
                    // A record made only to be refused starts in the reading phase, so giveUp
                    // sends it the 503 before it goes out of scope.
                    Connection refused{std::move(client)};
                    giveUp(refused, 503, "Too many connections.\n");
                    break;
                }
                const auto at = Clock::now();
                // The first deadline is the head timeout, or the whole timeout if shorter: 2000
                // and 5000 ms by default give 2 seconds.
                auto& c = connections.emplace_back(Connection{std::move(client), std::move(address), at,
                                                              at + std::min(limits_.headTimeout, limits_.timeout)});
                // A client usually sends its request along with its connect: it is answered now.
                service(c, at);
            }
        }
        // Done records leave only here, after every pass, so polled indexes and the pointers
        // makeRoom chose stay valid through the round.
        connections.remove_if([](const Connection& c) { return c.phase == Connection::Phase::done; });
    }
}

}  // namespace vantelo
