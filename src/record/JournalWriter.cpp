#include "record/JournalWriter.h"

#include <pthread.h>

#include <cstdio>

#include "record/JournalFiles.h"

namespace vantelo {

JournalWriter::JournalWriter(std::filesystem::path directory, JournalStatus& status, Append append)
    : directory_(std::move(directory)), status_(status), append_(std::move(append)), thread_([this] { work(); }) {}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool JournalWriter::tryWrite(Date date, std::string line) {
    {
        std::lock_guard guard(mutex_);
        if (outstandingWrites_ >= maxOutstandingWrites) return false;
        ++outstandingWrites_;
        tasks_.push_back([this, date, line = std::move(line)] { write(date, line); });
    }
    wake_.notify_one();
    return true;
}

void JournalWriter::prune(std::int64_t cutoff) {
    enqueue([this, cutoff] { pruneJournal(directory_, cutoff); });
}

void JournalWriter::closeHours(std::int64_t current, std::int64_t cutoff) {
    enqueue([this, current, cutoff] {
        for (std::int64_t hour : plainHoursBefore(directory_, current, cutoff)) {
            enqueue([this, hour] {
                // The plain file stays readable; the next hour's close tries again.
                if (auto failure = compressJournalHour(directory_, hour))
                    std::fprintf(stderr, "%s\n", failure->c_str());
            });
        }
    });
}

void JournalWriter::enqueue(std::function<void()> task) {
    {
        std::lock_guard guard(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void JournalWriter::drain() {
    std::unique_lock guard(mutex_);
    idle_.wait(guard, [this] { return tasks_.empty() && !running_; });
}

void JournalWriter::write(Date date, const std::string& line) {
    // History removed while we run (by hand, or a cleaner) comes back on the next write, private
    // as at start and never through a link; saying so once per removal.
    JournalFolder folder = openJournalFolder(directory_, true);
    if (folder.recreated)
        std::fprintf(stderr, "History folder %s was missing; created it again.\n", directory_.c_str());
    if (auto failure = append_(directory_, date, line)) {
        status_.setWarning(JournalStatus::failedPrefix + *failure);
    } else {
        // Also clears a "behind" warning: the writer has caught up.
        status_.setWarning(std::nullopt);
    }
    std::lock_guard guard(mutex_);
    --outstandingWrites_;
}

void JournalWriter::work() {
    pthread_setname_np(pthread_self(), "Vantelo.history");
    std::unique_lock guard(mutex_);
    while (true) {
        wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) break;  // stopping, with nothing left to run
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        guard.unlock();
        task();
        guard.lock();
        running_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
}

}  // namespace vantelo
