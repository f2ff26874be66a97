#include "record/RecorderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/RegularFile.h"

namespace vantelo {

namespace {

std::string anotherRecorder(const std::filesystem::path& root) {
    return "Another recorder is already writing to " + root.string() + ".";
}

// The lock file, opened never through a link and only when it is the user's own regular file.
RegularFile openLockFile(const std::filesystem::path& root, std::string& problem) {
    const std::filesystem::path path = root / RecorderLock::fileName;
    RegularFile file = openRegularFile(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (!file) {
        problem = "Cannot use the lock file " + path.string() + ": " +
                  (file.error == ELOOP ? std::string("it is a symbolic link") : file.reason) + ".";
        return file;
    }
    struct stat info {};
    if (::fstat(file.fd.get(), &info) != 0 || info.st_uid != ::geteuid()) {
        problem = "Cannot use the lock file " + path.string() + ": it belongs to another user.";
        file.fd.reset();
    }
    return file;
}

}  // namespace

std::optional<std::string> RecorderLock::take(const std::filesystem::path& root, RecorderLock& lock) {
    std::string problem;
    RegularFile file = openLockFile(root, problem);
    if (!file) return problem;
    if (::flock(file.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return anotherRecorder(root);
        return "Cannot lock " + (root / fileName).string() + ": " + std::strerror(errno) + ".";
    }
    lock.fd_ = std::move(file.fd);
    return std::nullopt;
}

std::optional<std::string> RecorderLock::heldElsewhere(const std::filesystem::path& root) {
    std::string problem;
    RegularFile file = openLockFile(root, problem);
    if (!file) return std::nullopt;  // the recorder will say what is wrong with it
    // A shared lock is refused only while a recorder holds its exclusive one; it goes with the
    // descriptor at once.
    if (::flock(file.fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return anotherRecorder(root);
    return std::nullopt;
}

}  // namespace vantelo
