#include "ui/StatusTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "probes/Bytes.h"
#include "probes/NetworkViews.h"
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

std::string toolTip(const std::string& key, const std::optional<std::string>& detail, bool stale) {
    std::vector<std::string> parts{"Vantelo", key};
    if (detail) parts.push_back(*detail);
    if (stale) parts.emplace_back("awaiting fresh readings");
    return joined(parts, " · ");
}

std::string accessibleText(const std::string& key, const std::string& text, const std::optional<std::string>& detail) {
    std::string out = "Vantelo " + key + " " + text;
    if (detail) out += " · " + *detail;
    return out;
}

Section sectionFor(const std::string& key, const std::vector<SavedGauge>& recipes) {
    if (const SavedGauge* gauge = gaugeNamed(key, recipes)) {
        const std::optional<std::string>& pane = gauge->recipe.pane;
        const bool known = pane && (*pane == "CPU" || *pane == "Network" || *pane == "Memory" || *pane == "Disk Space");
        return {known ? *pane : "Overview", gauge->id};
    }
    return {key, std::nullopt};
}

}  // namespace vantelo::StatusTexts
