#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "cli/OpenMetrics.h"
#include "record/Reading.h"

namespace vantelo::OpenMetrics {

// A period of the journal as one OpenMetrics exposition with timestamps, which promtool can
// backfill. The format wants every series' points together and in time order, family after
// family, while the journal holds them moment by moment: so the values are gathered first, in a
// compact form (eight bytes a point, and one run per stretch of consecutive Readings in which a
// series was present), and written family by family at the end. A busy day is about 2.5 million
// points, some 20 MB.
class History {
public:
    History();

    // Readings come in date order. One not later than the previous kept one, to the millisecond
    // the format's timestamps keep, is left out: a series takes one value per moment.
    void add(const Reading& reading);

    std::size_t readings() const { return milliseconds_.size(); }

    // The whole exposition, ending with "# EOF".
    void write(std::ostream& out) const;

private:
    struct Run {
        std::uint32_t first = 0;  // index of the first Reading in milliseconds_
        std::uint32_t count = 0;
    };
    struct Series {
        // Grows in small blocks: a vector's doubling would leave up to half of a day's points as slack.
        std::deque<double> values;
        std::vector<Run> runs;
    };

    std::vector<std::int64_t> milliseconds_;
    // Per family of readingFamilies(), its series by label text, so they are written in label order.
    std::vector<std::map<std::string, Series>> families_;
    std::vector<Sample> scratch_;
};

}  // namespace vantelo::OpenMetrics
