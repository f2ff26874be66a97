#pragma once

#include <optional>
#include <string>
#include <vector>

#include "probes/ChipHardware.h"
#include "record/Reading.h"

namespace vantelo::test {

inline constexpr Date chipStart{800000000};

inline CoreBank coreBank(std::string title, std::optional<std::string> channel, int first, int last) {
    CoreBank bank{std::move(title), std::move(channel), {}};
    for (int id = first; id <= last; ++id) bank.ids.push_back(id);
    return bank;
}

// Machines as discovery would describe them.
inline ChipHardware twoCoreVm() {
    return {"Intel(R) Xeon(R) Processor", std::nullopt, {coreBank("Performance", "PCPU", 0, 1)}};
}

inline ChipHardware threeClusterArm() {
    return {"Three-Cluster SoC",
            10,
            {coreBank("Efficiency", "ECPU", 0, 3), coreBank("Performance 1", "PCPU", 4, 9),
             coreBank("Performance 2", "PCPU1", 10, 15)}};
}

inline ChipHardware server(int cores, int banks) {
    ChipHardware chip{"Server", std::nullopt, {}};
    const int per = cores / banks;
    for (int b = 0; b < banks; ++b)
        chip.banks.push_back(
            coreBank("Performance " + std::to_string(b + 1), std::nullopt, b * per, b * per + per - 1));
    return chip;
}

// A reading every two seconds ending at `end`, core c at `load(i, c)`.
template <typename Load>
std::vector<Reading> chipHistory(int count, int cores, Date end, Load load) {
    std::vector<Reading> history;
    for (int i = 0; i < count; ++i) {
        Reading r;
        r.date = end + -2.0 * (count - 1 - i);
        for (int c = 0; c < cores; ++c) r.cores.push_back(load(i, c));
        r.cpu = r.cores.empty() ? 0 : r.cores[0];
        r.gpu = double(i);
        r.clusterMHz = std::map<std::string, double>{{"ECPU", 1416}, {"PCPU", 3228}, {"PCPU1", 3504}};
        history.push_back(std::move(r));
    }
    return history;
}

}  // namespace vantelo::test
