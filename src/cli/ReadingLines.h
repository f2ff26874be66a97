#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/TextTable.h"
#include "record/Reading.h"

namespace vantelo {

// The texts the terminal shows for Readings, apart from where they come from.
namespace ReadingLines {

// "23.5%"; an em dash when absent or not finite.
std::string percent(std::optional<double> value);

// The process name with the most CPU in the Reading's processCPU, ties by name.
std::optional<std::pair<std::string, double>> topProcess(const Reading& reading);

// One line per Reading: time, CPU, memory, swap, disk and network rates, the top process.
TextTable historyTable();
std::vector<std::string> historyRow(const Reading& reading);

// The history as plain numbers for a spreadsheet: local date and time, CPU percent, bytes, bytes
// per second, the top process and its percent; an empty field when not measured.
std::vector<std::string> historyCsvHeader();
std::vector<std::string> historyCsvFields(const Reading& reading);

// "2026-12-11", the local day of the date; rows of another day than the previous one get it.
std::string dayFormat(Date date);

// The several-line summary of `vantelo-cli now`, with its largest processes and, when the Reading
// measured them, the processes that moved the disk's bytes.
std::string summary(const Reading& reading, std::size_t processes = 5);

}  // namespace ReadingLines
}  // namespace vantelo
