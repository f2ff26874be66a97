#include "record/JournalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "base/RegularFile.h"

namespace vantelo {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& file, const char* doing, const std::string& reason) {
    return "Cannot " + std::string(doing) + " the file " + file.string() + ": " + reason + ".";
}

}  // namespace

std::optional<std::string> appendJournalLine(const fs::path& directory, Date date, std::string_view line) {
    const fs::path file = directory / journalFileName(hourIndex(date));
    int created = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (created >= 0) {
        // open() honours the umask; a journal file is private whatever it is.
        ::fchmod(created, 0600);
        ::close(created);
    }
    // Never through a link, and never into a FIFO or device that would stall this thread.
    RegularFile journal = openRegularFile(file.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW);
    if (!journal) return failure(file, "open", journal.error == ELOOP ? "it is a symbolic link" : journal.reason);
    const int fd = journal.fd.get();

    std::string bytes;
    bytes.reserve(line.size() + 2);
    // A run killed in the middle of a write leaves a torn last line; the next Reading starts its own.
    char last = '\n';
    if (journal.size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(journal.size - 1)) == 1 && last != '\n')
        bytes.push_back('\n');
    bytes.append(line).push_back('\n');

    // A short write is retried, so a full disk or a file-size limit is reported as itself.
    const int writeError = writeAll(fd, bytes);

    std::optional<std::string> result;
    if (writeError != 0) {
        // A partial line would swallow the next one when read back; only this process appends.
        (void)::ftruncate(fd, static_cast<off_t>(journal.size));
        result = failure(file, "write to", std::strerror(writeError));
    }
    if (::close(journal.fd.release()) != 0 && !result && errno != EINTR) result = failure(file, "write to", std::strerror(errno));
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
