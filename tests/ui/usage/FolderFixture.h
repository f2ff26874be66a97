#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "folders/FolderScanner.h"

namespace vantelo::test {

// Writes bytes of real data (not a hole) below root, so the file has blocks allocated for it.
inline void writeData(const std::filesystem::path& root, const std::string& relative, std::size_t bytes) {
    const auto file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Six folders, so the ranking is cut to five: Cache holds a 64 KiB file that is also linked from
// Docs, Alpha and Beta are equal, "locked" cannot be read, and a loose file lies in the root.
inline void buildTree(const std::filesystem::path& root) {
    writeData(root, "Cache/big.bin", 64 * 1024);
    writeData(root, "Docs/notes.txt", 4096);
    std::filesystem::create_hard_link(root / "Cache/big.bin", root / "Docs/zz-link.bin");
    writeData(root, "Alpha/a.bin", 8192);
    writeData(root, "Beta/b.bin", 8192);
    writeData(root, "Empty/.keep", 0);
    writeData(root, "locked/secret.bin", 4096);
    writeData(root, "loose.bin", 512 * 1024);
    ::chmod((root / "locked").c_str(), 0);
    ::chmod(root.c_str(), 0755);
}

// Root reads every folder whatever its mode. A scan that should meet an unreadable folder runs as
// nobody on its own thread only: the kernel keeps credentials per thread, and the raw system call
// does not spread them to the rest of the process the way the libc wrapper would.
inline void scanAsNobody() {
    thread_local bool dropped = false;
    if (dropped || ::geteuid() != 0) return;
    dropped = true;
    ::syscall(SYS_setresuid, -1, 65534, -1);
}

// The scan's clocks and pause: every reading of the monotonic clock is a second later, so each
// batch ends after one entry and sends a provisional report; while `hold` is set the pause lasts
// until the scan is cancelled. Report dates count up from a fixed moment, one hour per report.
struct ScanControl {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool hold = false;
    bool asNobody = false;
    std::chrono::steady_clock::time_point clock{};
    Date date{800000000};
    std::atomic<int> niceness{-100};  // of the scanning thread, as it runs

    ScanHooks hooks() {
        ScanHooks h;
        h.monotonic = [this] {
            if (asNobody) scanAsNobody();
            niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
            std::lock_guard lock(mutex);
            return clock += std::chrono::seconds(1);
        };
        h.now = [this] {
            std::lock_guard lock(mutex);
            return date = date + 3600;
        };
        h.sleep = [this](std::chrono::milliseconds, std::stop_token stop) {
            std::unique_lock lock(mutex);
            wake.wait(lock, stop, [this] { return !hold; });
        };
        return h;
    }
};

}  // namespace vantelo::test
