#include "findings/ProcessTable.h"

#include <algorithm>

#include "base/TimeFormat.h"
#include "findings/SummaryText.h"
#include "probes/Bytes.h"

namespace vantelo {

namespace {

ProcessTable table(std::string title, const Reading& reading, double ProcRow::*order) {
    ProcessTable out{std::move(title), {}};
    std::vector<ProcRow> ranked = rankedProcesses(reading, order);
    if (ranked.size() > ProcessTable::maxRows) ranked.resize(ProcessTable::maxRows);
    for (const ProcRow& row : ranked)
        out.rows.push_back({row.name, std::to_string(row.pid), percentText(row.cpu), bytes(row.resident)});
    return out;
}

}  // namespace

std::vector<ProcRow> rankedProcesses(const Reading& reading, double ProcRow::*field) {
    std::vector<ProcRow> rows = reading.processes;
    std::stable_sort(rows.begin(), rows.end(),
                     [field](const ProcRow& a, const ProcRow& b) { return a.*field > b.*field; });
    return rows;
}

ProcessTable ProcessTable::contributors(const Reading& reading) {
    return table("Measured contributors · " + timeFormat(reading.date), reading, &ProcRow::cpu);
}

ProcessTable ProcessTable::memory(const Reading& reading) { return table("Process", reading, &ProcRow::resident); }

}  // namespace vantelo
