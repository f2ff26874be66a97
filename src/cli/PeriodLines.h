#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/Date.h"

namespace vantelo {

// The journal lines of a period in date order, a batch at a time, read on a thread of its own so
// that the next batch is read (and decompressed) while the last one is decoded. An hour's files are
// read a block or a frame at a time and each batch copied out of them: neither a day nor an hour is
// ever held, and a batch is still large enough to share its decoding between two threads.
class PeriodLines {
public:
    struct Batch {
        std::vector<std::string_view> lines;  // into text
        std::vector<std::string> problems;    // each file's, once, when its hour is done
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // the lines' places in text
    };

    PeriodLines(std::filesystem::path journal, Date from, Date until);
    // Stops the reading thread if it is still at work.
    ~PeriodLines();
    PeriodLines(const PeriodLines&) = delete;
    PeriodLines& operator=(const PeriodLines&) = delete;

    // The next batch; false at the end of the period.
    bool next(Batch& batch);

private:
    void read(std::filesystem::path journal, Date from, Date until);
    bool hand(Batch&& batch);  // false once the reader is asked to stop

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread reader_;  // last: started after everything it uses
};

}  // namespace vantelo
