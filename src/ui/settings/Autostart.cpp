#include "ui/settings/Autostart.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vantelo::Autostart {

std::filesystem::path entryFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "") / ".config";
    }
    return base / "autostart" / "vantelo.desktop";
}

bool enabled() {
    std::ifstream in(entryFile());
    if (!in) return false;
    std::string line;
    while (std::getline(in, line))
        if (line == "Hidden=true") return false;
    return true;
}

std::string entryText(const std::filesystem::path& executable) {
    // Inside a quoted Exec argument ", `, $ and \ take a backslash; the value's own escaping then
    // doubles every backslash, and a literal % is written %%.
    std::string quoted = "\"";
    for (char c : executable.string()) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vantelo\n"
           "Comment=System monitor in the tray\n"
           "Exec=" +
           quoted +
           "\n"
           "Icon=utilities-system-monitor\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> setEnabled(bool on, const std::filesystem::path& executable) {
    const std::filesystem::path file = entryFile();
    std::error_code ec;
    if (!on) {
        std::filesystem::remove(file, ec);
        if (ec) return "Could not remove the login item “" + file.string() + "”: " + ec.message() + ".";
        return std::nullopt;
    }
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "Could not create “" + file.parent_path().string() + "”: " + ec.message() + ".";
    // Written beside and renamed over, so a full disk never leaves half an entry behind.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << entryText(executable);
        out.close();
        if (!out) {
            std::filesystem::remove(partial, ec);
            return "Could not write the login item “" + file.string() + "”.";
        }
    }
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return "Could not write the login item “" + file.string() + "”: " + ec.message() + ".";
    }
    return std::nullopt;
}

}  // namespace vantelo::Autostart
