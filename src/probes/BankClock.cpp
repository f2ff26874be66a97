/*
 * Formats a bank's clock from a Reading as GHz text, and gives the help shown over it. The clock
 * is looked up by the bank's channel in the Reading's clusterMHz map. A missing channel, map or
 * entry gives the em dash instead.
 */
#include "probes/BankClock.h"

#include <charconv>
#include <optional>

#include "record/NumberText.h"

namespace vantelo {

namespace {

constexpr const char* unavailable = "\u2014";

// Each missing link yields nothing, so callers need only one check.
std::optional<double> bankMHz(const CoreBank& bank, const Reading& reading) {
    if (!bank.channel || !reading.clusterMHz) return std::nullopt;
    auto it = reading.clusterMHz->find(*bank.channel);
    if (it == reading.clusterMHz->end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::string bankClockText(const CoreBank& bank, const Reading& reading) {
    auto mhz = bankMHz(bank, reading);
    if (!mhz) return unavailable;
    // Never the C locale, which a Qt application sets from the user's environment.
    return fixedText(*mhz / 1000, 2) + " GHz";
}

// The clock is formatted only to test it for the dash, so the help always agrees with the text
// beside it.
std::string bankClockHelp(const CoreBank& bank, const Reading& reading) {
    if (bankClockText(bank, reading) == unavailable) return "Clock unavailable";
    return "Average clock while this cluster was active during the last sample.";
}

}  // namespace vantelo
