#include "folders/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantelo {

namespace {

// Folders held open at once; far below any descriptor limit, deep enough that a usual tree never
// goes back through "..".
constexpr std::size_t mostOpen = 32;

FolderEntry entryOf(const struct stat& info, int level, std::string_view name) {
    return {.kind = S_ISDIR(info.st_mode) ? FolderEntry::Kind::directory : FolderEntry::Kind::other,
            .level = level,
            .name = name,
            .device = static_cast<std::uint64_t>(info.st_dev),
            .inode = static_cast<std::uint64_t>(info.st_ino),
            .links = static_cast<std::uint64_t>(info.st_nlink),
            .blocks = static_cast<std::int64_t>(info.st_blocks)};
}

FolderEntry failureOf(int level, std::string_view name, int error) {
    return {.kind = FolderEntry::Kind::failure, .level = level, .name = name, .error = error};
}

// The names in a folder, without "." and "..", in the order the folder gives them. Takes the
// descriptor's own copy, so `fd` stays open. An errno on failure.
int listNames(int fd, std::vector<std::string>& names) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    ::rewinddir(dir);
    int error = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return error;
}

}  // namespace

FolderWalk::FolderWalk(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<FolderEntry> FolderWalk::next() {
    if (unreadable_) return std::exchange(unreadable_, std::nullopt);
    if (!started_) {
        started_ = true;
        name_ = root_.filename().string();
        struct stat info {};
        // The root is followed when it is a link, as a home folder may be.
        if (::stat(root_.c_str(), &info) != 0) return failureOf(0, name_, errno);
        rootDevice_ = info.st_dev;
        return enter(AT_FDCWD, root_.string(), info);
    }
    while (!levels_.empty()) {
        Level& top = levels_.back();
        if (top.next == top.names.size()) {
            UniqueFd child = std::move(top.fd);
            levels_.pop_back();
            if (!levels_.empty() && levels_.back().fd.get() < 0 && !reopen(levels_.size() - 1, child.get())) {
                // The folder moved while we were below it; what is left of it cannot be found.
                Level& lost = levels_.back();
                lost.next = lost.names.size();
                return failureOf(static_cast<int>(levels_.size()) - 1, name_, ENOENT);
            }
            continue;
        }
        name_ = top.names[top.next++];
        struct stat info {};
        const int level = static_cast<int>(levels_.size());
        if (::fstatat(top.fd.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf(level, name_, errno);
        if (!S_ISDIR(info.st_mode)) return entryOf(info, level, name_);
        return enter(top.fd.get(), name_, info);
    }
    return std::nullopt;
}

std::optional<FolderEntry> FolderWalk::enter(int parent, const std::string& name, const struct stat& info) {
    const int level = static_cast<int>(levels_.size());
    if (!S_ISDIR(info.st_mode)) return entryOf(info, level, name_);
    for (const Level& ancestor : levels_)
        if (ancestor.device == info.st_dev && ancestor.inode == info.st_ino) return failureOf(level, name_, ELOOP);
    FolderEntry entry = entryOf(info, level, name_);
    // Another device's folder is given, not entered.
    if (info.st_dev != rootDevice_) return entry;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (level > 0 ? O_NOFOLLOW : 0);
    UniqueFd fd(::openat(parent, name.c_str(), flags));
    struct stat opened {};
    int error = 0;
    if (fd.get() < 0) {
        error = errno;
    } else if (::fstat(fd.get(), &opened) != 0) {
        error = errno;
    } else if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
        error = EAGAIN;  // swapped for another folder since it was examined
    }
    Level added{.fd = std::move(fd), .device = info.st_dev, .inode = info.st_ino};
    if (error == 0) error = listNames(added.fd.get(), added.names);
    if (error != 0) {
        unreadable_ = failureOf(level, name_, error);
        return entry;
    }
    levels_.push_back(std::move(added));
    limitOpenFolders();
    return entry;
}

bool FolderWalk::reopen(std::size_t level, int child) {
    Level& folder = levels_[level];
    if (child < 0) return false;
    UniqueFd parent(::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (parent.get() < 0 || ::fstat(parent.get(), &info) != 0 || info.st_dev != folder.device ||
        info.st_ino != folder.inode)
        return false;
    folder.fd = std::move(parent);
    return true;
}

void FolderWalk::limitOpenFolders() {
    std::size_t open = 0;
    for (const Level& level : levels_) open += level.fd.get() >= 0 ? 1 : 0;
    // The shallowest are closed first: they are needed again last. The deepest stays open.
    for (std::size_t i = 0; open > mostOpen && i + 1 < levels_.size(); ++i) {
        if (levels_[i].fd.get() < 0) continue;
        levels_[i].fd.reset();
        --open;
    }
}

}  // namespace vantelo
