#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vantelo::test {

// Counts calls made from a sampler's own thread so a test can wait for the n-th one.
class CallCounter {
public:
    std::function<void()> callback() {
        return [this] {
            std::lock_guard guard(mutex_);
            ++calls_;
            changed_.notify_all();
        };
    }

    // False when fewer than n calls arrived within the timeout.
    bool waitFor(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return calls_ >= n; });
    }

    int calls() {
        std::lock_guard guard(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
};

}  // namespace vantelo::test
