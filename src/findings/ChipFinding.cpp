/*
 * Turns the newest stretch of history into a finding about one saturated core, or carries forward
 * or drops the previous finding. updatedChipFinding cuts the history into ChipMinute slots that
 * end at the newest reading and asks them for a saturated core. It then builds the title from the
 * run length and the detail from that reading's busiest process. chipEndFor snaps an age to whole
 * two-second steps.
 */
#include "findings/ChipFinding.h"

#include <cmath>
#include <cstdio>

#include "findings/ChipMinute.h"
#include "findings/SummaryText.h"

namespace vantelo {

namespace {

// Takes the highest cpu row, the first on ties, and names it only when its host share times the
// core count reaches 90: with 8 cores, 11.25 % gives exactly 90.
std::string leadingProcessDetail(const Reading& latest) {
    const ProcRow* top = nullptr;
    for (const ProcRow& row : latest.processes) {
        if (!top || row.cpu > top->cpu) top = &row;
    }
    // A share of the whole machine that adds up to most of one core is worth naming.
    if (!top || top->cpu * static_cast<double>(latest.cores.size()) < 90) return "";
    return top->name + " · " + percentText(top->cpu) + " of host";
}

}  // namespace

// Rounds the age down to an even number of seconds: age 5 gives floor(2.5) = 2, so latest + 4.
Date chipEndFor(Date latest, double age) { return latest + 2 * std::floor(age / 2); }

std::optional<ChipFinding> updatedChipFinding(const std::vector<Reading>& history,
                                              const std::optional<ChipFinding>& current) {
    if (history.empty()) return current;
    const Reading& latest = history.back();
    auto saturation = ChipMinute::frames(history, latest.date).saturated();
    if (!saturation) {
        // Without a saturated core, a held finding lasts until the newest reading is 10 s or more
        // past the date it was first raised.
        if (current && latest.date - current->date >= 10) return std::nullopt;
        return current;
    }
    // Sixty seconds is the longest run the 30 slots can show, so the run may have begun earlier.
    std::string duration = saturation->seconds == 60 ? "at least 60" : std::to_string(saturation->seconds);
    char core[32];
    std::snprintf(core, sizeof core, "Core %02d", saturation->core);
    ChipFinding finding;
    finding.core = saturation->core;
    finding.title = std::string(core) + " near 100% for " + duration + " s";
    finding.detail = leadingProcessDetail(latest);
    // The same core keeps its first-raised date, while a different core starts a new episode.
    finding.date = current && current->core == saturation->core ? current->date : latest.date;
    finding.sample = latest.date;
    return finding;
}

}  // namespace vantelo
