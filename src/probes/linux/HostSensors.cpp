#include "probes/linux/HostSensors.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "probes/linux/KernelFiles.h"
#include "probes/linux/KernelParsers.h"

namespace vantelo {

namespace {

namespace fs = std::filesystem;

constexpr double sectorBytes = 512;
constexpr std::int64_t thermalTempInvalid = -274000;  // diskstats counts 512-byte sectors whatever the device's own

// Paths of a directory's entries in name order, so results do not depend on the file system's
// order; only those `wanted` keeps.
template <typename Wanted>
std::vector<std::string> sortedEntries(const std::string& dir, const Wanted& wanted) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (wanted(it->path())) entries.push_back(it->path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The listing made now, or the one `kept` holds under `key`.
template <typename List>
const std::vector<std::string>& listed(KeptFiles* kept, std::string_view key, std::vector<std::string>& now,
                                       const List& list) {
    if (kept) return kept->listing(key, list);
    now = list();
    return now;
}

}  // namespace

std::optional<std::pair<double, double>> diskBytes(const ProbeRoots& roots, KeptFiles* kept) {
    std::vector<std::string> listedNow;
    const auto& disks = listed(kept, "disks", listedNow, [&] {
        std::vector<std::string> names;
        for (const auto& block : sortedEntries(roots.sysfs + "/block", [](const fs::path& block) {
                 std::error_code ec;
                 return fs::exists(fs::symlink_status(block / "device", ec));
             }))
            names.push_back(fs::path(block).filename().string());
        return names;
    });
    if (disks.empty()) return std::nullopt;
    char buffer[64 * 1024];
    PathBuffer path("%s/diskstats", roots.procfs.c_str());
    auto text = path.ok() ? readFileInto(path.c_str(), buffer, kept) : std::nullopt;
    if (!text) return std::nullopt;
    double read = 0, written = 0;
    bool any = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        auto line = parseDiskstatLine(nextLine(rest));
        if (!line || !std::binary_search(disks.begin(), disks.end(), line->name)) continue;
        read += static_cast<double>(line->sectorsRead) * sectorBytes;
        written += static_cast<double>(line->sectorsWritten) * sectorBytes;
        any = true;
    }
    if (!any) return std::nullopt;
    return std::pair{read, written};
}

VolumeSpace volumeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return {};
    double unit = static_cast<double>(info.f_frsize);
    return {static_cast<double>(info.f_blocks) * unit, static_cast<double>(info.f_bavail) * unit};
}

std::optional<double> batteryLevel(const ProbeRoots& roots, KeptFiles* kept) {
    std::vector<std::string> listedNow;
    const auto& supplies = listed(kept, "power_supply", listedNow, [&] {
        return sortedEntries(roots.sysfs + "/class/power_supply", [](const fs::path&) { return true; });
    });
    for (const std::string& dir : supplies) {
        if (readSmallFile(dir + "/type", kept) != "Battery") continue;
        // Mice and headsets report their batteries here too; only the machine's own counts.
        if (readSmallFile(dir + "/scope", kept) == "Device") continue;
        for (const char* kind : {"energy", "charge"}) {
            auto now = readUnsignedFile(dir + "/" + kind + "_now", kept);
            auto full = readUnsignedFile(dir + "/" + kind + "_full", kept);
            // A zero full level (seen on some firmware for energy) says nothing; try the charge.
            if (!now || !full || *full == 0) continue;
            // Worn batteries can report more than their last full charge.
            return std::min(100.0, static_cast<double>(*now) / static_cast<double>(*full) * 100);
        }
    }
    return std::nullopt;
}

int thermalState(const ProbeRoots& roots, KeptFiles* kept) {
    int worst = 0;
    std::vector<std::string> listedNow;
    const auto& zones = listed(kept, "thermal", listedNow, [&] {
        return sortedEntries(roots.sysfs + "/class/thermal", [](const fs::path& zone) {
            return zone.filename().string().starts_with("thermal_zone");
        });
    });
    for (const std::string& dir : zones) {
        // mode_show() in drivers/thermal/thermal_sysfs.c: "enabled" or "disabled".
        if (readSmallFile(dir + "/mode", kept) == "disabled") continue;
        auto temperature = readSignedFile(dir + "/temp", kept);
        if (!temperature) continue;
        std::optional<std::int64_t> critical, hot, passive;
        for (int trip = 0;; ++trip) {
            std::string prefix = dir + "/trip_point_" + std::to_string(trip);
            auto type = readSmallFile(prefix + "_type", kept);
            if (!type) break;
            auto at = readSignedFile(prefix + "_temp", kept);
            // THERMAL_TEMP_INVALID (-274000, below absolute zero) marks a trip the firmware left
            // unset, as x86_pkg_temp and iwlwifi do; it is no threshold.
            if (!at || *at <= thermalTempInvalid) continue;
            auto lowest = [&](std::optional<std::int64_t>& slot) { slot = slot ? std::min(*slot, *at) : *at; };
            if (*type == "critical") lowest(critical);
            if (*type == "hot") lowest(hot);
            if (*type == "passive") lowest(passive);
        }
        int state = 0;
        if (critical && *temperature >= *critical) {
            state = 3;
        } else if (hot && *temperature >= *hot) {
            state = 2;
        } else if (passive && *temperature >= *passive) {
            state = 1;
        }
        worst = std::max(worst, state);
    }
    return worst;
}

}  // namespace vantelo
