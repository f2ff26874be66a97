#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/UniqueFd.h"

namespace vantelo {

// One recorder per data root: a lock file in the root that the recorder holds for its life
// (flock, released by the kernel however the process ends). A second recorder on the same root
// would write every Reading twice.
class RecorderLock {
public:
    // Takes the lock of `root`; the refusal as a sentence when another recorder holds it or the
    // lock file cannot be used (a link, not a regular file, another user's).
    static std::optional<std::string> take(const std::filesystem::path& root, RecorderLock& lock);
    // Whether a recorder holds the lock of `root` right now; the sentence that says so.
    static std::optional<std::string> heldElsewhere(const std::filesystem::path& root);

    static constexpr const char* fileName = "Recorder.lock";

private:
    UniqueFd fd_;
};

}  // namespace vantelo
