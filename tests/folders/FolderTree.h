#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace vantelo::test {

// Writes bytes of real data (not a hole), so the file has blocks allocated for it.
inline std::filesystem::path writeBytes(const TempDir& dir, const std::string& relative, std::size_t bytes) {
    return dir.write(relative, std::string(bytes, 'x'));
}

inline std::int64_t allocatedOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

}  // namespace vantelo::test
