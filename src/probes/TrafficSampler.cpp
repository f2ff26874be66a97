#include "probes/TrafficSampler.h"

#include <system_error>

#include "base/ChildRun.h"
#include "base/HelperExecutable.h"

namespace vantelo {

namespace {

// A line per process with traffic; far more than any machine's share.
constexpr std::size_t maxToolOutput = 16 * 1024 * 1024;

}  // namespace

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
    std::optional<ChildRun> run;
    try {
        run = runChild({.executable = options_.tool, .arguments = options_.arguments},
                       {.timeLimit = options_.timeLimit, .maxOutput = maxToolOutput}, stop);
    } catch (const std::system_error&) {
        // Not installed, or no processes left: nothing this time.
    }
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
