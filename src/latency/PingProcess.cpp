#include "latency/PingProcess.h"

#include <system_error>

#include "base/ChildRun.h"

namespace vantelo {

namespace {

// ping is asked to give up after 2 s; a tool that does not, or that floods us with output, is
// cut off well before the next pass is due.
constexpr ChildLimits pingLimits{
    .timeLimit = std::chrono::seconds(4), .killGrace = std::chrono::milliseconds(500), .maxOutput = 64 * 1024};

}  // namespace

std::optional<PingRun> runPing(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                               std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;
    ChildRun run;
    try {
        run = runChild({.executable = executable, .arguments = arguments, .environment = {{"LC_ALL=C"}}}, pingLimits,
                       std::move(stop));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    // Output that was cut off, or a run that had to be ended, says nothing reliable.
    if (run.stopped || run.timedOut || run.outputCut) return std::nullopt;
    return PingRun{std::move(run.output), run.exitStatus()};
}

}  // namespace vantelo
