#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantelo {

// System files read every tick, kept open between ticks and read again from their start: finding
// and opening a file by path costs more than reading it. Keyed by path, so a reader asks for the
// same file by the same path. On procfs and sysfs a descriptor always reads the kernel's current
// text, and one whose device went away fails and is opened afresh; any other file (a fixture tree)
// is also opened afresh once its path no longer leads to it. Directory listings are kept too and
// made again every few ticks, so a new device shows up within that many ticks. Used from one
// thread only.
class KeptFiles {
public:
    // A listing is made again on every this many calls of nextTick().
    static constexpr unsigned listingTicks = 4;

    KeptFiles() = default;
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // The file's text, as readFileInto gives it.
    std::optional<std::string_view> read(const char* path, std::span<char> buffer);
    // What `list` made under `key`, made again when listingTicks ticks have passed since.
    template <typename List>
    const std::vector<std::string>& listing(std::string_view key, const List& list) {
        auto found = listings_.find(key);
        if (found == listings_.end()) {
            found = listings_.emplace(std::string(key), Listing{list(), tick_}).first;
        } else if (tick_ - found->second.madeAt >= listingTicks) {
            found->second = {list(), tick_};
        }
        return found->second.names;
    }
    // Ends a tick: files not read during it are closed (their device went away, or nobody asks).
    void nextTick();

    std::size_t openFiles() const { return files_.size(); }

private:
    struct File {
        int fd = -1;
        bool pseudo = false;  // procfs or sysfs
        unsigned readAt = 0;  // the tick of the last read
    };
    struct Listing {
        std::vector<std::string> names;
        unsigned madeAt = 0;
    };

    std::map<std::string, File, std::less<>> files_;
    std::map<std::string, Listing, std::less<>> listings_;
    unsigned tick_ = 1;
};

// A kernel file opened for reading, or -1. Non-blocking and regular files only (procfs and sysfs
// files are), so a FIFO, a device or a folder planted in a fixture tree cannot stall a tick; readers
// cap what they read with their buffer.
int openKernelFile(const char* path);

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

// Up to buffer.size() bytes of the file, or nothing when it cannot be opened or read. Through
// `kept` when given.
std::optional<std::string_view> readFileInto(const char* path, std::span<char> buffer, KeptFiles* kept = nullptr);
// The same through a descriptor that stays open: procfs regenerates the text on every read at 0.
// One read only: meant for procfs files that fit the buffer, which come whole.
std::optional<std::string_view> preadFileInto(int fd, std::span<char> buffer);

// A small attribute file (sysfs values, one line) without its trailing white space.
std::optional<std::string> readSmallFile(const std::string& path, KeptFiles* kept = nullptr);
std::optional<std::uint64_t> readUnsignedFile(const std::string& path, KeptFiles* kept = nullptr);
std::optional<std::int64_t> readSignedFile(const std::string& path, KeptFiles* kept = nullptr);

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
