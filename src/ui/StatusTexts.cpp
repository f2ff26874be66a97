#include "ui/StatusTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "probes/Bytes.h"
#include "probes/NetworkViews.h"
#include "record/NumberText.h"
#include "ui/status/StatusReadout.h"

namespace vantelo::StatusTexts {
namespace {

constexpr std::size_t historyPoints = 20;

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string perSecond(std::optional<double> rate) { return rate ? bytes(rate) + "/s" : "—"; }

}  // namespace

const SavedGauge* gaugeNamed(const std::string& id, const std::vector<SavedGauge>& recipes) {
    auto it = std::find_if(recipes.begin(), recipes.end(), [&](const SavedGauge& g) { return g.id == id; });
    return it == recipes.end() ? nullptr : &*it;
}

std::vector<std::string> allowedKeys(const std::vector<SavedGauge>& recipes) {
    std::vector<std::string> keys;
    for (const SavedGauge& gauge : recipes) keys.push_back(gauge.id);
    for (const char* key : {"CPU", "Network", "Memory", "Disk Space"}) keys.emplace_back(key);
    return keys;
}

std::vector<std::string> order(const std::vector<std::string>& pins, const std::vector<SavedGauge>& recipes) {
    const std::vector<std::string> allowed = allowedKeys(recipes);
    std::vector<std::string> out;
    for (const std::string& pin : pins) {
        // One item per key, whatever the stored list holds.
        if (std::find(allowed.begin(), allowed.end(), pin) == allowed.end()) continue;
        if (std::find(out.begin(), out.end(), pin) != out.end()) continue;
        out.push_back(pin);
    }
    if (out.empty()) out.emplace_back("Overview");
    return out;
}

std::string cpuText(const std::optional<Reading>& latest) {
    if (!latest) return "…";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f%%", latest->cpu);
    return buffer;
}

std::vector<double> cpuPoints(const std::string& style, const std::optional<Reading>& latest,
                              const std::vector<Reading>& history,
                              const std::function<std::vector<CoreBank>(std::size_t)>& banks) {
    const std::vector<double> cores = latest ? latest->cores : std::vector<double>{};
    if (style == "Cores") return cores;
    if (style == "History") {
        std::vector<double> points;
        const std::size_t first = history.size() > historyPoints ? history.size() - historyPoints : 0;
        for (std::size_t i = first; i < history.size(); ++i) points.push_back(history[i].cpu);
        return points;
    }
    std::vector<double> points;
    if (!banks) return points;
    for (const CoreBank& bank : banks(cores.size())) {
        double sum = 0;
        std::size_t count = 0;
        for (int id : bank.ids) {
            // A bank that names a core the reading lacks cannot be averaged over it.
            if (id < 0 || std::size_t(id) >= cores.size()) continue;
            sum += cores[std::size_t(id)];
            ++count;
        }
        if (count > 0) points.push_back(sum / double(count));
    }
    return points;
}

NetworkRates networkRates(const std::optional<Reading>& latest) {
    if (!latest) return {StatusReadout::rate(std::nullopt), StatusReadout::rate(std::nullopt)};
    return {StatusReadout::rate(latest->rx), StatusReadout::rate(latest->tx)};
}

std::optional<std::string> networkDetail(const Reading& reading) {
    std::vector<std::string> parts;
    if (auto route = routeLabel(reading)) parts.push_back("Default route: " + *route);
    std::string links;
    if (reading.links) {
        std::vector<std::string> lines;
        for (const LinkReading& link : *reading.links)
            lines.push_back(link.transport + " (" + link.device + ") ↓ " + perSecond(link.down) + " ↑ " +
                            perSecond(link.up));
        links = joined(lines, "\n");
    } else {
        links = networkLabel(reading);
    }
    // An empty link list adds nothing rather than a dangling separator.
    if (!links.empty()) parts.push_back(links);
    if (parts.empty()) return std::nullopt;
    return joined(parts, " · ");
}

std::string itemText(const std::string& key, const std::optional<Reading>& latest,
                     const std::vector<SavedGauge>& recipes) {
    if (key == "Memory") return bytes(latest ? std::optional<double>(latest->memory) : std::nullopt);
    if (key == "Disk Space") return bytes(latest ? latest->diskFree : std::nullopt);
    if (key == "Overview") return "";
    const SavedGauge* gauge = gaugeNamed(key, recipes);
    if (!gauge) return "";
    const std::optional<double> value = latest ? gauge->recipe.value(*latest) : std::nullopt;
    return gauge->recipe.title + " " + gauge->recipe.display(value);
}

std::string toolTip(const std::string& key, const std::string& figure, const std::optional<std::string>& detail,
                    bool stale) {
    std::vector<std::string> parts{"Vantelo", key};
    if (!figure.empty()) parts.push_back(figure);
    if (detail) parts.push_back(*detail);
    if (stale) parts.emplace_back("awaiting fresh readings");
    return joined(parts, " · ");
}

std::string accessibleText(const std::string& key, const std::string& text, const std::optional<std::string>& detail) {
    std::string out = "Vantelo " + key + " " + text;
    if (detail) out += " · " + *detail;
    return out;
}

std::string gaugeFigure(const std::string& key, const std::optional<Reading>& latest,
                        const std::vector<SavedGauge>& recipes) {
    const SavedGauge* gauge = gaugeNamed(key, recipes);
    if (!gauge) return "";
    return gauge->recipe.display(latest ? gauge->recipe.value(*latest) : std::nullopt);
}

Figure compactFigure(const std::string& text) {
    const std::size_t start = text.find_first_of("0123456789");
    if (start == std::string::npos) {
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        return {first == std::string::npos ? std::string() : text.substr(first, last - first + 1), ""};
    }
    std::size_t begin = start;
    if (begin > 0 && text[begin - 1] == '-') --begin;
    std::size_t end = start;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    const std::string digits = text.substr(begin, end - begin);
    // from_chars, not strtod: the process locale may want a decimal comma.
    double value = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    std::string number = digits;
    if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size() && std::isfinite(value)) {
        const bool fraction = digits.find('.') != std::string::npos;
        // 9.96 rounds to "10.0": past ten, no decimal.
        number = fraction && std::abs(value) < 9.95 ? fixedText(value, 1) : fixedText(value, 0);
    }
    std::string unit = text.substr(end);
    const std::size_t first = unit.find_first_not_of(' ');
    unit = first == std::string::npos ? std::string() : unit.substr(first);
    return {number, unit};
}

std::string compactRate(std::optional<double> bytesPerSecond) {
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0) return "—";
    static constexpr const char* units[] = {"", "K", "M", "G", "T"};
    double value = *bytesPerSecond;
    std::size_t unit = 0;
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    const bool oneDecimal = unit > 0 && value < 9.95;
    return fixedText(value, oneDecimal ? 1 : 0) + units[unit];
}

Section sectionFor(const std::string& key, const std::vector<SavedGauge>& recipes) {
    if (const SavedGauge* gauge = gaugeNamed(key, recipes)) return {gaugeView(gauge->recipe), gauge->id};
    return {key, std::nullopt};
}

}  // namespace vantelo::StatusTexts
