#include "model/History.h"

#include <algorithm>
#include <map>

namespace vantelo {

void mergeReadings(std::vector<Reading>& history, std::vector<Reading> batch, Date now) {
    const Date cutoff = now + -historySpan;
    if (batch.size() == 1 && (history.empty() || batch.front().date > history.back().date)) {
        std::erase_if(history, [&](const Reading& r) { return r.date < cutoff; });
        history.push_back(std::move(batch.front()));
        return;
    }
    std::map<Date, Reading> byDate;
    auto keep = [&](Reading& r) {
        if (!(r.date < cutoff)) byDate.insert_or_assign(r.date, std::move(r));
    };
    for (Reading& r : history) keep(r);
    for (Reading& r : batch) keep(r);
    history.clear();
    history.reserve(byDate.size());
    for (auto& [date, reading] : byDate) history.push_back(std::move(reading));
}

const Reading* selectedReading(const std::vector<Reading>& history, std::optional<Date> selection) {
    if (history.empty()) return nullptr;
    if (!selection) return &history.back();
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (!(it->date > *selection)) return &*it;
    }
    return &history.front();
}

}  // namespace vantelo
