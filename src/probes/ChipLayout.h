#pragma once

#include <vector>

#include "probes/ChipHardware.h"

namespace vantelo {

// The banks broken into display rows of at most six cores.
struct ChipLayout {
    static constexpr int rowLength = 6;

    struct Row {
        CoreBank bank;
        std::vector<int> ids;
        bool first = false;  // the bank's first row, which carries its title and clock

        bool operator==(const Row&) const = default;
    };

    std::vector<Row> rows;

    bool operator==(const ChipLayout&) const = default;

    // Banks without cores get no row.
    static ChipLayout of(const std::vector<CoreBank>& banks);
};

}  // namespace vantelo
