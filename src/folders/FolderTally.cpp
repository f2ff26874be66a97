#include "folders/FolderTally.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "base/Utf8.h"

namespace vantelo {

void FolderTally::visit(const FolderEntry& entry) {
    ++visited_;
    if (entry.kind == FolderEntry::Kind::failure) {
        // A failure that carries no error number still has to read as one.
        if (entry.level == 0) throw std::system_error(entry.error != 0 ? entry.error : EIO, std::generic_category());
        ++skipped_;
        return;
    }
    if (entry.level == 0) {
        device_ = entry.device;
        return;
    }
    if (entry.level == 1) {
        current_.reset();
        // A mount point or a file directly in the root belongs to no folder.
        if (entry.kind != FolderEntry::Kind::directory || entry.device != device_) return;
        current_ = std::string(entry.name);
    } else if (!current_ || entry.device != device_) {
        return;
    }
    if (entry.kind != FolderEntry::Kind::directory && entry.links >= 2 && !linked_.insert(entry.inode).second) return;
    sizes_[*current_] += entry.blocks * 512;
}

FolderReport FolderTally::rank(const std::map<std::string, std::int64_t>& sizes, std::int64_t visited,
                               std::int64_t skipped, Date date) {
    std::vector<FolderSize> rows;
    rows.reserve(sizes.size());
    for (const auto& [name, allocated] : sizes) rows.push_back(FolderSize{name, allocated});
    std::sort(rows.begin(), rows.end(), [](const FolderSize& a, const FolderSize& b) {
        return a.allocated != b.allocated ? a.allocated > b.allocated : a.name < b.name;
    });
    if (rows.size() > reportedFolders) rows.resize(reportedFolders);
    // Folder names are bytes on Linux; the report is shown and stored as UTF-8.
    for (FolderSize& row : rows) row.name = repairedUtf8(row.name);
    return FolderReport{.date = date, .largest = std::move(rows), .visited = visited, .skipped = skipped};
}

}  // namespace vantelo
