#include "probes/linux/ProbeRoots.h"

#include <cstdlib>

namespace vantelo {

namespace {

std::string variableOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    std::string root = value && *value ? value : fallback;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

ProbeRoots ProbeRoots::fromEnvironment() {
    // The only place the real mount points are named.
    return {variableOr("VANTELO_PROCFS", "/proc"), variableOr("VANTELO_SYSFS", "/sys")};
}

}  // namespace vantelo
