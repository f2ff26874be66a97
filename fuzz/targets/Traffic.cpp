#include <cmath>

#include "FuzzTargets.h"
#include "probes/TrafficRates.h"

namespace vantelo::fuzz {

namespace {

void requireSoundRates(const TrafficStep& step) {
    if (!step.sample) return;
    require(step.sample->rows.size() <= trafficMaxRows, "at most the busiest rows");
    for (const TrafficRow& row : step.sample->rows)
        require(std::isfinite(row.down) && std::isfinite(row.up) && row.down >= 0 && row.up >= 0,
                "rates are finite and never negative");
}

}  // namespace

// Two collections of the traffic helper, apart at the first NUL: as per-socket lines through the
// ledger into rates, the way the sampler runs them, and as per-process totals straight into rates.
void traffic(std::string_view input) {
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view first = input.substr(0, split);
    const std::string_view second = split < input.size() ? input.substr(split + 1) : std::string_view();

    TrafficLedger ledger;
    TrafficStep viaLedger = advanceTraffic({}, 2, Date{0}, ledger.totals(first));
    require(!viaLedger.sample, "the first collection has no rates");
    requireSoundRates(advanceTraffic(viaLedger.totals, 2, Date{2}, ledger.totals(second)));

    TrafficStep direct = advanceTraffic({}, 2, Date{0}, first);
    requireSoundRates(advanceTraffic(direct.totals, 2, Date{2}, second));
}

}  // namespace vantelo::fuzz
