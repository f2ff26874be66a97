#include "probes/linux/KernelFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    int n = std::vsnprintf(text_, sizeof text_, format, args);
    va_end(args);
    ok_ = n >= 0 && static_cast<std::size_t>(n) < sizeof text_;
    if (!ok_) text_[0] = '\0';
}

namespace {

std::optional<std::string_view> readLoop(int fd, std::span<char> buffer, bool positional) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        ssize_t n = positional ? ::pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(filled))
                               : ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        // procfs hands a one-record file over whole in the first read; asking again to see the
        // end costs a second system call per process.
        if (positional && filled < buffer.size()) break;
    }
    return std::string_view(buffer.data(), filled);
}

}  // namespace

std::optional<std::string_view> readFileInto(const char* path, std::span<char> buffer) {
    // Non-blocking and regular files only (procfs and sysfs files are), so a FIFO, a device or
    // a folder planted in a fixture tree cannot stall a tick; the buffer caps what is read.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    auto text = readLoop(fd, buffer, false);
    ::close(fd);
    return text;
}

std::optional<std::string_view> preadFileInto(int fd, std::span<char> buffer) { return readLoop(fd, buffer, true); }

std::optional<std::string> readSmallFile(const std::string& path) {
    char buffer[4096];
    auto text = readFileInto(path.c_str(), buffer);
    if (!text) return std::nullopt;
    return std::string(trimmed(*text));
}

std::optional<std::uint64_t> readUnsignedFile(const std::string& path) {
    auto text = readSmallFile(path);
    return text ? parseUnsigned(*text) : std::nullopt;
}

std::optional<std::int64_t> readSignedFile(const std::string& path) {
    auto text = readSmallFile(path);
    return text ? parseSigned(*text) : std::nullopt;
}

namespace {

template <typename T>
std::optional<T> parseWhole(std::string_view text, int base = 10) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text) { return parseWhole<std::uint64_t>(text); }
std::optional<std::int64_t> parseSigned(std::string_view text) { return parseWhole<std::int64_t>(text); }

std::optional<std::uint64_t> parseHex(std::string_view text) {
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
bool isSpace(char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r'); }
}  // namespace

std::string_view nextField(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && isSpace(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !isSpace(rest[end])) ++end;
    std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

std::string_view nextLine(std::string_view& rest) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vantelo
