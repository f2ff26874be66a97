#include "probes/TrafficRates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "record/Utf8.h"

namespace vantelo {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

std::optional<double> byteCount(std::string_view field) {
    double value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

TrafficStep advanceTraffic(const TrafficTotals& previous, double elapsed, Date now, std::string_view output) {
    std::string text = repairedUtf8(output);
    auto lines = split(text, '\n', false);
    TrafficStep step;
    std::vector<TrafficRow> rows;
    bool intervalUsable = elapsed > 0 && elapsed < trafficMaxElapsed;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto fields = split(lines[i], ',', true);
        if (fields.size() < 3) continue;
        auto bytesIn = byteCount(fields[fields.size() - 3]);
        auto bytesOut = byteCount(fields[fields.size() - 2]);
        if (!bytesIn || !bytesOut) continue;
        std::string key;
        for (std::size_t f = 0; f + 3 < fields.size(); ++f) {
            if (f > 0) key += ',';
            key += fields[f];
        }
        step.totals[key] = {*bytesIn, *bytesOut};
        auto before = previous.find(key);
        if (before == previous.end() || *bytesIn < before->second.first || *bytesOut < before->second.second ||
            !intervalUsable)
            continue;
        rows.push_back({.name = key,
                        .down = (*bytesIn - before->second.first) / elapsed,
                        .up = (*bytesOut - before->second.second) / elapsed});
    }
    if (!previous.empty() && !step.totals.empty()) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TrafficRow& a, const TrafficRow& b) { return a.down + a.up > b.down + b.up; });
        if (rows.size() > trafficMaxRows) rows.resize(trafficMaxRows);
        step.sample = TrafficSample{.date = now, .rows = std::move(rows)};
    }
    return step;
}

}  // namespace vantelo
