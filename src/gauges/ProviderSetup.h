#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantelo {

// Where a provider tool is looked for and how it runs; `current` describes this process, tests
// build their own.
struct ProviderSetup {
    std::string home;                      // the user's home directory
    std::optional<std::string> path;       // PATH, absent when unset
    std::vector<std::string> environment;  // NAME=value entries handed to the tool, PATH replaced
    std::filesystem::path temporaryDirectory;
    // Searched after ~/.local/bin and before PATH, so a session started without the user's shell
    // PATH still finds tools installed by npm (/usr/local/bin) or by the distribution (/usr/bin).
    std::vector<std::string> fixedDirectories{"/usr/local/bin", "/usr/bin"};
    std::chrono::milliseconds timeLimit{std::chrono::seconds(100)};
    // How long a tool asked to terminate may take before it is killed.
    std::chrono::milliseconds terminateGrace{std::chrono::seconds(2)};

    static ProviderSetup current();

    bool operator==(const ProviderSetup&) const = default;
};

}  // namespace vantelo
