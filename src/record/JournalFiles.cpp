#include "record/JournalFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/RegularFile.h"
#include "record/CompressedHour.h"
#include "record/JournalHour.h"

namespace vantelo {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path& file, const char* doing, const std::string& reason) {
    return "Cannot " + std::string(doing) + " the file " + file.string() + ": " + reason + ".";
}

std::vector<std::string> namesIn(const fs::path& directory, std::error_code& ec) {
    std::vector<std::string> names;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// A rename or an unlink is on disk once its folder is synced.
int syncFolder(const fs::path& directory) {
    UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errno;
    return ::fsync(folder.get()) == 0 ? 0 : errno;
}

}  // namespace

JournalFolder openJournalFolder(const fs::path& directory, bool create) {
    JournalFolder folder;
    const fs::path parentPath = directory.has_parent_path() ? directory.parent_path() : fs::path(".");
    const std::string name = directory.filename().string();
    UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        folder.problem = std::strerror(errno);
        return folder;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder.fd = UniqueFd(::openat(parent.get(), name.c_str(), flags));
    if (folder.fd.get() < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent.get(), name.c_str(), 0700) == 0 || errno == EEXIST) {
            folder.fd = UniqueFd(::openat(parent.get(), name.c_str(), flags));
            if (folder.fd.get() >= 0) {
                // mkdir honours the umask; the journal must be private whatever it is.
                ::fchmod(folder.fd.get(), 0700);
                folder.recreated = true;
            }
        }
    }
    if (folder.fd.get() < 0) {
        const int error = errno;
        // O_NOFOLLOW with O_DIRECTORY refuses a link with ENOTDIR or ELOOP, as it does a file.
        struct stat entry {};
        const bool link = (error == ENOTDIR || error == ELOOP) &&
                          ::fstatat(parent.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(entry.st_mode);
        folder.problem = link ? "the folder is a symbolic link" : std::strerror(error);
        return folder;
    }
    struct stat info {};
    if (::fstat(folder.fd.get(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        folder.fd.reset();
        folder.problem = "the folder is not the user's own, closed to others' writes";
    }
    return folder;
}

std::optional<std::string> appendJournalLine(const fs::path& directory, Date date, std::string_view line) {
    const std::string name = journalFileName(hourIndex(date));
    const fs::path file = directory / name;
    JournalFolder folder = openJournalFolder(directory, false);
    if (!folder.problem.empty()) return failure(file, "open", folder.problem);
    int created = ::openat(folder.fd.get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (created >= 0) {
        // open() honours the umask; a journal file is private whatever it is.
        ::fchmod(created, 0600);
        ::close(created);
    }
    // Never through a link, and never into a FIFO or device that would stall this thread.
    RegularFile journal = openRegularFileAt(folder.fd.get(), name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW);
    if (!journal) return failure(file, "open", journal.error == ELOOP ? "it is a symbolic link" : journal.reason);
    const int fd = journal.fd.get();

    std::string bytes;
    bytes.reserve(line.size() + 2);
    // A run killed in the middle of a write leaves a torn last line; the next Reading starts its own.
    char last = '\n';
    if (journal.size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(journal.size - 1)) == 1 && last != '\n')
        bytes.push_back('\n');
    bytes.append(line).push_back('\n');

    // Past this size every reader refuses the file: the hour's Readings so far stay readable.
    if (journal.size + bytes.size() > journalFileMaxBytes)
        return failure(
            file, "write to",
            "it would grow past " + capText(journalFileMaxBytes) + ", more than the journal's readers accept");

    // A short write is retried, so a full disk or a file-size limit is reported as itself.
    const int writeError = writeAll(fd, bytes);

    std::optional<std::string> result;
    if (writeError != 0) {
        // A partial line would swallow the next one when read back; only this process appends.
        (void)::ftruncate(fd, static_cast<off_t>(journal.size));
        result = failure(file, "write to", std::strerror(writeError));
    }
    if (::close(journal.fd.release()) != 0 && !result && errno != EINTR)
        result = failure(file, "write to", std::strerror(errno));
    return result;
}

void pruneJournal(const fs::path& directory, std::int64_t cutoff) {
    // Through the folder as it was checked: a link put in its place must not lead the deletions
    // elsewhere.
    JournalFolder folder = openJournalFolder(directory, false);
    if (!folder.problem.empty()) return;
    const int listing = ::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    // Only files are unlinked (no AT_REMOVEDIR): a folder cannot be a journal file.
    for (const auto& name : journalFilesBefore(names, cutoff)) (void)::unlinkat(folder.fd.get(), name.c_str(), 0);
}

std::optional<std::string> compressJournalHour(const fs::path& directory, std::int64_t hour,
                                               const std::function<void(CompressionStep)>& reached) {
    const fs::path plain = directory / journalFileName(hour, JournalForm::plain);
    const fs::path compressed = directory / journalFileName(hour, JournalForm::compressed);
    const fs::path partial = directory / journalFileName(hour, JournalForm::partial);
    auto step = [&](CompressionStep s) {
        if (reached) reached(s);
    };
    // Not through a link put in place of the folder, nor in a folder others may write into.
    if (JournalFolder folder = openJournalFolder(directory, false); !folder.problem.empty())
        return failure(plain, "compress", folder.problem);
    struct stat before {};
    // A link or a FIFO in its place is no hour of ours: readers name it, and it stays as it is.
    if (::lstat(plain.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;

    auto failed = [&](const std::string& reason) {
        (void)::unlink(partial.c_str());
        return failure(plain, "compress", reason);
    };
    JournalHour source(directory, hour, O_NOFOLLOW);
    // A partial file is what a compression killed before its rename left behind.
    (void)::unlink(partial.c_str());
    UniqueFd out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return failure(partial, "create", std::strerror(errno));
    ::fchmod(out.get(), 0600);
    step(CompressionStep::partialCreated);

    CompressedHourWriter writer(out.get());
    std::vector<DatedLine> lines;
    std::size_t total = 0;
    while (source.next(lines)) {
        for (const DatedLine& line : lines) {
            total += line.text.size() + 1;
            if (total > journalFileMaxBytes) return failed("it would hold more than " + capText(journalFileMaxBytes));
            if (auto problem = writer.add(line.text)) return failed(*problem);
        }
    }
    // Whatever could not be read stays where a reader can name it.
    if (auto problems = source.problems(); !problems.empty()) return failed(problems.front());
    if (auto problem = writer.finish()) return failed(*problem);
    step(CompressionStep::partialWritten);
    if (::fsync(out.get()) != 0 || ::close(out.release()) != 0) return failed(std::strerror(errno));
    step(CompressionStep::partialSynced);

    // Only this thread appends to the journal; a plain file that changed anyway is left for later.
    struct stat after {};
    if (::lstat(plain.c_str(), &after) != 0 || after.st_ino != before.st_ino || after.st_size != before.st_size)
        return failed("it changed while it was being compressed");
    if (::rename(partial.c_str(), compressed.c_str()) != 0) return failed(std::strerror(errno));
    (void)syncFolder(directory);
    step(CompressionStep::renamed);
    if (::unlink(plain.c_str()) != 0) return failure(plain, "remove", std::strerror(errno));
    (void)syncFolder(directory);
    step(CompressionStep::plainRemoved);
    return std::nullopt;
}

std::vector<std::int64_t> plainHoursBefore(const fs::path& directory, std::int64_t current, std::int64_t cutoff) {
    std::error_code ec;
    std::vector<std::int64_t> hours;
    for (const auto& name : namesIn(directory, ec)) {
        auto parsed = parseJournalName(name);
        if (parsed && parsed->form == JournalForm::plain && parsed->hour >= cutoff && parsed->hour < current)
            hours.push_back(parsed->hour);
    }
    std::sort(hours.begin(), hours.end());
    return hours;
}

}  // namespace vantelo
