/*
 * Reads small kernel files into caller buffers and splits and parses their text without allocating
 * on the hot path. readFileInto either opens, reads and closes a file on each call, or hands over
 * to KeptFiles, which keeps descriptors keyed by path and rereads them from offset 0 with pread.
 * nextTick then closes each descriptor not read during the tick that ends. Both paths open through
 * openKernelFile and fill the buffer through readLoop, so a returned view points into the caller's
 * buffer and lives only as long as that buffer does.
 */
#include "probes/linux/KernelFiles.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace vantelo {

PathBuffer::PathBuffer(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length it wanted to write, so a result equal to or above the buffer
    // size means the path was cut short: a 1024-character path needs 1025 bytes with its
    // terminator.
    int n = std::vsnprintf(text_, sizeof text_, format, args);
    va_end(args);
    ok_ = n >= 0 && static_cast<std::size_t>(n) < sizeof text_;
    // On failure the path is empty, so a caller that skips ok() hands open an empty path, which it
    // rejects, rather than a truncated one.
    if (!ok_) text_[0] = '\0';
}

namespace {

// `once`: procfs hands a one-record file over whole in the first read; asking again to see the
// end costs a second system call per process. Otherwise up to the end or a full buffer (a
// seq_file hands over at most a page per read).
std::optional<std::string_view> readLoop(int fd, std::span<char> buffer, bool positional, bool once = false) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        // Positional reads start at the offset already filled, so a kept descriptor rereads from 0
        // without seeking back; plain read continues from the offset of a freshly opened file.
        ssize_t n = positional ? ::pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(filled))
                               : ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            // A signal interrupting the call is not a failure; the same read is retried.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        // A short first read ends a once-read. A full buffer stops every read, so the text may be
        // cut at buffer.size().
        if (once && filled < buffer.size()) break;
    }
    return std::string_view(buffer.data(), filled);
}

}  // namespace

int openKernelFile(const char* path) {
    // O_NONBLOCK keeps open itself from waiting, for example on a FIFO with no writer; O_CLOEXEC
    // keeps the descriptor out of child processes.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

bool onPseudoFileSystem(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && (info.f_type == PROC_SUPER_MAGIC || info.f_type == SYSFS_MAGIC);
}

// Whether the file is still where it was found: a fixture rewritten by replacing it, or removed,
// leaves the kept descriptor on a file without a name.
bool stillNamed(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

}  // namespace

std::optional<std::string_view> readFileInto(const char* path, std::span<char> buffer, KeptFiles* kept) {
    if (kept) return kept->read(path, buffer);
    int fd = openKernelFile(path);
    if (fd < 0) return std::nullopt;
    auto text = readLoop(fd, buffer, false);
    ::close(fd);
    return text;
}

KeptFiles::~KeptFiles() {
    for (auto& [path, file] : files_) ::close(file.fd);
}

std::optional<std::string_view> KeptFiles::read(const char* path, std::span<char> buffer) {
    auto found = files_.find(std::string_view(path));
    if (found != files_.end()) {
        File& file = found->second;
        auto text = readLoop(file.fd, buffer, true);
        // A procfs or sysfs descriptor reads live kernel text on every read, so success is enough.
        // A regular file must still have a link, or its old contents would be returned on every
        // tick.
        if (text && (file.pseudo || stillNamed(file.fd))) {
            file.readAt = tick_;
            return text;
        }
        ::close(file.fd);
        files_.erase(found);
    }
    // Reached on first use, or after a stale descriptor was closed and erased. emplace below does
    // not replace an existing key, so the stale entry must be gone before it runs.
    int fd = openKernelFile(path);
    if (fd < 0) return std::nullopt;
    auto text = readLoop(fd, buffer, true);
    if (!text) {
        ::close(fd);
        return std::nullopt;
    }
    // Stamped with the current tick, so the coming nextTick keeps it open.
    files_.emplace(path, File{fd, onPseudoFileSystem(fd), tick_});
    return text;
}

std::optional<std::string_view> preadFileInto(int fd, std::span<char> buffer) { return readLoop(fd, buffer, true, true); }

std::optional<std::string> readSmallFile(const std::string& path, KeptFiles* kept) {
    char buffer[4096];
    auto text = readFileInto(path.c_str(), buffer, kept);
    if (!text) return std::nullopt;
    return std::string(trimmed(*text));
}

std::optional<std::uint64_t> readUnsignedFile(const std::string& path, KeptFiles* kept) {
    auto text = readSmallFile(path, kept);
    return text ? parseUnsigned(*text) : std::nullopt;
}

std::optional<std::int64_t> readSignedFile(const std::string& path, KeptFiles* kept) {
    auto text = readSmallFile(path, kept);
    return text ? parseSigned(*text) : std::nullopt;
}

void KeptFiles::nextTick() {
    // Each file not read since the previous call is closed and dropped; a reader that skips a tick
    // reopens its file by path on its next read.
    std::erase_if(files_, [this](auto& item) {
        if (item.second.readAt == tick_) return false;
        ::close(item.second.fd);
        return true;
    });
    // tick_ also ages the listings, which listing() rebuilds once listingTicks ticks have passed.
    ++tick_;
}

namespace {

template <typename T>
std::optional<T> parseWhole(std::string_view text, int base = 10) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars refuses leading spaces and a '+' sign, and the end check rejects any trailing
    // text: "42 " and "42kB" both give nothing, so callers pass trimmed text.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text) { return parseWhole<std::uint64_t>(text); }
std::optional<std::int64_t> parseSigned(std::string_view text) { return parseWhole<std::int64_t>(text); }

std::optional<std::uint64_t> parseHex(std::string_view text) {
    // A bare "0x" leaves an empty text, which parseWhole rejects.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    return parseWhole<std::uint64_t>(text, 16);
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes "nan" and "inf", which no kernel file holds.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {
// The first test rejects every printable character with one comparison before the exact checks.
bool isSpace(char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r'); }
}  // namespace

std::string_view nextField(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && isSpace(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !isSpace(rest[end])) ++end;
    std::string_view field = rest.substr(start, end - start);
    // rest keeps the separator after the field; the next call skips it as leading space.
    rest.remove_prefix(end);
    return field;
}

std::string_view nextLine(std::string_view& rest) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without a line feed the whole rest is the line and rest becomes empty, so a final line feed
    // yields no empty trailing line.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vantelo
