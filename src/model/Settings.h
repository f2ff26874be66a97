#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QSettings;

namespace vantelo {

// The user's persisted choices, stored under these exact keys and values.
struct Settings {
    std::string cpuMenuStyle = "Cores";  // "Cores", "Clusters", "History"
    std::vector<std::string> pins{"CPU", "Network"};
    std::string palette = "Phosphor";   // "Graphite", "Phosphor", "Cobalt", "Ember"
    std::string appearance = "System";  // "System", "Light", "Dark"
    std::string provider = "Codex";     // "Codex", "Claude Code"
    // Colour of the tray icons: "Automatic" follows the desktop and the panel, "Light" draws
    // light icons for dark panels, "Dark" dark icons for light ones.
    std::string trayIcons = "Automatic";

    // Missing keys and values of the wrong type give the defaults; an older "coreMenu" switch
    // stands in for a missing "cpuMenuStyle".
    static Settings load(const QSettings& store);

    bool operator==(const Settings&) const = default;
};

namespace SettingKeys {
inline constexpr const char* cpuMenuStyle = "cpuMenuStyle";
inline constexpr const char* pins = "pins";
inline constexpr const char* palette = "palette";
inline constexpr const char* appearance = "appearance";
inline constexpr const char* provider = "provider";
inline constexpr const char* coreMenu = "coreMenu";
inline constexpr const char* trayIcons = "trayIcons";
}  // namespace SettingKeys

void storeSetting(QSettings& store, const char* key, const std::string& value);
void storeSetting(QSettings& store, const char* key, const std::vector<std::string>& value);

// Makes the settings store safe to open, before anything opens it: its folder (made 0700 when
// missing) must be the user's own and closed to others' writes, as the data folders must; the
// file must be a regular file of at most maxBytes and not a link (anything else is moved aside),
// and is made readable by the user alone, since it lists folders of the home. When the folder is
// refused, every QSettings of this process is sent to a private temporary folder instead, so the
// settings last this session and nothing is written there. What was done, as sentences; the last
// one is the refusal, when there was one (`refused` then set).
std::vector<std::string> secureSettingsStore(std::size_t maxBytes, bool* refused = nullptr);

enum class AppearanceMode { system, light, dark };

// "System" follows the desktop, "Dark" is dark, anything else is light.
AppearanceMode appearanceMode(const std::string& appearance);

}  // namespace vantelo
