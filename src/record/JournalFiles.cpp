#include "record/JournalFiles.h"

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
    std::error_code ec;
    std::vector<std::string> names = namesIn(directory, ec);
    if (ec) return;
    // unlink never removes a folder, which cannot be a journal file.
    for (const auto& name : journalFilesBefore(names, cutoff)) (void)::unlink((directory / name).c_str());
}

std::optional<std::string> compressJournalHour(const fs::path& directory, std::int64_t hour,
                                               const std::function<void(CompressionStep)>& reached) {
    const fs::path plain = directory / journalFileName(hour, JournalForm::plain);
    const fs::path compressed = directory / journalFileName(hour, JournalForm::compressed);
    const fs::path partial = directory / journalFileName(hour, JournalForm::partial);
    auto step = [&](CompressionStep s) {
        if (reached) reached(s);
    };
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
