/*
 * Converts kilohertz lists to the byte form of a frequency table, and reads entries back as MHz:
 * each entry is a little-endian 32-bit value padded with four zero bytes.
 */
#include "probes/ClusterReports.h"

namespace vantelo {

FrequencyTable encodeFrequencyTable(const std::vector<std::uint32_t>& kilohertz) {
    FrequencyTable table;
    table.reserve(kilohertz.size() * 8);
    for (std::uint32_t value : kilohertz) {
        for (int byte = 0; byte < 4; ++byte) table.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
        table.insert(table.end(), 4, 0);
    }
    return table;
}

double frequencyTableMHz(const FrequencyTable& table, std::size_t index) {
    const std::uint8_t* entry = table.data() + index * 8;
    std::uint32_t raw = std::uint32_t{entry[0]} | std::uint32_t{entry[1]} << 8 | std::uint32_t{entry[2]} << 16 |
                        std::uint32_t{entry[3]} << 24;
    // Above 99,999,999 the value is taken as hertz: 2,400,000 kHz and 2,400,000,000 Hz both read
    // as 2400 MHz.
    return raw > 99'999'999 ? raw / 1'000'000.0 : raw / 1000.0;
}

}  // namespace vantelo
