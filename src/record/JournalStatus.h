#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace vantelo {

// The journal writer's health as the sampling loop copies it into each Reading. Shared by the
// loop and the journal thread; every access holds the lock.
class JournalStatus {
public:
    static constexpr const char* behindWarning = "History writer is behind. Some samples could not be saved.";
    static constexpr const char* failedPrefix = "History writer failed: ";

    std::optional<std::string> warning() const {
        std::lock_guard guard(lock_);
        return warning_;
    }
    void setWarning(std::optional<std::string> warning) {
        std::lock_guard guard(lock_);
        warning_ = std::move(warning);
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> warning_;
};

}  // namespace vantelo
