#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace vantelo {

// A serial queue with one repeating timer: a thread of its own that runs the task at once and then
// every interval, measured from the previous deadline. Destruction asks a running task to stop through its stop token
// and waits for it, so the task never outlives its owner.
class RepeatingWorker {
public:
    using Task = std::function<void(std::stop_token)>;

    RepeatingWorker(std::string label, std::chrono::steady_clock::duration interval, Task task);
    ~RepeatingWorker();
    RepeatingWorker(const RepeatingWorker&) = delete;
    RepeatingWorker& operator=(const RepeatingWorker&) = delete;

private:
    void run(std::stop_token stop);

    std::string label_;
    std::chrono::steady_clock::duration interval_;
    Task task_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: started after, and joined before, everything it uses
};

}  // namespace vantelo
