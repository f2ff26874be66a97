#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantelo {

RegularFile openRegularFile(const char* path, int flags, mode_t mode) {
    return openRegularFileAt(AT_FDCWD, path, flags, mode);
}

RegularFile openRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
    RegularFile file;
    int fd;
    do {
        fd = ::openat(folder, name, flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.error = errno;
        file.reason = std::strerror(errno);
        return file;
    }
    UniqueFd owned(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        file.error = errno;
        file.reason = std::strerror(errno);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        file.reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : notRegularReason;
        return file;
    }
    // Regular files never block; reads and writes go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = std::move(owned);
    file.size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

std::string capText(std::size_t maxBytes) {
    constexpr std::size_t mega = 1024 * 1024;
    if (maxBytes >= mega && maxBytes % mega == 0) return std::to_string(maxBytes / mega) + " MB";
    if (maxBytes >= 1024 && maxBytes % 1024 == 0) return std::to_string(maxBytes / 1024) + " KB";
    return std::to_string(maxBytes) + " bytes";
}

namespace {

FileText failed(int error, std::string reason) {
    FileText result;
    result.error = error;
    result.reason = std::move(reason);
    return result;
}

// Fills text from `filled` on with the file's bytes from `offset + filled`, up to the text's size
// or the end of the file; 0, or the errno of a failed read.
int readAt(int fd, std::string& text, std::size_t& filled, std::uint64_t offset, bool& ended) {
    ended = false;
    while (filled < text.size()) {
        ssize_t n = ::pread(fd, text.data() + filled, text.size() - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) {
            ended = true;
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

FileText readRegularFile(const char* path, std::size_t maxBytes, int flags) {
    RegularFile file = openRegularFile(path, O_RDONLY | flags);
    if (!file) return failed(file.error, std::move(file.reason));
    auto tooLarge = [&] { return failed(EFBIG, "larger than " + capText(maxBytes)); };
    if (file.size > maxBytes) return tooLarge();
    // The size may change under us (or be 0 for generated files): read until the end, one byte
    // past the cap at most. One spare byte shows the end of a file that kept its size without a
    // second buffer.
    std::string text(static_cast<std::size_t>(file.size) + 1, '\0');
    std::size_t filled = 0;
    bool ended = false;
    while (!ended) {
        if (filled == text.size()) {
            if (text.size() > maxBytes) return tooLarge();
            text.resize(std::min(maxBytes + 1, std::max<std::size_t>(4096, text.size() * 2)));
        }
        if (int error = readAt(file.fd.get(), text, filled, 0, ended)) return failed(error, std::strerror(error));
    }
    if (filled > maxBytes) return tooLarge();
    text.resize(filled);
    FileText result;
    result.text = std::move(text);
    return result;
}

FileText readRegularFileTail(const char* path, std::size_t maxBytes) {
    RegularFile file = openRegularFile(path, O_RDONLY);
    if (!file) return failed(file.error, std::move(file.reason));
    const std::uint64_t start = file.size > maxBytes ? file.size - maxBytes : 0;
    std::string text(static_cast<std::size_t>(file.size - start), '\0');
    std::size_t filled = 0;
    bool ended = false;
    if (int error = readAt(file.fd.get(), text, filled, start, ended)) return failed(error, std::strerror(error));
    text.resize(filled);
    // A window that starts inside a line leaves that line out.
    if (start > 0) text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    FileText result;
    result.text = std::move(text);
    return result;
}

std::optional<std::string> setAsideUnsafeFile(const std::string& path, std::size_t maxBytes) {
    // A link is set aside too, wherever it points: the library would write through it.
    RegularFile file = openRegularFile(path.c_str(), O_RDONLY | O_NOFOLLOW);
    std::string reason;
    if (file) {
        if (file.size <= maxBytes) return std::nullopt;
        reason = "larger than " + capText(maxBytes);
    } else {
        // Missing is the first start; unreadable cannot hang or flood anything.
        if (file.error == ENOENT || file.error == EACCES) return std::nullopt;
        reason = file.error == ELOOP ? "a symbolic link" : file.reason;
    }
    const std::string aside = path + ".unsafe";
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return "Cannot move " + path + " aside (" + reason + "): " + std::strerror(errno) + ".";
    return "Moved " + path + " to " + aside + ": " + reason + ".";
}

std::optional<std::string> privateFolderProblem(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    std::string refusal = "Bad owner or permissions on " + folder + ": ";
    if (!S_ISDIR(info.st_mode)) return refusal + "not a folder.";
    if (info.st_uid != ::geteuid()) return refusal + "owned by another user (uid " + std::to_string(info.st_uid) + ").";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return refusal + "writable by others (mode " + mode + ").";
    }
    return std::nullopt;
}

int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace vantelo
