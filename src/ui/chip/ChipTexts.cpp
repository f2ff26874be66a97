#include "ui/chip/ChipTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "probes/BankClock.h"
#include "record/NumberText.h"

namespace vantelo {

std::string loadText(double percent) { return fixedText(percent, 1) + "%"; }

std::string roundLoadText(double percent) { return fixedText(percent, 0) + "%"; }

std::string coreNumberText(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", id);
    return text;
}

std::string coreCountText(std::size_t count) { return std::to_string(count) + " cores"; }

std::string resumedText(int missingSeconds) {
    return "Resumed \u00b7 " + std::to_string(missingSeconds) + " s missing";
}

std::string titleText(std::string_view title, std::string_view palette) {
    std::string out(title);
    // Only ASCII letters change, so a processor name in UTF-8 keeps its other characters whole.
    if (palette == "Phosphor")
        for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<double> coreLoad(const Reading& reading, int id) {
    if (id < 0 || std::size_t(id) >= reading.cores.size()) return std::nullopt;
    return reading.cores[std::size_t(id)];
}

std::string rowAccessibleText(const ChipLayout::Row& row, const Reading& reading) {
    std::string out = row.bank.title + ", " + coreCountText(row.bank.ids.size());
    if (row.first) out += ", " + bankClockText(row.bank, reading);
    for (int id : row.ids) {
        const auto load = coreLoad(reading, id);
        out += ", Core " + std::to_string(id) + ", " + (load ? loadText(*load) : std::string("\u2014"));
    }
    return out;
}

std::string gpuTitle(std::optional<int> gpuCores) {
    return gpuCores ? "GPU " + coreCountText(std::size_t(std::max(*gpuCores, 0))) : "GPU";
}

std::string gpuValueText(std::optional<double> gpu) { return gpu ? loadText(*gpu) : "Load unavailable"; }

std::string stripValueText(const std::vector<std::optional<double>>& values) {
    std::optional<double> latest, low, high;
    for (const auto& v : values) {
        if (!v) continue;
        latest = *v;
        low = std::min(low.value_or(*v), *v);
        high = std::max(high.value_or(*v), *v);
    }
    if (!latest) return "No values yet";
    return loadText(*latest) + ", latest; lowest " + loadText(*low) + ", highest " + loadText(*high);
}

std::string gridCellLabel(int id) { return "CPU core " + std::to_string(id); }

}  // namespace vantelo
