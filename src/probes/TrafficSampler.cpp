#include "probes/TrafficSampler.h"

#include "base/HelperExecutable.h"

namespace vantelo {

std::string TrafficSampler::defaultTool() { return helperExecutable("vantelo-traffic").string(); }

TrafficSampler::TrafficSampler() : TrafficSampler(Options{}) {}

TrafficSampler::TrafficSampler(Options options)
    : options_(std::move(options)),
      helper_({.executable = options_.tool, .arguments = options_.arguments, .timeLimit = options_.timeLimit}),
      previousTime_(options_.clock()) {
    timer_.emplace("Vantelo.traffic", options_.interval, [this](std::stop_token stop) { collect(std::move(stop)); });
}

std::optional<TrafficSample> TrafficSampler::cached() const {
    std::lock_guard guard(lock_);
    return cached_;
}

pid_t TrafficSampler::helperPid() const { return helperPid_; }
std::size_t TrafficSampler::helperStarts() const { return helperStarts_; }

void TrafficSampler::collect(std::stop_token stop) {
    auto answer = helper_.ask(stop);
    helperPid_ = helper_.pid();
    helperStarts_ = helper_.starts();
    // Only a whole collection moves the previous totals; every failure is silent. "!" is the helper
    // saying it could not collect.
    if (answer && !answer->starts_with('!')) {
        Date now = options_.clock();
        auto step = advanceTraffic(previous_, now - previousTime_, now, ledger_.totals(*answer));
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
