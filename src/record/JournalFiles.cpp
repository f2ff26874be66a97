#include "record/JournalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace vantelo {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& file, const char* doing, int error) {
    return "Cannot " + std::string(doing) + " the file " + file.string() + ": " + std::strerror(error) + ".";
}

}  // namespace

std::optional<std::string> appendJournalLine(const fs::path& directory, Date date, std::string_view line) {
    const fs::path file = directory / journalFileName(hourIndex(date));
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // open() honours the umask; a journal file is private whatever it is.
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return failure(file, "open", errno);

    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');

    struct stat before {};
    bool sized = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    int writeError = written < 0 ? errno : ENOSPC;  // a short write means the disk filled up

    std::optional<std::string> result;
    if (written != static_cast<ssize_t>(bytes.size())) {
        // A partial line would swallow the next one when read back; only this process appends.
        if (written > 0 && sized) (void)::ftruncate(fd, before.st_size);
        result = failure(file, "write to", writeError);
    }
    if (::close(fd) != 0 && !result && errno != EINTR) result = failure(file, "write to", errno);
    return result;
}

void pruneJournal(const fs::path& directory, std::int64_t cutoff) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) return;
    // unlink never removes a folder, which cannot be a journal file.
    for (const auto& name : journalFilesBefore(names, cutoff)) (void)::unlink((directory / name).c_str());
}

}  // namespace vantelo
