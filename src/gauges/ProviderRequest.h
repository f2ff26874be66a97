#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "gauges/ProviderSetup.h"
#include "gauges/Recipe.h"

namespace vantelo {

// The steps of asking a provider tool for a recipe, each apart so it can be checked on its own.

// "claude" for the setting "Claude Code", "codex" for anything else.
std::string_view providerExecutableName(std::string_view provider);

// ~/.local/bin, the fixed directories, then every PATH component; an unset PATH counts as one
// empty component, and empty components stay.
std::vector<std::string> providerDirectories(const ProviderSetup& setup);

// The first directory holding an executable regular file of that name, made absolute.
std::optional<std::filesystem::path> findProviderExecutable(std::string_view name,
                                                            const std::vector<std::string>& directories);

// The tool's PATH: the searched directories, then /usr/bin and /bin.
std::string providerSearchPath(const std::vector<std::string>& directories);

// This process's environment with PATH replaced.
std::vector<std::string> providerEnvironment(const std::vector<std::string>& environment, const std::string& path);

std::string providerPrompt(std::string_view wish);

std::vector<std::string> providerArguments(std::string_view executableName, const std::string& prompt,
                                           const std::filesystem::path& replyFile);

// The recipe in a tool's answer: the text from the first "{" to the last "}", with no file, and
// validated. Throws Failure.
Recipe recipeFromReply(std::string_view reply);

// The whole request in a private working directory that is gone again when this returns.
Recipe draftRecipe(const std::string& wish, const std::string& provider, const ProviderSetup& setup,
                   std::stop_token stop = {});

inline constexpr std::string_view noRecipeMessage = "The provider returned no recipe.";

}  // namespace vantelo
