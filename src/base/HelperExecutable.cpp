/*
 * Locates the program's helper executables. It first checks the configured private folder relative
 * to the program's folder, then the program's own folder, and accepts a path only when it names a
 * regular file this process may execute.
 */
#include "base/HelperExecutable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace vantelo {
namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string_view helperFolderFromPrograms() { return VANTELO_HELPER_FOLDER; }

fs::path helperExecutable(const fs::path& programFolder, std::string_view name) {
    const fs::path installed = (programFolder / helperFolderFromPrograms() / name).lexically_normal();
    if (isExecutableFile(installed)) return installed;
    const fs::path beside = programFolder / name;
    if (isExecutableFile(beside)) return beside;
    return installed;
}

fs::path helperExecutable(std::string_view name) {
    std::error_code error;
    // This link names the running binary with links resolved, so its parent is the program's
    // folder even when the program was started through a link.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return helperExecutable(self.parent_path(), name);
}

}  // namespace vantelo
