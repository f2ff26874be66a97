#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/Reading.h"

namespace vantelo {

// The inspector's views, in the order the segmented control lists them.
inline constexpr std::array<std::string_view, 5> inspectorViews{"Overview", "CPU", "Network", "Memory", "Disk Space"};

inline constexpr std::string_view waitingText = "Waiting for the recorder…";
inline constexpr std::string_view recorderRefusedText = "The recorder cannot start.";
inline constexpr std::string_view designText = "2 s sampling · 15 min view · 24 h journal";

inline constexpr std::string_view backToLiveText = "Back to live";

// The note above the view control while a past moment is shown:
// "Showing 14:02:10 · 1 min 4 s before the latest reading".
std::string pastMomentText(Date shown, Date latest);

// "8 cores · 16 GiB": logical processors and installed memory in whole GiB.
std::string machineCaption(int processors, std::uint64_t memoryBytes);

// The view the finding row offers a jump to, from the selected Reading's memory pressure P and
// thermal state T. Memory wins when it is critical or the only pressure; the overview is offered
// for thermal pressure alone. When both are merely elevated neither view explains the moment
// better than the finding itself, so nothing is offered. Never while stale or before a Reading,
// and never to the view already shown.
std::optional<std::string> pressureShortcut(const Reading* selected, bool stale, std::string_view view);

// "Local recorder", or "Recorder overdue" once a Reading has arrived and the recorder is late.
// Before the first Reading the recorder is starting, not overdue.
std::string footerStatus(bool stale, bool hasReading);

}  // namespace vantelo
