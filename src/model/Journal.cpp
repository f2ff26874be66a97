#include "model/Journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "model/History.h"
#include "record/ReadingJson.h"

namespace vantelo {

std::int64_t journalHour(Date date) {
    auto seconds = static_cast<std::int64_t>(std::trunc(date.unixSeconds()));
    return seconds / 3600;
}

namespace {

// The recorder writes "date" first. Reading just that number lets lines older than the cutoff be
// skipped without decoding them; any other shape is left to the full decoder.
std::optional<double> leadingDate(std::string_view line) {
    constexpr std::string_view prefix = "{\"date\":";
    if (!line.starts_with(prefix)) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(line.data() + prefix.size(), line.data() + line.size(), value);
    if (error != std::errc{} || end == line.data() + line.size() || *end != ',') return std::nullopt;
    return value;
}

std::vector<std::optional<Reading>> decodeAll(const std::vector<std::string_view>& lines) {
    std::vector<std::optional<Reading>> decoded(lines.size());
    auto decodeRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) decoded[i] = decodeReading(lines[i]);
    };
    // Decoding dominates a restore at start-up; a second thread halves the wait on two cores.
    constexpr std::size_t parallelFrom = 64;
    if (lines.size() < parallelFrom || std::thread::hardware_concurrency() < 2) {
        decodeRange(0, lines.size());
        return decoded;
    }
    const std::size_t half = lines.size() / 2;
    std::thread helper(decodeRange, half, lines.size());
    decodeRange(0, half);
    helper.join();
    return decoded;
}

}  // namespace

std::vector<JournalLine> journalLines(std::string_view bytes, Date from, Date until, std::size_t maxLines) {
    // Walk back from the end to find where the last maxLines lines start; only those are decoded.
    std::vector<std::string_view> lines;
    std::size_t end = bytes.size();
    while (end > 0 && lines.size() < maxLines) {
        std::size_t newline = bytes.rfind('\n', end - 1);
        std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        if (begin < end) lines.push_back(bytes.substr(begin, end - begin));
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    std::reverse(lines.begin(), lines.end());
    std::erase_if(lines, [&](std::string_view line) {
        auto date = leadingDate(line);
        return date && (Date{*date} < from || until < Date{*date});
    });
    std::vector<JournalLine> kept;
    kept.reserve(lines.size());
    std::vector<std::optional<Reading>> decoded = decodeAll(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& reading = decoded[i];
        if (reading && !(reading->date < from) && !(until < reading->date))
            kept.push_back({lines[i], std::move(*reading)});
    }
    return kept;
}

std::vector<Reading> journalTail(std::string_view bytes, Date cutoff, std::size_t maxLines) {
    std::vector<Reading> readings;
    const Date latest{std::numeric_limits<double>::infinity()};
    for (auto& line : journalLines(bytes, cutoff, latest, maxLines)) readings.push_back(std::move(line.reading));
    return readings;
}

namespace {

// The file's bytes, mapped when possible. The recorder only appends to and unlinks journal
// files, and neither can fault a mapping; a half-written last line simply fails to decode.
class JournalFile {
public:
    explicit JournalFile(const std::filesystem::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return;
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
            if (map != MAP_FAILED) {
                map_ = map;
                size_ = static_cast<std::size_t>(st.st_size);
                return;
            }
        }
        if (S_ISREG(st.st_mode)) readAll();
    }
    ~JournalFile() {
        if (map_) ::munmap(map_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    std::string_view bytes() const {
        if (map_) return {static_cast<const char*>(map_), size_};
        return copy_;
    }

private:
    void readAll() {
        char buffer[65536];
        while (true) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            copy_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int fd_ = -1;
    void* map_ = nullptr;
    std::size_t size_ = 0;
    std::string copy_;
};

}  // namespace

std::vector<Reading> readJournalHour(const std::filesystem::path& historyDirectory, std::int64_t hour, Date cutoff) {
    JournalFile file(historyDirectory / (std::to_string(hour) + ".jsonl"));
    return journalTail(file.bytes(), cutoff);
}

std::vector<Reading> readRecentJournal(const std::filesystem::path& historyDirectory, Date now) {
    const Date cutoff = now + -historySpan;
    const std::int64_t hour = journalHour(now);
    std::vector<Reading> readings = readJournalHour(historyDirectory, hour - 1, cutoff);
    std::vector<Reading> current = readJournalHour(historyDirectory, hour, cutoff);
    readings.insert(readings.end(), std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
    return readings;
}

}  // namespace vantelo
