#include "SocketTable.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/UniqueFd.h"

namespace vantelo {
namespace {

// Kernel TCP states (include/net/tcp_states.h). Listening sockets carry no data, and TIME_WAIT
// and NEW_SYN_RECV entries are mini sockets without an inode, so none of them can be attributed.
constexpr unsigned tcpListen = 10;
constexpr unsigned tcpTimeWait = 6;
constexpr unsigned tcpNewSynRecv = 12;
constexpr std::uint32_t wantedStates = 0xFFFu & ~((1u << tcpListen) | (1u << tcpTimeWait) | (1u << tcpNewSynRecv));

// Kernels before 4.2 end tcp_info before these counters; such sockets cannot be measured.
constexpr std::size_t countersEnd = offsetof(tcp_info, tcpi_bytes_received) + sizeof(__u64);

// One dump request: the netlink header, then the request of its kind.
template <typename Request>
bool requestDump(int fd, std::uint16_t type, std::uint32_t sequence, const Request& request) {
    struct {
        nlmsghdr header;
        Request request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = type;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    while (true) {
        ssize_t sent = ::sendto(fd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel));
        if (sent == static_cast<ssize_t>(sizeof(message))) return true;
        if (sent < 0 && errno == EINTR) continue;
        return false;
    }
}

bool requestFamily(int fd, std::uint8_t family, std::uint32_t sequence) {
    inet_diag_req_v2 request{};
    request.sdiag_family = family;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    request.idiag_states = wantedStates;
    return requestDump(fd, SOCK_DIAG_BY_FAMILY, sequence, request);
}

// The older request form is answered for both families in one walk of the kernel's socket tables,
// where SOCK_DIAG_BY_FAMILY walks them once per family: half the cost of a collection.
bool requestBothFamilies(int fd, std::uint32_t sequence) {
    inet_diag_req request{};
    request.idiag_family = AF_INET;
    request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    request.idiag_states = wantedStates;
    return requestDump(fd, TCPDIAG_GETSOCK, sequence, request);
}

std::optional<SocketBytes> countersOf(const inet_diag_msg& entry, std::size_t attributesLength) {
    auto* attribute =
        reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(&entry) + NLMSG_ALIGN(sizeof(entry)));
    auto remaining = static_cast<unsigned>(attributesLength);
    for (; RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining)) {
        if (attribute->rta_type != INET_DIAG_INFO) continue;
        std::size_t length = RTA_PAYLOAD(attribute);
        if (length < countersEnd) return std::nullopt;
        tcp_info info{};
        std::memcpy(&info, RTA_DATA(attribute), std::min(length, sizeof(info)));
        return SocketBytes{info.tcpi_bytes_received, info.tcpi_bytes_acked};
    }
    return std::nullopt;
}

enum class DumpEnd { done, refused, broken };

// Reads one dump to its NLMSG_DONE; refused when the kernel answers with an error message.
DumpEnd readDump(int fd, std::uint32_t sequence, std::uint16_t answerType, bool includeLoopback,
                 std::unordered_map<std::uint64_t, SocketBytes>& table) {
    std::vector<char> buffer(64 * 1024);
    while (true) {
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return DumpEnd::broken;
        auto remaining = static_cast<unsigned>(got);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_seq != sequence) continue;
            if (header->nlmsg_type == NLMSG_DONE) return DumpEnd::done;
            if (header->nlmsg_type == NLMSG_ERROR) return DumpEnd::refused;
            if (header->nlmsg_type != answerType) continue;
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return DumpEnd::broken;
            const auto& entry = *static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (entry.idiag_inode == 0) continue;
            if (!includeLoopback && (isLoopbackAddress(entry.idiag_family, entry.id.idiag_src) ||
                                     isLoopbackAddress(entry.idiag_family, entry.id.idiag_dst)))
                continue;
            auto counters = countersOf(entry, header->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
            if (counters) table[entry.idiag_inode] = *counters;
        }
        if (remaining != 0) return DumpEnd::broken;
    }
}

}  // namespace

bool isLoopbackAddress(int family, const std::uint32_t (&address)[4]) {
    if (family == AF_INET) return (ntohl(address[0]) >> 24) == 127;
    if (family != AF_INET6) return false;
    if (address[0] != 0 || address[1] != 0) return false;
    if (address[2] == 0) return ntohl(address[3]) == 1;
    return ntohl(address[2]) == 0xFFFF && (ntohl(address[3]) >> 24) == 127;
}

std::optional<std::unordered_map<std::uint64_t, SocketBytes>> tcpSocketBytes(bool includeLoopback) {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0) return std::nullopt;
    std::unordered_map<std::uint64_t, SocketBytes> table;
    if (!requestBothFamilies(fd.get(), 1)) return std::nullopt;
    DumpEnd both = readDump(fd.get(), 1, TCPDIAG_GETSOCK, includeLoopback, table);
    if (both == DumpEnd::done) return table;
    if (both == DumpEnd::broken) return std::nullopt;
    // A kernel without the older form: one dump per family.
    table.clear();
    std::uint32_t sequence = 2;
    for (std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        if (!requestFamily(fd.get(), family, sequence)) return std::nullopt;
        // A kernel built without IPv6 refuses that family's dump; it then simply has no such sockets.
        DumpEnd end = readDump(fd.get(), sequence, SOCK_DIAG_BY_FAMILY, includeLoopback, table);
        if (end == DumpEnd::broken || (end == DumpEnd::refused && family == AF_INET)) return std::nullopt;
        ++sequence;
    }
    return table;
}

}  // namespace vantelo
