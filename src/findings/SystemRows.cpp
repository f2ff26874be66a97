/*
 * Builds the four two-cell rows of the overview grid from one Reading; a missing GPU or battery
 * share shows an em dash.
 */
#include "findings/SystemRows.h"

#include "probes/Bytes.h"

namespace vantelo {

namespace {

std::string optionalPercent(std::optional<double> value) { return value ? percentText(*value) : "\u2014"; }

}  // namespace

std::array<SystemRow, 4> systemRows(const Reading& r) {
    // The order of rows and cells here is the grid's display order.
    return {{
        {{"Memory", bytes(r.memory)}, {"GPU", optionalPercent(r.gpu)}},
        {{"Disk free", bytes(r.diskFree)}, {"Disk R/W", rateText(r.diskRead) + " · " + rateText(r.diskWrite)}},
        {{"Network ↓↑", rateText(r.rx) + " · " + rateText(r.tx)}, {"Battery", optionalPercent(r.battery)}},
        {{"Thermal", thermalName(r.thermal)}, {"Swap", bytes(r.swap)}},
    }};
}

}  // namespace vantelo
