#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/Date.h"
#include "record/JournalFiles.h"
#include "record/JournalStatus.h"

namespace vantelo {

// The serial journal queue: one thread ("Vantelo.history") that runs writes, prunes and the
// compression of closed hours one at a time in the order queued, so the sampling loop never waits
// on the disk.
class JournalWriter {
public:
    // Writes queued or running at once; beyond this the loop skips journaling a sample.
    static constexpr int maxOutstandingWrites = 8;

    // How one line reaches the disk; tests replace it with one that stalls.
    using Append = std::function<std::optional<std::string>(const std::filesystem::path&, Date, std::string_view)>;

    JournalWriter(std::filesystem::path directory, JournalStatus& status, Append append = appendJournalLine);
    // Runs everything queued so far, then stops the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Queues one journal line for the hour of `date`, without waiting. False, with nothing queued,
    // when maxOutstandingWrites writes are still outstanding.
    bool tryWrite(Date date, std::string line);
    // Queues the deletion of the journal files older than `cutoff`.
    void prune(std::int64_t cutoff);
    // Queues the compression of every hour from `cutoff` up to, not including, `current` that is
    // still plain, one hour at a time behind the writes queued meanwhile.
    void closeHours(std::int64_t current, std::int64_t cutoff);
    // Waits until every write and prune queued so far has run.
    void drain();

private:
    void enqueue(std::function<void()> task);
    void write(Date date, const std::string& line);
    void work();

    const std::filesystem::path directory_;
    JournalStatus& status_;
    const Append append_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    int outstandingWrites_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vantelo
