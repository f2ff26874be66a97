#include "probes/TrafficRates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/Utf8.h"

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
    // A count below zero is no count; it would also let one growth pass the largest double.
    if (error != std::errc() || end != field.data() + field.size() || field.empty() || !std::isfinite(value) ||
        value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> socketInode(std::string_view field) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
    return value;
}

void appendNumber(std::string& text, double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, error == std::errc() ? end : buffer);
}

}  // namespace

std::string TrafficLedger::totals(std::string_view socketOutput) {
    auto lines = split(socketOutput, '\n', false);
    std::vector<std::string> order;
    std::map<std::string, std::map<std::uint64_t, std::pair<double, double>>> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto fields = split(lines[i], ',', true);
        if (fields.size() < 4) continue;
        auto bytesIn = byteCount(fields[fields.size() - 4]);
        auto bytesOut = byteCount(fields[fields.size() - 3]);
        auto inode = socketInode(fields[fields.size() - 2]);
        if (!bytesIn || !bytesOut || !inode) continue;
        // The key may itself hold commas; it is everything before the last four fields.
        std::string_view line = lines[i];
        std::size_t keyLength = 0;
        for (std::size_t f = 0; f + 4 < fields.size(); ++f) keyLength += fields[f].size() + (f > 0 ? 1 : 0);
        std::string key(line.substr(0, keyLength));
        auto [sockets, added] = seen.try_emplace(key);
        if (added) order.push_back(key);
        sockets->second[*inode] = {*bytesIn, *bytesOut};
    }

    std::map<std::string, Process> next;
    std::string text = ",bytes_in,bytes_out,\n";
    for (const auto& key : order) {
        Process process{{0, 0}, std::move(seen[key])};
        auto before = processes_.find(key);
        if (before != processes_.end()) process.total = before->second.total;
        for (const auto& [inode, bytes] : process.sockets) {
            // A socket not seen before counts whole; one that ran backwards is a new socket
            // under a reused inode.
            std::pair<double, double> base{0, 0};
            if (before != processes_.end()) {
                auto earlier = before->second.sockets.find(inode);
                if (earlier != before->second.sockets.end() && bytes.first >= earlier->second.first &&
                    bytes.second >= earlier->second.second)
                    base = earlier->second;
            }
            process.total.first += bytes.first - base.first;
            process.total.second += bytes.second - base.second;
        }
        text += key;
        text += ',';
        appendNumber(text, process.total.first);
        text += ',';
        appendNumber(text, process.total.second);
        text += ",\n";
        next.emplace(key, std::move(process));
    }
    // A process without sockets now has left the ledger; so has one that ended.
    processes_ = std::move(next);
    return text;
}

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
        const double down = (*bytesIn - before->second.first) / elapsed;
        const double up = (*bytesOut - before->second.second) / elapsed;
        // Counts near the largest double over a short interval; no Reading could carry the rate.
        if (!std::isfinite(down) || !std::isfinite(up)) continue;
        rows.push_back({.name = key, .down = down, .up = up});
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
