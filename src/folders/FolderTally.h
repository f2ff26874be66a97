#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/Date.h"
#include "folders/FolderReport.h"

namespace vantelo {

// One entry of a walk as the tally needs it, taken from the traversal's own stat information.
struct FolderEntry {
    enum class Kind { directory, failure, other };

    Kind kind = Kind::other;  // a directory in pre-order, an entry that could not be read, anything else
    int level = 0;            // 0 for the root, 1 for its immediate entries
    std::string_view name;    // the last path component
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
    std::int64_t blocks = 0;  // 512-byte units allocated
    int error = 0;            // for a failure, its error number
};

// Adds up the allocated size below each immediate folder of a root, on the root's device only,
// counting a file with several links once, in the first folder where it is met.
class FolderTally {
public:
    static constexpr std::size_t reportedFolders = 5;

    // Throws std::system_error when the root itself cannot be read (error 5 when it carries none).
    void visit(const FolderEntry& entry);

    FolderReport report(Date date) const { return rank(sizes_, visited_, skipped_, date); }

    // The five largest of sizes, largest first, equal sizes by name.
    static FolderReport rank(const std::map<std::string, std::int64_t>& sizes, std::int64_t visited,
                             std::int64_t skipped, Date date);

private:
    std::map<std::string, std::int64_t> sizes_;
    std::int64_t visited_ = 0;
    std::int64_t skipped_ = 0;
    std::unordered_set<std::uint64_t> linked_;
    std::uint64_t device_ = 0;
    std::optional<std::string> current_;
};

}  // namespace vantelo
