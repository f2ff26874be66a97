#include "cli/OpenMetricsHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <ostream>

#include "base/RegularFile.h"
#include "base/UniqueFd.h"

namespace vantelo::OpenMetrics {

namespace {

constexpr std::size_t fileBuffer = 64 * 1024;

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

// One sorted run in a temporary file that has no name, so it goes when the command ends however
// it ends: groups of a family number, a label text and a point count, each followed by its
// points (milliseconds and value) in time order.
class History::Run {
public:
    static std::unique_ptr<Run> create(std::string& failure) {
        const std::string folder = temporaryFolder();
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::string pattern = folder + "/vantelo-openmetrics-XXXXXX";
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd >= 0) ::unlink(pattern.c_str());
        }
        if (fd < 0) {
            failure = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
            return nullptr;
        }
        auto run = std::make_unique<Run>();
        run->fd_ = UniqueFd(fd);
        return run;
    }

    template <typename T>
    void put(const T& value) {
        put(&value, sizeof value);
    }
    void put(const void* bytes, std::size_t count) {
        buffer_.append(static_cast<const char*>(bytes), count);
        if (buffer_.size() >= fileBuffer) flushWrites();
    }
    // The failure as a sentence.
    std::optional<std::string> finishWriting() {
        flushWrites();
        if (error_) return "cannot write a temporary file: " + std::string(std::strerror(error_));
        if (::lseek(fd_.get(), 0, SEEK_SET) != 0) return "cannot read a temporary file back";
        buffer_.clear();
        at_ = 0;
        return std::nullopt;
    }

    // Reading back: the group under the cursor.
    bool nextGroup() {
        std::uint32_t length = 0;
        if (!get(family) || !get(length)) return ended = true, false;
        labels.resize(length);
        if (!get(labels.data(), length) || !get(remaining)) return ended = true, false;
        return true;
    }
    bool nextPoint(std::int64_t& milliseconds, double& value) {
        if (remaining == 0 || !get(milliseconds) || !get(value)) return false;
        --remaining;
        return true;
    }
    bool failed() const { return error_ != 0; }

    std::uint32_t family = 0;
    std::string labels;
    std::uint32_t remaining = 0;
    bool ended = false;

private:
    void flushWrites() {
        if (!error_) error_ = writeAll(fd_.get(), buffer_);
        buffer_.clear();
    }
    template <typename T>
    bool get(T& value) {
        return get(&value, sizeof value);
    }
    bool get(void* into, std::size_t count) {
        char* out = static_cast<char*>(into);
        while (count > 0) {
            if (at_ == buffer_.size()) {
                buffer_.resize(fileBuffer);
                ssize_t n;
                do n = ::read(fd_.get(), buffer_.data(), buffer_.size());
                while (n < 0 && errno == EINTR);
                if (n < 0) error_ = errno;
                buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
                at_ = 0;
                if (n <= 0) return false;
            }
            const std::size_t take = std::min(count, buffer_.size() - at_);
            std::memcpy(out, buffer_.data() + at_, take);
            at_ += take;
            out += take;
            count -= take;
        }
        return true;
    }

    UniqueFd fd_;
    std::string buffer_;
    std::size_t at_ = 0;
    int error_ = 0;
};

History::History(std::size_t budgetBytes) : budgetBytes_(budgetBytes) {}

History::~History() = default;

void History::add(const Reading& reading) {
    const auto ms = static_cast<std::int64_t>(std::llround(reading.date.unixSeconds() * 1000));
    if (lastMilliseconds_ && ms <= *lastMilliseconds_) return;
    lastMilliseconds_ = ms;
    ++readings_;
    const auto all = readingFamilies();
    std::string key;
    for (std::size_t f = 0; f < all.size(); ++f) {
        collectSamples(all[f], reading, scratch_);
        for (auto& sample : scratch_) {
            key.assign(reinterpret_cast<const char*>(&f), sizeof f).append(sample.labels);
            auto [found, added] = seriesIds_.try_emplace(key, static_cast<std::uint32_t>(series_.size()));
            if (added) {
                series_.emplace_back(static_cast<std::uint32_t>(f), std::move(sample.labels));
                // The label text is held twice (key and series) with a map node around it.
                labelBytes_ += 2 * key.size() + 96;
            }
            points_.push_back({found->second, static_cast<std::uint32_t>(f), ms, sample.value});
        }
    }
    if (!failure_ && points_.size() * sizeof(Point) + labelBytes_ > budgetBytes_) failure_ = spill();
}

namespace {

// Positions of `points` grouped by series in (family, labels) order, each group in arrival order.
template <typename Points, typename Series>
std::pair<std::vector<std::uint32_t>, std::vector<std::size_t>> groupedBySeries(const Points& points,
                                                                                const Series& series) {
    std::vector<std::uint32_t> order(series.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return series[a] < series[b]; });
    std::vector<std::uint32_t> rank(series.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    // A counting sort by rank keeps each series' points in the order they came: time order.
    std::vector<std::size_t> start(series.size() + 1, 0);
    for (const auto& point : points) ++start[rank[point.series] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::size_t> positions(points.size());
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) positions[fill[rank[points[i].series]]++] = i;
    return {std::move(order), std::move(positions)};
}

// Writes the exposition text in slices, so the text of a day never sits in memory whole.
class Slices {
public:
    explicit Slices(std::ostream& out) : out_(out) {}
    std::string& text() { return text_; }
    void flush(bool always = false) {
        if (!always && text_.size() < slice) return;
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t slice = 256 * 1024;
    std::ostream& out_;
    std::string text_;
};

}  // namespace

std::optional<std::string> History::spill() {
    if (points_.empty()) return std::nullopt;
    std::string failure;
    auto run = Run::create(failure);
    if (!run) return failure;
    auto [order, positions] = groupedBySeries(points_, series_);
    std::size_t next = 0;
    for (std::uint32_t id : order) {
        std::size_t end = next;
        while (end < positions.size() && points_[positions[end]].series == id) ++end;
        if (end == next) continue;
        const auto& [family, labels] = series_[id];
        run->put(family);
        run->put(static_cast<std::uint32_t>(labels.size()));
        run->put(labels.data(), labels.size());
        run->put(static_cast<std::uint32_t>(end - next));
        for (; next < end; ++next) {
            run->put(points_[positions[next]].milliseconds);
            run->put(points_[positions[next]].value);
        }
    }
    if (auto problem = run->finishWriting()) return problem;
    runs_.push_back(std::move(run));
    points_.clear();
    points_.shrink_to_fit();
    series_.clear();
    series_.shrink_to_fit();
    seriesIds_.clear();
    seriesIds_.rehash(0);
    labelBytes_ = 0;
    return std::nullopt;
}

std::optional<std::string> History::write(std::ostream& out) {
    if (!failure_ && !runs_.empty()) failure_ = spill();
    if (failure_) return failure_;
    const auto all = readingFamilies();
    Slices slices(out);
    Sample sample;
    if (runs_.empty()) {
        // Everything fitted in memory.
        auto [order, positions] = groupedBySeries(points_, series_);
        std::size_t next = 0;
        std::size_t group = 0;
        for (std::size_t f = 0; f < all.size(); ++f) {
            appendMetadata(slices.text(), all[f], Format::openMetrics);
            for (; group < order.size() && series_[order[group]].first == f; ++group) {
                sample.labels = series_[order[group]].second;
                for (; next < positions.size() && points_[positions[next]].series == order[group]; ++next) {
                    sample.value = points_[positions[next]].value;
                    appendSample(slices.text(), all[f].name, sample, points_[positions[next]].milliseconds);
                    slices.flush();
                }
            }
        }
    } else {
        for (auto& run : runs_) run->nextGroup();
        for (std::size_t f = 0; f < all.size(); ++f) {
            appendMetadata(slices.text(), all[f], Format::openMetrics);
            while (true) {
                // The run whose group comes first; on equal series the earlier run, whose points are older.
                Run* first = nullptr;
                for (auto& run : runs_)
                    if (!run->ended && run->family == f && (!first || run->labels < first->labels)) first = run.get();
                if (!first) break;
                sample.labels = first->labels;
                std::int64_t milliseconds = 0;
                while (first->nextPoint(milliseconds, sample.value)) {
                    appendSample(slices.text(), all[f].name, sample, milliseconds);
                    slices.flush();
                }
                if (first->remaining != 0 || first->failed()) return "cannot read a temporary file back";
                first->nextGroup();
            }
        }
        for (const auto& run : runs_)
            if (run->failed() || !run->ended) return "cannot read a temporary file back";
    }
    slices.text() += "# EOF\n";
    slices.flush(true);
    return std::nullopt;
}

}  // namespace vantelo::OpenMetrics
