#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SocketTable.h"

namespace vantelo {

struct ProcessTraffic {
    std::int32_t pid = 0;
    std::string name;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::vector<std::pair<std::uint64_t, SocketBytes>> sockets;  // by inode, in the order found

    bool operator==(const ProcessTraffic&) const = default;
};

// The inode of a /proc/<pid>/fd link target of the form "socket:[12345]".
std::optional<std::uint64_t> socketInode(std::string_view linkTarget);

// The command name of /proc/<pid>/stat: the text between the first "(" and the last ")".
std::optional<std::string> statName(std::string_view statText);

// Every process under procRoot that holds at least one socket of the table, in ascending pid order,
// with the summed counters of those sockets. A socket shared by several processes (inherited over
// fork) counts for the lowest pid only, so no byte is counted twice. Processes that vanish or
// cannot be inspected are left out. Absent when procRoot itself cannot be listed.
std::optional<std::vector<ProcessTraffic>> processTraffic(
    const std::string& procRoot, const std::unordered_map<std::uint64_t, SocketBytes>& sockets);

// The lines the traffic sampler parses: a header, then "name.pid,bytes_in,bytes_out,socket," per
// socket, so the sampler can keep the bytes of a connection after it closes.
std::string trafficCsv(const std::vector<ProcessTraffic>& rows);

}  // namespace vantelo
