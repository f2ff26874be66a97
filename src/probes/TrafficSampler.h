#pragma once

#include <atomic>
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
#include "probes/ResidentHelper.h"
#include "probes/TrafficRates.h"
#include "record/Reading.h"

namespace vantelo {

// Which processes move the most bytes over external interfaces: asks the traffic helper, started
// once and kept running, for a collection every 8 seconds on its own queue and keeps the newest
// per-process rates, which the recorder's tick copies.
class TrafficSampler {
public:
    struct Options {
        std::string tool = defaultTool();
        std::vector<std::string> arguments{"--serve"};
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

    // The helper's process id now, 0 when none runs; and how many were started so far.
    pid_t helperPid() const;
    std::size_t helperStarts() const;

private:
    void collect(std::stop_token stop);

    Options options_;
    mutable std::mutex lock_;
    std::optional<TrafficSample> cached_;
    // Touched only on the sampler's queue (the helper's figures are also read by tests).
    ResidentHelper helper_;
    std::atomic<pid_t> helperPid_ = 0;
    std::atomic<std::size_t> helperStarts_ = 0;
    TrafficLedger ledger_;
    TrafficTotals previous_;
    Date previousTime_;
    std::optional<RepeatingWorker> timer_;  // last: stopped before the state it uses goes away
};

}  // namespace vantelo
