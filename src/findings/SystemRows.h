#pragma once

#include <array>

#include "findings/SummaryText.h"
#include "record/Reading.h"

namespace vantelo {

// One row of the overview grid: two label/value cells.
struct SystemRow {
    SummaryRow left;
    SummaryRow right;

    bool operator==(const SystemRow&) const = default;
};

// Memory/GPU, disk free/disk R/W, network/battery, thermal/swap.
std::array<SystemRow, 4> systemRows(const Reading& reading);

}  // namespace vantelo
