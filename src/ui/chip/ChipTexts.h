#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probes/ChipLayout.h"
#include "record/Reading.h"

namespace vantelo {

// The chip view's and core grid's texts, apart from their drawing.

// "%.1f%%": the whole chip, a core in the grid and in accessibility texts, the GPU.
std::string loadText(double percent);
// "%.0f%%": a core cell's load in the chip view.
std::string roundLoadText(double percent);
// "%02d"
std::string coreNumberText(int id);
// "N cores"
std::string coreCountText(std::size_t count);
// "Resumed · N s missing"
std::string resumedText(int missingSeconds);
// A title in the theme's title style: Phosphor writes its titles in capitals.
std::string titleText(std::string_view title, std::string_view palette);

// A core's entry in a Reading, absent when the list is shorter.
std::optional<double> coreLoad(const Reading& reading, int id);

// What a layout row reads to accessibility: the bank title, its core count, the clock (first row
// only) and "Core N, L%" per core, joined with ", ".
std::string rowAccessibleText(const ChipLayout::Row& row, const Reading& reading);

// "GPU", with " N cores" when the core count is known.
std::string gpuTitle(std::optional<int> gpuCores);
// "%.1f%%" of the GPU load, or "Load unavailable".
std::string gpuValueText(std::optional<double> gpu);

// What a minute's strip reads to accessibility, in the words of the charts: "L%, latest; lowest
// A%, highest B%" over the slots with a value, or "No values yet".
std::string stripValueText(const std::vector<std::optional<double>>& values);

// The core grid cell's accessibility label; its value is loadText of the core.
std::string gridCellLabel(int id);

inline constexpr std::string_view noCoresText = "Per-core readings unavailable";
inline constexpr std::string_view closeChipText = "Close chip meter";
inline constexpr std::string_view gpuHistoryLabel = "GPU load history";
inline constexpr std::string_view liveText = "Live";
inline constexpr std::string_view axisStartText = "\u221260 s";
inline constexpr std::string_view axisEndText = "now";

}  // namespace vantelo
