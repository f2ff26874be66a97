/*
 * Splits each bank's cores, in order, into rows of at most rowLength, each row holding a copy of
 * its bank; e.g. 14 cores give rows of 6, 6 and 2, and only the first is marked first.
 */
#include "probes/ChipLayout.h"

#include <algorithm>

namespace vantelo {

ChipLayout ChipLayout::of(const std::vector<CoreBank>& banks) {
    ChipLayout layout;
    for (const auto& bank : banks) {
        for (std::size_t start = 0; start < bank.ids.size(); start += rowLength) {
            std::size_t end = std::min(bank.ids.size(), start + rowLength);
            layout.rows.push_back(Row{bank, {bank.ids.begin() + start, bank.ids.begin() + end}, start == 0});
        }
    }
    return layout;
}

}  // namespace vantelo
