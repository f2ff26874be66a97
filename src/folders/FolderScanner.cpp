/*
 * Walks a root in short batches and feeds each entry to a FolderTally. It hands a provisional
 * ranking to progress at most once per progressInterval and sleeps between batches.
 */
#include "folders/FolderScanner.h"

#include <condition_variable>
#include <mutex>

#include "folders/FolderTally.h"
#include "folders/FolderWalk.h"

namespace vantelo {

void ScanHooks::interruptibleSleep(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate never turns true, so the wait ends only at the timeout or on a stop request;
    // the local mutex guards nothing shared.
    wake.wait_for(lock, stop, duration, [] { return false; });
}

namespace FolderScanner {

FolderReport scan(const std::filesystem::path& root, const std::function<void(const FolderReport&)>& progress,
                  std::stop_token stop, const ScanHooks& hooks) {
    FolderWalk walk(root);
    FolderTally tally;
    auto last = hooks.monotonic();
    while (true) {
        auto deadline = hooks.monotonic() + batchTime;
        for (std::size_t read = 0; read < batchEntries; ++read) {
            auto entry = walk.next();
            if (!entry) return tally.report(hooks.now());
            tally.visit(*entry);
            // A batch ends after batchEntries entries or once batchTime has passed, whichever
            // comes first.
            if (hooks.monotonic() >= deadline) break;
        }
        if (auto now = hooks.monotonic(); now - last >= progressInterval) {
            if (progress) progress(tally.report(hooks.now()));
            last = now;
        }
        hooks.sleep(pause, stop);
        // Stop is checked only after the pause, so a cancelled scan still finishes its current
        // batch.
        if (stop.stop_requested()) throw FolderScanCancelled();
    }
}

}  // namespace FolderScanner

}  // namespace vantelo
