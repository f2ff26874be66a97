#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/UniqueFd.h"
#include "folders/FolderTally.h"

namespace vantelo {

// A pre-order walk below a root, entry by entry, as the folder ranking needs it: symbolic links
// are not followed (the root itself is), other devices are not entered, and each entry carries
// the walk's own stat information. Folders are opened relative to their parent's descriptor, so
// the depth of a tree is not limited by the length of its paths (a walk by full paths stops at
// PATH_MAX), and the working folder is never changed, so other threads are not disturbed. At most
// a few dozen folders are held open: a deeper folder's ancestors are found again through "..",
// and checked to be the same folders.
//
// A folder is given as a directory entry, and when it then cannot be read, once more as a
// failure; an entry that cannot be examined, and a folder that is its own ancestor, as a failure.
class FolderWalk {
public:
    explicit FolderWalk(std::filesystem::path root);

    // The next entry; nothing when the walk is over. Its name lives until the next call.
    std::optional<FolderEntry> next();

private:
    struct Level {
        UniqueFd fd;  // closed while too many are open
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<std::string> names;
        std::size_t next = 0;
    };

    std::optional<FolderEntry> enter(int parent, const std::string& name, const struct stat& info);
    bool reopen(std::size_t level, int child);
    void limitOpenFolders();

    std::filesystem::path root_;
    bool started_ = false;
    dev_t rootDevice_ = 0;
    std::vector<Level> levels_;
    std::string name_;
    std::optional<FolderEntry> unreadable_;  // a folder's failure, given after the folder
};

}  // namespace vantelo
