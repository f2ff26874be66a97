#include "findings/ChipMinute.h"

#include <cmath>

namespace vantelo {

ChipMinute ChipMinute::frames(const std::vector<Reading>& frames, Date end) {
    ChipMinute minute;
    const Reading* previous = nullptr;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const Reading& frame = *it;
        if (frame.date > end) continue;
        if (previous && !minute.missingSeconds) {
            auto n = static_cast<long long>(std::trunc((previous->date - frame.date) / 2));
            if (n - 1 >= 3) minute.missingSeconds = static_cast<int>((n - 1) * 2);
        }
        auto k = slotCount - 1 - static_cast<long long>(std::trunc((end - frame.date) / 2));
        if (k < 0) break;
        auto& slot = minute.slots[static_cast<std::size_t>(k)];
        if (!slot) slot = frame;
        previous = &frame;
    }
    return minute;
}

std::optional<ChipSaturation> ChipMinute::saturated() const {
    if (slots.empty() || !slots.back()) return std::nullopt;
    const Reading& last = *slots.back();
    constexpr double busy = 99.5;
    for (std::size_t core = 0; core < last.cores.size(); ++core) {
        if (last.cores[core] < busy) continue;
        int run = 0;
        for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
            const auto& slot = *it;
            if (!slot || slot->session != last.session || slot->cores.size() <= core || slot->cores[core] < busy) break;
            ++run;
        }
        if (run >= 15) return ChipSaturation{static_cast<int>(core), run * 2};
    }
    return std::nullopt;
}

}  // namespace vantelo
