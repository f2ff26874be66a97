#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/OpenMetrics.h"
#include "record/Reading.h"

namespace vantelo::OpenMetrics {

// A period of the journal as one OpenMetrics exposition with timestamps, which promtool can
// backfill. The format wants every series' points together and in time order, family after
// family and series by label, while the journal holds them moment by moment. So points are
// gathered up to a memory budget, sorted by family and series (keeping time order within each)
// and written to a temporary file as a run; at the end the runs are merged. Memory stays flat
// however long the period and however many series it holds: a busy day of 2.5 million points
// takes some 15 runs, a hostile hour with hundreds of new names per Reading as many more.
class History {
public:
    // `budgetBytes` of points and their labels are held before a run goes to a file.
    explicit History(std::size_t budgetBytes = 4 * 1024 * 1024);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Readings come in date order. One not later than the previous kept one, to the millisecond
    // the format's timestamps keep, is left out: a series takes one value per moment.
    void add(const Reading& reading);

    std::size_t readings() const { return readings_; }
    // Runs written to temporary files so far.
    std::size_t runs() const { return runs_.size(); }

    // The whole exposition, ending with "# EOF". The failure as a sentence when a temporary file
    // could not be written or read back: the exposition then stops short of its "# EOF".
    std::optional<std::string> write(std::ostream& out);

    class Run;

private:
    struct Point {
        std::uint32_t series;  // index into labels_
        std::uint32_t family;
        std::int64_t milliseconds;
        double value;
    };

    std::optional<std::string> spill();

    std::size_t budgetBytes_;
    std::size_t readings_ = 0;
    std::optional<std::int64_t> lastMilliseconds_;
    std::vector<Point> points_;
    // The series of the points held: family and label text, found by "family\0labels".
    std::vector<std::pair<std::uint32_t, std::string>> series_;
    std::unordered_map<std::string, std::uint32_t> seriesIds_;
    std::size_t labelBytes_ = 0;
    std::vector<Sample> scratch_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::optional<std::string> failure_;
};

}  // namespace vantelo::OpenMetrics
