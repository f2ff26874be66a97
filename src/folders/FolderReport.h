#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Date.h"

namespace vantelo {

// One immediate folder of a scanned root and the space its contents occupy.
struct FolderSize {
    std::string name;            // the folder's last path component; also its identity
    std::int64_t allocated = 0;  // bytes allocated on disk, not logical length

    const std::string& id() const { return name; }
    bool operator==(const FolderSize&) const = default;
};

// The ranking of one scan, provisional or final.
struct FolderReport {
    Date date;
    std::vector<FolderSize> largest;  // at most five, largest first
    std::int64_t visited = 0;         // entries examined
    std::int64_t skipped = 0;         // unreadable entries below the root

    bool operator==(const FolderReport&) const = default;
};

}  // namespace vantelo
