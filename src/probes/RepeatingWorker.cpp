#include "probes/RepeatingWorker.h"

#include <pthread.h>

#include <algorithm>

namespace vantelo {

RepeatingWorker::RepeatingWorker(std::string label, std::chrono::steady_clock::duration interval, Task task)
    : label_(std::move(label)),
      interval_(interval),
      task_(std::move(task)),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

RepeatingWorker::~RepeatingWorker() {
    thread_.request_stop();
    thread_.join();
}

void RepeatingWorker::run(std::stop_token stop) {
    // Thread names are limited to 15 bytes; the queue labels fit.
    ::pthread_setname_np(::pthread_self(), label_.substr(0, 15).c_str());
    auto deadline = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        task_(stop);
        // A late run is followed by one prompt run, not by a burst that catches up missed ones.
        deadline = std::max(deadline + interval_, std::chrono::steady_clock::now());
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, stop, deadline, [] { return false; });
    }
}

}  // namespace vantelo
