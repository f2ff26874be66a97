#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/UniqueFd.h"

namespace vantelo {

// Opening a file someone else may have put in our way: a FIFO, a device, a folder or a link in
// place of a file must never block, crash or redirect the program. Every open here adds
// O_NONBLOCK (a FIFO or a device never waits for a peer) and O_CLOEXEC, and checks with fstat
// that what was opened is a regular file.
struct RegularFile {
    UniqueFd fd;
    std::uint64_t size = 0;
    int error = 0;       // errno of the failure; 0 when open
    std::string reason;  // the failure in words: strerror's text or one of ours

    explicit operator bool() const { return fd.get() >= 0; }
};

// Flags as for open(2); add O_NOFOLLOW wherever the program writes, so a link cannot send its
// bytes elsewhere (a final link then fails with ELOOP).
RegularFile openRegularFile(const char* path, int flags, mode_t mode = 0600);
// The same for a name in an opened folder (openat), for a writer that holds its folder open.
RegularFile openRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0600);

// The reason given for a file that is not a regular one.
inline constexpr const char* notRegularReason = "not a regular file";

// The whole text of a regular file of at most `maxBytes` bytes. A larger file is refused (error
// EFBIG, reason "larger than N"), never read in part, so a stray huge file costs no memory.
struct FileText {
    std::optional<std::string> text;
    int error = 0;
    std::string reason;
};
FileText readRegularFile(const char* path, std::size_t maxBytes, int flags = 0);

// The last whole lines of a regular file within its last `maxBytes` bytes: when the file is longer,
// the text starts after the first line feed of that window. Never refused for its size.
FileText readRegularFileTail(const char* path, std::size_t maxBytes);

// Writes all of `bytes` to `fd`, retrying interrupted and short writes. 0 when done, else the errno
// of the failure; a write that makes no progress counts as a full disk (ENOSPC).
int writeAll(int fd, std::string_view bytes);

// "1 MB", "64 MB": the caps as the messages state them.
std::string capText(std::size_t maxBytes);

// For a file read and written by a library that cannot be told how to open it (QSettings would
// wait forever on a FIFO, read a device or a huge file whole, and write through a link): when
// `path` is there but is not a regular file of at most maxBytes, or is a symbolic link, it is
// renamed to "<path>.unsafe" so the library starts afresh. Returns what was done as a sentence;
// nothing when the file is fine or absent.
std::optional<std::string> setAsideUnsafeFile(const std::string& path, std::size_t maxBytes);

// A folder the program writes into must be the user's own and closed to others, as ssh demands of
// its folder; otherwise anyone could plant links or read what is written. Nothing when it is fine
// (or does not exist yet); else the refusal as a sentence.
std::optional<std::string> privateFolderProblem(const std::string& folder);

}  // namespace vantelo
