#include "cli/PeriodLines.h"

#include <pthread.h>

#include "record/JournalHour.h"
#include "record/JournalNames.h"

namespace vantelo {

namespace {

constexpr std::size_t batchLines = 256;
constexpr std::size_t batchBytes = 1024 * 1024;
// Batches read ahead of the one being decoded.
constexpr std::size_t readAhead = 1;

bool within(Date date, Date from, Date until) { return !(date < from) && !(until < date); }

}  // namespace

PeriodLines::PeriodLines(std::filesystem::path journal, Date from, Date until)
    : reader_([this, journal = std::move(journal), from, until] { read(journal, from, until); }) {}

PeriodLines::~PeriodLines() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

bool PeriodLines::hand(Batch&& batch) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return stopping_ || ready_.size() < readAhead; });
    if (stopping_) return false;
    ready_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
}

void PeriodLines::read(std::filesystem::path journal, Date from, Date until) {
    pthread_setname_np(pthread_self(), "journal reader");
    Batch batch;
    auto& spans = batch.spans;
    auto flush = [&] { return hand(std::exchange(batch, {})); };
    std::error_code ec;
    const std::vector<std::int64_t> hours = journalHours(journal, hourIndex(from), hourIndex(until), ec);
    if (ec) batch.problems.push_back("cannot list " + journal.string() + ": " + ec.message());
    std::vector<DatedLine> block;
    bool going = true;
    for (auto hour = hours.begin(); going && hour != hours.end(); ++hour) {
        JournalHour lines(journal, *hour);
        while (going && lines.next(block)) {
            for (const DatedLine& line : block) {
                if (!within(line.date, from, until)) continue;
                spans.emplace_back(batch.text.size(), line.text.size());
                batch.text.append(line.text);
                if (spans.size() >= batchLines || batch.text.size() >= batchBytes) going = flush();
                if (!going) break;
            }
        }
        auto problems = lines.problems();
        batch.problems.insert(batch.problems.end(), problems.begin(), problems.end());
    }
    if (going && (!spans.empty() || !batch.problems.empty())) flush();
    std::lock_guard guard(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool PeriodLines::next(Batch& batch) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return finished_ || !ready_.empty(); });
    if (ready_.empty()) return false;
    batch = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    guard.unlock();
    // Views are made where the text rests: a moved string may not keep its characters in place.
    batch.lines.clear();
    for (auto [offset, size] : batch.spans) batch.lines.emplace_back(batch.text.data() + offset, size);
    return true;
}

}  // namespace vantelo
