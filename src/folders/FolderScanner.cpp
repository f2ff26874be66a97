#include "folders/FolderScanner.h"

#include <fts.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

#include "folders/FolderTally.h"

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

FolderEntry entryOf(const FTSENT& entry) {
    FolderEntry out{.level = entry.fts_level, .name = std::string_view(entry.fts_name, entry.fts_namelen)};
    switch (entry.fts_info) {
        case FTS_DC:
        case FTS_DNR:
        case FTS_ERR:
        case FTS_NS:
            out.kind = FolderEntry::Kind::failure;
            out.error = entry.fts_errno;
            return out;
        case FTS_D:
            out.kind = FolderEntry::Kind::directory;
            break;
        default:
            out.kind = FolderEntry::Kind::other;
    }
    const struct stat& st = *entry.fts_statp;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.links = st.st_nlink;
    out.blocks = st.st_blocks;
    return out;
}

}  // namespace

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

    FolderTally tally;
    auto last = hooks.monotonic();
    while (true) {
        auto deadline = hooks.monotonic() + batchTime;
        for (std::size_t read = 0; read < batchEntries; ++read) {
            errno = 0;
            FTSENT* entry = ::fts_read(fts.get());
            if (!entry) {
                if (errno != 0) throwErrno(errno);
                return tally.report(hooks.now());
            }
            if (entry->fts_info == FTS_DP) continue;
            tally.visit(entryOf(*entry));
            if (hooks.monotonic() >= deadline) break;
        }
        if (auto now = hooks.monotonic(); now - last >= progressInterval) {
            if (progress) progress(tally.report(hooks.now()));
            last = now;
        }
        hooks.sleep(pause, stop);
        if (stop.stop_requested()) throw FolderScanCancelled();
    }
}

}  // namespace FolderScanner

}  // namespace vantelo
