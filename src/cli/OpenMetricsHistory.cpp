#include "cli/OpenMetricsHistory.h"

#include <cmath>
#include <ostream>

namespace vantelo::OpenMetrics {

History::History() : families_(readingFamilies().size()) {}

void History::add(const Reading& reading) {
    const auto ms = static_cast<std::int64_t>(std::llround(reading.date.unixSeconds() * 1000));
    if (!milliseconds_.empty() && ms <= milliseconds_.back()) return;
    const auto index = static_cast<std::uint32_t>(milliseconds_.size());
    milliseconds_.push_back(ms);
    const auto all = readingFamilies();
    for (std::size_t f = 0; f < all.size(); ++f) {
        collectSamples(all[f], reading, scratch_);
        for (auto& sample : scratch_) {
            Series& series = families_[f][sample.labels];
            series.values.push_back(sample.value);
            if (!series.runs.empty() && series.runs.back().first + series.runs.back().count == index)
                ++series.runs.back().count;
            else
                series.runs.push_back({index, 1});
        }
    }
}

void History::write(std::ostream& out) const {
    // Written in slices, so the text of a day never sits in memory whole.
    constexpr std::size_t slice = 256 * 1024;
    std::string text;
    auto flush = [&](bool always) {
        if (!always && text.size() < slice) return;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    };
    const auto all = readingFamilies();
    Sample sample;
    for (std::size_t f = 0; f < all.size(); ++f) {
        appendMetadata(text, all[f], Format::openMetrics);
        for (const auto& [labels, series] : families_[f]) {
            sample.labels = labels;
            auto value = series.values.begin();
            for (const Run& run : series.runs) {
                for (std::uint32_t i = run.first; i < run.first + run.count; ++i) {
                    sample.value = *value++;
                    appendSample(text, all[f].name, sample, milliseconds_[i]);
                    flush(false);
                }
            }
        }
    }
    text += "# EOF\n";
    flush(true);
}

}  // namespace vantelo::OpenMetrics
