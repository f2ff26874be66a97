#pragma once

#include <string>

namespace vantelo {

// Where the kernel's procfs and sysfs are mounted for this process. Every reader takes these so a
// test can point it at a fixture tree and a container can watch its host.
struct ProbeRoots {
    std::string procfs;
    std::string sysfs;

    // VANTELO_PROCFS and VANTELO_SYSFS when set and not empty, else the standard mounts.
    static ProbeRoots fromEnvironment();

    bool operator==(const ProbeRoots&) const = default;
};

}  // namespace vantelo
