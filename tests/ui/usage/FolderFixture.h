#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "folders/FolderScanner.h"
#include "probes/Bytes.h"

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

// The ranking of buildTree's tree as a table shows it: five rows; the linked 64 KiB counted once,
// for whichever of Cache and Docs the walk met first, which then leads while the other keeps only
// what is its own; Alpha and Beta equal and in name order; the loose file in no row.
inline void expectTreeRanking(const std::vector<std::pair<std::string, std::string>>& shown,
                              const std::filesystem::path& root) {
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_TRUE(shown[0].first == "Cache" || shown[0].first == "Docs") << shown[0].first;
    struct stat folder {}, big {}, notes {};
    ASSERT_EQ(::lstat((root / "Alpha").c_str(), &folder), 0);
    ASSERT_EQ(::lstat((root / "Cache/big.bin").c_str(), &big), 0);
    ASSERT_EQ(::lstat((root / "Docs/notes.txt").c_str(), &notes), 0);
    const double lead = double(folder.st_blocks + big.st_blocks + (shown[0].first == "Docs" ? notes.st_blocks : 0));
    EXPECT_EQ(shown[0].second, bytes(lead * 512));
    auto alpha = std::find_if(shown.begin(), shown.end(), [](auto& r) { return r.first == "Alpha"; });
    ASSERT_NE(alpha, shown.end());
    ASSERT_NE(alpha + 1, shown.end());
    EXPECT_EQ((alpha + 1)->first, "Beta");
    EXPECT_EQ(alpha->second, (alpha + 1)->second);
    for (const auto& row : shown) EXPECT_NE(row.first, "loose.bin");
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
