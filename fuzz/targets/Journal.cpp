#include <algorithm>
#include <limits>

#include "FuzzTargets.h"
#include "model/Journal.h"
#include "record/JournalNames.h"
#include "record/ReadingJson.h"

namespace vantelo::fuzz {

// An hour file's bytes, and the file name the listing of History gives: its first line.
void journal(std::string_view input) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    auto lines = journalLines(input, Date{-infinity}, Date{infinity});
    for (const JournalLine& line : lines) {
        require(line.text.data() >= input.data() && line.text.data() + line.text.size() <= input.data() + input.size(),
                "a journal line lies within the file's bytes");
        require(line.text.find('\n') == std::string_view::npos, "a journal line holds no line feed");
        auto decoded = decodeReading(line.text);
        require(decoded && *decoded == line.reading, "a journal line's Reading is what its text decodes to");
    }
    // The date-only walk the command line uses must keep the same lines with the same dates.
    auto dated = journalLineDates(input, Date{-infinity}, Date{infinity});
    require(dated.size() == lines.size(), "the date-only walk keeps the same lines");
    for (std::size_t i = 0; i < dated.size(); ++i)
        require(dated[i].text.data() == lines[i].text.data() && dated[i].text.size() == lines[i].text.size() &&
                    dated[i].date == lines[i].reading.date,
                "the date-only walk gives each line the date of its Reading");

    auto tail = journalTail(input, Date{0}, 3);
    require(tail.size() <= 3, "the tail holds at most the lines asked for");
    for (const Reading& reading : tail) require(!(reading.date < Date{0}), "the tail keeps no Reading before its cutoff");

    journalHour(input.substr(0, std::min(input.find('\n'), input.size())));
}

}  // namespace vantelo::fuzz
