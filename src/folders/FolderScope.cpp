/*
 * Maps folder scopes to their stored labels and back, and resolves each scope to the folder a scan
 * walks.
 */
#include "folders/FolderScope.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vantelo {

std::string_view rawValue(FolderScope scope) {
    switch (scope) {
        case FolderScope::startup:
            return "Startup data";
        case FolderScope::home:
            return "Home";
    }
    // Reached only for a value outside the enumeration, which then reads as the startup scope.
    return "Startup data";
}

std::optional<FolderScope> folderScopeFromRawValue(std::string_view raw) {
    for (FolderScope scope : allFolderScopes) {
        if (rawValue(scope) == raw) return scope;
    }
    return std::nullopt;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the limit is indeterminate; a 16384-byte buffer is then used
    // instead.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    // With neither an absolute $HOME nor a usable password entry, the filesystem root is used.
    return "/";
}

std::filesystem::path root(FolderScope scope) {
    switch (scope) {
        case FolderScope::startup:
            return "/";
        case FolderScope::home:
            return homeFolder();
    }
    return "/";
}

}  // namespace vantelo
