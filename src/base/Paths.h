#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantelo::Paths {

// The data root: VANTELO_DATA_DIRECTORY verbatim when set, else $XDG_DATA_HOME/Vantelo, else
// ~/.local/share/Vantelo. Resolved once per process; later changes to the environment do not count.
const std::filesystem::path& root();
// root/History: the recorder's hourly journal.
const std::filesystem::path& history();
// root/Gauges: saved gauge files.
const std::filesystem::path& recipes();

// Creates history, then recipes, with mode 0700 for every directory it creates; existing
// directories keep their permissions, but the root, history and recipes must then belong to the
// user and be closed to others' writes. Returns the first failure as a sentence, nothing on success.
std::optional<std::string> prepare();
// The same for a history and a recipes folder of one data root (their common parent).
std::optional<std::string> prepareFolders(const std::filesystem::path& history, const std::filesystem::path& recipes);

// The root as it resolves for a given environment lookup; root() applies it to the process environment.
std::filesystem::path resolveRoot(const char* overrideDir, const char* xdgDataHome, const char* home);

// Creates directory and any missing parents with mode 0700. Exposed for tests and for prepare().
std::optional<std::string> createPrivateDirectories(const std::filesystem::path& directory);

}  // namespace vantelo::Paths
