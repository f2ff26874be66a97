// Opens the host's cluster-clock probe the way the recorder does, so tests can run it against the
// VANTELO_PROCFS / VANTELO_SYSFS roots they set. Prints the discovered chip and whether the probe
// opened, then samples once per line read from standard input and prints the result.
#include <charconv>
#include <iostream>
#include <string>

#include "probes/ChipHardware.h"
#include "probes/ClusterClocks.h"

int main() {
    using namespace vantelo;
    const ChipHardware& chip = ChipHardware::current();
    std::cout << "chip " << chip.name << "\n";
    for (const auto& bank : chip.banks) {
        std::cout << "bank " << bank.title << " " << bank.channel.value_or("-");
        for (int id : bank.ids) std::cout << " " << id;
        std::cout << "\n";
    }
    VLClocksHandle clocks(vl_clocks_open());
    std::cout << (clocks ? "open" : "unavailable") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        auto sample = vl_clocks_sample(clocks.get());
        if (!sample) {
            std::cout << "nothing" << std::endl;
            continue;
        }
        std::cout << "clocks";
        for (const auto& [channel, mhz] : *sample) {
            char digits[32];
            auto end = std::to_chars(digits, digits + sizeof digits, mhz).ptr;
            std::cout << " " << channel << "=" << std::string(digits, end);
        }
        std::cout << std::endl;
    }
}
