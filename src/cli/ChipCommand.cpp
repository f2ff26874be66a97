#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "cli/Commands.h"
#include "cli/TextTable.h"
#include "probes/BankClock.h"
#include "probes/ChipHardware.h"
#include "probes/ClusterClocks.h"

namespace vantelo::cli {

namespace {

// "0-3, 8, 10-11"
std::string idRanges(const std::vector<int>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(ids[i]);
        if (j > i) out += "-" + std::to_string(ids[j]);
        i = j + 1;
    }
    return out;
}

// The clock probe reports the mean over an interval, so it needs two samples.
std::optional<std::map<std::string, double>> currentClocks() {
    VLClocksHandle clocks(vl_clocks_open());
    if (!clocks) return std::nullopt;
    vl_clocks_sample(clocks.get());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return vl_clocks_sample(clocks.get());
}

}  // namespace

int chip(bool json, std::ostream& out, std::ostream&) {
    const ChipHardware& hardware = ChipHardware::current();
    Reading clocks;
    clocks.clusterMHz = currentClocks();
    if (json) {
        nlohmann::json banks = nlohmann::json::array();
        for (const auto& bank : hardware.banks) {
            nlohmann::json b{{"title", bank.title}, {"cores", bank.ids}};
            b["channel"] = bank.channel ? nlohmann::json(*bank.channel) : nlohmann::json(nullptr);
            b["mhz"] = nullptr;
            if (bank.channel && clocks.clusterMHz) {
                auto it = clocks.clusterMHz->find(*bank.channel);
                if (it != clocks.clusterMHz->end()) b["mhz"] = it->second;
            }
            banks.push_back(std::move(b));
        }
        nlohmann::json j{{"name", hardware.name}, {"banks", banks}};
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }
    out << "Processor  " << escapedControls(hardware.name) << "\n\n";
    using A = TextTable::Align;
    TextTable table({{"BANK", A::left}, {"CHANNEL", A::left}, {"CLOCK", A::right}, {"CORES", A::left}});
    for (const auto& bank : hardware.banks)
        table.add({bank.title, bank.channel.value_or("\u2014"), bankClockText(bank, clocks), idRanges(bank.ids)});
    out << table.render();
    return 0;
}

}  // namespace vantelo::cli
