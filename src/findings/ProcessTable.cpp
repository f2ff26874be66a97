/*
 * Turns a reading's process lists into the text tables of the inspector. One shared helper ranks
 * the processes and formats the CPU and memory tables, while the disk table keeps the recorder's
 * row order and ends with the share no process explains. rankedProcesses is also the ranking that
 * other views use.
 */
#include "findings/ProcessTable.h"

#include <algorithm>

#include "base/TimeFormat.h"
#include "findings/SummaryText.h"
#include "probes/Bytes.h"

namespace vantelo {

namespace {

// Each column is a heading, a width in points and the words read aloud before its cell.
const std::vector<ProcessTable::Column> processColumns{
    {"PID", 45, "process "}, {"CPU · host", 80, ""}, {"Resident", 82, ""}};
const std::vector<ProcessTable::Column> diskColumns{{"Read", 82, "read "}, {"Write", 82, "write "}};

std::string contributorsTitle(const Reading& reading) { return "Measured contributors · " + timeFormat(reading.date); }

ProcessTable table(std::string title, const Reading& reading, double ProcRow::*order) {
    ProcessTable out{std::move(title), processColumns, {}};
    std::vector<ProcRow> ranked = rankedProcesses(reading, order);
    // Ranks the whole list before cutting, so the eight kept rows are the largest.
    if (ranked.size() > ProcessTable::maxRows) ranked.resize(ProcessTable::maxRows);
    for (const ProcRow& row : ranked)
        out.rows.push_back({row.name, {std::to_string(row.pid), percentText(row.cpu), bytes(row.resident)}});
    return out;
}

// A missing rate keeps the formatter's own missing text, without "/s".
std::string perSecond(std::optional<double> value) { return value ? bytes(value) + "/s" : bytes(std::nullopt); }

}  // namespace

std::vector<ProcRow> rankedProcesses(const Reading& reading, double ProcRow::*field) {
    std::vector<ProcRow> rows = reading.processes;
    // stable_sort with a strict greater-than keeps equal values, and any value that compares
    // false, in the recorder's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [field](const ProcRow& a, const ProcRow& b) { return a.*field > b.*field; });
    return rows;
}

ProcessTable ProcessTable::contributors(const Reading& reading) {
    return table(contributorsTitle(reading), reading, &ProcRow::cpu);
}

ProcessTable ProcessTable::memory(const Reading& reading) { return table("Process", reading, &ProcRow::resident); }

std::optional<ProcessTable> ProcessTable::disk(const Reading& reading) {
    if (!reading.processDisk) return std::nullopt;
    const ProcessDisk& disk = *reading.processDisk;
    ProcessTable out{contributorsTitle(reading), diskColumns, {}};
    // The other row appears only when its read or write is positive; a missing value counts as 0.
    const bool other = disk.otherRead.value_or(0) > 0 || disk.otherWrite.value_or(0) > 0;
    // The other share keeps its place at the end of the eight.
    const std::size_t named = std::min(disk.rows.size(), maxRows - (other ? 1 : 0));
    for (std::size_t i = 0; i < named; ++i)
        out.rows.push_back({disk.rows[i].name, {perSecond(disk.rows[i].read), perSecond(disk.rows[i].write)}});
    if (other) out.rows.push_back({otherDiskTraffic, {perSecond(disk.otherRead), perSecond(disk.otherWrite)}});
    return out;
}

}  // namespace vantelo
