/*
 * Works out the data root from the environment once per process and derives the History and Gauges
 * folders from it. It creates those folders level by level with mode 0700. prepareFolders then
 * checks the root, history and recipes with privateFolderProblem, so folders owned by another
 * user, or writable by group or others, are refused with a sentence.
 */
#include "base/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/RegularFile.h"

namespace vantelo::Paths {

namespace fs = std::filesystem;

fs::path resolveRoot(const char* overrideDir, const char* xdgDataHome, const char* home) {
    if (overrideDir) return fs::path(overrideDir);
    // The XDG base directory rules ignore empty and relative values.
    if (xdgDataHome && xdgDataHome[0] == '/') return fs::path(xdgDataHome) / "Vantelo";
    std::string homeDir = home && home[0] ? home : "";
    if (homeDir.empty()) {
        // Without a usable HOME, the home directory comes from the password database entry of the
        // real user id.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
    }
    return fs::path(homeDir) / ".local" / "share" / "Vantelo";
}

// The static is initialized once, on the first call, so later changes to the environment have no
// effect.
const fs::path& root() {
    static const fs::path value =
        resolveRoot(std::getenv("VANTELO_DATA_DIRECTORY"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return value;
}

const fs::path& history() {
    static const fs::path value = root() / "History";
    return value;
}

const fs::path& recipes() {
    static const fs::path value = root() / "Gauges";
    return value;
}

std::optional<std::string> createPrivateDirectories(const fs::path& directory) {
    fs::path partial;
    // Walks the path from its first component and creates each missing level: for /a/b it tries
    // /a, then /a/b, skipping the root component.
    for (const auto& component : directory) {
        partial /= component;
        if (component.empty() || component == "/") continue;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // mkdir honours the umask; the journal must be private whatever it is.
            ::chmod(partial.c_str(), 0700);
            continue;
        }
        int err = errno;
        struct stat st{};
        // An existing directory is accepted with its permissions unchanged; an existing
        // non-directory is reported as ENOTDIR rather than EEXIST.
        if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (err == EEXIST) err = ENOTDIR;
        return "Cannot create the folder " + partial.string() + ": " + std::strerror(err) + ".";
    }
    return std::nullopt;
}

std::optional<std::string> prepareFolders(const fs::path& history, const fs::path& recipes) {
    if (auto failure = createPrivateDirectories(history)) return failure;
    if (auto failure = createPrivateDirectories(recipes)) return failure;
    for (const fs::path& folder : {history.parent_path(), history, recipes}) {
        if (auto problem = privateFolderProblem(folder.string())) return problem;
    }
    return std::nullopt;
}

std::optional<std::string> prepare() { return prepareFolders(history(), recipes()); }

}  // namespace vantelo::Paths
