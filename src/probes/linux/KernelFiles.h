#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantelo {

// A file path built on the stack, so hot readers never allocate. `ok` is false when the path did
// not fit.
class PathBuffer {
public:
    PathBuffer(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* c_str() const { return text_; }
    bool ok() const { return ok_; }

private:
    char text_[1024];
    bool ok_ = false;
};

// Up to buffer.size() bytes of the file, or nothing when it cannot be opened or read.
std::optional<std::string_view> readFileInto(const char* path, std::span<char> buffer);
// The same through a descriptor that stays open: procfs regenerates the text on every read at 0.
// One read only: meant for procfs files that fit the buffer, which come whole.
std::optional<std::string_view> preadFileInto(int fd, std::span<char> buffer);

// A small attribute file (sysfs values, one line) without its trailing white space.
std::optional<std::string> readSmallFile(const std::string& path);
std::optional<std::uint64_t> readUnsignedFile(const std::string& path);
std::optional<std::int64_t> readSignedFile(const std::string& path);

// Whole-text decimal numbers; leading or trailing garbage makes them absent.
std::optional<std::uint64_t> parseUnsigned(std::string_view text);
std::optional<std::int64_t> parseSigned(std::string_view text);
std::optional<std::uint64_t> parseHex(std::string_view text);  // with or without 0x
std::optional<double> parseDouble(std::string_view text);  // finite only

// The next white-space separated field of `rest`, consuming it; empty at the end.
std::string_view nextField(std::string_view& rest);
// The next line of `rest` without its line feed, consuming it.
std::string_view nextLine(std::string_view& rest);
std::string_view trimmed(std::string_view text);

}  // namespace vantelo
