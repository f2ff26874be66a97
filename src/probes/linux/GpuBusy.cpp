#include "probes/linux/GpuBusy.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "probes/linux/KernelFiles.h"

namespace vantelo {

namespace {
namespace fs = std::filesystem;

bool isCard(const std::string& name) {
    return name.size() > 4 && name.starts_with("card") &&
           std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); });
}
}  // namespace

GpuBusy::GpuBusy(ProbeRoots roots) : roots_(std::move(roots)) {}

std::optional<double> GpuBusy::sample(double now, bool validInterval) {
    std::optional<double> highest;
    auto offer = [&](double value) { highest = highest ? std::max(*highest, value) : value; };
    std::map<std::string, Residency> seen;
    std::error_code ec;
    for (fs::directory_iterator it(roots_.sysfs + "/class/drm", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isCard(name)) continue;
        std::string card = it->path().string();
        if (auto busy = readUnsignedFile(card + "/device/gpu_busy_percent")) {
            offer(static_cast<double>(std::min<std::uint64_t>(*busy, 100)));
            continue;
        }
        auto rc6 = readUnsignedFile(card + "/gt/gt0/rc6_residency_ms");
        if (!rc6) rc6 = readUnsignedFile(card + "/power/rc6_residency_ms");
        if (!rc6) continue;
        seen[name] = {now, *rc6};
        auto before = previous_.find(name);
        if (!validInterval || before == previous_.end() || *rc6 < before->second.milliseconds) continue;
        double interval = now - before->second.uptime;
        if (interval <= 0) continue;
        double idle = static_cast<double>(*rc6 - before->second.milliseconds) / 1000 / interval;
        offer(std::clamp(100 - idle * 100, 0.0, 100.0));
    }
    previous_ = std::move(seen);
    return highest;
}

}  // namespace vantelo
