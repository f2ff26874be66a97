#include "probes/ProcessRanking.h"

#include <algorithm>
#include <numeric>

namespace vantelo {

namespace {

// The first `count` positions in descending `key` order, ties by position: exactly what a stable
// sort followed by a cut gives, without sorting every row.
std::vector<std::size_t> top(std::span<const RankedProcess> rows, double RankedProcess::*key, std::size_t count) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          if (rows[a].*key != rows[b].*key) return rows[a].*key > rows[b].*key;
                          return a < b;
                      });
    order.resize(count);
    return order;
}

}  // namespace

std::vector<std::size_t> rankProcesses(std::span<const RankedProcess> rows, std::size_t busiest, std::size_t largest) {
    std::vector<std::size_t> ranked = top(rows, &RankedProcess::cpu, busiest);
    for (std::size_t position : top(rows, &RankedProcess::resident, largest)) {
        bool listed = std::any_of(ranked.begin(), ranked.end(),
                                  [&](std::size_t earlier) { return rows[earlier].pid == rows[position].pid; });
        if (!listed) ranked.push_back(position);
    }
    return ranked;
}

}  // namespace vantelo
