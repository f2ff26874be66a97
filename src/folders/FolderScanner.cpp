#include "folders/FolderScanner.h"

#include <fts.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "record/Utf8.h"

namespace vantelo {

void ScanHooks::interruptibleSleep(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
}

namespace FolderScanner {

namespace {

[[noreturn]] void throwErrno(int error) {
    // A failure that carries no error number still has to read as one.
    throw std::system_error(error != 0 ? error : EIO, std::generic_category());
}

struct FtsClose {
    void operator()(FTS* fts) const { ::fts_close(fts); }
};

// The counting state of one walk; it lives on the scanning thread only.
class Walk {
public:
    void visit(const FTSENT& entry) {
        ++visited_;
        switch (entry.fts_info) {
            case FTS_DC:
            case FTS_DNR:
            case FTS_ERR:
            case FTS_NS:
                if (entry.fts_level == FTS_ROOTLEVEL) throwErrno(entry.fts_errno);
                ++skipped_;
                return;
            default:
                break;
        }
        const struct stat& st = *entry.fts_statp;
        if (entry.fts_level == FTS_ROOTLEVEL) {
            device_ = st.st_dev;
            return;
        }
        if (entry.fts_level == 1) {
            current_.reset();
            // A mount point or a file directly in the root belongs to no folder.
            if (entry.fts_info != FTS_D || st.st_dev != device_) return;
            current_ = std::string(entry.fts_name, entry.fts_namelen);
        } else if (!current_ || st.st_dev != device_) {
            return;
        }
        if (entry.fts_info != FTS_D && st.st_nlink >= 2 && !linked_.insert(st.st_ino).second) return;
        sizes_[*current_] += static_cast<std::int64_t>(st.st_blocks) * 512;
    }

    FolderReport report(Date date) const { return makeReport(sizes_, visited_, skipped_, date); }

private:
    std::map<std::string, std::int64_t> sizes_;
    std::int64_t visited_ = 0;
    std::int64_t skipped_ = 0;
    std::unordered_set<ino_t> linked_;
    dev_t device_ = 0;
    std::optional<std::string> current_;
};

}  // namespace

FolderReport makeReport(const std::map<std::string, std::int64_t>& sizes, std::int64_t visited, std::int64_t skipped,
                        Date date) {
    std::vector<FolderSize> rows;
    rows.reserve(sizes.size());
    for (const auto& [name, allocated] : sizes) rows.push_back(FolderSize{name, allocated});
    std::sort(rows.begin(), rows.end(), [](const FolderSize& a, const FolderSize& b) {
        return a.allocated != b.allocated ? a.allocated > b.allocated : a.name < b.name;
    });
    if (rows.size() > reportedFolders) rows.resize(reportedFolders);
    // Folder names are bytes on Linux; the report is shown and stored as UTF-8.
    for (FolderSize& row : rows) row.name = repairedUtf8(row.name);
    return FolderReport{.date = date, .largest = std::move(rows), .visited = visited, .skipped = skipped};
}

FolderReport scan(const std::filesystem::path& root, const std::function<void(const FolderReport&)>& progress,
                  std::stop_token stop, const ScanHooks& hooks) {
    std::string rootPath = root.string();
    char* paths[] = {rootPath.data(), nullptr};
    // FTS_COMFOLLOW: a home folder that is itself a symbolic link is still walked; below it no
    // link is followed.
    errno = 0;
    std::unique_ptr<FTS, FtsClose> fts(
        ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV | FTS_COMFOLLOW, nullptr));
    if (!fts) throwErrno(errno);

    Walk walk;
    auto last = hooks.monotonic();
    while (true) {
        auto deadline = hooks.monotonic() + batchTime;
        for (std::size_t read = 0; read < batchEntries; ++read) {
            errno = 0;
            FTSENT* entry = ::fts_read(fts.get());
            if (!entry) {
                if (errno != 0) throwErrno(errno);
                return walk.report(hooks.now());
            }
            if (entry->fts_info == FTS_DP) continue;
            walk.visit(*entry);
            if (hooks.monotonic() >= deadline) break;
        }
        if (auto now = hooks.monotonic(); now - last >= progressInterval) {
            if (progress) progress(walk.report(hooks.now()));
            last = now;
        }
        hooks.sleep(pause, stop);
        if (stop.stop_requested()) throw FolderScanCancelled();
    }
}

}  // namespace FolderScanner

}  // namespace vantelo
