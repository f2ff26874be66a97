#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantelo {

// Starting at login through the freedesktop autostart entry $XDG_CONFIG_HOME/autostart/vantelo.desktop.
namespace Autostart {

std::filesystem::path entryFile();
// Whether our entry is there and not hidden.
bool enabled();
// Writes the entry starting `executable`, or removes it; a failure as one sentence.
std::optional<std::string> setEnabled(bool enabled, const std::filesystem::path& executable);
// The entry's text; Exec quoted as the desktop entry format asks.
std::string entryText(const std::filesystem::path& executable);

}  // namespace Autostart
}  // namespace vantelo
