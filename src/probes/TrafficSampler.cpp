#include "probes/TrafficSampler.h"

#include "base/HelperExecutable.h"
#include "probes/ToolRun.h"

namespace vantelo {

std::string TrafficSampler::defaultTool() { return helperExecutable("vantelo-traffic").string(); }

TrafficSampler::TrafficSampler() : TrafficSampler(Options{}) {}

TrafficSampler::TrafficSampler(Options options) : options_(std::move(options)), previousTime_(options_.clock()) {
    timer_.emplace("Vantelo.traffic", options_.interval, [this](std::stop_token stop) { collect(std::move(stop)); });
}

std::optional<TrafficSample> TrafficSampler::cached() const {
    std::lock_guard guard(lock_);
    return cached_;
}

void TrafficSampler::collect(std::stop_token stop) {
    auto run =
        runTool({.executable = options_.tool, .arguments = options_.arguments, .timeLimit = options_.timeLimit}, stop);
    // Only a complete, successful run moves the previous totals; every failure is silent.
    if (run && run->succeeded()) {
        Date now = options_.clock();
        auto step = advanceTraffic(previous_, now - previousTime_, now, ledger_.totals(run->output));
        if (step.sample) {
            std::lock_guard guard(lock_);
            cached_ = std::move(step.sample);
        }
        previousTime_ = now;
        previous_ = std::move(step.totals);
    }
    if (options_.collected) options_.collected();
}

}  // namespace vantelo
