#include "ProcessSockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace vantelo {
namespace {

// The kernel cuts comm to 15 bytes (TASK_COMM_LEN - 1).
constexpr std::size_t commLength = 15;

class Dir {
public:
    explicit Dir(DIR* dir) : dir_(dir) {}
    ~Dir() {
        if (dir_) ::closedir(dir_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

std::optional<std::int32_t> pidOf(std::string_view entry) {
    std::int32_t pid = 0;
    auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
    if (error != std::errc() || end != entry.data() + entry.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<std::string> readSmallFile(int dirFd, const char* relative) {
    int fd = ::openat(dirFd, relative, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > 64 * 1024) break;
    }
    ::close(fd);
    return text;
}

std::optional<std::string> readLink(int dirFd, const char* relative) {
    char target[4096];
    ssize_t length = ::readlinkat(dirFd, relative, target, sizeof(target));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(target)) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

std::string_view basename(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name the kernel may have cut short is completed from the executable or argv[0] when those
// start with the same 15 bytes.
std::string fullName(int processFd, std::string name) {
    if (name.size() != commLength) return name;
    if (auto exe = readLink(processFd, "exe")) {
        auto base = basename(*exe);
        if (base.starts_with(name)) return std::string(base);
    }
    if (auto cmdline = readSmallFile(processFd, "cmdline")) {
        auto argv0 = basename(std::string_view(*cmdline).substr(0, cmdline->find('\0')));
        if (argv0.starts_with(name)) return std::string(argv0);
    }
    return name;
}

// Each output line is one record: control characters in a name would split or corrupt it.
std::string printable(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name;
}

}  // namespace

std::optional<std::uint64_t> socketInode(std::string_view linkTarget) {
    constexpr std::string_view prefix = "socket:[";
    if (!linkTarget.starts_with(prefix) || !linkTarget.ends_with(']')) return std::nullopt;
    auto digits = linkTarget.substr(prefix.size(), linkTarget.size() - prefix.size() - 1);
    std::uint64_t inode = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return inode;
}

std::optional<std::string> statName(std::string_view statText) {
    auto open = statText.find('(');
    auto close = statText.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    return std::string(statText.substr(open + 1, close - open - 1));
}

std::optional<std::vector<ProcessTraffic>> processTraffic(
    const std::string& procRoot, const std::unordered_map<std::uint64_t, SocketBytes>& sockets) {
    Dir root(::opendir(procRoot.c_str()));
    if (!root.get()) return std::nullopt;
    std::vector<ProcessTraffic> rows;
    // Listing every process is most of a collection's cost; with no socket to find it is skipped.
    if (sockets.empty()) return rows;
    std::vector<std::int32_t> pids;
    while (dirent* entry = ::readdir(root.get()))
        if (auto pid = pidOf(entry->d_name)) pids.push_back(*pid);
    std::sort(pids.begin(), pids.end());

    std::unordered_set<std::uint64_t> claimed;
    for (std::int32_t pid : pids) {
        std::string processPath = procRoot + "/" + std::to_string(pid);
        int processFd = ::open(processPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processFd < 0) continue;
        int fdDirFd = ::openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Dir fds(fdDirFd >= 0 ? ::fdopendir(fdDirFd) : nullptr);
        if (!fds.get()) {
            if (fdDirFd >= 0) ::close(fdDirFd);
            ::close(processFd);
            continue;
        }
        ProcessTraffic row{.pid = pid};
        bool holdsSocket = false;
        while (dirent* entry = ::readdir(fds.get())) {
            if (entry->d_name[0] == '.') continue;
            auto target = readLink(fdDirFd, entry->d_name);
            if (!target) continue;
            auto inode = socketInode(*target);
            if (!inode) continue;
            auto socket = sockets.find(*inode);
            if (socket == sockets.end() || !claimed.insert(*inode).second) continue;
            row.bytesIn += socket->second.received;
            row.bytesOut += socket->second.acked;
            row.sockets.emplace_back(*inode, socket->second);
            holdsSocket = true;
        }
        if (holdsSocket) {
            auto stat = readSmallFile(processFd, "stat");
            auto name = stat ? statName(*stat) : std::nullopt;
            if (name) {
                row.name = printable(fullName(processFd, std::move(*name)));
                rows.push_back(std::move(row));
            }
        }
        ::close(processFd);
    }
    return rows;
}

std::string trafficCsv(const std::vector<ProcessTraffic>& rows) {
    std::string text = ",bytes_in,bytes_out,socket,\n";
    for (const auto& row : rows) {
        for (const auto& [inode, bytes] : row.sockets) {
            text += row.name;
            text += '.';
            text += std::to_string(row.pid);
            text += ',';
            text += std::to_string(bytes.received);
            text += ',';
            text += std::to_string(bytes.acked);
            text += ',';
            text += std::to_string(inode);
            text += ",\n";
        }
    }
    return text;
}

}  // namespace vantelo
