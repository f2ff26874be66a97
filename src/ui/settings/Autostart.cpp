#include "ui/settings/Autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "base/RegularFile.h"

namespace vantelo::Autostart {
namespace fs = std::filesystem;

namespace {

constexpr const char* programName = "vantelo";
constexpr const char* iconName = "vantelo";
// Far above any entry we write; a larger file is not ours.
constexpr std::size_t entryCap = 64 * 1024;

// Whether the first executable `name` in the absolute folders of `searchPath` is the file
// `executable`. Relative and empty entries are skipped: a session starts in another folder.
bool firstOnPathIs(std::string_view searchPath, const fs::path& executable) {
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) end = searchPath.size();
        const std::string_view folder = searchPath.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        const fs::path candidate = fs::path(folder) / programName;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(candidate.c_str(), X_OK) != 0)
            continue;
        std::error_code ec;
        return fs::equivalent(candidate, executable, ec);
    }
    return false;
}

std::string quotedExec(const fs::path& executable) {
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
    return quoted;
}

}  // namespace

fs::path entryFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home ? home : "") / ".config";
    }
    return base / "autostart" / "vantelo.desktop";
}

bool enabled() {
    const FileText file = readRegularFile(entryFile().c_str(), entryCap);
    if (!file.text) return false;
    std::istringstream in(*file.text);
    std::string line;
    while (std::getline(in, line))
        if (line == "Hidden=true") return false;
    return true;
}

std::string entryText(const fs::path& executable, std::string_view searchPath) {
    const std::string exec = firstOnPathIs(searchPath, executable) ? programName : quotedExec(executable);
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Vantelo\n"
               "Comment=System monitor in the tray\n"
               "Exec=") +
           exec + "\nIcon=" + iconName +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> setEnabled(bool on, const fs::path& executable) {
    const fs::path file = entryFile();
    std::error_code ec;
    if (!on) {
        // A link in its place goes, never what it points to.
        fs::remove(file, ec);
        if (ec) return "Could not remove the login item “" + file.string() + "”: " + ec.message() + ".";
        return std::nullopt;
    }
    fs::create_directories(file.parent_path(), ec);
    if (ec) return "Could not create “" + file.parent_path().string() + "”: " + ec.message() + ".";
    // Written beside and renamed over, so a full disk never leaves half an entry behind; created
    // afresh and never through a link, so nothing planted there receives the bytes.
    const fs::path partial = file.string() + ".partial";
    fs::remove(partial, ec);
    const char* path = std::getenv("PATH");
    const std::string text = entryText(executable, path ? path : "");
    {
        RegularFile out = openRegularFile(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (!out) return "Could not write the login item “" + file.string() + "”: " + out.reason + ".";
        if (const int error = writeAll(out.fd.get(), text)) {
            fs::remove(partial, ec);
            return "Could not write the login item “" + file.string() + "”: " + std::strerror(error) + ".";
        }
    }
    fs::rename(partial, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return "Could not write the login item “" + file.string() + "”: " + ec.message() + ".";
    }
    return std::nullopt;
}

}  // namespace vantelo::Autostart
