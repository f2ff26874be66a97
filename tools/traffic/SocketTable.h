#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace vantelo {

// Cumulative payload bytes of one TCP socket, as the kernel's tcp_info counts them.
struct SocketBytes {
    std::uint64_t received = 0;  // tcpi_bytes_received
    std::uint64_t acked = 0;     // tcpi_bytes_acked: sent and acknowledged by the peer

    bool operator==(const SocketBytes&) const = default;
};

// Socket inode to byte counters for every IPv4 and IPv6 TCP socket of this network namespace that
// can carry data, asked of the kernel through NETLINK_SOCK_DIAG. Sockets with a loopback address
// at either end are left out unless includeLoopback is set. Absent when the kernel cannot be asked.
std::optional<std::unordered_map<std::uint64_t, SocketBytes>> tcpSocketBytes(bool includeLoopback);

// True for 127.0.0.0/8, ::1 and IPv4-mapped 127.0.0.0/8; address holds the four network-order
// words of inet_diag_sockid (only the first is used for IPv4).
bool isLoopbackAddress(int family, const std::uint32_t (&address)[4]);

}  // namespace vantelo
