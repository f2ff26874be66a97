#include "probes/linux/NetDevices.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string_view>

#include "probes/linux/KernelFiles.h"

namespace vantelo {

namespace {

namespace fs = std::filesystem;

// ARPHRD_* values from <linux/if_arp.h>.
constexpr std::uint64_t typeEther = 1;
constexpr std::uint64_t typeIeee1394 = 24;
constexpr std::uint64_t typePpp = 512;

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Whether the device behind a link hangs off a USB bus (a path component such as "usb2").
bool onUsbBus(const fs::path& deviceLink, const fs::path& sysfs) {
    std::error_code ec;
    fs::path device = fs::canonical(deviceLink, ec);
    if (ec) return false;
    fs::path root = fs::canonical(sysfs, ec);
    if (ec) return false;
    for (const auto& part : device.lexically_relative(root)) {
        std::string name = part.string();
        if (name.size() > 3 && name.starts_with("usb") && std::isdigit(static_cast<unsigned char>(name[3])))
            return true;
    }
    return false;
}

bool ueventSays(const fs::path& uevent, std::string_view line) {
    auto text = readSmallFile(uevent.string());
    if (!text) return false;
    std::string_view rest = *text;
    while (!rest.empty())
        if (nextLine(rest) == line) return true;
    return false;
}

std::optional<std::string> transportOf(const fs::path& dir, const std::string& name, const fs::path& sysfs) {
    if (entryExists(dir / "wireless") || entryExists(dir / "phy80211")) return "Wi-Fi";
    auto type = readUnsignedFile((dir / "type").string());
    const bool hasDevice = entryExists(dir / "device");
    if (ueventSays(dir / "uevent", "DEVTYPE=wwan") || (type == typePpp && hasDevice)) return "Cellular";
    if (name.starts_with("bnep")) return "Bluetooth";
    if (type == typeIeee1394) return "FireWire";
    if (type == typeEther && hasDevice) return onUsbBus(dir / "device", sysfs) ? "USB Ethernet" : "Ethernet";
    return std::nullopt;
}

}  // namespace

std::map<std::string, std::string> discoverLinks(const ProbeRoots& roots) {
    std::map<std::string, std::string> links;
    std::error_code ec;
    for (fs::directory_iterator it(roots.sysfs + "/class/net", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (auto transport = transportOf(it->path(), name, roots.sysfs)) links[name] = *transport;
    }
    return links;
}

bool linkActive(const ProbeRoots& roots, const std::string& device, KeptFiles* kept) {
    PathBuffer statePath("%s/class/net/%s/operstate", roots.sysfs.c_str(), device.c_str());
    PathBuffer carrierPath("%s/class/net/%s/carrier", roots.sysfs.c_str(), device.c_str());
    char buffer[64];
    auto state = statePath.ok() ? readFileInto(statePath.c_str(), buffer, kept) : std::nullopt;
    if (state && (trimmed(*state) == "down" || trimmed(*state) == "dormant")) return false;
    // carrier cannot be read while the interface is down; only a readable 0 counts.
    auto carrier = carrierPath.ok() ? readFileInto(carrierPath.c_str(), buffer, kept) : std::nullopt;
    return !carrier || parseUnsigned(trimmed(*carrier)) != std::uint64_t{0};
}

std::optional<DefaultRoute> defaultRoute(const ProbeRoots& roots, KeptFiles* kept) {
    char buffer[64 * 1024];
    PathBuffer v4("%s/net/route", roots.procfs.c_str());
    if (auto text = v4.ok() ? readFileInto(v4.c_str(), buffer, kept) : std::nullopt)
        if (auto route = parseIpv4DefaultRoute(*text)) return route;
    PathBuffer v6("%s/net/ipv6_route", roots.procfs.c_str());
    if (auto text = v6.ok() ? readFileInto(v6.c_str(), buffer, kept) : std::nullopt) return parseIpv6DefaultRoute(*text);
    return std::nullopt;
}

}  // namespace vantelo
