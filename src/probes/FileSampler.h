#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/Date.h"
#include "probes/RepeatingWorker.h"

namespace vantelo {

using FileValues = std::map<std::string, double>;
using ObjectReader = std::function<nlohmann::json(const std::filesystem::path&)>;

// One refresh: every fileValue gauge in the folder (files ending in ".json", in listing order)
// contributes its field's current number under its source key. Each data file is read at most
// once, however many gauges name it; unreadable gauges, files and missing fields leave keys out.
FileValues collectFileValues(const std::filesystem::path& gaugeFolder, const ObjectReader& lastObject);

// Keeps the numbers that fileValue gauges chart, refreshed on its own queue every 4 seconds, for
// the recorder's tick to copy into each Reading.
class FileSampler {
public:
    struct Options {
        std::filesystem::path folder;  // empty: the saved-gauge folder of Paths
        std::chrono::milliseconds interval{4000};
        std::function<Date()> clock = &Date::now;
        // Called on the sampler's queue after every refresh.
        std::function<void()> refreshed;
    };

    // Values older than this are not recorded as current.
    static constexpr double staleAfter = 10;

    FileSampler();
    explicit FileSampler(Options options);
    FileSampler(const FileSampler&) = delete;
    FileSampler& operator=(const FileSampler&) = delete;

    // A copy of the current values; absent when empty or when no refresh finished in 10 seconds.
    std::optional<FileValues> latest() const;

private:
    void refresh();

    Options options_;
    mutable std::mutex lock_;
    FileValues values_;
    std::optional<Date> stamp_;             // absent until the first refresh: stale
    std::optional<RepeatingWorker> timer_;  // last: stopped before the state it uses goes away
};

}  // namespace vantelo
