#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantelo {

// Starting at login through the freedesktop autostart entry $XDG_CONFIG_HOME/autostart/vantelo.desktop.
namespace Autostart {

std::filesystem::path entryFile();
// Whether our entry is there and not hidden.
bool enabled();
// Writes the entry starting `executable` (as PATH finds it now), or removes it; a failure as one sentence.
std::optional<std::string> setEnabled(bool enabled, const std::filesystem::path& executable);
// The entry's text for a PATH value: Exec names the bare program when the first `vantelo` on that
// PATH is `executable` itself, so the entry outlives a move of the installed tree or a rebuild;
// else the absolute path, quoted as the desktop entry format asks.
std::string entryText(const std::filesystem::path& executable, std::string_view searchPath);

}  // namespace Autostart
}  // namespace vantelo
