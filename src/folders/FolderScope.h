#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantelo {

// What the folder ranking walks, in the order the picker lists them.
enum class FolderScope { startup, home };

inline constexpr std::array<FolderScope, 2> allFolderScopes{FolderScope::startup, FolderScope::home};

// The scope's label, also its stored form.
std::string_view rawValue(FolderScope scope);
std::optional<FolderScope> folderScopeFromRawValue(std::string_view raw);

// The folder a scope ranks: "/" for the startup data, the user's home folder for home.
std::filesystem::path root(FolderScope scope);

// $HOME when it is set to an absolute path, else the password database's entry for this user.
std::filesystem::path homeFolder();

}  // namespace vantelo
