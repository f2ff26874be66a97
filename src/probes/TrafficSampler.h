#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Date.h"
#include "probes/RepeatingWorker.h"
#include "probes/TrafficRates.h"
#include "record/Reading.h"

namespace vantelo {

// Which processes move the most bytes over external interfaces: runs the traffic helper on its own
// queue every 8 seconds and keeps the newest per-process rates, which the recorder's tick copies.
class TrafficSampler {
public:
    struct Options {
        std::string tool = defaultTool();
        std::vector<std::string> arguments;
        std::chrono::milliseconds interval{8000};
        std::chrono::milliseconds timeLimit{4000};
        std::function<Date()> clock = &Date::now;
        // Called on the sampler's queue after every collection, launched or not.
        std::function<void()> collected;
    };

    // The helper installed beside the running executable.
    static std::string defaultTool();

    TrafficSampler();
    explicit TrafficSampler(Options options);
    TrafficSampler(const TrafficSampler&) = delete;
    TrafficSampler& operator=(const TrafficSampler&) = delete;

    // The newest published sample; absent until the second successful collection.
    std::optional<TrafficSample> cached() const;

private:
    void collect(std::stop_token stop);

    Options options_;
    mutable std::mutex lock_;
    std::optional<TrafficSample> cached_;
    // Touched only on the sampler's queue.
    TrafficLedger ledger_;
    TrafficTotals previous_;
    Date previousTime_;
    std::optional<RepeatingWorker> timer_;  // last: stopped before the state it uses goes away
};

}  // namespace vantelo
