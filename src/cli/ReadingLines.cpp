#include "cli/ReadingLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "base/TimeFormat.h"
#include "findings/ProcessTable.h"
#include "probes/Bytes.h"
#include "record/NumberText.h"

namespace vantelo::ReadingLines {

namespace {

constexpr const char* dash = "\u2014";

std::string pressureName(int level) {
    switch (level) {
        case 1:
            return "normal";
        case 2:
            return "warning";
        case 4:
            return "critical";
        default:
            return dash;
    }
}

std::string thermalName(int state) {
    switch (state) {
        case 0:
            return "nominal";
        case 1:
            return "fair";
        case 2:
            return "serious";
        case 3:
            return "critical";
        default:
            return dash;
    }
}

}  // namespace

std::string percent(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return dash;
    return fixedText(*value, 1) + "%";
}

std::optional<std::pair<std::string, double>> topProcess(const Reading& reading) {
    const auto& cpu = reading.processCPU;
    // std::map is ordered by name, so max_element keeps the first name among equals.
    auto top =
        std::max_element(cpu.begin(), cpu.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (top == cpu.end()) return std::nullopt;
    return *top;
}

TextTable historyTable() {
    using A = TextTable::Align;
    // Rows are printed as they are read, so each column is as wide as its widest usual figure:
    // "100.0%", "99.9 GB", "9.99 KB/s".
    return TextTable({{"DATE", A::left, 10},
                      {"TIME", A::left, 8},
                      {"CPU", A::right, 6},
                      {"MEMORY", A::right, 7},
                      {"SWAP", A::right, 7},
                      {"READ", A::right, 9},
                      {"WRITE", A::right, 9},
                      {"DOWN", A::right, 9},
                      {"UP", A::right, 9},
                      {"TOP PROCESS", A::left}});
}

std::vector<std::string> historyRow(const Reading& r) {
    std::string top = dash;
    if (auto process = topProcess(r)) top = process->first + " " + percent(process->second);
    return {dayFormat(r.date), timeFormat(r.date), percent(r.cpu), bytes(r.memory), bytes(r.swap),
            rate(r.diskRead),  rate(r.diskWrite),  rate(r.rx),     rate(r.tx),      top};
}

namespace {

// Shortest text that reads back as the same double, without an exponent, whatever the locale.
std::string number(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return {};
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed);
    return error == std::errc{} ? std::string(buffer, end) : std::string();
}

}  // namespace

std::vector<std::string> historyCsvHeader() {
    return {"date",
            "time",
            "cpu_percent",
            "memory_bytes",
            "swap_bytes",
            "disk_read_bytes_per_s",
            "disk_write_bytes_per_s",
            "down_bytes_per_s",
            "up_bytes_per_s",
            "top_process",
            "top_process_cpu_percent"};
}

std::vector<std::string> historyCsvFields(const Reading& r) {
    auto top = topProcess(r);
    return {dayFormat(r.date),
            timeFormat(r.date),
            number(r.cpu),
            number(r.memory),
            number(r.swap),
            number(r.diskRead),
            number(r.diskWrite),
            number(r.rx),
            number(r.tx),
            top ? top->first : std::string(),
            top ? number(top->second) : std::string()};
}

std::string dayFormat(Date date) {
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

std::string summary(const Reading& r, std::size_t processes) {
    using A = TextTable::Align;
    TextTable facts({{"", A::left}, {"", A::left}});
    facts.add({"Time", dayFormat(r.date) + " " + timeFormat(r.date)});
    facts.add({"CPU", percent(r.cpu) + " · user " + percent(r.user) + " · system " + percent(r.system) + " · " +
                          std::to_string(r.cores.size()) + " cores"});
    facts.add({"Memory", bytes(r.memory) + " in use · wired " + bytes(r.wired) + " · compressed " +
                             bytes(r.compressed) + " · pressure " + pressureName(r.pressure)});
    std::string swap = bytes(r.swap) + " in use";
    if (r.swapOutPagesPerSecond) swap += " · " + fixedText(*r.swapOutPagesPerSecond, 1) + " pages out/s";
    facts.add({"Swap", swap});
    std::string disk = "read " + rate(r.diskRead) + " · write " + rate(r.diskWrite);
    if (r.diskFree) disk += " · " + bytes(r.diskFree) + " free of " + bytes(r.diskCapacity);
    facts.add({"Disk", disk});
    const std::string links = r.interface.empty() ? "no active link" : r.interface;
    facts.add({"Network", links + " · down " + rate(r.rx) + " · up " + rate(r.tx)});
    if (r.gpu) facts.add({"GPU", percent(r.gpu)});
    if (r.battery) facts.add({"Battery", percent(r.battery)});
    facts.add({"Thermal", thermalName(r.thermal)});
    if (r.storageWarning) facts.add({"Journal", *r.storageWarning});

    // Drop the blank heading line of the facts table.
    std::string out = facts.render();
    out.erase(0, out.find('\n') + 1);

    std::vector<ProcRow> rows = r.processes;
    std::stable_sort(rows.begin(), rows.end(), [](const ProcRow& a, const ProcRow& b) { return a.cpu > b.cpu; });
    if (rows.size() > processes) rows.resize(processes);
    if (!rows.empty()) {
        TextTable table({{"PID", A::right}, {"CPU", A::right}, {"RESIDENT", A::right}, {"NAME", A::left}});
        for (const auto& row : rows)
            table.add({std::to_string(row.pid), percent(row.cpu), bytes(row.resident), row.name});
        out += "\n" + table.render();
    }
    if (r.processDisk) {
        std::vector<DiskRow> disk = r.processDisk->rows;
        if (disk.size() > processes) disk.resize(processes);
        const double otherRead = r.processDisk->otherRead.value_or(0),
                     otherWrite = r.processDisk->otherWrite.value_or(0);
        if (otherRead > 0 || otherWrite > 0) disk.push_back({otherDiskTraffic, otherRead, otherWrite});
        if (!disk.empty()) {
            TextTable table({{"READ", A::right}, {"WRITE", A::right}, {"DISK", A::left}});
            for (const auto& row : disk) table.add({rate(row.read), rate(row.write), row.name});
            out += "\n" + table.render();
        }
    }
    return out;
}

}  // namespace vantelo::ReadingLines
